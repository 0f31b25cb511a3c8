#pragma once

#include <QHash>
#include <QString>

// The chart window's translated texts with their English design texts, kept here until the
// chart window has its buttons: then the shipped-language test registers the real window like
// the others and this list goes. Hints of the seven view buttons, the two captions, and the save
// dialog's filter (a named text slot). The chart's title is the object's name and its legend is
// phrase 5, so neither is here.
namespace ChartWindowDesign {

inline QString windowName() { return QStringLiteral("WykresForm"); }

inline QHash<QString, QString> texts()
{
    return {
        { QStringLiteral("BitBtn2.toolTip"), QStringLiteral("Zoom in") },
        { QStringLiteral("BitBtn3.toolTip"), QStringLiteral("Zoom out") },
        { QStringLiteral("BitBtn4.toolTip"), QStringLiteral("Reset view") },
        { QStringLiteral("BitBtn5.toolTip"), QStringLiteral("Move the curve left") },
        { QStringLiteral("BitBtn6.toolTip"), QStringLiteral("Move the curve up") },
        { QStringLiteral("BitBtn7.toolTip"), QStringLiteral("Move the curve right") },
        { QStringLiteral("BitBtn8.toolTip"), QStringLiteral("Move the curve down") },
        { QStringLiteral("btnPrint.text"), QStringLiteral("Print chart") },
        { QStringLiteral("BitBtn1.text"), QStringLiteral("Export to picture") },
        { QStringLiteral("SavePictureDialog1.filter"), QStringLiteral("JPEG Image File (*.jpg)") },
    };
}

} // namespace ChartWindowDesign
