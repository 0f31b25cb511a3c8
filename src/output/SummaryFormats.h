#pragma once

#include "store/ObjectSummary.h"

#include <QByteArray>

// The marked objects' statistics as the headless program prints them. Temperatures in degrees
// Celsius at full precision, or Fahrenheit when asked; times ISO 8601 without a zone.
namespace SummaryFormats {

enum class Scale { Celsius, Fahrenheit };

// An array of objects with the keys index, thul_name, my_name, count, without_temperature, first,
// last, min, min_at, max, max_at, mean, stddev, mkt, lower, upper, seconds_below, seconds_above,
// excursions; null where there is no value.
QByteArray json(const QVector<ObjectSummary>& objects, Scale scale);
// A header line of the same keys, then one line per object; point decimals, empty for no value.
QByteArray csv(const QVector<ObjectSummary>& objects, Scale scale);
// One block of labelled lines per object, for people.
QByteArray text(const QVector<ObjectSummary>& objects, Scale scale);

QString isoTime(const QDateTime& time);

} // namespace SummaryFormats
