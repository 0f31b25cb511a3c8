/*
 * Feeds a report from MeasurementStore. Two sources wrap the store's data sets and a user source
 * answers named values through frxUserDataSet1GetValue; all three are registered with frxReport1
 * at construction. SetupReport opens the objects of the current device, loads the first object's
 * results and then loads the template for the current language. Each later move to another object
 * reloads that object's results through frxDBObiektyNext. setupAndPrepare runs the setup and then
 * prepares the report.
 */
#include "output/MeasurementReport.h"

#include "store/MeasurementStore.h"

// A report data set over one of the store's data sets; moving to a row runs the handler the
// report attaches (frxDBObiektyNext for the objects).
class MeasurementReport::DataSetSource : public ReportDataSource {
public:
    DataSetSource(QString name, DataSet& ds, std::function<void()> afterMove = {})
        : m_name(std::move(name))
        , m_ds(ds)
        , m_afterMove(std::move(afterMove))
    {
    }
    QString name() const override { return m_name; }
    // The first row fires the handler as well, so a report prepared again (page setup in the
    // preview) reads the first object's results and not those of the last.
    void first() override
    {
        m_ds.first();
        if (m_afterMove)
            m_afterMove();
    }
    void next() override
    {
        m_ds.next();
        // Past the last row the handler does not run, so the results stay those of the last
        // object.
        if (!m_ds.eof() && m_afterMove)
            m_afterMove();
    }
    bool eof() const override { return !m_ds.isOpen() || m_ds.eof(); }
    int rowCount() const override
    {
        // Returns -1 while the count is not known, that is when the set is closed or still has
        // rows to fetch.
        return m_ds.isOpen() && !m_ds.canFetchMore() ? m_ds.rowCount() : -1;
    }
    QVariant value(const QString& field) const override
    {
        // An unknown field is an error for the report, not an empty value.
        if (m_ds.fieldIndex(field) < 0)
            throw ReportError(QStringLiteral("The data set %1 has no field %2").arg(m_name, field));
        return m_ds.fieldValue(field);
    }

private:
    QString m_name;
    DataSet& m_ds;
    std::function<void()> m_afterMove;
};

class MeasurementReport::UserSource : public ReportDataSource {
public:
    explicit UserSource(const MeasurementReport& report)
        : m_report(report)
    {
    }
    QString name() const override { return QStringLiteral("frxUserDataSet1"); }
    QVariant value(const QString& field) const override
    {
        QVariant v;
        m_report.frxUserDataSet1GetValue(field, v);
        // An invalid variant means frxUserDataSet1GetValue knows no such name; only TempFF is set.
        if (!v.isValid())
            throw ReportError(
                QStringLiteral("The data set frxUserDataSet1 has no field %1").arg(field));
        return v;
    }

private:
    const MeasurementReport& m_report;
};

MeasurementReport::MeasurementReport(MeasurementStore& store, QString programPath,
    std::function<int()> languageNumber, std::function<int()> temperatureScale)
    : m_store(store)
    , m_programPath(std::move(programPath))
    , m_languageNumber(std::move(languageNumber))
    , m_temperatureScale(std::move(temperatureScale))
    , m_frxDBObiekty(std::make_unique<DataSetSource>(
          QStringLiteral("frxDBObiekty"), store.FDQfrxObiekty, [this] { frxDBObiektyNext(); }))
    , m_frxDBWyniki(
          std::make_unique<DataSetSource>(QStringLiteral("frxDBWyniki"), store.FDQfrxWyniki))
    , m_frxUserDataSet1(std::make_unique<UserSource>(*this))
{
    // Registered here, before SetupReport loads any template.
    frxReport1.addDataSource(m_frxDBObiekty.get());
    frxReport1.addDataSource(m_frxDBWyniki.get());
    frxReport1.addDataSource(m_frxUserDataSet1.get());
    m_exports.append(pdfReportExport());
}

MeasurementReport::~MeasurementReport() = default;

QString MeasurementReport::templateFileName(int languageNumber)
{
    static const char* const codes[] = { "en", "pl", "de", "fr", "es", "ru", "it" };
    // Numbers outside 0 to 6 use English: 1 gives "MervTHULrep_plT.fr3", and 9 gives
    // "MervTHULrep_enT.fr3".
    const char* code = languageNumber >= 0 && languageNumber < 7 ? codes[languageNumber] : codes[0];
    return QStringLiteral("MervTHULrep_") + QLatin1String(code) + QStringLiteral("T.fr3");
}

QString MeasurementReport::templatePath() const
{
    // The file name is appended to m_programPath without adding a separator. Without a language
    // callback the English template is used.
    return m_programPath + templateFileName(m_languageNumber ? m_languageNumber() : 0);
}

void MeasurementReport::frxDBObiektyNext()
{
    DataSet& results = m_store.FDQfrxWyniki;
    // The set is closed before its parameter changes and then reopened, so it holds the current
    // object's results. When IDOB is not valid, it is opened for 0.
    results.close();
    QVariant id = m_store.FDQfrxObiekty.fieldValue(QStringLiteral("IDOB"));
    results.setParam(0, id.isValid() ? id.toInt() : 0);
    results.open();
}

void MeasurementReport::frxUserDataSet1GetValue(const QString& varName, QVariant& value) const
{
    if (varName == u"TempFF")
        value = m_temperatureScale ? m_temperatureScale() : 0;
}

void MeasurementReport::SetupReport()
{
    DataSet& objects = m_store.FDQfrxObiekty;
    objects.close();
    // Parameter 0 selects the objects of the current device.
    objects.setParam(0, m_store.currentDeviceId());
    objects.open();
    // Loads the first object's results before the template is loaded and the report runs.
    frxDBObiektyNext();
    frxReport1.loadFromFile(templatePath());
}

PreparedReport MeasurementReport::setupAndPrepare()
{
    SetupReport();
    return prepareReport();
}
