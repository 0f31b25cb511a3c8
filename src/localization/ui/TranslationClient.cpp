/*
 * Collects every translatable text of one window as a key, its design text and one or more
 * setters, then replays the engine's texts into those setters on each languageChanged. The
 * constructor first maps action captions to action keys, then walks the child tree through
 * captureChildren and capture, which choose the property by widget type. A button whose caption
 * matches an action's caption joins that action's key, so both share one translation. Every setter
 * holds a QPointer and skips controls deleted since. Texts that are no widget property are added
 * through addTextSlot.
 */
#include "localization/ui/TranslationClient.h"

#include "localization/LanguageEngine.h"
#include "store/DataSetModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

namespace {

bool hasOwnName(const QObject* object)
{
    const QString name = object->objectName();
    // Qt names the parts it builds inside its own widgets "qt_..." or "_q_...".
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"))
        && !name.startsWith(QLatin1String("_q_"));
}

// A label sized to its design text is sized to its translation, keeping its right edge when it
// is right-aligned and its middle when centred.
void setLabelText(QLabel* label, const QString& text, bool sizedToText)
{
    if (!sizedToText) {
        label->setText(text);
        return;
    }
    // adjustSize resizes from the current top-left corner, and the rectangle is then moved back
    // into place. Example: a right-aligned label spanning x 100 to 199 whose translation is 60
    // wide ends up spanning 140 to 199.
    const QRect before = label->geometry();
    label->setText(text);
    label->adjustSize();
    const Qt::Alignment align = label->alignment();
    QRect after = label->geometry();
    if (align & Qt::AlignRight)
        after.moveRight(before.right());
    else if (align & Qt::AlignHCenter)
        after.moveLeft(before.center().x() - after.width() / 2);
    else
        after.moveLeft(before.left());
    label->setGeometry(after);
}

// True only when the parent's layout manages the widget directly. capture then does not treat such
// a label as sized to its text.
bool isInLayout(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(widget) >= 0;
}

} // namespace

TranslationClient::TranslationClient(QWidget* window, LanguageEngine& engine)
    : QObject(window)
    , m_window(window)
    , m_engine(&engine)
    , m_windowName(window->objectName())
{
    setObjectName(QStringLiteral("LangManClient1"));
    // Actions first: a button that shows an action's caption is found by that caption.
    const QList<QAction*> actions = window->findChildren<QAction*>();
    for (QAction* action : actions) {
        // Climbs to the action's nearest window, so only actions of this window are mapped, not
        // those of a dialog or another window inside it. When two actions share a caption, the one
        // inserted last keeps the mapping.
        QObject* owner = action->parent();
        while (owner && owner != window
            && !(owner->isWidgetType() && static_cast<QWidget*>(owner)->isWindow()))
            owner = owner->parent();
        if (owner == window && hasOwnName(action) && isTranslatable(action->text()))
            m_actionKeyByText.insert(action->text(), action->objectName() + QLatin1String(".text"));
    }
    // The window's own tooltip is captured here because captureChildren only looks at children.
    // The window's title is left alone.
    if (hasOwnName(window) && isTranslatable(window->toolTip())) {
        QPointer<QWidget> w = window;
        add(window->objectName() + QLatin1String(".toolTip"), window->toolTip(),
            [w](const QString& t) {
                if (w)
                    w->setToolTip(t);
            });
    }
    captureChildren(window);
    connect(
        &engine, &LanguageEngine::languageChanged, this, &TranslationClient::applyCurrentLanguage);
    // At engine position 0 nothing is applied and the captured design texts stay. At any other
    // position the window takes the current language at once.
    if (engine.currentPosition() != 0)
        applyCurrentLanguage();
}

TranslationClient* TranslationClient::of(const QWidget* window)
{
    // Only a direct child counts, which is the client made with the window as its parent.
    return window ? window->findChild<TranslationClient*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool TranslationClient::isTranslatable(const QString& text)
{
    for (QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

void TranslationClient::add(
    const QString& key, const QString& design, std::function<void(const QString&)> setter)
{
    // The first registration of a key fixes its design text. Later registrations only add setters,
    // for example a button that shares an action's key.
    Text& text = m_texts[key];
    if (text.setters.isEmpty())
        text.design = design;
    text.setters.append(std::move(setter));
}

void TranslationClient::captureChildren(QObject* parent)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Another window (a dialog owned by this one) translates itself; a menu is ours.
        if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget))
            continue;
        // A widget marked untranslated is skipped together with all its children, because the
        // recursion below is never reached for it.
        if (child->property("untranslated").toBool())
            continue;
        capture(child);
        // A menu's own actions (made by addAction with a text) are its children.
        captureChildren(child);
    }
}

