#pragma once
// Records on disk: the device's "Осциллограммы" folder in the project tree,
// writing a record's three files and finding the stored records again.
// File names are matched without regard to case; nothing is written outside
// the device's folder.
#include "recorder/comtrade.h"
#include "recorder/recordlist.h"
#include "settings/projectplaces.h"

#include <QList>
#include <QString>

class RecordStore
{
public:
    static QString recordsFolderName(); // "Осциллограммы"

    // The folder the project tree lives in (DataFolder, ending in "/").
    void setDataFolder(const QString &folder) { m_dataFolder = folder; }
    // Records go straight into this folder instead of the project tree (vlmctl's OUTDIR).
    void setFixedFolder(const QString &folder);
    QString dataFolder() const { return m_dataFolder; }
    // The window's device folder: set by every store and every scan.
    QString deviceFolder() const { return m_deviceFolder; }
    QString recordsFolder() const;

    enum class Prepared { Ok, NoProjects, NoRecordsFolder };
    // Creates "Проекты", the device's folder and its "Осциллограммы".
    Prepared prepare(const DevicePlace &place, const QString &deviceName);
    // Writes one file into the records folder (replacing a file of the same
    // name in any case), atomically.
    bool writeFile(const QString &name, const QByteArray &bytes);

    // The records stored for the device, as list rows ("На диске").
    QList<RecordRow> scan(const DevicePlace &place, const QString &deviceName);
    // A stored file's path, or empty when the name would leave the records folder.
    QString pathOf(const QString &fileName) const;

    // One stored configuration file: its row, or a row with an empty time
    // text when it is not a stored record.
    static RecordRow readStored(const QString &folder, const QString &cfgName);

private:
    QString m_dataFolder;
    QString m_deviceFolder;
    QString m_fixedFolder;
};

// The name of a file in folder that equals name without regard to case; name itself when none does.
QString existingFileName(const QString &folder, const QString &name);
