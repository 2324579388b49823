#pragma once
// Before every write to a device the device's settings are read as found and,
// once the user has said "Да", kept in a file ("Как найдено …"), so that any
// write can be undone by writing that file back. The write question tells how
// many settings the write changes and offers their list. A failed as-found
// read stops the write before anything was sent.
#include "compare/settingscompare.h"

#include <QDateTime>
#include <QString>
#include <functional>

class Configuration;
class DeviceSettingsRead;
class SettingsTransfer;

class AsFound
{
public:
    AsFound(const Configuration &open, DeviceSettingsRead &reader);

    bool enabled = true;
    // The folder outside a project tree (the work folder; vlmctl: the file's).
    std::function<QString()> outsideFolder;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Puts the read, the question's note and the file into the transfer's write.
    void attach(SettingsTransfer &transfer);

    // The file the last write kept (empty when none), and what it changed.
    QString lastFile() const { return m_lastFile; }
    const SettingsComparison &changes() const { return m_changes; }

private:
    bool keep();

    const Configuration &m_open;
    DeviceSettingsRead &m_reader;
    SettingsComparison m_changes;
    QString m_lastFile;
};
