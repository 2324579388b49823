/*
 * Works out where and under what name the as-found copy is kept, and reads and writes the
 * Config.ini switch for it; the functions share no state and can be called in any order.
 */
#include "compare/asfoundfile.h"

#include "settings/configuration.h"
#include "settings/projectplaces.h"

#include "common/inifile.h"

#include <QFileInfo>

QString openSettingsPath(const Configuration &config)
{
    return config.SettingsFileName().isEmpty() ? config.sourceFile() : config.SettingsFileName();
}

QString asFoundFileName(const QString &deviceName, const QDateTime &when)
{
    const QString name = QStringLiteral("Как найдено ") + deviceName + QLatin1Char(' ') +
                         when.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    return sanitizeFolderName(name) + QStringLiteral(".suz");
}

// Example: settings file "/p/Dev/Уставки/a.suz" gives folder "/p/Dev/Уставки". When
// movedDataFolder also gives a non-empty result, the last name matches and "/p/Dev/" is returned.
// Any other case falls back to outside with "/" added, and an empty outside stays empty.
QString asFoundFolder(const QString &settingsFile, const QString &outside)
{
    if (!settingsFile.isEmpty() && !movedDataFolder(settingsFile).isEmpty()) {
        const QString folder = QFileInfo(settingsFile).absolutePath();
        if (QFileInfo(folder).fileName() == QStringLiteral("Уставки"))
            return folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    }
    QString out = outside;
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

bool loadAsFoundSetting(const QString &iniPath)
{
    IniFile ini;
    // Any value but exactly "0" counts as on, and so does an unreadable file.
    return !ini.load(iniPath) || ini.value(QStringLiteral("SETTINGS"), QStringLiteral("AsFound")) != QLatin1String("0");
}

bool saveAsFoundSetting(const QString &iniPath, bool on)
{
    IniFile ini;
    if (!ini.load(iniPath))
        return false; // an unreadable file is not overwritten
    ini.setValue(QStringLiteral("SETTINGS"), QStringLiteral("AsFound"), on ? QStringLiteral("1") : QStringLiteral("0"));
    return ini.save(iniPath);
}
