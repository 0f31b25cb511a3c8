/*
 * Keeps a prepared report's styles and pictures without duplicates, interns item names, and saves
 * and reads the report as a binary QDataStream file. save writes, in order, the magic bytes, the
 * format version, the styles, the pictures tagged by kind, then each page with its items. read
 * expects that same order and throws ReportError at the first sign of damage. Counts are bounded
 * by the bytes left in the file, lengths must be finite and within MaxMillimetres, and style and
 * picture indices must point at entries already read. reportTitle takes the first non-empty text
 * of the report title band.
 */
#include "output/report/PreparedReport.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <mutex>
#include <set>

// The search runs from the newest style back, so a style equal to one already kept returns that
// index and is not stored twice. The 0xffff check keeps indices inside quint16: the highest index
// handed out is 65534, and any new style after that throws.
quint16 PreparedReport::styleIndex(const TextStyle& style)
{
    for (qsizetype i = styles.size() - 1; i >= 0; --i) {
        if (styles[i] == style)
            return static_cast<quint16>(i);
    }
    if (styles.size() >= 0xffff)
        throw ReportError(QStringLiteral("The report uses too many text styles."));
    styles.append(style);
    return static_cast<quint16>(styles.size() - 1);
}

// Images are matched by QImage::cacheKey, which copies of one shared bitmap have in common.
// QPicture content and empty content are appended on every call.
quint16 PreparedReport::addPicture(const PictureContent& picture)
{
    // Bitmaps from the template are shared, so the same one is kept once.
    if (const QImage* image = std::get_if<QImage>(&picture)) {
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            const QImage* known = std::get_if<QImage>(&pictures[i]);
            if (known && known->cacheKey() == image->cacheKey())
                return static_cast<quint16>(i);
        }
    }
    if (pictures.size() >= 0xffff)
        throw ReportError(QStringLiteral("The report holds too many pictures."));
    pictures.append(picture);
    return static_cast<quint16>(pictures.size() - 1);
}

const ItemNames* ItemNames::none()
{
    static const ItemNames empty;
    return &empty;
}

// An empty band and object share none(), so they never enter the pool. Pool entries are never
// removed, and asking again for the same pair returns the pointer already handed out.
const ItemNames* ItemNames::intern(const QString& band, const QString& object)
{
    if (band.isEmpty() && object.isEmpty())
        return none();
    struct Less {
        bool operator()(const ItemNames& a, const ItemNames& b) const
        {
            // Orders by band first, then by object, so the set holds each pair once.
            return a.band != b.band ? a.band < b.band : a.object < b.object;
        }
    };
    // A set's elements never move, so the pointers handed out stay valid.
    static std::mutex mutex;
    static std::set<ItemNames, Less> pool;
    std::lock_guard lock(mutex);
    return &*pool.insert({ band, object }).first;
}

namespace {

// Pins the encoding of Qt types, so files are written and read with the same layout whatever Qt
// version runs.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;

// A length the outputs can draw: not "nan" or "inf", and no larger than the largest paper.
bool isLength(double mm, double least = 0)
{
    // least lets callers demand a minimum; pages pass 1 so a page has some width and height.
    return std::isfinite(mm) && mm >= least && mm <= ReportTemplate::MaxMillimetres;
}

bool isPosition(double mm)
{
    return std::isfinite(mm) && std::abs(mm) <= ReportTemplate::MaxMillimetres;
}

void writeStyle(QDataStream& out, const TextStyle& s)
{
    out << s.name << s.fontFamily << s.pointSize << s.bold << s.italic << s.color << s.frame
        << s.frameWidth << s.frameColor;
}

void readStyle(QDataStream& in, TextStyle& s)
{
    in >> s.name >> s.fontFamily >> s.pointSize >> s.bold >> s.italic >> s.color >> s.frame
        >> s.frameWidth >> s.frameColor;
}

// The field order here must match readItem for the current FileVersion.
void writeItem(QDataStream& out, const PreparedItem& it)
{
    out << quint8(it.type) << quint8(it.bandKind) << it.wordWrap << it.stretch << it.center
        << it.style << it.picture << it.alignment << it.bandNumber << it.rect << it.text
        << it.objectName() << it.bandName() << it.startColor << it.endColor << quint8(it.direction);
}

// Version 1 files lack the stretch and center flags, so they are read only from version 2 on.
void readItem(QDataStream& in, PreparedItem& it, quint32 version)
{
    quint8 type = 0, kind = 0, direction = 0;
    QString objectName, bandName;
    in >> type >> kind >> it.wordWrap;
    if (version >= 2)
        in >> it.stretch >> it.center;
    in >> it.style >> it.picture >> it.alignment >> it.bandNumber >> it.rect >> it.text
        >> objectName >> bandName >> it.startColor >> it.endColor >> direction;
    it.setNames(bandName, objectName);
    it.type = PreparedItem::Type(type);
    // The first version kept a picture's stretch in wordWrap and its centring in alignment.
    if (version < 2 && it.type == PreparedItem::Type::Picture) {
        it.stretch = it.wordWrap;
        it.center = (it.alignment & Qt::AlignHCenter) != 0;
        it.wordWrap = true;
        it.alignment = Qt::AlignLeft | Qt::AlignTop;
    }
    it.bandKind = BandKind(kind);
    // Any stored direction other than Qt::Horizontal becomes Qt::Vertical.
    it.direction = direction == Qt::Horizontal ? Qt::Horizontal : Qt::Vertical;
    // Enum values past the last known one mark the stream corrupt; read checks the status once the
    // page's items are read.
    if (type > quint8(PreparedItem::Type::Fill) || kind > quint8(BandKind::PageFooter))
        in.setStatus(QDataStream::ReadCorruptData);
}

}

