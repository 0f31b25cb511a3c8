#pragma once

#include "store/DataSet.h"
#include "store/Database.h"
#include "store/StoredProc.h"

#include "common/ThulDevice.h"

#include <QVariant>

// Tag of the fields that the lists draw as check boxes.
constexpr int CheckBoxFieldTag = 4;

// 1.8 x C + 32 in tenths, half-way values to the even tenth; an empty reading counts as 0.
double fahrenheitTenths(const QVariant& celsius);

// The data components of the main window: the connection, the two tables, the list and report
// queries and the stored procedures, with their fixed statements.
class MeasurementStore {
public:
    static inline const QString ObjectsStatement
        = QStringLiteral(" select * from OBIEKTY where IDDEV = :IDdev");
    static inline const QString ObjectsSortedStatement
        = QStringLiteral(" select * from OBIEKTY where IDDEV = :IDdev order by ");
    static inline const QString ResultsStatement
        = QStringLiteral("select * from WYNIKI where IDOB = :IDobj");
    static inline const QString ResultsSortedStatement
        = QStringLiteral("select * from WYNIKI where IDOB = :IDobj order by ");
    static inline const QString ReportObjectsStatement = QStringLiteral(
        "select * from OBIEKTY \nwhere IDDEV = :IDdev and REZI2 = 1\norder by REZI1, NAZWA_LONG");
    static inline const QString ReportResultsStatement = QStringLiteral(
        "select * from WYNIKI \nwhere IDOB = :IDobj and REZI1 = 1\norder by DATACZAS");
    static inline const QString DevicesStatement
        = QStringLiteral("select * from VKDDEVICES order by IDDEV");
    static inline const QString KonfigStatement
        = QStringLiteral("select * from KONFIGURACJA order by IDD");

    explicit MeasurementStore(const QString& connectionName = QStringLiteral("thul"));

    // Opens the connection at the path given, upgrading an older database (Schema::openForUse).
    void openDatabase(const QString& path);
    // Opens both tables and puts the device table on the logger family's row. Throws.
    void openTables();
    // IDDEV of the device table's current row; 0 when the table has no row.
    int currentDeviceId() const;

    Database FDConnection1;
    DataSet FDTableDevices;
    DataSet FDTableKonfig;
    DataSet FDQObiekty;
    DataSet FDQWyniki;
    DataSet FDQfrxObiekty;
    DataSet FDQfrxWyniki;
    StoredProc FDSP_AddObiektTemp;
    StoredProc FDSP_AddWynik;
    StoredProc FDSP_SelectObj;
    StoredProc FDSP_SelectWyn;
    StoredProc FDSP_Markdate;
};
