#pragma once

#include <QComboBox>
#include <QPointer>

class LanguageEngine;

// The language list with flags: one item per language of the engine, caption its name, data its
// ISO code, icon its flag; the current language is selected. A pick switches the engine to the
// picked language; whoever handles activated() afterwards (the main window) sees the switch done.
class TLangFlagsCombo : public QComboBox {
    Q_OBJECT

public:
    explicit TLangFlagsCombo(LanguageEngine& engine, QWidget* parent = nullptr);

    // Fills the list from the engine; runs by itself whenever the engine reloads its languages.
    void fill();

    // A flag picture drawn at size; a blank (transparent) picture when svg is no picture.
    static QIcon flagIcon(const QByteArray& svg, QSize size = QSize(16, 16));

private:
    QPointer<LanguageEngine> m_engine;
};
