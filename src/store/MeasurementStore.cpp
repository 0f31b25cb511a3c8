/*
 * Builds the data components on one named connection. Each table and query gets its statement, the
 * table and key it writes back to, its check-box mark field and a calculated Fahrenheit column.
 * Opening the database and the two tables, and reading the device key, are separate calls made
 * after construction. The list queries FDQObiekty and FDQWyniki get no statement here, only their
 * write-back table and mark field.
 */
#include "store/MeasurementStore.h"

#include "store/Schema.h"

#include <cmath>

// Scaling by 18 and adding 320 gives tenths of a degree, so rounding to a whole number rounds to
// one decimal: 20.25 °C gives 684.5, which rounds to the even 684 and is returned as 68.4.
double fahrenheitTenths(const QVariant& celsius)
{
    double c = celsius.isNull() ? 0.0 : celsius.toDouble();
    // nearbyint rounds half-way values to even in the default rounding mode.
    return std::nearbyint(c * 18.0 + 320.0) / 10.0;
}

namespace {
// Calculated TempF of one row: a null value when the data set has no DANE2 column, otherwise DANE2
// converted, where a null DANE2 yields 32.
QVariant tempF(const DataSet& ds, int row)
{
    int f = ds.fieldIndex(QStringLiteral("DANE2"));
    return f < 0 ? QVariant() : QVariant(fahrenheitTenths(ds.value(row, f)));
}
}

MeasurementStore::MeasurementStore(const QString& connectionName)
    : FDConnection1(connectionName)
    , FDTableDevices(FDConnection1, QStringLiteral("FDTableDevices"))
    , FDTableKonfig(FDConnection1, QStringLiteral("FDTableKonfig"))
    , FDQObiekty(FDConnection1, QStringLiteral("FDQObiekty"))
    , FDQWyniki(FDConnection1, QStringLiteral("FDQWyniki"))
    , FDQfrxObiekty(FDConnection1, QStringLiteral("FDQfrxObiekty"))
    , FDQfrxWyniki(FDConnection1, QStringLiteral("FDQfrxWyniki"))
    , FDSP_AddObiektTemp(FDConnection1, QStringLiteral("P_UPDATEOBIEKT_TEMP"))
    , FDSP_AddWynik(FDConnection1, QStringLiteral("P_WYNIKI_UI"))
    , FDSP_SelectObj(FDConnection1, QStringLiteral("P_SELECT_OBJECTS"))
    , FDSP_SelectWyn(FDConnection1, QStringLiteral("P_SELECT_WYNIKI"))
    , FDSP_Markdate(FDConnection1, QStringLiteral("P_SELECTDATES"))
{
    FDTableDevices.setStatement(DevicesStatement);
    FDTableDevices.setUpdateTable(QStringLiteral("VKDDEVICES"), QStringLiteral("IDDEV"));
    FDTableKonfig.setStatement(KonfigStatement);
    FDTableKonfig.setUpdateTable(QStringLiteral("KONFIGURACJA"), QStringLiteral("IDD"));

    FDQObiekty.setUpdateTable(QStringLiteral("OBIEKTY"), QStringLiteral("IDOB"));
    FDQObiekty.setFieldTag(QStringLiteral("REZI2"), CheckBoxFieldTag);
    FDQWyniki.setUpdateTable(QStringLiteral("WYNIKI"), QStringLiteral("IDWYN"));
    FDQWyniki.setFieldTag(QStringLiteral("REZI1"), CheckBoxFieldTag);
    FDQWyniki.addCalculatedField(QStringLiteral("TempF"), tempF);

    // The import calls these two for every object and reading.
    FDSP_AddObiektTemp.setKeepPrepared(true);
    FDSP_AddWynik.setKeepPrepared(true);

    FDQfrxObiekty.setStatement(ReportObjectsStatement);
    FDQfrxWyniki.setStatement(ReportResultsStatement);
    FDQfrxWyniki.addCalculatedField(QStringLiteral("TempF"), tempF);
}

void MeasurementStore::openDatabase(const QString& path)
{
    Schema::openForUse(FDConnection1, path);
}

void MeasurementStore::openTables()
{
    FDTableKonfig.open();
    FDTableDevices.open();
    // When row 14 is missing the table stays on its first row.
    FDTableDevices.locate(QStringLiteral("IDDEV"), ThulDeviceId);
}

int MeasurementStore::currentDeviceId() const
{
    // Only an invalid value maps to 0 here; a null IDDEV on an existing row converts through
    // toInt, also to 0.
    QVariant v = FDTableDevices.fieldValue(QStringLiteral("IDDEV"));
    return v.isValid() ? v.toInt() : 0;
}
