/*
 * Reads the engine's XML report format into a ReportTemplate, and throws each fault as a
 * ReportError naming the source and the reader's current line. TemplateReader walks the stream
 * once: the <report> root, then page, style and band children in document order, with each band
 * reading its child elements as objects. Styles and the page are consulted while bands and objects
 * are read. A style must therefore come before any memo that names it, and the page before bands
 * whose height check and fill width depend on it. Band header and footer names are checked only
 * after all bands are read, so they may name bands that come later.
 */
#include "output/report/ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <cmath>

// These names are also the values that kind() accepts in a template's kind attribute, so the two
// always agree.
QString bandKindName(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return QStringLiteral("reportTitle");
    case BandKind::PageHeader:
        return QStringLiteral("pageHeader");
    case BandKind::MasterData:
        return QStringLiteral("masterData");
    case BandKind::Header:
        return QStringLiteral("header");
    case BandKind::DetailData:
        return QStringLiteral("detailData");
    case BandKind::Footer:
        return QStringLiteral("footer");
    case BandKind::ReportSummary:
        return QStringLiteral("reportSummary");
    case BandKind::PageFooter:
        return QStringLiteral("pageFooter");
    }
    // Reached only for a value outside the listed kinds.
    return QString();
}

namespace {

// Reads one template; every fault names its line so a hand-edited file is easy to mend.
class TemplateReader {
public:
    TemplateReader(const QByteArray& xml, QString baseFolder, QString sourceName)
        : m_xml(xml)
        , m_base(std::move(baseFolder))
        , m_source(std::move(sourceName))
    {
    }