void PreparedReport::save(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()));
    QDataStream out(&f);
    out.setVersion(StreamVersion);
    out.writeRawData(FileMagic.constData(), FileMagic.size());
    out << FileVersion;
    out << quint32(styles.size());
    for (const TextStyle& s : styles)
        writeStyle(out, s);
    out << quint32(pictures.size());
    // Tag 1 is an image, 2 a picture, 0 empty content; read relies on these tags.
    for (const PictureContent& p : pictures) {
        if (const QImage* image = std::get_if<QImage>(&p))
            out << quint8(1) << *image;
        else if (const QPicture* picture = std::get_if<QPicture>(&p))
            out << quint8(2) << *picture;
        else
            out << quint8(0);
    }
    out << quint32(pages.size());
    for (const PreparedPage& page : pages) {
        out << page.size << quint32(page.items.size());
        for (const PreparedItem& it : page.items)
            writeItem(out, it);
    }
    // When the stream has failed, commit is not called and the partial file is discarded.
    if (out.status() != QDataStream::Ok || !f.commit())
        throw ReportError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()));
}

PreparedReport PreparedReport::open(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(ReportTemplate::cannotOpenMessage(path, f.errorString()));
    return read(f, path);
}

PreparedReport PreparedReport::read(QIODevice& f, const QString& path)
{
    const QString notPrepared
        = QStringLiteral("The file \"%1\" is not a prepared report or is damaged.").arg(path);
    QDataStream in(&f);
    in.setVersion(StreamVersion);
    QByteArray magic(FileMagic.size(), '\0');
    quint32 version = 0;
    if (in.readRawData(magic.data(), magic.size()) != magic.size() || magic != FileMagic)
        throw ReportError(notPrepared);
    in >> version;
    // Accepts every version from 1 up to the one this code writes; newer files are refused.
    if (version < 1 || version > FileVersion)
        throw ReportError(notPrepared);

    // Counts are checked against what is left of the file, so a damaged count cannot make us
    // reserve gigabytes.
    auto count = [&](qint64 minBytesEach) {
        quint32 n = 0;
        in >> n;
        if (in.status() != QDataStream::Ok || qint64(n) * minBytesEach > f.bytesAvailable())
            throw ReportError(notPrepared);
        return n;
    };
    PreparedReport r;
    // Each count asks for a minimum size per entry. For example, 1,000,000 styles at 8 bytes each
    // needs 8,000,000 bytes; with 100 KB left, the read stops before allocating anything.
    for (quint32 i = 0, n = count(8); i < n; ++i) {
        TextStyle s;
        readStyle(in, s);
        if (!isLength(s.pointSize) || !isLength(s.frameWidth))
            throw ReportError(notPrepared);
        r.styles.append(s);
    }
    for (quint32 i = 0, n = count(1); i < n; ++i) {
        quint8 kind = 0;
        in >> kind;
        if (kind == 1) {
            QImage image;
            in >> image;
            r.pictures.append(image);
        } else if (kind == 2) {
            // Qt's picture reader reserves whatever its length field says: check it first.
            uchar length[4] = {};
            // peek leaves the bytes in the device, so the QPicture reader still sees its
            // big-endian length field. A length greater than what follows it is refused.
            if (f.peek(reinterpret_cast<char*>(length), 4) != 4
                || qFromBigEndian<quint32>(length) > f.bytesAvailable() - 4)
                throw ReportError(notPrepared);
            QPicture picture;
            in >> picture;
            r.pictures.append(picture);
        } else {
            // Unknown tags still take a slot, so later picture indices keep lining up with what
            // save wrote.
            r.pictures.append(std::monostate());
        }
    }
    for (quint32 p = 0, n = count(16); p < n; ++p) {
        PreparedPage page;
        in >> page.size;
        if (!isLength(page.size.width(), 1) || !isLength(page.size.height(), 1))
            throw ReportError(notPrepared);
        // Each item must take at least 40 bytes, which bounds the resize below.
        quint32 items = count(40);
        page.items.resize(items);
        for (PreparedItem& it : page.items) {
            readItem(in, it, version);
            if (!isPosition(it.rect.x()) || !isPosition(it.rect.y()) || !isLength(it.rect.width())
                || !isLength(it.rect.height()))
                throw ReportError(notPrepared);
            // Only Text and Picture items are checked, since those are the ones that index styles
            // and pictures.
            if ((it.type == PreparedItem::Type::Text && it.style >= r.styles.size())
                || (it.type == PreparedItem::Type::Picture && it.picture >= r.pictures.size()))
                throw ReportError(notPrepared);
        }
        if (in.status() != QDataStream::Ok)
            throw ReportError(notPrepared);
        r.pages.append(std::move(page));
    }
    if (in.status() != QDataStream::Ok)
        throw ReportError(notPrepared);
    return r;
}

// simplified() collapses whitespace, then any control character left is removed. The pages are
// searched in order, and an empty string is returned if no title text remains.
QString reportTitle(const PreparedReport& report)
{
    for (const PreparedPage& page : report.pages) {
        for (const PreparedItem& it : page.items) {
            if (it.bandKind != BandKind::ReportTitle || it.type != PreparedItem::Type::Text)
                continue;
            QString title = it.text.simplified();
            title.removeIf([](QChar c) { return c.unicode() < 32; });
            if (!title.isEmpty())
                return title;
        }
    }
    return QString();
}
