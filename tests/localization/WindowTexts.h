#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

// Reads what a window shows for a translation key, straight from its controls, so the tests
// check the screen and not the client's own bookkeeping.
namespace WindowTexts {

inline QString shownText(QWidget* window, const QString& key)
{
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    const QString name = key.left(dot);
    const QString property = key.mid(dot + 1);
    const auto owned = [window](QObject* o) {
        QObject* p = o;
        while (p && p != window) {
            auto* w = qobject_cast<QWidget*>(p);
            if (w && w->isWindow() && !qobject_cast<QMenu*>(w) && !qobject_cast<QFileDialog*>(w))
                return false;
            p = p->parent();
        }
        return p == window;
    };
    // A text that is no widget's, such as a save dialog's file types, is kept on the window.
    const QVariant kept = window->property(key.toLatin1().constData());
    if (kept.isValid())
        return kept.toString();
    QObject* object = name == window->objectName() ? window : nullptr;
    for (QObject* o : window->findChildren<QObject*>(name)) {
        if (object)
            break;
        if (owned(o)) {
            object = o;
            break;
        }
    }
    if (!object)
        return QStringLiteral("<no %1>").arg(name);
    if (property == QLatin1String("tabText")) {
        auto* page = qobject_cast<QWidget*>(object);
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (tabs->indexOf(page) >= 0)
                return tabs->tabText(tabs->indexOf(page));
        }
        return QStringLiteral("<no tab>");
    }
    if (property.startsWith(QLatin1String("column"))) {
        auto* view = qobject_cast<QAbstractItemView*>(object);
        return view->model()->headerData(property.mid(6).toInt(), Qt::Horizontal).toString();
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(object);
        dialog && property == QLatin1String("filter"))
        return dialog->nameFilters().join(QStringLiteral(";;"));
    if (property.startsWith(QLatin1String("item")))
        return qobject_cast<QComboBox*>(object)->itemText(property.mid(4).toInt());
    return object->property(property.toLatin1().constData()).toString();
}

} // namespace WindowTexts
