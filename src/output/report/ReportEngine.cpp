/*
 * Turns a loaded report template into a PreparedReport by walking its bands in order and placing
 * their objects on pages. setDesign parses every memo's text once into a MemoText list per band
 * and object, kept parallel to the template's bands. prepare builds a Run, which holds the page
 * cursor and the running numbers, and answers field and variable lookups while memos are
 * evaluated. Run starts each page with the title (first page only) and the page header, prints
 * master bands per data row with their detail bands, breaks pages when a band does not fit, and
 * adds the footer as each page closes. Once the last page is closed, it writes the page count into
 * every text that asked for it.
 */
#include "output/report/ReportEngine.h"

#include <QFontMetricsF>
#include <QImage>

namespace {

// Stands for the total page count until the last page is known.
const QString TotalPagesMark = QStringLiteral("\uE000");

// True for TotalPages or TotalPages# in any letter case, such as "totalpages#"; variable() answers
// both with the mark.
bool isTotalPages(const QString& name)
{
    return name.compare(u"TotalPages#", Qt::CaseInsensitive) == 0
        || name.compare(u"TotalPages", Qt::CaseInsensitive) == 0;
}
}

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

// Resets the design and its parsed texts together, so m_texts never indexes bands that are gone;
// data sources and handlers stay as they were.
void ReportEngine::clear()
{
    m_design = ReportTemplate();
    m_texts.clear();
}

void ReportEngine::loadFromFile(const QString& path)
{
    // Emptied before loading, so a load that throws leaves no earlier design behind.
    clear();
    setDesign(ReportTemplate::load(path));
}

void ReportEngine::setDesign(const ReportTemplate& design)
{
    // Everything is parsed into locals first and assigned only at the end, so a bad expression
    // throws with the engine left empty by clear() rather than half filled.
    clear();
    QVector<QVector<MemoText>> texts;
    for (const ReportBand& band : design.bands) {
        QVector<MemoText> bandTexts;
        for (const ReportObject& o : band.objects) {
            try {
                // Non-memo objects get an empty MemoText, so that texts[band][object] lines up
                // index for index with band.objects, which emitBand relies on.
                bandTexts.append(
                    o.type == ReportObject::Type::Memo ? MemoText(o.text) : MemoText());
            } catch (const ReportError& e) {
                // The parse error is rethrown with the design's and the object's names in front,
                // e.g. "Invoice (object Total): ...".
                throw ReportError(
                    QStringLiteral("%1 (object %2): %3").arg(design.name, o.name, e.message()));
            }
        }
        texts.append(bandTexts);
    }
    m_design = design;
    m_texts = texts;
}

void ReportEngine::addDataSource(ReportDataSource* source)
{
    // Adding the same pointer twice is ignored; removeAll drops every copy.
    if (!m_sources.contains(source))
        m_sources.append(source);
}

void ReportEngine::removeDataSource(ReportDataSource* source) { m_sources.removeAll(source); }

double ReportEngine::textWidth(const QString& text, const TextStyle& style)
{
    // Measured at a high resolution so that hinting hardly changes the result.
    static const QImage reference = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 1200 dots per inch expressed per metre (about 47244), since QImage takes its resolution
        // in dots per metre.
        image.setDotsPerMeterX(qRound(1200 / 0.0254));
        image.setDotsPerMeterY(qRound(1200 / 0.0254));
        return image;
    }();
    QFontMetricsF fm(style.font(), &reference);
    double widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // The widest line's advance in 1200-dpi pixels becomes millimetres: 1200 pixels are one inch,
    // 25.4 mm, so an advance of 600 gives 12.7 mm.
    return widest / 1200 * 25.4;
}

// One preparation: the page being filled, the running numbers, and the expression context.
class ReportEngine::Run : public ExpressionContext {
public:
    // The clock is read once, so Date, Time and Now are the same on every page of one preparation.
    // m_design refers to the engine's template, which must stay unchanged while the run lasts.
    Run(const ReportEngine& engine)
        : m_engine(engine)
        , m_design(engine.m_design)
        , m_now(engine.m_clock ? engine.m_clock() : QDateTime::currentDateTime())
    {
    }

