#pragma once

#include <QDateTime>
#include <QVector>
#include <optional>

// The alarm limits of one object in degrees Celsius; either may be absent. A reading equal to a
// limit is inside.
struct TemperatureLimits {
    std::optional<double> lower;
    std::optional<double> upper;

    bool isEmpty() const { return !lower && !upper; }
    bool isBelow(double celsius) const { return lower && celsius < *lower; }
    bool isAbove(double celsius) const { return upper && celsius > *upper; }
    bool isOutside(double celsius) const { return isBelow(celsius) || isAbove(celsius); }
    bool operator==(const TemperatureLimits&) const = default;
};

// ΔH/R of the mean kinetic temperature, in kelvin, when the settings file names none.
constexpr double DefaultActivationKelvin = 10000.0;

// One reading: its time as the logger reports it (no zone; kept as UTC so that no daylight
// saving shift enters a difference) and its temperature in degrees Celsius.
struct Reading {
    QDateTime time;
    double celsius = 0.0;
    bool operator==(const Reading&) const = default;
};

// The statistics of one object's marked results. Readings without a temperature (or a time) are
// only counted; everything else is over the readings that have both, in time order.
struct ObjectStatistics {
    enum class Verdict { NoReadings, NoLimits, Pass, Fail };

    qint64 count = 0;
    qint64 withoutTemperature = 0;
    QDateTime first, last;
    double min = 0.0, max = 0.0;
    QDateTime minAt, maxAt; // the first reading with that value
    double mean = 0.0;
    std::optional<double> stddev; // sample (n - 1); none below two readings
    std::optional<double> mkt; // none when a temperature is at or below absolute zero
    TemperatureLimits limits;
    // A reading outside a limit counts the time to the next reading; the last counts nothing.
    qint64 secondsBelow = 0;
    qint64 secondsAbove = 0;
    // Runs of consecutive readings beyond the same limit.
    int excursions = 0;

    Verdict verdict() const;
    // The same statistics with every temperature in degrees Fahrenheit (the spread scaled only).
    ObjectStatistics inFahrenheit() const;
};

// The statistics of an object's readings: one pass over them in time order (add()), or their
// groups by temperature with the limits' figures found apart (ofGroups()). Both roads share the
// sums, which are taken about the first temperature to keep their precision.
class StatisticsPass {
public:
    // Readings of one temperature: how many, and the times of the first and the last of them.
    struct Group {
        double celsius = 0.0;
        qint64 count = 0;
        qint64 firstMs = 0, lastMs = 0;
    };
    // What a walk over the readings beyond the limits found (StatisticsQuery).
    struct Beyond {
        qint64 msBelow = 0, msAbove = 0;
        int excursions = 0;
    };

    // The statistics of readings gathered by temperature, in any order, with the figures of the
    // limits found apart: the same as add() for each reading in time order, but for the order of
    // the additions in the sums.
    static ObjectStatistics ofGroups(const QVector<Group>& groups, const TemperatureLimits& limits,
        double activationKelvin, const Beyond& beyond, qint64 withoutTemperature);

    StatisticsPass(const TemperatureLimits& limits, double activationKelvin);
    // A reading: milliseconds since 1970-01-01 00:00 on the logger's clock (no zone, so no
    // daylight saving shift enters a span) and degrees Celsius.
    void add(qint64 msecs, double celsius);
    void addWithoutTemperature(qint64 count = 1) { m_withoutTemperature += count; }
    ObjectStatistics finish() const;

private:
    void start(qint64 msecs, double celsius);
    // count readings of one temperature, the first and the last of them at these times.
    void addTemperature(double celsius, qint64 count, qint64 firstMs, qint64 lastMs);

    TemperatureLimits m_limits;
    double m_activationKelvin;
    qint64 m_count = 0;
    qint64 m_withoutTemperature = 0;
    qint64 m_first = 0, m_last = 0, m_minAt = 0, m_maxAt = 0;
    double m_min = 0.0, m_max = 0.0;
    double m_firstCelsius = 0.0;
    double m_firstKelvinTerm = 0.0; // ΔH/R / T₀
    double m_sum = 0.0; // Σ (Tᵢ − T₀)
    double m_sumSquares = 0.0; // Σ (Tᵢ − T₀)²
    double m_arrheniusSum = 0.0; // Σ exp(ΔH/R / T₀ − ΔH/R / Tᵢ), kelvin
    bool m_belowAbsoluteZero = false;
    qint64 m_msBelow = 0, m_msAbove = 0;
    int m_excursions = 0;
    int m_previousSide = 0;
};

// The statistics of readings held in memory, which must be in time order; withoutTemperature is
// passed through as counted by the caller.
ObjectStatistics computeStatistics(const QVector<Reading>& readings,
    const TemperatureLimits& limits, double activationKelvin = DefaultActivationKelvin,
    qint64 withoutTemperature = 0);

constexpr double KelvinOffset = 273.15;

// Degrees Celsius to Fahrenheit at full precision, for statistics shown in Fahrenheit.
inline double toFahrenheit(double celsius) { return celsius * 1.8 + 32.0; }
