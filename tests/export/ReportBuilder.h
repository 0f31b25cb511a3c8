/*
 * Builds a PreparedReport by hand for the tests. newPage appends a blank A4 page measured in
 * millimetres. The band helpers then add text and gradient fill items to the last page, at fixed x
 * positions and at the y the caller gives. One band counter is shared by all the helpers and is
 * raised once per band, and each text item is stamped with its current value, so items added
 * together share a band number. newPage must be called before any item, because page() takes the
 * last page.
 */
#pragma once

// Prepared pages put together by hand, shaped like the measurement report: a title, a heading
// per object on a master band, and date and temperature cells on detail bands.
#include "output/report/PreparedReport.h"

struct ReportBuilder {
    PreparedReport report;
    // Raised by each band helper before it adds items, so the first band gets 1.
    quint32 band = 0;

    ReportBuilder() { report.styles.append(TextStyle()); }

    PreparedPage& page() { return report.pages.last(); }
    ReportBuilder& newPage()
    {
        report.pages.append(PreparedPage { QSizeF(210, 297), {} });
        return *this;
    }
    ReportBuilder& text(BandKind kind, const QString& name, QRectF rect, const QString& text,
        Qt::Alignment align = Qt::AlignLeft)
    {
        PreparedItem it;
        it.type = PreparedItem::Type::Text;
        it.bandKind = kind;
        it.setNames({}, name);
        it.rect = rect;
        it.text = text;
        it.alignment = quint16(align);
        it.bandNumber = band;
        page().items.append(it);
        return *this;
    }
    ReportBuilder& fill(BandKind kind, QRectF rect, QRgb from, QRgb to)
    {
        PreparedItem it;
        it.type = PreparedItem::Type::Fill;
        it.bandKind = kind;
        it.rect = rect;
        it.startColor = from;
        it.endColor = to;
        page().items.append(it);
        return *this;
    }
    // The measurement report's bands at y: the title (16 mm), a heading (11), captions (6),
    // result rows (6 each).
    ReportBuilder& title(double y, const QString& t = QStringLiteral("Measurement results"))
    {
        // The 9 mm text sits 3 mm into the 16 mm title band, centred over x 81 to 193.
        ++band;
        return text(BandKind::ReportTitle, QStringLiteral("Memo1"), QRectF(81, y + 3, 112, 9), t,
            Qt::AlignHCenter);
    }
    ReportBuilder& heading(double y, const QString& t)
    {
        // The grey master band and the caption header under it get separate band numbers. The
        // captions sit at y + 11, just below the 11 mm heading, in the same 11–73 and 73–107
        // columns as the results.
        ++band;
        fill(
            BandKind::MasterData, QRectF(10, y, 190, 11), qRgb(255, 255, 255), qRgb(215, 215, 215));
        text(BandKind::MasterData, QStringLiteral("Memo9"), QRectF(15, y + 2, 183, 7), t);
        ++band;
        text(BandKind::Header, QStringLiteral("Memo5"), QRectF(11, y + 11, 62, 6),
            QStringLiteral("Date of measurement"), Qt::AlignHCenter);
        return text(BandKind::Header, QStringLiteral("Memo6"), QRectF(73, y + 11, 34, 6),
            QStringLiteral("Temperature"), Qt::AlignHCenter);
    }
    ReportBuilder& result(double y, const QString& when, const QString& temp)
    {
        // Both cells of a result share one band, so the date in the 11–73 column and the
        // temperature in the 73–107 column form one row.
        ++band;
        text(BandKind::DetailData, QStringLiteral("Memo8"), QRectF(11, y, 62, 6), when,
            Qt::AlignHCenter);
        return text(BandKind::DetailData, QStringLiteral("Memo7"), QRectF(73, y, 34, 6), temp,
            Qt::AlignHCenter);
    }
    ReportBuilder& footer(int pageNumber, int pages)
    {
        // Both footer texts share a band at y 282, near the foot of the 297 mm page.
        ++band;
        text(BandKind::PageFooter, QStringLiteral("Memo10"), QRectF(11, 282, 40, 5),
            QStringLiteral("Print date: 09.03.2024, 08:30:15"));
        return text(BandKind::PageFooter, QStringLiteral("Memo11"), QRectF(170, 282, 26, 5),
            QStringLiteral("Page %1 / %2").arg(pageNumber).arg(pages), Qt::AlignRight);
    }
};
