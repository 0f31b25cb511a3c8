#include "output/chart/ChartData.h"

#include "store/MeasurementStore.h"
#include "store/ObjectLimits.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ChartData {

QString chartTitle(const DataSet& FDQObiekty)
{
    // The names that are there, joined: no object leaves the title empty, not a lone ",".
    QStringList parts;
    if (FDQObiekty.isOpen()) {
        for (const QString& field : { QStringLiteral("NAZWA_DEV"), QStringLiteral("NAZWA_LONG") }) {
            const QString name = FDQObiekty.fieldValue(field).toString();
            if (!name.trimmed().isEmpty())
                parts.append(name);
        }
    }
    return parts.join(QStringLiteral(", "));
}

QVector<QPointF> readMarkedPoints(MeasurementStore& store, int temperatureScale)
{
    DataSet& wyniki = store.FDQWyniki;
    if (!wyniki.isOpen()) {
        const QVariant idob = store.FDQObiekty.isOpen()
            ? store.FDQObiekty.fieldValue(QStringLiteral("IDOB"))
            : QVariant();
        wyniki.setParam(0, idob.isValid() && !idob.isNull() ? idob.toInt() : 0);
        wyniki.open();
    }

    // Rows are read by index and the current row is moved once at the end: a year of
    // readings would otherwise announce every row to the grid on its way.
    wyniki.fetchAll();
    const int fDate = wyniki.fieldIndex(QStringLiteral("DATACZAS"));
    const int fMark = wyniki.fieldIndex(QStringLiteral("REZI1"));
    const int fTemp = wyniki.fieldIndex(QStringLiteral("DANE2"));
    const int fTempF = wyniki.fieldIndex(QStringLiteral("TempF"));
    const int fY = temperatureScale == 1 ? fTempF : fTemp;

    // Numbers straight from the typed columns: a million rows would otherwise build a million
    // variants and local date-times. Times stay the logger's wall clock, counted as UTC.
    QVector<QPointF> points;
    if (fDate >= 0 && fMark >= 0 && fTemp >= 0 && fY >= 0) {
        points.reserve(wyniki.rowCount());
        const bool fahrenheit = fY != fTemp;
        for (int r = 0; r < wyniki.rowCount(); ++r) {
            if (wyniki.number(r, fMark) != 1)
                continue;
            const double when = wyniki.number(r, fDate);
            const double celsius = wyniki.number(r, fTemp);
            if (std::isnan(when) || std::isnan(celsius))
                continue;
            points.append(QPointF(when, fahrenheit ? fahrenheitTenths(celsius) : celsius));
        }
    }
    wyniki.last();

    // The line runs in time order whatever order the list is sorted in.
    auto byTime = [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); };
    if (!std::is_sorted(points.cbegin(), points.cend(), byTime))
        std::stable_sort(points.begin(), points.end(), byTime);
    return points;
}

}

TemperatureLimits ChartData::selectedLimits(MeasurementStore& store, int temperatureScale)
{
    const DataSet& objects = store.FDQObiekty;
    if (!objects.isOpen() || objects.isEmpty())
        return {};
    const QVariant key = objects.fieldValue(QStringLiteral("IDOB"));
    if (!key.isValid() || key.isNull())
        return {};
    TemperatureLimits limits = ObjectLimits::read(store.FDConnection1, key.toInt());
    if (temperatureScale == 1) {
        if (limits.lower)
            limits.lower = toFahrenheit(*limits.lower);
        if (limits.upper)
            limits.upper = toFahrenheit(*limits.upper);
    }
    return limits;
}