    PreparedReport run()
    {
        for (const ReportBand& b : m_design.bands) {
            // Bands without a data set are exempt; an unknown set fails before any page exists.
            if (!b.dataSet.isEmpty() && !source(b.dataSet))
                throw ReportError(QStringLiteral("Report %1: the data set %2 of band %3 is unknown")
                                      .arg(m_design.name, b.dataSet, b.name));
        }
        // Only the first band of each of these kinds is picked up.
        m_footer = bandOfKind(BandKind::PageFooter);
        m_pageHeader = bandOfKind(BandKind::PageHeader);
        m_title = bandOfKind(BandKind::ReportTitle);
        // The first page is opened before any data band, which also places the title and the page
        // header.
        newPage();

        // A detail band belongs to the master band before it.
        for (qsizetype i = 0; i < m_design.bands.size(); ++i) {
            const ReportBand& b = m_design.bands[i];
            if (b.kind != BandKind::MasterData)
                continue;
            const ReportBand* detail = nullptr;
            // The search stops at the next master, so a master's detail is the first detail band
            // after it and before any other master.
            for (qsizetype j = i + 1; j < m_design.bands.size(); ++j) {
                if (m_design.bands[j].kind == BandKind::MasterData)
                    break;
                if (m_design.bands[j].kind == BandKind::DetailData) {
                    detail = &m_design.bands[j];
                    break;
                }
            }
            printMaster(b, detail);
        }
        // Printed after all masters through printBand, so it starts a new page when it does not
        // fit.
        if (const ReportBand* summary = bandOfKind(BandKind::ReportSummary))
            printBand(*summary);
        // newPage finishes only the pages before the new one; the last page gets its footer and
        // squeeze here.
        finishPage();
        // Only now is the page count final.
        fillTotalPages();
        return std::move(m_out);
    }

    // The value comes from the source's current row; the run moves rows with first() and next(),
    // so a memo sees the row of the band being printed.
    QVariant fieldValue(const QString& dataSet, const QString& field) const override
    {
        ReportDataSource* s = source(dataSet);
        if (!s)
            throw ReportError(QStringLiteral("Report %1: the data set %2 is unknown")
                                  .arg(m_design.name, dataSet));
        return s->value(field);
    }

    QVariant variable(const QString& name) const override
    {
        // Page is the count of pages opened so far, which is the current page's number counted
        // from 1.
        if (name.compare(u"Page", Qt::CaseInsensitive) == 0
            || name.compare(u"Page#", Qt::CaseInsensitive) == 0)
            return m_out.pageCount();
        if (isTotalPages(name))
            return TotalPagesMark;
        if (name.compare(u"Date", Qt::CaseInsensitive) == 0)
            return m_now.date();
        if (name.compare(u"Time", Qt::CaseInsensitive) == 0)
            return m_now.time();
        if (name.compare(u"Now", Qt::CaseInsensitive) == 0)
            return m_now;
        // Line counts the printed rows of the innermost loop running, starting at 1 and restarting
        // for each master row's details.
        if (name.compare(u"Line", Qt::CaseInsensitive) == 0
            || name.compare(u"Line#", Qt::CaseInsensitive) == 0)
            return m_line;
        throw ReportError(
            QStringLiteral("Report %1: the variable %2 is unknown").arg(m_design.name, name));
    }

private:
    // First source whose name matches, ignoring case, in the order they were added.
    ReportDataSource* source(const QString& name) const
    {
        for (ReportDataSource* s : m_engine.m_sources) {
            if (s->name().compare(name, Qt::CaseInsensitive) == 0)
                return s;
        }
        return nullptr;
    }

    const ReportBand* bandOfKind(BandKind kind) const
    {
        for (const ReportBand& b : m_design.bands) {
            if (b.kind == kind)
                return &b;
        }
        return nullptr;
    }

    // The lowest y a band may reach: a 297 mm page with a 10 mm bottom margin and a 15 mm footer
    // gives 272.
    double contentBottom() const
    {
        return m_design.page.height - m_design.page.bottomMargin
            - (m_footer ? m_footer->height : 0);
    }

    // The previous page gets its footer and progress is reported before the new page is appended.
    // m_y restarts at the top margin and moves down past the title and the page header.
    void newPage()
    {
        if (!m_out.pages.isEmpty()) {
            finishPage();
            if (m_engine.m_progress)
                m_engine.m_progress(m_out.pageCount(), m_done);
        }
        PreparedPage page;
        page.size = QSizeF(m_design.page.width, m_design.page.height);
        m_out.pages.append(page);
        m_y = m_design.page.topMargin;
        // The report title comes first on the first page, above the page header.
        if (m_out.pages.size() == 1 && m_title) {
            emitBand(*m_title, m_y);
            m_y += m_title->height;
        }
        if (m_pageHeader) {
            emitBand(*m_pageHeader, m_y);
            m_y += m_pageHeader->height;
        }
        // Where the page's data bands begin; printBand compares against it to tell whether the
        // page holds any band yet.
        m_pageStart = m_y;
    }

    void finishPage()
    {
        // The footer sits at a fixed place above the bottom margin, wherever the last band ended.
        if (m_footer)
            emitBand(
                *m_footer, m_design.page.height - m_design.page.bottomMargin - m_footer->height);
        // A page's items grow by doubling; a million-row report would keep a quarter spare.
        m_out.pages.last().items.squeeze();
    }