    ReportTemplate read()
    {
        ReportTemplate t;
        // Empty input fails here too, because there is then no start element to read.
        if (!m_xml.readNextStartElement() || m_xml.name() != u"report")
            fail(QStringLiteral("the root element must be <report>"));
        t.name = m_xml.attributes().value(QLatin1String("name")).toString();
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"page") {
                readPage(t.page);
            } else if (m_xml.name() == u"style") {
                TextStyle s;
                s.name = requiredText(QLatin1String("name"));
                readFont(s);
                t.styles.append(s);
                // Only the attributes of <style> matter; skipping moves the reader past its end
                // tag and any content.
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == u"band") {
                t.bands.append(readBand(t));
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // A malformed document ends the loop above because readNextStartElement returns false; the
        // parser's error is reported here with the line where it stopped.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        for (const ReportBand& b : t.bands) {
            // An empty header or footer means none. Checking after the loop lets a band name a
            // header or footer defined further down.
            for (const QString& other : { b.header, b.footer }) {
                if (!other.isEmpty() && !t.band(other))
                    fail(QStringLiteral("band %1 names the band %2, which does not exist")
                             .arg(b.name, other));
            }
        }
        return t;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("Report template %1, line %2: %3")
                              .arg(m_source)
                              .arg(m_xml.lineNumber())
                              .arg(what));
    }

    // An attribute that is present but empty counts as missing.
    QString requiredText(QLatin1String attr)
    {
        QString v = m_xml.attributes().value(attr).toString();
        if (v.isEmpty())
            fail(QStringLiteral("<%1> needs the attribute %2").arg(m_xml.name(), attr));
        return v;
    }

    // Also used for font sizes and frame widths, so those share the same bounds of 0 to
    // MaxMillimetres. For example, width="-5" fails, and an absent width returns the fallback.
    double number(QLatin1String attr, double fallback)
    {
        QStringView v = m_xml.attributes().value(attr);
        if (v.isEmpty())
            return fallback;
        bool ok = false;
        double d = v.toDouble(&ok);
        // "nan" and "inf" read as numbers too; sizes beyond the largest paper are damage.
        if (!ok || !std::isfinite(d) || d < 0 || d > ReportTemplate::MaxMillimetres)
            fail(QStringLiteral("%1=\"%2\" is not a size in millimetres").arg(attr, v));
        return d;
    }

    // Only true, false, 1 and 0 are accepted; "yes" fails.
    bool flag(QLatin1String attr, bool fallback)
    {
        QStringView v = m_xml.attributes().value(attr);
        if (v.isEmpty())
            return fallback;
        if (v == u"true" || v == u"1")
            return true;
        if (v == u"false" || v == u"0")
            return false;
        fail(QStringLiteral("%1=\"%2\" must be true or false").arg(attr, v));
    }

    QColor color(QLatin1String attr, const QColor& fallback)
    {
        QStringView v = m_xml.attributes().value(attr);
        if (v.isEmpty())
            return fallback;
        // Accepts the colour names and #-hex forms that QColor parses.
        QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(QStringLiteral("%1=\"%2\" is not a colour").arg(attr, v));
        return c;
    }

    // Sides are ORed together: "left, top" gives 1 | 2 = 3, and "all, none" gives 15. An empty
    // frame attribute splits into one empty part, which is rejected as unknown.
    quint8 frame(QStringView v)
    {
        quint8 sides = FrameNone;
        for (QStringView part : v.split(u',')) {
            part = part.trimmed();
            if (part == u"all")
                sides |= FrameAll;
            else if (part == u"left")
                sides |= FrameLeft;
            else if (part == u"top")
                sides |= FrameTop;
            else if (part == u"right")
                sides |= FrameRight;
            else if (part == u"bottom")
                sides |= FrameBottom;
            else if (part != u"none")
                fail(QStringLiteral("frame side \"%1\" is unknown").arg(part));
        }
        return sides;
    }

    // Each attribute overrides the value already in s, which is either the default or a named
    // style copied in. Absent attributes leave it unchanged. font is tested with hasAttribute, so
    // font="" does set an empty family.
    void readFont(TextStyle& s)
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        if (a.hasAttribute(QLatin1String("font")))
            s.fontFamily = a.value(QLatin1String("font")).toString();
        s.pointSize = number(QLatin1String("size"), s.pointSize);
        s.bold = flag(QLatin1String("bold"), s.bold);
        s.italic = flag(QLatin1String("italic"), s.italic);
        s.color = color(QLatin1String("color"), s.color);
        if (a.hasAttribute(QLatin1String("frame")))
            s.frame = frame(a.value(QLatin1String("frame")));
        s.frameWidth = number(QLatin1String("frameWidth"), s.frameWidth);
        s.frameColor = color(QLatin1String("frameColor"), s.frameColor);
    }

    void readPage(PageSetup& p)
    {
        p.name = m_xml.attributes().value(QLatin1String("name")).toString();
        p.width = number(QLatin1String("width"), p.width);
        p.height = number(QLatin1String("height"), p.height);
        // margin is the default for all four sides, and each side may override it: margin="15"
        // left="20" gives left 20 and 15 elsewhere.
        double margin = number(QLatin1String("margin"), 10);
        p.leftMargin = number(QLatin1String("left"), margin);
        p.topMargin = number(QLatin1String("top"), margin);
        p.rightMargin = number(QLatin1String("right"), margin);
        p.bottomMargin = number(QLatin1String("bottom"), margin);
        // Both printable extents must be positive: width 210 with left 100 and right 110 leaves 0
        // and fails.
        if (p.bandWidth() <= 0 || p.height - p.topMargin - p.bottomMargin <= 0)
            fail(QStringLiteral("the margins leave no room on the page"));
        m_xml.skipCurrentElement();
    }

    // A missing kind attribute gives an empty value, which matches no name and fails.
    BandKind kind(QStringView v)
    {
        for (BandKind k : { BandKind::ReportTitle, BandKind::PageHeader, BandKind::MasterData,
                 BandKind::Header, BandKind::DetailData, BandKind::Footer, BandKind::ReportSummary,
                 BandKind::PageFooter }) {
            if (v == bandKindName(k))
                return k;
        }
        fail(QStringLiteral("band kind \"%1\" is unknown").arg(v));
    }

    ReportBand readBand(const ReportTemplate& t)
    {
        ReportBand b;
        b.name = requiredText(QLatin1String("name"));
        b.kind = kind(m_xml.attributes().value(QLatin1String("kind")));
        // A band without a height is 0 mm high.
        b.height = number(QLatin1String("height"), 0);
        b.dataSet = m_xml.attributes().value(QLatin1String("dataSet")).toString();
        b.header = m_xml.attributes().value(QLatin1String("header")).toString();
        b.footer = m_xml.attributes().value(QLatin1String("footer")).toString();
        b.printIfDetailEmpty = flag(QLatin1String("printIfDetailEmpty"), false);
        b.reprintOnNewPage = flag(QLatin1String("reprintOnNewPage"), false);
        if ((b.kind == BandKind::MasterData || b.kind == BandKind::DetailData)
            && b.dataSet.isEmpty())
            fail(QStringLiteral("data band %1 needs a dataSet").arg(b.name));
        // On A4 with 10 mm margins the limit is 297 − 20 = 277 mm, so a 280 mm band fails.
        if (b.height > t.page.height - t.page.topMargin - t.page.bottomMargin)
            fail(QStringLiteral("band %1 is higher than the page").arg(b.name));
        // Every child element of a band is read as an object, so an unknown child element fails in
        // readObject.
        while (m_xml.readNextStartElement())
            b.objects.append(readObject(t, b));
        return b;
    }

    void readRect(ReportObject& o, const ReportBand& b, double bandWidth)
    {
        // fill="band" makes the object cover the whole band and ignores any left, top, width or
        // height.
        if (m_xml.attributes().value(QLatin1String("fill")) == u"band") {
            o.rect = QRectF(0, 0, bandWidth, b.height);
            return;
        }
        o.rect = QRectF(number(QLatin1String("left"), 0), number(QLatin1String("top"), 0),
            number(QLatin1String("width"), 0), number(QLatin1String("height"), 0));
    }

    Qt::Alignment alignment()
    {
        Qt::Alignment a;
        QStringView h = m_xml.attributes().value(QLatin1String("halign"));
        // A missing halign or valign means left or top.
        if (h.isEmpty() || h == u"left")
            a |= Qt::AlignLeft;
        else if (h == u"center")
            a |= Qt::AlignHCenter;
        else if (h == u"right")
            a |= Qt::AlignRight;
        else
            fail(QStringLiteral("halign=\"%1\" is unknown").arg(h));
        QStringView v = m_xml.attributes().value(QLatin1String("valign"));
        if (v.isEmpty() || v == u"top")
            a |= Qt::AlignTop;
        else if (v == u"center")
            a |= Qt::AlignVCenter;
        else if (v == u"bottom")
            a |= Qt::AlignBottom;
        else
            fail(QStringLiteral("valign=\"%1\" is unknown").arg(v));
        return a;
    }

    ReportObject readObject(const ReportTemplate& t, const ReportBand& b)
    {
        ReportObject o;
        o.name = requiredText(QLatin1String("name"));
        // The rectangle is read before the element type is known, so every object kind takes the
        // same placement attributes.
        readRect(o, b, t.page.bandWidth());
        if (m_xml.name() == u"memo") {
            o.type = ReportObject::Type::Memo;
            QString styleName = m_xml.attributes().value(QLatin1String("style")).toString();
            if (!styleName.isEmpty()) {
                auto it = std::find_if(t.styles.begin(), t.styles.end(),
                    [&](const TextStyle& s) { return s.name == styleName; });
                if (it == t.styles.end())
                    fail(QStringLiteral("style \"%1\" is not defined").arg(styleName));
                // The named style is copied whole; readFont then lays the memo's own attributes
                // over it.
                o.style = *it;
            }
            readFont(o.style);
            o.alignment = alignment();
            o.wordWrap = flag(QLatin1String("wordWrap"), true);
            o.autoWidth = flag(QLatin1String("autoWidth"), false);
            o.displayFormat = m_xml.attributes().value(QLatin1String("format")).toString();
            // readElementText consumes up to the end tag, so unlike the other branches no skip is
            // needed.
            o.text = m_xml.readElementText();
        } else if (m_xml.name() == u"picture") {
            o.type = ReportObject::Type::Picture;
            o.stretch = flag(QLatin1String("stretch"), true);
            o.center = flag(QLatin1String("center"), false);
            QString file = m_xml.attributes().value(QLatin1String("file")).toString();
            if (!file.isEmpty()) {
                // A relative file name is resolved against the template's folder; QDir::filePath
                // leaves an absolute one as it is.
                QString path = QDir(m_base).filePath(file);
                QFile f(path);
                // Picture faults carry the same "Cannot open file" message as load, not a line
                // number.
                if (!f.open(QIODevice::ReadOnly))
                    throw ReportError(ReportTemplate::cannotOpenMessage(path, f.errorString()));
                QImage image;
                // The format is detected from the file's content, not from its extension.
                if (!image.loadFromData(f.readAll()))
                    throw ReportError(ReportTemplate::cannotOpenMessage(
                        path, QStringLiteral("The file is not a picture.")));
                o.picture = image;
            }
            m_xml.skipCurrentElement();
        } else if (m_xml.name() == u"gradient") {
            o.type = ReportObject::Type::Gradient;
            o.startColor = color(QLatin1String("from"), o.startColor);
            o.endColor = color(QLatin1String("to"), o.endColor);
            QStringView d = m_xml.attributes().value(QLatin1String("direction"));
            // Anything but "horizontal", including a missing direction, gives a vertical gradient.
            o.gradientDirection = d == u"horizontal" ? Qt::Horizontal : Qt::Vertical;
            m_xml.skipCurrentElement();
        } else {
            fail(QStringLiteral("<%1> is not a report object").arg(m_xml.name()));
        }
        return o;
    }

    QXmlStreamReader m_xml;
    QString m_base;
    QString m_source;
};

}

QString ReportTemplate::cannotOpenMessage(const QString& path, const QString& reason)
{
    // Native separators make the path in the message look like the platform's own paths.
    return QStringLiteral("Cannot open file \"%1\". %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

QFont TextStyle::font() const
{
    QFont f(fontFamily);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(cannotOpenMessage(path, f.errorString()));
    // Pictures resolve against the template's absolute folder; the bare file name is what fault
    // messages show as the source.
    return parse(f.readAll(), QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
}

ReportTemplate ReportTemplate::parse(
    const QByteArray& xml, const QString& baseFolder, const QString& sourceName)
{
    return TemplateReader(xml, baseFolder, sourceName).read();
}

// Returns the first band with that name, so a duplicate name finds only the earlier band; nullptr
// when none matches.
const ReportBand* ReportTemplate::band(const QString& bandName) const
{
    for (const ReportBand& b : bands) {
        if (b.name == bandName)
            return &b;
    }
    return nullptr;
}
