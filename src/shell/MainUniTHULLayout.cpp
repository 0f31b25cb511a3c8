// The main window's controls at their designed places. Kept apart from the handlers.
#include "shell/MainUniTHUL.h"

#include "localization/LanguageNumber.h"
#include "localization/ui/LangFlagsCombo.h"
#include "shell/ListGrid.h"
#include "shell/UiFont.h"
#include "store/DataSetModel.h"
#include "store/DisplayFormat.h"
#include "store/MeasurementStore.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableView>

namespace {

// The designed client size in pixels: buildWindow resizes to it, placeTopRightControls measures
// right-edge distances from ClientWidth, and the splitter's initial sizes use it.
constexpr int ClientWidth = 1411;
constexpr int ClientHeight = 662;
// Panel1's fixed height, so the lower panel takes all vertical space beyond it; JvGradient1 uses
// the same height.
constexpr int TopPanelHeight = 273;
// Labels carrying this tag stay in front of the header picture after a language change.
constexpr int HeaderLabelTag = 11;

// Renders an SVG resource stretched over a transparent pixmap of the given size; a resource that
// fails to load yields a fully transparent pixmap of that size, not an error.
QPixmap svgPicture(const QString& resource, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    if (renderer.isValid()) {
        QPainter p(&pixmap);
        renderer.render(&p);
    }
    return pixmap;
}

// Creates a Tahoma header label tagged with HeaderLabelTag, so it can be found again after a
// language change; at gives the top-left corner, or the right-edge reference when rightAligned.
QLabel* label(QWidget* parent, const char* name, const QString& text, QPoint at, bool rightAligned,
    int pixelSize = 16, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(tahoma(pixelSize, bold));
    l->setProperty("tag", HeaderLabelTag);
    // A translation resizes the label and keeps the edge its alignment names.
    if (rightAligned)
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Sized to its text before the position is computed, so the move below works from the final
    // width.
    l->adjustSize();
    // A right-aligned label grows to the left from its designed right edge.
    l->move(rightAligned ? at.x() + l->width() - l->sizeHint().width() : at.x(), at.y());
    return l;
}

// Places a push button at a fixed geometry; the 24×24 icon is set only when an icon resource is
// given, so an empty icon leaves the button text-only.
QPushButton* button(QWidget* parent, const char* name, const QString& text, QRect at,
    const QString& icon = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(at);
    if (!icon.isEmpty()) {
        b->setIcon(QIcon(icon));
        b->setIconSize(QSize(24, 24));
    }
    return b;
}

// A plain child widget filled with one solid colour; autoFillBackground is what makes the
// palette's Window colour actually paint.
QWidget* panel(QWidget* parent, const char* name, const QColor& background)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background);
    w->setPalette(pal);
    return w;
}

// Both list grids are built here as read-only ListGrid views with single whole-row selection and
// no row numbers.
QTableView* grid(QWidget* parent, const char* name)
{
    auto* g = new ListGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setFont(tahoma(16));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setWordWrap(true);
    g->setShowGrid(true);
    g->verticalHeader()->setVisible(false);
    // Rows have a fixed 23 px height that the user cannot drag, matching the 23 px header.
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->verticalHeader()->setDefaultSectionSize(23);
    g->horizontalHeader()->setFixedHeight(23);
    g->horizontalHeader()->setSectionsClickable(true);
    g->horizontalHeader()->setHighlightSections(false);
    g->horizontalHeader()->setStretchLastSection(false);
    g->horizontalHeader()->setMinimumSectionSize(16);
    // The selected row stays visible while another control has the focus.
    QPalette pal = g->palette();
    // The inactive highlight colours are copied from the active ones; without this the selected
    // row would fade or vanish once focus moves elsewhere.
    pal.setColor(
        QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
        pal.color(QPalette::Active, QPalette::HighlightedText));
    g->setPalette(pal);
    return g;
}

// Makes a push button mirror an action: the button shows the action's text, icon and enabled
// state, and clicking it triggers the action, so the action's handlers run whether the command
// comes from a menu or the button.
void bindButton(QPushButton* b, QAction* a)
{
    // Copies the action's state onto the button; run once now and again on every change.
    auto sync = [b, a] {
        b->setText(a->text());
        b->setIcon(a->icon());
        b->setEnabled(a->isEnabled());
    };
    sync();
    // With b as context, the connection ends when the button is destroyed, so a later change of
    // the action never touches a deleted button.
    QObject::connect(a, &QAction::changed, b, sync);
    QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
}

} // namespace

