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

// What one pass over an object's readings in time order gathers (the database's procedure
// P_STATYSTYKI or computeStatistics()); finishStatistics() makes the statistics of it, the same
// for both roads. Sums are taken about the first temperature, which keeps their precision.
struct StatisticsAggregate {
    qint64 count = 0;
    qint64 withoutTemperature = 0;
    QDateTime first, last, minAt, maxAt;
    double min = 0.0, max = 0.0;
    double firstCelsius = 0.0;
    double sum = 0.0; // Σ (Tᵢ − T₀)
    double sumSquares = 0.0; // Σ (Tᵢ − T₀)²
    double arrheniusSum = 0.0; // Σ exp(ΔH/R / T₀ − ΔH/R / Tᵢ), kelvin
    bool belowAbsoluteZero = false;
    qint64 millisecondsBelow = 0, millisecondsAbove = 0;
    int excursions = 0;
};

ObjectStatistics finishStatistics(
    const StatisticsAggregate& a, const TemperatureLimits& limits, double activationKelvin);

// The statistics of readings held in memory, which must be in time order; withoutTemperature is
// passed through as counted by the caller.
ObjectStatistics computeStatistics(const QVector<Reading>& readings,
    const TemperatureLimits& limits, double activationKelvin = DefaultActivationKelvin,
    qint64 withoutTemperature = 0);

constexpr double KelvinOffset = 273.15;

// Degrees Celsius to Fahrenheit at full precision, for statistics shown in Fahrenheit.
inline double toFahrenheit(double celsius) { return celsius * 1.8 + 32.0; }
