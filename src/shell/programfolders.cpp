/*
 * Works out the paths the shell uses: Config.ini in the work folder, the data folder that
 * Config.ini names, the folder of PDF manuals and the help file beside the program. Every folder
 * passes through withSlash, so callers can append a file name directly. The data folder is read
 * from and written to the "Path"/"Dir" key of Config.ini.
 */
#include "shell/programfolders.h"

#include "common/inifile.h"
#include "common/workfolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kPathSection = QStringLiteral("Path");
const QString kDirKey = QStringLiteral("Dir");

} // namespace

QString configIniPath(const QString &workFolder)
{
    return withSlash(workFolder) + QStringLiteral("Config.ini");
}

QString loadDataFolder(const QString &workFolder)
{
    IniFile ini;
    ini.load(configIniPath(workFolder));
    const QString dir = ini.value(kPathSection, kDirKey);
    // A stale key, such as a Dir naming a folder that has since been removed, falls back to the
    // work folder rather than returning a path that cannot be opened.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return withSlash(workFolder);
    return withSlash(dir);
}

bool saveDataFolder(const QString &workFolder, const QString &dataFolder, QString *error)
{
    IniFile ini;
    // Saving rewrites the whole file, so if loading fails nothing is written and the caller gets
    // an error with the file's path.
    if (!ini.load(configIniPath(workFolder))) {
        // An unreadable file is left alone rather than replaced by one key.
        if (error)
            *error = QStringLiteral("Не удалось прочитать ") + configIniPath(workFolder);
        return false;
    }
    ini.setValue(kPathSection, kDirKey, withSlash(dataFolder));
    return ini.save(configIniPath(workFolder), error);
}

QString manualsFolderName()
{
    return QStringLiteral("Технические описания");
}

QList<DeviceManual> FindManuals(const QString &workFolder)
{
    QDir folder(withSlash(workFolder) + manualsFolderName());
    folder.setNameFilters({QStringLiteral("*.pdf")});
    // Hidden and system PDF files are listed as well; directories are excluded even when their
    // name ends in ".pdf".
    folder.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    QList<DeviceManual> manuals;
    for (const QFileInfo &file : folder.entryInfoList()) {
        const QString name = file.fileName();
        // The caption drops the last four characters, the extension matched by the filter:
        // "Relay.PDF" becomes "Relay", because QDir name filters ignore case unless told
        // otherwise.
        manuals.append({name.left(name.size() - 4), file.absoluteFilePath()});
    }
    return manuals;
}

QString helpFilePath(const QString &programFolder)
{
    return withSlash(programFolder) + QStringLiteral("VLM_help.chm");
}
