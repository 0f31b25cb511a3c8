#pragma once

#include "output/report/ReportTemplate.h"

#include <QIODevice>
#include <QSizeF>

// The band and object an item was printed from. A template has a few dozen such pairs and a
// long report millions of items: each pair is kept once for the whole program (intern()), and
// items point to it.
struct ItemNames {
    QString band;
    QString object;

    // The one copy of this pair; it lives as long as the program.
    static const ItemNames* intern(const QString& band, const QString& object);
    static const ItemNames* none();
};

// One thing drawn on a prepared page, in millimetres from the page's top left corner. Texts
// refer to a shared style and pictures to a shared picture, so a long report holds each font
// and each logo once. Every item knows the band it stood on (kind, name and the running number
// of the printed band); the data exports rebuild headings and rows from the kind and the name.
struct PreparedItem {
    enum class Type : quint8 { Text, Picture, Fill };

    Type type = Type::Text;
    BandKind bandKind = BandKind::MasterData;
    bool wordWrap = true; // Text: lines break at word boundaries within the box
    // Picture: scaled to its box, or drawn at its own size (96 dpi) from the top left corner
    // or, centred, from the box's centre.
    bool stretch = true;
    bool center = false;
    // Fill: a gradient from the first to the second colour (a bit-field: it packs beside the
    // flags instead of taking room of its own in each of a million items)
    Qt::Orientation direction : 3 = Qt::Vertical;
    quint16 style = 0; // Text: index into PreparedReport::styles
    quint16 picture = 0; // Picture: index into PreparedReport::pictures
    quint16 alignment = Qt::AlignLeft | Qt::AlignTop; // Text
    // The running number of the band printing it in the whole report, from 0; the items of one
    // printing share it. Kept in saved reports; nothing draws or exports by it.
    quint32 bandNumber = 0;
    QRectF rect;
    QString text;
    const ItemNames* names = ItemNames::none();
    QRgb startColor = 0; // Fill
    QRgb endColor = 0;

    Qt::Alignment align() const { return Qt::Alignment(alignment); }
    const QString& objectName() const { return names->object; }
    const QString& bandName() const { return names->band; }
    void setNames(const QString& band, const QString& object)
    {
        names = ItemNames::intern(band, object);
    }
};

struct PreparedPage {
    QSizeF size; // millimetres
    QVector<PreparedItem> items;
};

// The display list that preparing a report produces and that every output consumes: the
// painter (screen, printer, PDF, picture files) and the data exports.
class PreparedReport {
public:
    QVector<TextStyle> styles;
    QVector<PictureContent> pictures;
    QVector<PreparedPage> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }

    // The index of an equal style, added when new.
    quint16 styleIndex(const TextStyle& style);
    quint16 addPicture(const PictureContent& picture);

    // The engine's own file format for prepared reports (the preview's open and save).
    // Both throw ReportError; a failed save leaves an existing file as it was.
    void save(const QString& path) const;
    static PreparedReport open(const QString& path);
    // The same from an open device; path names it in the message.
    static PreparedReport read(QIODevice& device, const QString& path);
    static inline const QByteArray FileMagic = QByteArrayLiteral("THULPREP");
    static constexpr quint32 FileVersion = 2;
    static inline const QString FileSuffix = QStringLiteral("thrp");
};

// The report's title for document information: the first text on the report title band, its
// white space and line breaks made single spaces; empty when the report has none.
QString reportTitle(const PreparedReport& report);
