#pragma once
// The folders VLM works in and the device manuals it lists. Paths use "/"
// and folders end with one.
#include <QList>
#include <QString>

// Config.ini in the work folder.
QString configIniPath(const QString &workFolder);

// DataFolder as Config.ini ("Path"/"Dir") keeps it: the work folder when the
// key is empty or names a folder that does not exist.
QString loadDataFolder(const QString &workFolder);
// Writes "Path"/"Dir" and keeps every other line of Config.ini.
bool saveDataFolder(const QString &workFolder, const QString &dataFolder, QString *error = nullptr);

// A device manual from "Технические описания": the menu caption (the file
// name without ".pdf") and the file itself.
struct DeviceManual
{
    QString caption;
    QString path;
};

QString manualsFolderName(); // "Технические описания"
// The PDF files of that folder in the work folder, by name.
QList<DeviceManual> FindManuals(const QString &workFolder);

// The help file beside the program.
QString helpFilePath(const QString &programFolder);
