/*
 * Keeps the language list, with English built in at position 0 and one entry per readable language
 * file after it, and switches the current language by position. A switch loads that file's lexicon
 * into the DesignedLexicon and emits languageChanged; windowTexts reads the current file's texts
 * for one window.
 */
#include "localization/LanguageEngine.h"

#include <QDir>
#include <QFile>

namespace {

LanguageEngine::Language designLanguage()
{
    QFile flag(QStringLiteral(":/localization/flag_en.svg"));
    // An unreadable flag resource gives an empty SVG instead of an error.
    QByteArray svg = flag.open(QIODevice::ReadOnly) ? flag.readAll() : QByteArray();
    return { QLatin1String(LanguageEngine::DesignLanguageName),
        QLatin1String(LanguageEngine::DesignLangISOCode), svg, QString() };
}

} // namespace

LanguageEngine::LanguageEngine(QObject* parent)
    : QObject(parent)
    , m_languages { designLanguage() }
{
}

void LanguageEngine::loadLanguages(const QString& folder)
{
    QVector<Language> languages { designLanguage() };
    QVector<LanguageFile> files;
    // Linux lists a folder in no particular order; by name, as other systems list it, keeps the
    // positions stored in the configuration stable from one start to the next.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        // The last four characters are compared in lower case, so the case of the file name's
        // extension does not matter.
        if (entry.fileName().right(4).toLower() != QLatin1String(LanguageFile::Extension))
            continue;
        std::optional<LanguageFile> file = LanguageFile::read(entry.filePath());
        // Files that cannot be read as languages take no position in the list.
        if (!file)
            continue;
        languages.append({ file->name, file->isoCode, file->flagSvg, file->filePath });
        files.append(std::move(*file));
    }
    m_languages = std::move(languages);
    m_files = std::move(files);
    // The old positions no longer name the same languages, so the current language returns to
    // English. languageChanged is emitted only when a translation was in force;
    // currentLanguageSelected is always emitted.
    const bool wasTranslated = m_current != 0;
    m_current = 0;
    m_lexicon.setTranslations({});
    emit languagesLoaded();
    if (wasTranslated)
        emit languageChanged(0);
    emit currentLanguageSelected(0);
}

QString LanguageEngine::GetISOCode(int position) const
{
    return position >= 0 && position < count() ? m_languages.at(position).isoCode : QString();
}

QString LanguageEngine::Translate(const QString& codeOrName)
{
    int position = -1;
    // ISO codes are searched before names, so a code match wins over a language whose name equals
    // that code.
    for (int i = 0; i < count() && position < 0; ++i) {
        if (m_languages.at(i).isoCode == codeOrName)
            position = i;
    }
    for (int i = 0; i < count() && position < 0; ++i) {
        if (m_languages.at(i).name == codeOrName)
            position = i;
    }
    return translateAt(position);
}

QString LanguageEngine::translateAt(int position)
{
    // -1, a number outside the list or the current position causes no switch, yet the selection
    // signal below still fires.
    if (position >= 0 && position < count() && position != m_current)
        makeCurrent(position);
    emit currentLanguageSelected(m_current);
    return currentName();
}

void LanguageEngine::makeCurrent(int position)
{
    m_current = position;
    m_lexicon.setTranslations(
        position == 0 ? QHash<int, QString>() : m_files.at(position - 1).lexicon);
    emit languageChanged(position);
}

QHash<QString, QString> LanguageEngine::windowTexts(const QString& windowName) const
{
    // English has no file, so there are no window texts and the designed texts stay.
    if (m_current == 0)
        return {};
    return m_files.at(m_current - 1).windows.value(windowName);
}