void TranslationClient::capture(QObject* object)
{
    if (auto* action = qobject_cast<QAction*>(object)) {
        if (hasOwnName(action) && isTranslatable(action->text())) {
            QPointer<QAction> a = action;
            add(action->objectName() + QLatin1String(".text"), action->text(),
                [a](const QString& t) {
                    if (a)
                        a->setText(t);
                });
        }
        return;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return;

    // Tab captions belong to the tab widget but are keyed by their page, whatever its name.
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        // This runs before the widget's own name is checked, so an unnamed tab widget still yields
        // captions for its named pages.
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            if (!hasOwnName(page) || !isTranslatable(tabs->tabText(i)))
                continue;
            QPointer<QTabWidget> t = tabs;
            QPointer<QWidget> p = page;
            add(page->objectName() + QLatin1String(".tabText"), tabs->tabText(i),
                [t, p](const QString& text) {
                    // The page's index is looked up at each change, so a tab that was moved is
                    // still found and a removed one is skipped.
                    if (t && p && t->indexOf(p) >= 0)
                        t->setTabText(t->indexOf(p), text);
                });
        }
    }
    if (!hasOwnName(widget))
        return;
    const QString name = widget->objectName();
    QPointer<QWidget> w = widget;

    // Every named widget gets its tooltip captured, whatever its type.
    if (isTranslatable(widget->toolTip()))
        add(name + QLatin1String(".toolTip"), widget->toolTip(), [w](const QString& t) {
            if (w)
                w->setToolTip(t);
        });

    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (!isTranslatable(label->text()))
            return;
        // A label counts as sized to its text when it does not wrap, no layout places it and it is
        // at its size hint. Its setter then resizes it around each new text.
        const bool sized
            = !label->wordWrap() && !isInLayout(label) && label->size() == label->sizeHint();
        QPointer<QLabel> l = label;
        add(name + QLatin1String(".text"), label->text(), [l, sized](const QString& t) {
            if (l)
                setLabelText(l, t, sized);
        });
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (!isTranslatable(button->text()))
            return;
        QPointer<QAbstractButton> b = button;
        const auto setter = [b](const QString& t) {
            if (b)
                b->setText(t);
        };
        // An empty result means no action has this caption, and the button keeps its own ".text"
        // key.
        const QString actionKey = m_actionKeyByText.value(button->text());
        add(actionKey.isEmpty() ? name + QLatin1String(".text") : actionKey, button->text(),
            setter);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        if (isTranslatable(box->title())) {
            QPointer<QGroupBox> g = box;
            add(name + QLatin1String(".title"), box->title(), [g](const QString& t) {
                if (g)
                    g->setTitle(t);
            });
        }
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        // The menu of a named action shows that action's caption as its title.
        const QAction* owner = menu->menuAction();
        // A menu whose action has its own name is left to that action.
        if (isTranslatable(menu->title()) && !(owner && hasOwnName(owner))) {
            QPointer<QMenu> m = menu;
            add(name + QLatin1String(".title"), menu->title(), [m](const QString& t) {
                if (m)
                    m->setTitle(t);
            });
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // The text itself is the user's; only the hint shown in an empty field is ours.
        if (isTranslatable(edit->placeholderText())) {
            QPointer<QLineEdit> e = edit;
            add(name + QLatin1String(".placeholderText"), edit->placeholderText(),
                [e](const QString& t) {
                    if (e)
                        e->setPlaceholderText(t);
                });
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QPointer<QComboBox> c = combo;
        // Items are keyed by position, and the setter skips positions that no longer exist.
        for (int i = 0; i < combo->count(); ++i) {
            if (isTranslatable(combo->itemText(i)))
                add(name + QStringLiteral(".item%1").arg(i), combo->itemText(i),
                    [c, i](const QString& t) {
                        if (c && i < c->count())
                            c->setItemText(i, t);
                    });
        }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        QAbstractItemModel* model = view->model();
        for (int column = 0; model && column < model->columnCount(); ++column) {
            const QString title
                = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            if (!isTranslatable(title))
                continue;
            QPointer<QAbstractItemView> v = view;
            // Asks for the model when applying: the grid may have been given another since.
            add(name + QStringLiteral(".column%1").arg(column), title,
                [v, column](const QString& t) {
                    if (!v || !v->model() || column >= v->model()->columnCount())
                        return;
                    // A DataSetModel takes the title through setColumnTitle; any other model takes
                    // it through setHeaderData.
                    if (auto* dataSetModel = qobject_cast<DataSetModel*>(v->model()))
                        dataSetModel->setColumnTitle(column, t);
                    else
                        v->model()->setHeaderData(column, Qt::Horizontal, t, Qt::DisplayRole);
                });
        }
    }
}

void TranslationClient::addTextSlot(
    const QString& key, const QString& designText, std::function<void(const QString&)> apply)
{
    add(key, designText, apply);
    // apply is stored by add and also called directly here: now, if the engine is not at position
    // 0, and afterwards from applyCurrentLanguage.
    if (m_engine && m_engine->currentPosition() != 0)
        apply(m_engine->windowTexts(m_windowName).value(key, designText));
}

QStringList TranslationClient::keys() const
{
    QStringList list = m_texts.keys();
    list.sort();
    return list;
}

QString TranslationClient::designText(const QString& key) const
{
    // An unknown key yields an empty text.
    return m_texts.value(key).design;
}

void TranslationClient::applyCurrentLanguage()
{
    if (!m_engine)
        return;
    // A text the language does not have shows in English.
    const QHash<QString, QString> texts = m_engine->windowTexts(m_windowName);
    // A key missing from the language's table gets its design text, and every setter of a key
    // receives the same text.
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const QString text = texts.value(it.key(), it->design);
        for (const auto& set : it->setters)
            set(text);
    }
}
