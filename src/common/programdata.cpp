/*
 * Finds the shipped data by joining the program's folder with the build-time relative path
 * VLM_DATA_RELATIVE; each helper appends a fixed subfolder to programDataFolder.
 */
#include "common/programdata.h"

#include "common/workfolder.h"

#include <QCoreApplication>
#include <QDir>

#ifndef VLM_DATA_RELATIVE
#error "VLM_DATA_RELATIVE names the data folder relative to the programs' folder"
#endif

QString programDataFolder(const QString &programFolder)
{
    const QString bin = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    // cleanPath resolves the relative part: with "../share/vlm/", "/opt/vlm/bin/" becomes
    // "/opt/vlm/share/vlm", and the outer withSlash gives the closing "/".
    return withSlash(QDir::cleanPath(withSlash(bin) + QStringLiteral(VLM_DATA_RELATIVE)));
}

QString userGuidePath(const QString &page, const QString &programFolder)
{
    return programDataFolder(programFolder) + QStringLiteral("guide/") + page;
}

QString profilesFolder(const QString &programFolder)
{
    return programDataFolder(programFolder) + QStringLiteral("profiles/");
}

QString baseConfigurationsFolder(const QString &programFolder)
{
    return programDataFolder(programFolder) + QStringLiteral("configurations/");
}
