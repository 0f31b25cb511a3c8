#pragma once

#include "common/ThulError.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPicture>
#include <QRectF>
#include <QString>
#include <QVector>
#include <variant>

// A report that cannot be loaded or prepared: a missing template, a malformed one, an
// expression naming something that does not exist.
class ReportError : public ThulError {
public:
    using ThulError::ThulError;
};

// The bands a template may hold. Prepared items keep the kind of band they stood on, so the
// data-only exports can pick the headings and rows out of a prepared report.
enum class BandKind : quint8 {
    ReportTitle,
    PageHeader,
    MasterData,
    Header,
    DetailData,
    Footer,
    ReportSummary,
    PageFooter,
};

QString bandKindName(BandKind kind);

// Frame sides, as bits.
enum FrameSide : quint8 {
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15,
};

struct TextStyle {
    QString name;
    QString fontFamily = QStringLiteral("Tahoma");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    quint8 frame = FrameNone;
    double frameWidth = 0.26; // millimetres; one pixel at 96 dpi
    QColor frameColor = Qt::black;

    // The font that measures and draws the style's texts everywhere.
    QFont font() const;
    bool operator==(const TextStyle& o) const = default;
};

// The picture of a picture object: a bitmap (PNG from a file) or a vector picture that the
// before-print handler draws (the chart).
using PictureContent = std::variant<std::monostate, QImage, QPicture>;

struct ReportObject {
    enum class Type : quint8 { Memo, Picture, Gradient };

    Type type = Type::Memo;
    QString name;
    QRectF rect; // millimetres, from the band's top left corner

    // Memo
    QString text; // literal text with [expression] parts
    TextStyle style;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool autoWidth = false; // the width follows the text; the aligned edge stays put
    QString displayFormat; // "datetime:<mask>" or "number:<mask>", applied to expression values

    // Picture
    PictureContent picture;
    bool stretch = true; // false: drawn at its own size (96 dpi) from the top left corner
    bool center = false;

    // Gradient
    QColor startColor = Qt::white;
    QColor endColor = Qt::lightGray;
    Qt::Orientation gradientDirection = Qt::Vertical;
};

struct ReportBand {
    QString name;
    BandKind kind = BandKind::MasterData;
    double height = 0; // millimetres
    QString dataSet; // data bands: the data set iterated
    QString header; // data bands: the header band printed before the first row
    QString footer; // data bands: the footer band printed after the last row
    bool printIfDetailEmpty = false; // master bands: printed even when their detail has no rows
    bool reprintOnNewPage = false; // header bands: repeated at the top of a continuation page
    QVector<ReportObject> objects;
};

struct PageSetup {
    QString name = QStringLiteral("Page1");
    double width = 210;
    double height = 297;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;

    double bandWidth() const { return width - leftMargin - rightMargin; }
};

// One report design, read from the engine's own XML format (resources/report/README.md).
class ReportTemplate {
public:
    // Reads a template file; pictures named by file are read from the template's folder.
    // Throws ReportError "Cannot open file "<path>". <reason>" when a file cannot be read,
    // or naming the line and the fault of a malformed template.
    static ReportTemplate load(const QString& path);
    static ReportTemplate parse(
        const QByteArray& xml, const QString& baseFolder, const QString& sourceName = QString());

    static QString cannotOpenMessage(const QString& path, const QString& reason);
    // No size, position or font in a template or a prepared report is larger: ten metres.
    static constexpr double MaxMillimetres = 10000;

    QString name;
    PageSetup page;
    QVector<TextStyle> styles;
    QVector<ReportBand> bands;

    const ReportBand* band(const QString& name) const;
    bool isEmpty() const { return bands.isEmpty(); }
};
