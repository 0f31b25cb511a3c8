#pragma once

#include <QString>

// ΔH/R of the mean kinetic temperature from the settings file: section "Statistics", key
// "MktDeltaHOverR", in kelvin. The default 10,000 K when the key is missing; a value that is no
// positive number is refused with a message naming the file, so no verdict rests on a typo.
double loadActivationKelvin(const QString& settingsPath);
