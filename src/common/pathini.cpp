/*
 * Fills [Dirs] of a Path.ini through IniFile, so its other lines survive; an unreadable file stops
 * before writing, and a missing one is created by save.
 */
#include "common/pathini.h"

#include "common/inifile.h"

namespace pathini {

bool write(const QString &path, const DevicePlaceNames &names)
{
    IniFile ini;
    if (!ini.load(path))
        return false;
    const QString dirs = QStringLiteral("Dirs");
    ini.setValue(dirs, QStringLiteral("Object"), names.object);
    ini.setValue(dirs, QStringLiteral("Substation"), names.substation);
    ini.setValue(dirs, QStringLiteral("Connection"), names.connection);
    ini.setValue(dirs, QStringLiteral("Device"), names.device);
    return ini.save(path);
}

} // namespace pathini
