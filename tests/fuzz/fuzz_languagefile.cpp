// Arbitrary bytes as a language file: reading gives a language or nothing, never a crash; every
// text read survives being written back (escaped) and read again.
#include "fuzz/FuzzSupport.h"
#include "localization/LanguageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<LanguageFile> language
        = LanguageFile::parse(fuzz::bytes(data, size), QStringLiteral("/nonexistent-fuzz-folder"));
    if (!language)
        return 0;
    fuzz::check(!language->name.isEmpty() && !language->isoCode.isEmpty());
    for (const QHash<QString, QString>& texts : language->windows) {
        for (const QString& text : texts)
            fuzz::check(LanguageFile::unescape(LanguageFile::escape(text)) == text);
    }
    for (const QString& text : language->lexicon)
        fuzz::check(LanguageFile::unescape(LanguageFile::escape(text)) == text);
    return 0;
}
