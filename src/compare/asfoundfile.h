#pragma once
// Where the device's settings "as found" before a write are kept: beside the
// settings file, in the device's folder of the project tree, named with the
// date and time, so that any write can be undone by writing that file back.
#include <QDateTime>
#include <QString>

class Configuration;

// The file the configuration came from: the one it was saved to, else the one
// it was opened from; empty after a device read.
QString openSettingsPath(const Configuration &config);

// "Как найдено <device> <yyyy-MM-dd hh-mm-ss>.suz", safe as a file name.
QString asFoundFileName(const QString &deviceName, const QDateTime &when);

// The folder for the file (ends in "/"): the device's folder when the settings
// file lies in its "Уставки" folder of a project tree; otherwise outside.
QString asFoundFolder(const QString &settingsFile, const QString &outside);

// Whether the as-found file is kept before a write: Config.ini, section
// "SETTINGS", key "AsFound" ("0" off; on when absent).
bool loadAsFoundSetting(const QString &iniPath);
bool saveAsFoundSetting(const QString &iniPath, bool on);
