/*
 * Turns an object's readings into ObjectStatistics, either one reading at a time through add() or
 * from groups of equal temperature through ofGroups(). Both roads feed addTemperature(), which
 * keeps sums shifted by the first temperature T₀ and an Arrhenius sum for the mean kinetic
 * temperature. start() must run before the first addTemperature() so that T₀ and its kelvin term
 * are set. finish() only reads the accumulated state, turning sums into mean, spread and MKT, and
 * milliseconds into rounded seconds.
 */
#include "store/Statistics.h"

#include <cmath>

ObjectStatistics::Verdict ObjectStatistics::verdict() const
{
    // No readings wins over missing limits, so an empty object never reports NoLimits.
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
    // The spread is a difference of temperatures, so it takes only the 1.8 factor and not the 32
    // offset.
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

StatisticsPass::StatisticsPass(const TemperatureLimits& limits, double activationKelvin)
    : m_limits(limits)
    , m_activationKelvin(activationKelvin)
{
}

void StatisticsPass::start(qint64 msecs, double celsius)
{
    m_first = m_last = m_minAt = m_maxAt = msecs;
    m_firstCelsius = m_min = m_max = celsius;
    // At 5 °C the first reading is 278.15 K, so with ΔH/R = 10000 K the term is about 35.95; at or
    // below absolute zero the flag turns MKT off.
    const double firstKelvin = celsius + KelvinOffset;
    if (firstKelvin > 0)
        m_firstKelvinTerm = m_activationKelvin / firstKelvin;
    else
        m_belowAbsoluteZero = true;
}

void StatisticsPass::addTemperature(double t, qint64 count, qint64 firstMs, qint64 lastMs)
{
    const double n = double(count);
    // Shifting by T₀ keeps the sums small: readings of 20.1 and 20.3 add 0 and 0.2, so the squares
    // do not swamp the difference that finish() takes.
    const double x = t - m_firstCelsius;
    m_count += count;
    m_sum += n * x;
    m_sumSquares += n * x * x;
    if (t + KelvinOffset <= 0)
        m_belowAbsoluteZero = true;
    else if (!m_belowAbsoluteZero)
        m_arrheniusSum += n * std::exp(m_firstKelvinTerm - m_activationKelvin / (t + KelvinOffset));
    // The first reading of an extreme gives its time; groups may come in any order, and two
    // stored values may round to one temperature.
    if (t < m_min || (t == m_min && firstMs < m_minAt)) {
        m_min = t;
        m_minAt = firstMs;
    }
    if (t > m_max || (t == m_max && firstMs < m_maxAt)) {
        m_max = t;
        m_maxAt = firstMs;
    }
    m_last = std::max(m_last, lastMs);
}

void StatisticsPass::add(qint64 msecs, double t)
{
    if (m_count == 0) {
        start(msecs, t);
    } else {
        // The span since the previous reading is charged to the side that reading was on; m_last
        // still holds that reading's time here. At an upper limit of 8, a 12 °C reading at 10 min
        // followed by one at 20 min adds 10 min above.
        const qint64 span = msecs - m_last;
        if (m_previousSide < 0)
            m_msBelow += span;
        else if (m_previousSide > 0)
            m_msAbove += span;
    }
    addTemperature(t, 1, msecs, msecs);
    const int side = m_limits.isBelow(t) ? -1 : m_limits.isAbove(t) ? 1 : 0;
    // A run starts where the previous reading was not beyond the same limit.
    if (side != 0 && side != m_previousSide)
        ++m_excursions;
    m_previousSide = side;
}

ObjectStatistics StatisticsPass::ofGroups(const QVector<Group>& groups,
    const TemperatureLimits& limits, double activationKelvin, const Beyond& beyond,
    qint64 withoutTemperature)
{
    StatisticsPass p(limits, activationKelvin);
    p.m_withoutTemperature = withoutTemperature;
    const Group* first = nullptr;
    for (const Group& g : groups)
        if (g.count > 0 && (!first || g.firstMs < first->firstMs))
            first = &g;
    if (!first)
        return p.finish();
    // The sums are taken about the first reading's temperature, as add() takes them.
    p.start(first->firstMs, first->celsius);
    for (const Group& g : groups)
        if (g.count > 0)
            p.addTemperature(g.celsius, g.count, g.firstMs, g.lastMs);
    // Groups lose the time order, so the time beyond the limits and the runs come from the caller
    // instead.
    p.m_msBelow = beyond.msBelow;
    p.m_msAbove = beyond.msAbove;
    p.m_excursions = beyond.excursions;
    return p.finish();
}

ObjectStatistics StatisticsPass::finish() const
{
    const auto time = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); };
    ObjectStatistics s;
    s.limits = m_limits;
    s.withoutTemperature = m_withoutTemperature;
    s.count = m_count;
    if (m_count == 0)
        return s;
    const double n = double(m_count);
    s.first = time(m_first);
    s.last = time(m_last);
    s.min = m_min;
    s.max = m_max;
    s.minAt = time(m_minAt);
    s.maxAt = time(m_maxAt);
    s.mean = m_firstCelsius + m_sum / n;
    if (m_count > 1)
        s.stddev = std::sqrt(std::max(0.0, m_sumSquares - m_sum * m_sum / n) / (n - 1));
    // T = (ΔH/R) / −ln((1/n) Σ exp(−(ΔH/R) / Tᵢ)); the sum was scaled by exp(ΔH/R / T₀), which
    // the logarithm gives back as the term ΔH/R / T₀.
    if (!m_belowAbsoluteZero && m_arrheniusSum > 0 && std::isfinite(m_arrheniusSum)
        && m_activationKelvin > 0) {
        const double denominator = m_firstKelvinTerm - std::log(m_arrheniusSum / n);
        if (denominator > 0)
            s.mkt = m_activationKelvin / denominator - KelvinOffset;
    }
    // Rounded to the nearest second: 1499 ms gives 1 s, 1500 ms gives 2 s.
    s.secondsBelow = (m_msBelow + 500) / 1000;
    s.secondsAbove = (m_msAbove + 500) / 1000;
    s.excursions = m_excursions;
    return s;
}

ObjectStatistics computeStatistics(const QVector<Reading>& readings,
    const TemperatureLimits& limits, double activationKelvin, qint64 withoutTemperature)
{
    StatisticsPass pass(limits, activationKelvin);
    pass.addWithoutTemperature(withoutTemperature);
    for (const Reading& r : readings)
        pass.add(r.time.toMSecsSinceEpoch(), r.celsius);
    return pass.finish();
}