// Builds the whole window; m_store must already exist because buildLowerPanel binds the list
// models to its queries.
void TMainUniTHULForm::buildWindow()
{
    setObjectName(QStringLiteral("MainUniTHULForm"));
    setWindowTitle(Caption);
    setFont(tahoma(16));
    // The designed size; keepWithinScreen and fittedGeometry may later shrink or move it.
    resize(ClientWidth, ClientHeight);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    // Actions come first: buildTopPanel binds JvBitBtn1 to actChart and buildLowerPanel binds the
    // bar buttons and menus, which would otherwise dereference null pointers.
    buildActions();
    buildTopPanel();
    layout->addWidget(Panel1);
    buildLowerPanel();
    layout->addWidget(Panel2, 1);

    // Timer1Timer runs every 3000 ms from the end of construction on, even before the window is
    // shown.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &TMainUniTHULForm::Timer1Timer);
    Timer1->start();

    // ButtonConnect exists only after buildTopPanel, so this must stay after it.
    ButtonConnect->setFocus();
}

// Creates the four list commands and the two context menus; the objects menu offers renaming and
// the chart, the results menu only record deletion.
void TMainUniTHULForm::buildActions()
{
    auto action = [this](const char* name, const QString& text, const QString& icon) {
        auto* a = new QAction(QIcon(icon), text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    actChart = action("actChart", QStringLiteral("Chart"), QStringLiteral(":/icons/chart.svg"));
    actMyname
        = action("actMyname", QStringLiteral("Edit my name"), QStringLiteral(":/icons/edit.svg"));
    actDelRekord = action("actDelRekord", QStringLiteral("Delete marked records"),
        QStringLiteral(":/icons/delete.svg"));
    actDelObject = action("actDelObject", QStringLiteral("Delete object"),
        QStringLiteral(":/icons/delete-object.svg"));

    PopABobjectT = new QMenu(this);
    PopABobjectT->setObjectName(QStringLiteral("PopABobjectT"));
    PopABobjectT->addAction(actMyname);
    PopABobjectT->addAction(actChart);
    PopABresult = new QMenu(this);
    PopABresult->setObjectName(QStringLiteral("PopABresult"));
    PopABresult->addAction(actDelRekord);
}

// Builds the fixed-height header: the language banners, the device labels, the command buttons,
// the date range and the top-right controls.
void TMainUniTHULForm::buildTopPanel()
{
    Panel1 = panel(this, "Panel1", QColor(0xED, 0xED, 0xED));
    Panel1->setFixedHeight(TopPanelHeight);
    JvGradient1 = panel(Panel1, "JvGradient1", QColor(0xED, 0xED, 0xED));
    // 4000 px wide so the background still covers the panel when the window is widened far beyond
    // its designed width.
    JvGradient1->setGeometry(0, 0, 4000, TopPanelHeight);

    // Stacked in the designed order; the current language's picture is brought to the front.
    const char* bannerNames[] = { "imgEN", "imgPL", "imgDE", "imgFR", "imgES", "imgRU", "imgIT" };
    // Later-created labels lie on top, so index 1 (imgPL) is at the bottom and imgIT on top until
    // showLanguageBanner raises the current language's banner; languageBanners is still indexed by
    // language number, not by creation order.
    const int creationOrder[] = { 1, 0, 2, 3, 4, 5, 6 };
    for (int number : creationOrder) {
        auto* img = new QLabel(Panel1);
        img->setObjectName(QLatin1String(bannerNames[number]));
        img->setGeometry(0, 0, 1110, 274);
        // A language without a picture of its own shows the common one.
        QString own
            = QStringLiteral(":/pictures/banner_%1.svg").arg(isoCodeForLanguageNumber(number));
        img->setPixmap(svgPicture(
            QFile::exists(own) ? own : QStringLiteral(":/pictures/banner.svg"), img->size()));
        // Stored by language number: languageBanners[0] is imgEN whatever the creation order.
        languageBanners[number] = img;
    }

    // A filler picture right of the 1110 px banners, created hidden.
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(1110, 0, 1703, 274);
    Image1->setPixmap(svgPicture(QStringLiteral(":/pictures/filler.svg"), QSize(1703, 274)));
    Image1->setVisible(false);

    Shape3 = new QFrame(Panel1);
    Shape3->setObjectName(QStringLiteral("Shape3"));
    Shape3->setGeometry(615, 181, 491, 79);
    Shape3->setStyleSheet(
        QStringLiteral("QFrame#Shape3 { border: 2px solid #B87272; background: transparent; }"));
    // The frame is drawn over the date controls and btnSelectDate; passing mouse events through
    // keeps them clickable.
    Shape3->setAttribute(Qt::WA_TransparentForMouseEvents);

    Label1 = label(Panel1, "Label1", QStringLiteral("Device:"), { 659, 33 }, true, 15, true);
    LabNazwa = label(Panel1, "LabNazwa", QStringLiteral(" "), { 729, 32 }, false);
    Label3 = label(Panel1, "Label3", QStringLiteral("SN:"), { 690, 57 }, true);
    LabSN = label(Panel1, "LabSN", QStringLiteral(" "), { 729, 57 }, false);
    Label4 = label(Panel1, "Label4", QStringLiteral("FV:"), { 881, 57 }, true);
    LabFV = label(Panel1, "LabFV", QStringLiteral(" "), { 926, 57 }, false);
    // The value labels start blank; the minimum width keeps room for the device values filled in
    // later.
    for (QLabel* l : { LabNazwa, LabSN, LabFV })
        l->setMinimumWidth(170);

    ButtonConnect = button(Panel1, "ButtonConnect", QStringLiteral("START"), { 44, 192, 221, 58 });
    QFont bold = tahoma(16, true);
    ButtonConnect->setFont(bold);
    btnRaport = button(Panel1, "btnRaport", QStringLiteral("Report"), { 615, 82, 225, 40 },
        QStringLiteral(":/icons/report.svg"));
    btnExportPDF = button(Panel1, "btnExportPDF", QStringLiteral("Export to PDF"),
        { 881, 82, 225, 40 }, QStringLiteral(":/icons/pdf.svg"));
    // Created without text: bindButton gives it actChart's caption and icon and keeps them in
    // step.
    JvBitBtn1 = button(Panel1, "JvBitBtn1", QString(), { 615, 135, 225, 40 });
    bindButton(JvBitBtn1, actChart);
    btnExportXLS = button(Panel1, "btnExportXLS", QStringLiteral("Export data"),
        { 881, 135, 225, 40 }, QStringLiteral(":/icons/export.svg"));

    // A push button does not wrap its caption; a label inside it does.
    btnSelectDate = button(Panel1, "btnSelectDate", QString(), { 632, 191, 209, 59 });
    auto* caption = new QLabel(QStringLiteral("Mark results by date"), btnSelectDate);
    caption->setObjectName(QStringLiteral("btnSelectDateCaption"));
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignCenter);
    // Clicks pass through the caption to the button beneath it.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inset 6 px left/right and 2 px top/bottom: the 209×59 button gives a 197×55 caption area.
    caption->setGeometry(btnSelectDate->rect().adjusted(6, 2, -6, -2));

    Label5 = label(Panel1, "Label5", QStringLiteral("from:"), { 906, 194 }, true);
    Label6 = label(Panel1, "Label6", QStringLiteral("to:"), { 926, 227 }, true);
    auto datePicker = [this](const char* name, QRect at) {
        auto* d = new QDateEdit(QDate(2023, 6, 1), Panel1);
        d->setObjectName(QLatin1String(name));
        d->setGeometry(at);
        d->setCalendarPopup(true);
        // The date format follows the default locale at the time the picker is created.
        d->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        return d;
    };
    dtpDataOd = datePicker("dtpDataOd", { 952, 190, 128, 27 });
    dtpDataDo = datePicker("dtpDataDo", { 952, 223, 129, 27 });

    // The language combo works on LangManEngine1; its position is set only by
    // placeTopRightControls.
    LangFlagsCombo1 = new TLangFlagsCombo(LangManEngine1, Panel1);
    LangFlagsCombo1->setFont(tahoma(13));
    LangFlagsCombo1->resize(152, 25);

    BitBtn1 = button(Panel1, "BitBtn1", QStringLiteral("Contact us"), { 1132, 1, 116, 25 });
    BitBtn1->setFont(tahoma(15));

    // The temperature scale: button id 0 is °C and id 1 is °F, the ids RGjednostkaTIndex reads
    // back.
    RGjednostkaT = new QGroupBox(QStringLiteral("Temperature scale"), Panel1);
    RGjednostkaT->setObjectName(QStringLiteral("RGjednostkaT"));
    RGjednostkaT->setFont(tahoma(13));
    RGjednostkaT->resize(151, 44);
    auto* scaleLayout = new QHBoxLayout(RGjednostkaT);
    scaleLayout->setContentsMargins(6, 0, 6, 2);
    RGjednostkaTItems = new QButtonGroup(RGjednostkaT);
    const QString items[] = { QStringLiteral("°C"), QStringLiteral("°F") };
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(items[i], RGjednostkaT);
        r->setObjectName(QStringLiteral("RGjednostkaT_%1").arg(i));
        RGjednostkaTItems->addButton(r, i);
        scaleLayout->addWidget(r);
    }
    // setChecked emits no click, so selecting °C at start-up does not call RGjednostkaTClick.
    RGjednostkaTItems->button(0)->setChecked(true);
    // Each click on either radio button calls RGjednostkaTClick, including a click on the button
    // already checked.
    connect(RGjednostkaTItems, &QButtonGroup::idClicked, this, [this] { RGjednostkaTClick(); });

    placeTopRightControls();
}

