#pragma once
// The files shipped with the programs: the user guide, vdevice's device
// profiles and the base configurations. They are found relative to the running
// program (bin/ -> share/vlm/), so a build tree and an installed tree work
// alike. Paths use "/" and folders end with one.
#include <QString>

// The shipped data folder for a program in programFolder; the folder of the
// running program when none is given.
QString programDataFolder(const QString &programFolder = {});

// The user guide's first page ("guide/user-guide.md") or another page of it.
QString userGuidePath(const QString &page = QStringLiteral("user-guide.md"), const QString &programFolder = {});
// vdevice's profiles, one folder each ("profiles/").
QString profilesFolder(const QString &programFolder = {});
// The base configurations the project editor makes devices from ("configurations/").
QString baseConfigurationsFolder(const QString &programFolder = {});
