#pragma once

#include <QFont>

// The windows are designed in Tahoma; where it is missing the nearest sans face stands in.
inline QFont tahoma(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies({ QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("DejaVu Sans") });
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