// Keeps the combo, the contact button and the scale box at their designed distance from the right
// edge; called again when the window is resized.
void TMainUniTHULForm::placeTopRightControls()
{
    // Anchored to the top-right corner: their distance to the right edge stays as designed.
    int w = Panel1->width() > 0 && Panel1->isVisible() ? Panel1->width() : width();
    // Offsets from the right edge: 157 px for the combo and scale box, 279 px for BitBtn1; at
    // width 1600 the combo goes to x 1443 and BitBtn1 to 1321, at 1411 they sit at their designed
    // 1254 and 1132.
    LangFlagsCombo1->move(w - (ClientWidth - 1254), 1);
    BitBtn1->move(w - (ClientWidth - 1132), 1);
    RGjednostkaT->move(w - (ClientWidth - 1254), 32);
}

// Builds the tabbed lower area: an objects list on the left and a results list on the right of a
// splitter, each under a bar of command buttons, with both grids bound to the store's list
// queries.
void TMainUniTHULForm::buildLowerPanel()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* outer = new QVBoxLayout(Panel2);
    outer->setContentsMargins(0, 0, 0, 0);

    PageControl1 = new QTabWidget(Panel2);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFont(tahoma(19));
    // A right-click on the tab widget opens the results menu at the clicked point, mapped to
    // global coordinates.
    PageControl1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControl1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopABresult->popup(PageControl1->mapToGlobal(at)); });
    outer->addWidget(PageControl1);

    tsTemp = new QWidget(PageControl1);
    tsTemp->setObjectName(QStringLiteral("tsTemp"));
    tsTemp->setFont(tahoma(16));
    PageControl1->addTab(tsTemp, QStringLiteral("Temperature results"));
    auto* page = new QHBoxLayout(tsTemp);
    page->setContentsMargins(0, 0, 0, 0);

    Splitter2 = new QSplitter(Qt::Horizontal, tsTemp);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setHandleWidth(7);
    Splitter2->setChildrenCollapsible(false);
    page->addWidget(Splitter2);

    // A fixed 50 px light-blue strip; the minimum width of 1 and SetNoConstraint keep its layout
    // from imposing the buttons' width on the splitter.
    auto buttonBar = [](QWidget* parent, const char* name) {
        QWidget* bar = panel(parent, name, QColor(0xCC, 0xE7, 0xF8));
        bar->setFixedHeight(50);
        // The user may narrow the list below the buttons' width; they are clipped, as designed.
        bar->setMinimumWidth(1);
        auto* l = new QHBoxLayout(bar);
        l->setSizeConstraint(QLayout::SetNoConstraint);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        return bar;
    };
    // Adds a button bound to an action to a bar's horizontal layout, so its text and enabled state
    // follow the action.
    auto barButton = [](QWidget* bar, const char* name, QAction* a) {
        auto* b = new QPushButton(bar);
        b->setObjectName(QLatin1String(name));
        // As designed, unless a translated caption needs more room: then it grows to fit.
        b->setMinimumSize(230, 50);
        b->setFixedHeight(50);
        // A fixed size policy keeps the button from stretching; addStretch after the buttons
        // pushes them to the left.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        b->setIconSize(QSize(24, 24));
        bindButton(b, a);
        static_cast<QHBoxLayout*>(bar->layout())->addWidget(b);
        return b;
    };

    Panel8 = new QWidget(Splitter2);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    auto* left = new QVBoxLayout(Panel8);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    Panel9 = buttonBar(Panel8, "Panel9");
    JvBitBtn6 = barButton(Panel9, "JvBitBtn6", actMyname);
    JvBitBtn7 = barButton(Panel9, "JvBitBtn7", actDelObject);
    static_cast<QHBoxLayout*>(Panel9->layout())->addStretch();
    left->addWidget(Panel9);
    JvDBUGTempObjects = grid(Panel8, "JvDBUGTempObjects");
    JvDBUGTempObjects->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        JvDBUGTempObjects, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // The grid reports the click in viewport coordinates, so the viewport maps it to
            // screen coordinates; mapping from the grid itself would shift the menu by the header
            // height.
            PopABobjectT->popup(JvDBUGTempObjects->viewport()->mapToGlobal(at));
        });
    left->addWidget(JvDBUGTempObjects);

    Panel5 = new QWidget(Splitter2);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* right = new QVBoxLayout(Panel5);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    Panel4 = buttonBar(Panel5, "Panel4");
    JvBitBtn8 = barButton(Panel4, "JvBitBtn8", actDelRekord);
    static_cast<QHBoxLayout*>(Panel4->layout())->addStretch();
    right->addWidget(Panel4);
    JvDBUGTemp_details = grid(Panel5, "JvDBUGTemp_details");
    right->addWidget(JvDBUGTemp_details);

    Splitter2->addWidget(Panel8);
    Splitter2->addWidget(Panel5);
    // Only the results pane takes extra width when the window grows; the objects list keeps its
    // size.
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    // 572 px for the objects pane, and the rest less the 7 px handle for the results: 1411 − 572 −
    // 7 = 832.
    Splitter2->setSizes({ 572, ClientWidth - 572 - 7 });

    // The lists show the two list queries.
    auto isCheckBox = [this](const DataSet& ds, const QString& field) {
        return jvdbGrHresultsCheckIfBooleanField(field, ds.fieldTag(field));
    };
    // Each model reads one of the store's queries: FDQObiekty for objects, FDQWyniki for results;
    // both use the same test to decide which fields show as check boxes.
    m_objectsModel = new DataSetModel(m_store->FDQObiekty, this);
    m_objectsModel->setCheckBoxTest(isCheckBox);
    // Each column gives a field name, a header, a width in pixels and an optional formatter; empty
    // braces show the raw value.
    m_objectsModel->setColumns({
        { QStringLiteral("REZI2"), QStringLiteral("√"), 28, {} },
        { QStringLiteral("NAZWA_DEV"), QStringLiteral("THUL name"), 173, {} },
        { QStringLiteral("NAZWA_LONG"), QStringLiteral("My name"), 322, {} },
    });
    m_resultsModel = new DataSetModel(m_store->FDQWyniki, this);
    m_resultsModel->setCheckBoxTest(isCheckBox);
    // Result columns format their values: dates through dateTimeText, temperatures through
    // formatTenths with the °C unit.
    auto dateTime = [](const QVariant& v) { return dateTimeText(v.toDateTime()); };
    auto celsius
        = [](const QVariant& v) { return formatTenths(v.toDouble(), QStringLiteral("°C")); };
    m_resultsModel->setColumns({
        { QStringLiteral("REZI1"), QStringLiteral("√"), 23, {} },
        { QStringLiteral("DATACZAS"), QStringLiteral("Measurement date"), 199, dateTime },
        { QStringLiteral("DANE2"), QStringLiteral("Temperature"), 152, celsius },
    });
    // The widths come from the models' column lists, so the objects grid starts at 28 + 173 + 322
    // = 523 px of columns.
    for (auto [view, model] : { std::pair { JvDBUGTempObjects, m_objectsModel },
             std::pair { JvDBUGTemp_details, m_resultsModel } }) {
        view->setModel(model);
        for (int c = 0; c < model->columns().size(); ++c)
            view->setColumnWidth(c, model->columns().at(c).width);
    }
}
