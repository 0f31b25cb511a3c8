/*
 * Answers whether any desktop application is registered to open a given MIME type, reading folders
 * from the XDG variables in the passed environment and falling back to defaults when they are
 * empty. hasDesktopHandler first indexes every desktop file under the application folders by ID.
 * It then walks the mimeapps.list files in the user config, system config and application folders,
 * in that order, checking default and added associations. Finally it scans each desktop file's own
 * MimeType list. In both steps, an ID counts only if it was not removed and its entry is a visible
 * application.
 */
#include "shell/SpreadsheetProbe.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTextStream>

namespace {

QString homeDir(const QProcessEnvironment& env)
{
    // An empty HOME is treated like an unset one and falls back to Qt's home path.
    QString home = env.value(QStringLiteral("HOME"));
    return home.isEmpty() ? QDir::homePath() : home;
}

QString dataHome(const QProcessEnvironment& env)
{
    QString v = env.value(QStringLiteral("XDG_DATA_HOME"));
    // For example, with XDG_DATA_HOME unset and HOME=/home/u this gives /home/u/.local/share.
    return v.isEmpty() ? homeDir(env) + QStringLiteral("/.local/share") : v;
}

QString configHome(const QProcessEnvironment& env)
{
    QString v = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    return v.isEmpty() ? homeDir(env) + QStringLiteral("/.config") : v;
}

QStringList dataDirs(const QProcessEnvironment& env)
{
    QString v = env.value(QStringLiteral("XDG_DATA_DIRS"));
    if (v.isEmpty())
        v = QStringLiteral("/usr/local/share:/usr/share");
    // Empty parts are dropped, so "/a::/b" yields just /a and /b.
    return v.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QStringList configDirs(const QProcessEnvironment& env)
{
    QString v = env.value(QStringLiteral("XDG_CONFIG_DIRS"));
    if (v.isEmpty())
        v = QStringLiteral("/etc/xdg");
    return v.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// Application folders, most important first.
QStringList applicationDirs(const QProcessEnvironment& env)
{
    // The user's folder comes first, then each data folder in its listed order.
    QStringList dirs { dataHome(env) + QStringLiteral("/applications") };
    for (const QString& d : dataDirs(env))
        dirs.append(d + QStringLiteral("/applications"));
    return dirs;
}

// Reads "key=value" pairs of one [group] of a desktop-entry style file.
QHash<QString, QString> readGroup(const QString& path, const QString& group)
{
    QHash<QString, QString> values;
    QFile f(path);
    // An unreadable or absent file gives an empty map, the same result as a missing group.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QTextStream in(&f);
    bool inGroup = false;
    while (!in.atEnd()) {
        QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A later header with the same name switches back in, so repeated groups merge. Keys
            // that come before any header are ignored.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        int eq = line.indexOf(QLatin1Char('='));
        // Requiring eq > 0 skips lines with no key, such as "=x". A repeated key keeps its last
        // value.
        if (inGroup && eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

QStringList listValue(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool isTrue(const QString& v) { return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

// Desktop file ID ("sub-app.desktop" for applications/sub/app.desktop) to its first path.
QHash<QString, QString> desktopFiles(const QStringList& dirs)
{
    QHash<QString, QString> files;
    for (const QString& dir : dirs) {
        QDirIterator it(
            dir, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString path = it.next();
            QString id
                = QDir(dir).relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            // When two folders share an ID, the earlier one wins, so the user's folder shadows the
            // system ones.
            if (!files.contains(id))
                files.insert(id, path);
        }
    }
    return files;
}

bool isUsableApplication(const QString& path)
{
    QHash<QString, QString> entry = readGroup(path, QStringLiteral("Desktop Entry"));
    if (entry.isEmpty())
        return false;
    // A missing Type counts as an application, and Hidden is matched against "true" without regard
    // to case.
    QString type = entry.value(QStringLiteral("Type"), QStringLiteral("Application"));
    return type == QLatin1String("Application") && !isTrue(entry.value(QStringLiteral("Hidden")));
}

} // namespace

bool hasDesktopHandler(const QString& mimeType, const QProcessEnvironment& env)
{
    QStringList appDirs = applicationDirs(env);
    QHash<QString, QString> files = desktopFiles(appDirs);

    // mimeapps.list files, most important first.
    QStringList lists { configHome(env) + QStringLiteral("/mimeapps.list") };
    for (const QString& d : configDirs(env))
        lists.append(d + QStringLiteral("/mimeapps.list"));
    for (const QString& d : appDirs)
        lists.append(d + QStringLiteral("/mimeapps.list"));

    // Removals build up as the lists are walked, so a removal blocks additions only in its own
    // list or in later, less important ones.
    QSet<QString> removed;
    for (const QString& list : lists) {
        for (const QString& id :
            listValue(readGroup(list, QStringLiteral("Removed Associations")).value(mimeType)))
            removed.insert(id);
        for (const QString& group :
            { QStringLiteral("Default Applications"), QStringLiteral("Added Associations") }) {
            for (const QString& id : listValue(readGroup(list, group).value(mimeType))) {
                if (!removed.contains(id) && files.contains(id)
                    && isUsableApplication(files.value(id)))
                    return true;
            }
        }
    }

    // As a fallback, any usable desktop file that names the type in its MimeType key is accepted,
    // unless some list removed its ID.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (removed.contains(it.key()))
            continue;
        QHash<QString, QString> entry = readGroup(it.value(), QStringLiteral("Desktop Entry"));
        if (listValue(entry.value(QStringLiteral("MimeType"))).contains(mimeType)
            && isUsableApplication(it.value()))
            return true;
    }
    return false;
}
