/*
 * Writes language files into a test folder: writeLanguage puts the signature line and the Language
 * and ISOCode header before an optional body, and writeRaw writes bytes exactly as given, for
 * broken or unusual files.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace LanguageFixture {

// Writes a language file: the signature, the header and then body as given.
inline void writeLanguage(const QDir& folder, const QString& fileName, const QString& name,
    const QString& code, const QString& body = QString())
{
    QFile file(folder.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    // The multi-argument arg fills %1 to %3 in one pass, so a percent sign inside a name or body
    // is never replaced a second time.
    const QString text
        = QStringLiteral("LANGUAGE_FILE\nLanguage = %1\nISOCode = %2\n%3").arg(name, code, body);
    file.write(text.toUtf8());
}

inline void writeRaw(const QDir& folder, const QString& fileName, const QByteArray& content)
{
    QFile file(folder.filePath(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write(content);
}

} // namespace LanguageFixture
