/*
 * Reads a language file into a LanguageFile. read opens the file and hands its bytes and folder to
 * parse. parse decodes strict UTF-8 and requires the signature as the first meaningful line. It
 * then sorts each "key = text" line into the header, the numbered lexicon or the per-window texts,
 * according to the section the line falls in. Values pass through unescape, which reverses escape.
 * Malformed, repeated or unknown lines are recorded in problems and skipped, while a missing
 * signature, name or two-letter code rejects the whole file.
 */
#include "localization/LanguageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

bool isComment(const QString& line)
{
    return line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'));
}

// A value that begins like SVG or XML is itself the picture; any other value names a file in
// folder. QFileInfo::fileName strips any directory part, so a value such as "../x.svg" or
// "sub/x.svg" differs from its stripped form and is refused like a missing file. A failure appends
// a problem and returns an empty array.
QByteArray readFlag(const QString& value, const QString& folder, QStringList& problems)
{
    if (value.startsWith(QLatin1String("<svg")) || value.startsWith(QLatin1String("<?xml")))
        return value.toUtf8();
    // A flag file is named relative to the language file, and must stay in its folder.
    const QString fileName = QFileInfo(value).fileName();
    QFile file(QDir(folder).filePath(fileName));
    if (fileName != value || !file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("flag picture \"%1\" not found").arg(value);
        return {};
    }
    return file.readAll();
}

} // namespace

// Walks the text once, turning a backslash and the character after it into one character. For
// example "a\sb" gives "a b", while "x\q" stays "x\q". A backslash at the very end is kept.
QString LanguageFile::unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 's':
            out += QLatin1Char(' ');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default:
            // Unknown escapes stay as written, so a stray backslash is not lost.
            out += c;
            out += next;
        }
    }
    return out;
}

// A blank becomes \s only as the first or last character, where trimming in parse would drop it: "
// a b " gives "\sa b\s". Backslashes are doubled so unescape restores them.
QString LanguageFile::escape(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool edge = i == 0 || i == text.size() - 1;
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char(' ') && edge)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

std::optional<LanguageFile> LanguageFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The flag is looked up in the language file's own folder. filePath is set only when parsing
    // succeeds.
    std::optional<LanguageFile> language = parse(file.readAll(), QFileInfo(path).absolutePath());
    if (language)
        language->filePath = QFileInfo(path).absoluteFilePath();
    return language;
}

std::optional<LanguageFile> LanguageFile::parse(const QByteArray& content, const QString& folder)
{
    // The decoder is stateless and strict, so any invalid UTF-8 sequence sets hasError and the
    // whole file is refused.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(content);
    if (utf8.hasError())
        return std::nullopt;

    LanguageFile language;
    bool signed_ = false;
    QString section;
    QString code;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n).trimmed();
        // A byte-order mark can only head the first line.
        if (n == 0 && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || isComment(line))
            continue;
        if (!signed_) {
            // The signature comes before anything else.
            if (line != QLatin1String(Signature))
                return std::nullopt;
            signed_ = true;
            continue;
        }
        // Section names are trimmed, so "[ Main ]" is section "Main". An empty name is reported,
        // and the lines after it go to the header again, because the header is the empty section.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.isEmpty())
                language.problems << QStringLiteral("line %1: empty section name").arg(n + 1);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq is -1 when there is no "=" and 0 when the key is empty; both cases are reported.
        if (eq <= 0) {
            language.problems << QStringLiteral("line %1: no \"key = text\"").arg(n + 1);
            continue;
        }
        const QString key = line.left(eq).trimmed();
        // Trimming happens before unescaping, so a \s at a value's edges survives as a blank.
        const QString value = unescape(line.mid(eq + 1).trimmed());

        if (section.isEmpty()) {
            // Name and code are trimmed again after unescaping, so for these two an edge \s is
            // dropped.
            if (key == QLatin1String("Language"))
                language.name = value.trimmed();
            else if (key == QLatin1String("ISOCode"))
                code = value.trimmed();
            else if (key == QLatin1String("Flag"))
                language.flagSvg = readFlag(value, folder, language.problems);
            else
                language.problems
                    << QStringLiteral("line %1: unknown header \"%2\"").arg(n + 1).arg(key);
        } else if (section == QLatin1String(LexiconSection)) {
            // Phrase numbers must be whole, non-negative numbers. When a number repeats, the first
            // text stays.
            bool ok = false;
            const int item = key.toInt(&ok);
            if (!ok || item < 0)
                language.problems
                    << QStringLiteral("line %1: phrase number \"%2\"").arg(n + 1).arg(key);
            else if (language.lexicon.contains(item))
                language.problems
                    << QStringLiteral("line %1: phrase %2 given twice").arg(n + 1).arg(item);
            else
                language.lexicon.insert(item, value);
        } else {
            // operator[] creates the window's table on its first key. A repeated key keeps the
            // first text.
            QHash<QString, QString>& texts = language.windows[section];
            if (texts.contains(key))
                language.problems
                    << QStringLiteral("line %1: \"%2\" given twice").arg(n + 1).arg(key);
            else
                texts.insert(key, value);
        }
    }

    // Only the letters of the code count: "pl", "PL" and "pl-PL" are all Polish.
    QString letters;
    // Reading stops at the first non-letter. "pl-PL" yields "pl", while "e1" yields "e" and is
    // refused below for being shorter than two letters.
    for (QChar c : code) {
        if (!c.isLetter())
            break;
        letters += c.toLower();
    }
    if (!signed_ || language.name.isEmpty() || letters.size() < 2)
        return std::nullopt;
    language.isoCode = letters.left(2);
    return language;
}
