#pragma once

#include "common/ThulError.h"

#include <QByteArray>
#include <QString>

// A file the exports could not write: the message names the path and the system's reason.
class ExportError : public ThulError {
public:
    using ThulError::ThulError;
};

namespace SafeFile {

// Writes the bytes to a temporary file in the target's folder and renames it over the target,
// so the target is either the old file or the complete new one, never half of it. Throws
// ExportError "Cannot write file "<path>". <reason>"; nothing is left behind then.
void write(const QString& path, const QByteArray& bytes);

}
