/*
 * Reads and writes MainWindowSettings as INI keys in one group of the file at m_path. load starts
 * from the struct's defaults and replaces a value only when its key parses. It throws ThulError
 * only when an existing file cannot be opened or parsed. save writes every value back and throws
 * when the file could not be written. Both use the same key names and window-state strings, so a
 * saved file loads back to the same settings.
 */
#include "shell/FormStorage.h"

#include "common/ThulError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
// Normal writes "wsNormal"; load maps any unknown string back to Normal.
const char* stateName(MainWindowSettings::WindowState s)
{
    switch (s) {
    case MainWindowSettings::WindowState::Minimized:
        return "wsMinimized";
    case MainWindowSettings::WindowState::Maximized:
        return "wsMaximized";
    default:
        return "wsNormal";
    }
}

QDate readDate(const QSettings& ini, const QString& key, QDate fallback)
{
    // Dates are kept as ISO text; a missing or unparsable key gives an invalid QDate and therefore
    // the fallback.
    QDate d = QDate::fromString(ini.value(key).toString(), Qt::ISODate);
    return d.isValid() ? d : fallback;
}

int readInt(const QSettings& ini, const QString& key, int fallback)
{
    bool ok = false;
    // The value goes through a string, so a missing key or text such as "abc" fails the conversion
    // and keeps the fallback instead of giving 0.
    int v = ini.value(key).toString().toInt(&ok);
    return ok ? v : fallback;
}
}

QString FormStorage::defaultPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Mervo.cfp");
}

MainWindowSettings FormStorage::load() const
{
    MainWindowSettings s;
    const QFileInfo file(m_path);
    // No file means a first run: the defaults are used, with no error.
    if (!file.exists())
        return s;
    // Opening the file once catches a path that is a directory or cannot be opened, before
    // QSettings reads it.
    QFile probe(m_path);
    if (!file.isFile() || !probe.open(QIODevice::ReadOnly))
        throw ThulError(QStringLiteral("Cannot read the window settings from \"%1\"; the window "
                                       "starts with its default placement.")
                            .arg(m_path));
    probe.close();
    QSettings ini(m_path, QSettings::IniFormat);
    // A file QSettings cannot parse is reported instead of silently yielding the defaults.
    if (ini.status() != QSettings::NoError)
        throw ThulError(QStringLiteral("The window settings file \"%1\" is damaged; the window "
                                       "starts with its default placement.")
                            .arg(m_path));
    ini.beginGroup(Section);
    QString state = ini.value(QStringLiteral("WindowState")).toString();
    if (state == QLatin1String("wsMaximized"))
        s.windowState = MainWindowSettings::WindowState::Maximized;
    else if (state == QLatin1String("wsMinimized"))
        s.windowState = MainWindowSettings::WindowState::Minimized;
    int left = readInt(ini, QStringLiteral("Left"), 0);
    int top = readInt(ini, QStringLiteral("Top"), 0);
    int width = readInt(ini, QStringLiteral("Width"), 0);
    int height = readInt(ini, QStringLiteral("Height"), 0);
    // Geometry is taken only when both sizes are positive; Width=0 or a missing key leaves it
    // invalid, and the window keeps its own placement.
    if (width > 0 && height > 0)
        s.geometry = QRect(left, top, width, height);
    // Each fallback is the struct's own default, so a missing key affects only its own value.
    s.dateFrom = readDate(ini, QStringLiteral("dtpDataOd.Date"), s.dateFrom);
    s.dateTo = readDate(ini, QStringLiteral("dtpDataDo.Date"), s.dateTo);
    s.panel8Width = readInt(ini, QStringLiteral("Panel8.Width"), s.panel8Width);
    s.temperatureScale = readInt(ini, QStringLiteral("RGjednostkaT.ItemIndex"), s.temperatureScale);
    return s;
}

void FormStorage::save(const MainWindowSettings& s) const
{
    // The configuration folder may not exist yet on the first save.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSettings ini(m_path, QSettings::IniFormat);
    ini.beginGroup(Section);
    ini.setValue(QStringLiteral("WindowState"), QString::fromLatin1(stateName(s.windowState)));
    // An invalid geometry writes no position keys, so values saved earlier stay in the file.
    if (s.geometry.isValid()) {
        ini.setValue(QStringLiteral("Left"), s.geometry.left());
        ini.setValue(QStringLiteral("Top"), s.geometry.top());
        ini.setValue(QStringLiteral("Width"), s.geometry.width());
        ini.setValue(QStringLiteral("Height"), s.geometry.height());
    }
    ini.setValue(QStringLiteral("dtpDataOd.Date"), s.dateFrom.toString(Qt::ISODate));
    ini.setValue(QStringLiteral("dtpDataDo.Date"), s.dateTo.toString(Qt::ISODate));
    ini.setValue(QStringLiteral("Panel8.Width"), s.panel8Width);
    ini.setValue(QStringLiteral("RGjednostkaT.ItemIndex"), s.temperatureScale);
    ini.endGroup();
    // sync writes the file now, so status reports a write failure before save returns.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw ThulError(QStringLiteral("Cannot save the window settings to \"%1\".").arg(m_path));
}
