/*
 * Reads ΔH/R for the mean kinetic temperature from an INI file, falling back to
 * DefaultActivationKelvin when the file or the key is absent and throwing ThulError for text that
 * is no finite positive number.
 */
#include "shell/StatisticsSettings.h"

#include "common/ThulError.h"
#include "store/Statistics.h"

#include <QFileInfo>
#include <QSettings>
#include <cmath>

double loadActivationKelvin(const QString& settingsPath)
{
    if (!QFileInfo::exists(settingsPath))
        return DefaultActivationKelvin;
    QSettings ini(settingsPath, QSettings::IniFormat);
    const QString key = QStringLiteral("Statistics/MktDeltaHOverR");
    if (!ini.contains(key))
        return DefaultActivationKelvin;
    QString text = ini.value(key).toString().trimmed();
    bool ok = false;
    double k = text.toDouble(&ok);
    if (!ok || !std::isfinite(k) || k <= 0)
        throw ThulError(QStringLiteral("The settings file \"%1\" gives MktDeltaHOverR=%2 in "
                                       "[Statistics]; it must be a positive number of kelvin "
                                       "(default 10000).")
                            .arg(settingsPath, text));
    return k;
}