    // Prints a band below the last one, on a new page when it does not fit. A band higher
    // than a whole page is printed on a page of its own and cut at the footer.
    void printBand(const ReportBand& band)
    {
        // The second test keeps an oversized band from starting page after page: once the page
        // holds no data band, it is placed anyway. The 1e-6 absorbs rounding in the summed
        // heights.
        if (m_y + band.height > contentBottom() + 1e-6 && m_y > m_pageStart + 1e-6) {
            newPage();
            // A detail header marked for reprinting goes on top of the new page, unless it is
            // itself the band being placed.
            if (m_repeatHeader && m_repeatHeader != &band)
                printBand(*m_repeatHeader);
        }
        emitBand(band, m_y);
        m_y += band.height;
    }

    // Walks the master's rows from first() to eof(). The header prints before the first shown row
    // and the footer after the last, both only when at least one row was shown.
    void printMaster(const ReportBand& master, const ReportBand* detail)
    {
        ReportDataSource* src = source(master.dataSet);
        ReportDataSource* detailSrc = detail ? source(detail->dataSet) : nullptr;
        const ReportBand* header = master.header.isEmpty() ? nullptr : m_design.band(master.header);
        const ReportBand* footer = master.footer.isEmpty() ? nullptr : m_design.band(master.footer);
        bool printedAny = false;
        int line = 0;
        int row = 0;
        src->first();
        const int rows = src->rowCount();
        while (!src->eof()) {
            // With 200 rows, the 50th row sets m_done to 49/200 = 0.245. A source with an unknown
            // count (-1) leaves it unchanged.
            if (rows > 0)
                m_done = std::min(1.0, double(row++) / rows);
            bool show = true;
            if (detailSrc && !master.printIfDetailEmpty) {
                // Rewound now that the master stands on this row, to see whether the detail has
                // any row; printDetail rewinds it again.
                detailSrc->first();
                show = !detailSrc->eof();
            }
            if (show) {
                if (!printedAny && header)
                    printBand(*header);
                printedAny = true;
                // Numbers only the rows actually shown, so skipped rows leave no gaps.
                m_line = ++line;
                printBand(master);
                if (detail)
                    printDetail(*detail, *detailSrc);
            }
            src->next();
        }
        if (printedAny && footer)
            printBand(*footer);
    }

    void printDetail(const ReportBand& detail, ReportDataSource& src)
    {
        const ReportBand* header = detail.header.isEmpty() ? nullptr : m_design.band(detail.header);
        const ReportBand* footer = detail.footer.isEmpty() ? nullptr : m_design.band(detail.footer);
        src.first();
        // A detail with no rows prints nothing, not even its header or footer.
        if (src.eof())
            return;
        if (header)
            printBand(*header);
        // The repeat header is active only while this detail's rows print. It is cleared before
        // the footer, so a footer that moves to a new page gets no header above it.
        m_repeatHeader = header && header->reprintOnNewPage ? header : nullptr;
        int line = 0;
        while (!src.eof()) {
            m_line = ++line;
            printBand(detail);
            src.next();
        }
        m_repeatHeader = nullptr;
        if (footer)
            printBand(*footer);
    }

    // The shared names of a band's objects, looked up once per band rather than once per item.
    const QVector<const ItemNames*>& namesOf(const ReportBand& band, qsizetype bandIndex)
    {
        // Grown on demand to the band's index. A list whose length differs from the band's object
        // count is rebuilt, so an empty slot fills on first use.
        if (m_names.size() <= bandIndex)
            m_names.resize(bandIndex + 1);
        QVector<const ItemNames*>& names = m_names[bandIndex];
        if (names.size() != band.objects.size()) {
            names.clear();
            for (const ReportObject& o : band.objects)
                names.append(ItemNames::intern(band.name, o.name));
        }
        return names;
    }

