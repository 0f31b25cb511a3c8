/*
 * Shows the engine's languages as flagged items whose index equals the engine's position, so a
 * pick passes its index straight to translateAt. The engine's signals refill the list and move the
 * selection. Both run under a QSignalBlocker, so refilling or selecting emits no change signals
 * from the combo.
 */
#include "localization/ui/LangFlagsCombo.h"

#include "localization/LanguageEngine.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QSvgRenderer>

TLangFlagsCombo::TLangFlagsCombo(LanguageEngine& engine, QWidget* parent)
    : QComboBox(parent)
    , m_engine(&engine)
{
    setObjectName(QStringLiteral("LangFlagsCombo1"));
    // Language names are the same in every language.
    setProperty("untranslated", true);
    setEditable(false);
    setIconSize(QSize(16, 16));
    // Connected before anyone else can connect: the switch is done before other handlers run.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_engine)
            m_engine->translateAt(index);
    });
    connect(&engine, &LanguageEngine::languagesLoaded, this, &TLangFlagsCombo::fill);
    connect(&engine, &LanguageEngine::currentLanguageSelected, this, [this](int position) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(position);
    });
    fill();
}

void TLangFlagsCombo::fill()
{
    const QSignalBlocker quiet(this);
    clear();
    // The QPointer is null once the engine is gone, and the list then stays empty.
    if (!m_engine)
        return;
    for (const LanguageEngine::Language& language : m_engine->languages())
        addItem(flagIcon(language.flagSvg, iconSize()), language.name, language.isoCode);
    setCurrentIndex(m_engine->currentPosition());
}

QIcon TLangFlagsCombo::flagIcon(const QByteArray& svg, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    // Data that is no valid SVG leaves the pixmap transparent; a valid picture is drawn over the
    // whole pixmap.
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return QIcon(pixmap);
}
