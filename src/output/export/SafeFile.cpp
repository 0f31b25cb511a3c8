/*
 * Writes bytes through QSaveFile, which replaces the target only on commit. A failure at open,
 * write or commit throws ExportError.
 */
#include "output/export/SafeFile.h"

#include <QSaveFile>

void SafeFile::write(const QString& path, const QByteArray& bytes)
{
    auto fail = [&](const QString& reason) {
        return ExportError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The reason is read before cancelWriting, so it still describes the failed write.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw fail(reason);
    }
    if (!file.commit())
        throw fail(file.errorString());
}
