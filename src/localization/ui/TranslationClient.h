#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>

class LanguageEngine;
class QWidget;
class TranslationClient;

// Gives a window made after start-up (the report preview, an options dialog) the client that
// keeps it in the current language; returns that client, or nothing where no languages exist.
using WindowTranslator = std::function<TranslationClient*(QWidget* window)>;

// Keeps one window in the current language. Created once the window has built its controls: it
// takes the window's English design texts at that moment, keyed "objectName.property", and
// from then on replaces them whenever the language changes; back in English it puts the design
// texts back. It belongs to the window (its child) and ends with it.
//
// What it finds by itself, for every object of the window with an objectName (children of
// other windows, e.g. dialogs owned by this one, belong to those windows):
//   label and button captions       <name>.text         (a button showing an action's caption
//                                                         follows that action instead)
//   hints                           <name>.toolTip
//   group-box and menu titles       <name>.title
//   text hints of edit fields       <name>.placeholderText
//   combo-box items                 <name>.item<i>
//   page captions of a tab widget   <page objectName>.tabText
//   grid column titles              <grid>.column<i>
//   action captions                 <action>.text
// Texts without a single letter ("√", a lone blank) are not translated, nor the title of the
// window itself, nor widgets whose "untranslated" property is true (the language list). Other
// texts, such as file-dialog filters or chart texts, the window offers as named text slots.
class TranslationClient : public QObject {
    Q_OBJECT

public:
    TranslationClient(QWidget* window, LanguageEngine& engine);

    // The client of window, if it has one.
    static TranslationClient* of(const QWidget* window);

    QString windowName() const { return m_windowName; }

    // A text that is no widget property: apply is called with the text in the current language
    // now (if that is not English) and after every change of language.
    void addTextSlot(
        const QString& key, const QString& designText, std::function<void(const QString&)> apply);

    // The keys this window's texts go by, sorted, and their English design texts.
    QStringList keys() const;
    QString designText(const QString& key) const;

    // Puts the current language's texts in place; called by itself on every change of language.
    void applyCurrentLanguage();

    // Would this design text be translated at all?
    static bool isTranslatable(const QString& text);

private:
    struct Text {
        QString design;
        QVector<std::function<void(const QString&)>> setters;
    };
    void capture(QObject* object);
    void captureChildren(QObject* parent);
    void add(const QString& key, const QString& design, std::function<void(const QString&)> setter);

    QPointer<QWidget> m_window;
    QPointer<LanguageEngine> m_engine;
    QString m_windowName;
    QHash<QString, Text> m_texts;
    QHash<QString, QString> m_actionKeyByText; // design caption -> key of its action
};
