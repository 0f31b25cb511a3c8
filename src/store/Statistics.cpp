#include "store/Statistics.h"

#include <cmath>

ObjectStatistics::Verdict ObjectStatistics::verdict() const
{
    if (count == 0)
        return Verdict::NoReadings;
    if (limits.isEmpty())
        return Verdict::NoLimits;
    return excursions == 0 ? Verdict::Pass : Verdict::Fail;
}

ObjectStatistics ObjectStatistics::inFahrenheit() const
{
    ObjectStatistics f = *this;
    f.min = toFahrenheit(min);
    f.max = toFahrenheit(max);
    f.mean = toFahrenheit(mean);
    if (stddev)
        f.stddev = *stddev * 1.8;
    if (mkt)
        f.mkt = toFahrenheit(*mkt);
    if (limits.lower)
        f.limits.lower = toFahrenheit(*limits.lower);
    if (limits.upper)
        f.limits.upper = toFahrenheit(*limits.upper);
    return f;
}

ObjectStatistics finishStatistics(
    const StatisticsAggregate& a, const TemperatureLimits& limits, double activationKelvin)
{
    ObjectStatistics s;
    s.limits = limits;
    s.withoutTemperature = a.withoutTemperature;
    s.count = a.count;
    if (a.count == 0)
        return s;
    const double n = double(a.count);
    s.first = a.first;
    s.last = a.last;
    s.min = a.min;
    s.max = a.max;
    s.minAt = a.minAt;
    s.maxAt = a.maxAt;
    s.mean = a.firstCelsius + a.sum / n;
    if (a.count > 1)
        s.stddev = std::sqrt(std::max(0.0, a.sumSquares - a.sum * a.sum / n) / (n - 1));
    // T = (ΔH/R) / −ln((1/n) Σ exp(−(ΔH/R) / Tᵢ)); the sum was scaled by exp(ΔH/R / T₀), which
    // the logarithm gives back as the term ΔH/R / T₀.
    const double firstKelvin = a.firstCelsius + KelvinOffset;
    if (!a.belowAbsoluteZero && firstKelvin > 0 && a.arrheniusSum > 0
        && std::isfinite(a.arrheniusSum) && activationKelvin > 0) {
        double denominator = activationKelvin / firstKelvin - std::log(a.arrheniusSum / n);
        if (denominator > 0)
            s.mkt = activationKelvin / denominator - KelvinOffset;
    }
    s.secondsBelow = (a.millisecondsBelow + 500) / 1000;
    s.secondsAbove = (a.millisecondsAbove + 500) / 1000;
    s.excursions = a.excursions;
    return s;
}

ObjectStatistics computeStatistics(const QVector<Reading>& readings,
    const TemperatureLimits& limits, double activationKelvin, qint64 withoutTemperature)
{
    // The same pass as the database's P_STATYSTYKI.
    StatisticsAggregate a;
    a.withoutTemperature = withoutTemperature;
    int previousSide = 0;
    for (qsizetype i = 0; i < readings.size(); ++i) {
        const Reading& r = readings[i];
        const double t = r.celsius;
        if (i == 0) {
            a.first = a.minAt = a.maxAt = r.time;
            a.firstCelsius = a.min = a.max = t;
        } else {
            qint64 span = readings[i - 1].time.msecsTo(r.time);
            if (previousSide < 0)
                a.millisecondsBelow += span;
            else if (previousSide > 0)
                a.millisecondsAbove += span;
            if (t < a.min) {
                a.min = t;
                a.minAt = r.time;
            }
            if (t > a.max) {
                a.max = t;
                a.maxAt = r.time;
            }
        }
        ++a.count;
        const double x = t - a.firstCelsius;
        a.sum += x;
        a.sumSquares += x * x;
        const double firstKelvin = a.firstCelsius + KelvinOffset;
        if (t + KelvinOffset <= 0 || firstKelvin <= 0)
            a.belowAbsoluteZero = true;
        else
            a.arrheniusSum
                += std::exp(activationKelvin / firstKelvin - activationKelvin / (t + KelvinOffset));
        const int side = limits.isBelow(t) ? -1 : limits.isAbove(t) ? 1 : 0;
        // A run starts where the previous reading was not beyond the same limit.
        if (side != 0 && side != previousSide)
            ++a.excursions;
        previousSide = side;
        a.last = r.time;
    }
    return finishStatistics(a, limits, activationKelvin);
}
