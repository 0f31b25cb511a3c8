#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// One language file (.lng) as read from disk. The format is described in resources/lang/README.md:
// UTF-8 text, the signature line, a header naming the language, its ISO code and its flag, then
// one section per translated window with "objectName.property = text" lines, and the phrase
// list in the section [DesignedLexicon1] with "number = text" lines.
struct LanguageFile {
    static constexpr const char* Signature = "LANGUAGE_FILE";
    static constexpr const char* Extension = ".lng";
    static constexpr const char* LexiconSection = "DesignedLexicon1";

    QString filePath;
    QString name;
    QString isoCode; // first two letters of the file's code, lower-cased
    QByteArray flagSvg; // empty when the file names no flag or its picture cannot be read
    // window objectName -> key ("objectName.property" or a named text slot) -> translated text
    QHash<QString, QHash<QString, QString>> windows;
    QHash<int, QString> lexicon;
    // Lines that were not understood; the language is still usable, they are only ignored.
    QStringList problems;

    // Reads a language file. Returns nothing for a file that cannot be read, is not UTF-8, lacks
    // the signature or names no language or no code: such files are not languages at all.
    static std::optional<LanguageFile> read(const QString& path);
    static std::optional<LanguageFile> parse(const QByteArray& content, const QString& folder);

    // "\n", "\t", "\s" (a blank that survives trimming) and "\\" in values.
    static QString unescape(const QString& value);
    static QString escape(const QString& text);
};