    void emitBand(const ReportBand& band, double top)
    {
        // The index comes from the band's address, so band must be an element of m_design.bands
        // and not a copy; it indexes m_texts and m_names alike.
        const qsizetype bandIndex = &band - m_design.bands.constData();
        const QVector<MemoText>& texts = m_engine.m_texts[bandIndex];
        const QVector<const ItemNames*>& names = namesOf(band, bandIndex);
        PreparedPage& page = m_out.pages.last();
        const double left = m_design.page.leftMargin;
        // Each call takes the next number, so all items of one printing share it, and a band
        // printed twice gets two.
        const quint32 number = m_bandNumber++;
        for (qsizetype i = 0; i < band.objects.size(); ++i) {
            const ReportObject* obj = &band.objects[i];
            ReportObject changed;
            // The handler edits a copy, so the template object stays untouched; obj points at that
            // copy for the rest of this object.
            if (m_engine.m_beforePrint) {
                changed = *obj;
                m_engine.m_beforePrint(changed);
                obj = &changed;
            }
            PreparedItem it;
            it.bandKind = band.kind;
            it.bandNumber = number;
            // A name changed before printing is looked up; the template's own come from the list.
            it.names = obj == &band.objects[i] || obj->name == band.objects[i].name
                ? names[i]
                : ItemNames::intern(band.name, obj->name);
            it.rect = obj->rect.translated(left, top);
            switch (obj->type) {
            case ReportObject::Type::Memo: {
                it.type = PreparedItem::Type::Text;
                // The pre-parsed text serves as long as the handler left the text unchanged; a
                // changed text is parsed afresh for this printing only.
                it.text = obj->text == band.objects[i].text
                    ? texts[i].evaluate(*this, obj->displayFormat)
                    : MemoText(obj->text).evaluate(*this, obj->displayFormat);
                // Equal styles share one index into the report's styles.
                it.style = m_out.styleIndex(obj->style);
                it.alignment = quint16(obj->alignment);
                it.wordWrap = obj->wordWrap;
                // A text showing total pages is recorded by page and item index, not by pointer,
                // because later appends can move the items. Its width is fitted only once the
                // number is in.
                if (it.text.contains(TotalPagesMark))
                    m_pending.append({ m_out.pages.size() - 1, page.items.size(), obj->autoWidth });
                else if (obj->autoWidth)
                    fitWidth(it);
                break;
            }
            case ReportObject::Type::Picture:
                // A picture object without content yields no item; continue skips the append.
                if (std::holds_alternative<std::monostate>(obj->picture))
                    continue;
                it.type = PreparedItem::Type::Picture;
                it.picture = m_out.addPicture(obj->picture);
                it.stretch = obj->stretch;
                it.center = obj->center;
                break;
            case ReportObject::Type::Gradient:
                it.type = PreparedItem::Type::Fill;
                it.startColor = obj->startColor.rgba();
                it.endColor = obj->endColor.rgba();
                it.direction = obj->gradientDirection;
                break;
            }
            page.items.append(std::move(it));
        }
    }

    // The width follows the text; the edge the text is aligned to stays where it was.
    void fitWidth(PreparedItem& it) const
    {
        // For a 20 mm text, w is 21 mm. A right-aligned box from 50 to 90 becomes 69 to 90, a
        // centred one 59.5 to 80.5, and a left-aligned one 50 to 71.
        double w = textWidth(it.text, m_out.styles[it.style]) + 2 * TextGapX;
        if (it.align() & Qt::AlignRight)
            it.rect.setLeft(it.rect.right() - w);
        else if (it.align() & Qt::AlignHCenter)
            it.rect = QRectF(it.rect.center().x() - w / 2, it.rect.top(), w, it.rect.height());
        else
            it.rect.setWidth(w);
    }

    void fillTotalPages()
    {
        // The mark in a text such as "Page 3 of" followed by the mark becomes "12" on a
        // twelve-page report.
        const QString total = QString::number(m_out.pageCount());
        for (const Pending& p : m_pending) {
            PreparedItem& it = m_out.pages[p.page].items[p.item];
            it.text.replace(TotalPagesMark, total);
            if (p.autoWidth)
                fitWidth(it);
        }
    }

    // Where a text holding the total-pages mark lies, and whether its width still needs fitting.
    struct Pending {
        qsizetype page;
        qsizetype item;
        bool autoWidth;
    };

    const ReportEngine& m_engine;
    const ReportTemplate& m_design;
    // Per band index, the shared names of that band's objects.
    QVector<QVector<const ItemNames*>> m_names;
    const QDateTime m_now;
    PreparedReport m_out;
    const ReportBand* m_footer = nullptr;
    const ReportBand* m_pageHeader = nullptr;
    const ReportBand* m_title = nullptr;
    // The detail header that printBand repeats on each new page while its rows print.
    const ReportBand* m_repeatHeader = nullptr;
    // Top of the next band on the current page, in millimetres.
    double m_y = 0;
    double m_pageStart = 0;
    // Progress fraction passed to the progress handler on every new page.
    double m_done = 0;
    int m_line = 0;
    quint32 m_bandNumber = 0;
    QVector<Pending> m_pending;
};

PreparedReport ReportEngine::prepare()
{
    // Each call builds a fresh Run, so pages, band numbers and lines restart from the beginning.
    if (m_design.isEmpty())
        throw ReportError(QStringLiteral("No report design is loaded."));
    return Run(*this).run();
}
