/*
 * Builds the folder paths for a device's project files. A path is a base, then one level each for
 * object, substation and connection, then a device folder named from the device name and the last
 * four characters of the serial. Every level goes through sanitizeFolderName. DeviceFolder creates
 * the folders on disk and skips any level it cannot create. deviceFolderPath only computes the
 * expected path under the projects folder, and movedDataFolder recovers the data folder above that
 * projects folder.
 */
#include "settings/projectplaces.h"

#include "settings/configurationinfo.h"

#include "common/insidefolder.h"

#include <QDir>
#include <QFileInfo>

DevicePlace DevicePlace::fromInfo(const ConfigurationInfo &info)
{
    DevicePlace p;
    // The place is read from fixed row positions of the configuration info.
    p.object = info.row(5);
    p.substation = info.row(6);
    p.connection = info.row(7);
    p.serial = info.row(3);
    return p;
}

QString projectsFolderName()
{
    return QStringLiteral("Проекты");
}

QString sanitizeFolderName(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        out.append(c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c) ? QLatin1Char('_') : c);
    while (!out.isEmpty() && (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' '))))
        out.chop(1);
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return QString();
    return out;
}

QString deviceFolderName(const QString &deviceName, const QString &serial)
{
    // A serial of three characters or fewer gets the suffix 0000. For example, device X with
    // serial 123456 gives "X-3456".
    const QString suffix = serial.size() > 3 ? serial.right(4) : QStringLiteral("0000");
    return sanitizeFolderName(deviceName + QLatin1Char('-') + suffix);
}

bool EnsureFolder(const QString &base, const QString &name)
{
    // Refuses any name that sanitising would change. The base is joined directly, so it must
    // already end with a slash.
    if (name.isEmpty() || sanitizeFolderName(name) != name)
        return false;
    const QString path = base + name;
    if (!isInsideFolder(path, base))
        return false;
    // An existing folder counts as success; otherwise mkpath creates it along with any missing
    // parents.
    return QFileInfo(path).isDir() || QDir().mkpath(path);
}

namespace {

// The levels of a place that are given, sanitised.
QStringList placeLevels(const DevicePlace &place)
{
    QStringList levels;
    for (const QString &level : {place.object, place.substation, place.connection}) {
        // A level that is empty, "---", or sanitises to nothing is left out.
        const QString name = sanitizeFolderName(level.isEmpty() ? QStringLiteral("---") : level);
        if (level != QLatin1String("---") && !level.isEmpty() && !name.isEmpty())
            levels.append(name);
    }
    return levels;
}

QString serialOf(const DevicePlace &place)
{
    // An empty serial becomes "---", which is too short, so the device folder gets the suffix
    // 0000.
    return place.serial.isEmpty() ? QStringLiteral("---") : place.serial;
}

} // namespace

QString DeviceFolder(const QString &base, const DevicePlace &place, const QString &deviceName)
{
    QString path = base;
    for (const QString &level : placeLevels(place)) {
        // A level that cannot be created is skipped, so the later levels land one folder higher.
        if (EnsureFolder(path, level))
            path += level + QLatin1Char('/');
    }
    const QString name = deviceFolderName(deviceName, serialOf(place));
    if (EnsureFolder(path, name))
        path += name + QLatin1Char('/');
    return path;
}

QString deviceFolderPath(const QString &dataFolder, const DevicePlace &place, const QString &deviceName)
{
    // Computes the same path as DeviceFolder without creating anything. The two match only when
    // every level could be created.
    QString path = dataFolder + projectsFolderName() + QLatin1Char('/');
    for (const QString &level : placeLevels(place))
        path += level + QLatin1Char('/');
    return path + deviceFolderName(deviceName, serialOf(place)) + QLatin1Char('/');
}

QString standardSettingsFolder(const QString &dataFolder, const DevicePlace &place, const QString &deviceName)
{
    return deviceFolderPath(dataFolder, place, deviceName) + QStringLiteral("Уставки/");
}

QString movedDataFolder(const QString &path)
{
    // The last part is never checked, so the projects folder counts only when something follows
    // it. The first match wins, and the result is everything before it with a trailing slash, or
    // empty text when there is no match.
    const QStringList parts = path.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size() - 1; ++i) {
        if (parts.at(i) == projectsFolderName())
            return parts.mid(0, i).join(QLatin1Char('/')) + QLatin1Char('/');
    }
    return QString();
}
