#pragma once

#include "store/Database.h"
#include "store/Statistics.h"

// The alarm limits of the objects, in a table of their own (LIMITY) keyed by the object row, so
// a re-import (which keeps the row) and a new name keep them and deleting the object drops them.
namespace ObjectLimits {

// No row means no limits. Throws DatabaseError.
TemperatureLimits read(Database& db, int objectKey);
// Stores both limits as given (an absent one is cleared); no limit at all removes the row.
// Throws ThulError when the lower limit lies above the upper one, DatabaseError otherwise.
void write(Database& db, int objectKey, const TemperatureLimits& limits);

// The object row of the device for a logger object number (IDO_INDEV) or, failing that, a THUL
// name (NAZWA_DEV, compared without surrounding blanks). Throws ThulError naming what was not
// found or what matched more than once.
int findObject(Database& db, int deviceId, const QString& numberOrName);

} // namespace ObjectLimits
