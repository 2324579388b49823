/*
 * Finds, creates and fills the folder that records are kept in. That folder is either a fixed
 * folder given from outside, or the device's records folder under the data folder's project tree,
 * which prepare and scan each store in m_deviceFolder. Writes go through existingFileName and
 * pathOf, so a plain file name lands inside that folder and replaces a file already there under
 * another letter case. scan lists the configuration files and turns each into a row through
 * readStored. readStored needs the matching data file and a readable trigger time, and takes the
 * reason and the partial flag from the information file.
 */
#include "recorder/recordstore.h"

#include "common/atomicfile.h"
#include "common/insidefolder.h"
#include "recorder/comtraderecord.h"
#include "recorder/recordtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Configuration and information files are small; anything larger is not ours.
QStringList textLines(const QString &path)
{
    // Returns whatever readTextLines leaves in lines, which starts empty.
    QStringList lines;
    readTextLines(path, ComtradeLimits::kMaxConfigBytes, &lines);
    return lines;
}

bool isDataFormat(const QString &line)
{
    // Case and surrounding spaces are ignored, so " binary" and "Float32" match as well.
    const QString ft = line.trimmed().toUpper();
    return ft.startsWith(QLatin1String("ASCII")) || ft.startsWith(QLatin1String("BINARY")) ||
           ft.startsWith(QLatin1String("FLOAT32"));
}

// The trigger time of a configuration file: the line before the data
// format, which is the last line (1991) or one of the three before it.
QString triggerTime(const QStringList &lines)
{
    // Tries at most the last four lines, from the end backwards, and stops at index 1 so that
    // lines[i - 1] always exists; for ten lines it tries indexes 9, 8, 7 and 6. With no data
    // format among them the result is empty.
    for (qsizetype i = lines.size() - 1; i >= 1 && i >= lines.size() - 4; --i)
        if (isDataFormat(lines[i]))
            return recordtime::listTextFromComtrade(lines[i - 1]);
    return {};
}

} // namespace

QString RecordStore::recordsFolderName()
{
    return QStringLiteral("Осциллограммы");
}

void RecordStore::setFixedFolder(const QString &folder)
{
    // A slash is appended when it is missing, so "out" becomes "out/" and file names can be joined
    // directly; an empty folder clears the setting and the project tree is used again.
    m_fixedFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString RecordStore::recordsFolder() const
{
    // A fixed folder wins; otherwise the result stays empty until prepare or scan has set the
    // device folder.
    if (!m_fixedFolder.isEmpty())
        return m_fixedFolder;
    return m_deviceFolder.isEmpty() ? QString() : m_deviceFolder + recordsFolderName() + QLatin1Char('/');
}

RecordStore::Prepared RecordStore::prepare(const DevicePlace &place, const QString &deviceName)
{
    // With a fixed folder no part of the project tree is made; mkpath also creates any missing
    // parents.
    if (!m_fixedFolder.isEmpty())
        return QDir().mkpath(m_fixedFolder) ? Prepared::Ok : Prepared::NoRecordsFolder;
    if (m_dataFolder.isEmpty())
        return Prepared::NoProjects;
    if (!EnsureFolder(m_dataFolder, projectsFolderName()))
        return Prepared::NoProjects;
    // Stored before the records folder is ensured, so it is kept even when that last step fails.
    m_deviceFolder = DeviceFolder(m_dataFolder + projectsFolderName() + QLatin1Char('/'), place, deviceName);
    return EnsureFolder(m_deviceFolder, recordsFolderName()) ? Prepared::Ok : Prepared::NoRecordsFolder;
}

bool RecordStore::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString folder = recordsFolder();
    // The name is first matched against the files already there without regard to case, so writing
    // "A.CFG" beside an existing "a.cfg" replaces that file. An empty path, from a name with a
    // separator or from having no records folder, writes nothing and returns false.
    const QString path = pathOf(existingFileName(folder, name));
    return !path.isEmpty() && atomicfile::write(path, bytes);
}

QString RecordStore::pathOf(const QString &fileName) const
{
    const QString folder = recordsFolder();
    // Names containing either separator are refused outright, and isBelowFolder then checks the
    // joined path as well.
    if (folder.isEmpty() || fileName.isEmpty() || fileName.contains(QLatin1Char('/')) ||
        fileName.contains(QLatin1Char('\\')))
        return {};
    const QString path = folder + fileName;
    return isBelowFolder(path, folder) ? path : QString();
}

QList<RecordRow> RecordStore::scan(const DevicePlace &place, const QString &deviceName)
{
    if (m_fixedFolder.isEmpty() && m_dataFolder.isEmpty())
        return {}; // no disk to look at
    // Only the project tree depends on the device; with a fixed folder, every device lists that
    // same folder and m_deviceFolder is left as it was.
    if (m_fixedFolder.isEmpty())
        m_deviceFolder = deviceFolderPath(m_dataFolder, place, deviceName);
    QList<RecordRow> out;
    const QDir dir(recordsFolder());
    const QStringList names = dir.entryList({QStringLiteral("*.cfg")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        RecordRow row = readStored(dir.path(), name);
        // readStored leaves the time empty when the data file is missing or no trigger time is
        // found, and such files are not listed.
        if (row.timeText.isEmpty())
            continue;
        row.device = deviceName;
        row.object = place.object;
        row.substation = place.substation;
        row.connection = place.connection;
        out.append(row);
    }
    return out;
}

RecordRow RecordStore::readStored(const QString &folder, const QString &cfgName)
{
    RecordRow row;
    // For "R.cfg" the base is "R.", giving "R.DAT" and "R.INF", each of which is then matched
    // against the folder's files without regard to case.
    const QString base = cfgName.chopped(3); // the "." stays
    const QString dat = existingFileName(folder, base + QStringLiteral("DAT"));
    if (!QFileInfo(folder + QLatin1Char('/') + dat).isFile())
        return row;
    row.timeText = triggerTime(textLines(folder + QLatin1Char('/') + cfgName));
    if (row.timeText.isEmpty())
        return row;
    row.fileName = cfgName;
    bool partial = false;
    for (const QString &line : textLines(folder + QLatin1Char('/') + existingFileName(folder, base + QStringLiteral("INF")))) {
        // The reason is everything from the third comma-separated field on, commas included:
        // "Record_Information,1,Trip, phase A" gives "Trip, phase A". When several such lines
        // exist, the last one wins.
        if (line.startsWith(QLatin1String("Record_Information")))
            row.reason = line.section(QLatin1Char(','), 2);
        else if (line.startsWith(partialRecordKey()))
            partial = true;
    }
    row.status = partial ? recordstatus::storedPartial() : recordstatus::stored();
    return row;
}

QString existingFileName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // An exact match is taken first, then the first entry equal without regard to case; when
    // neither exists, the name is returned unchanged for a new file.
    if (dir.exists(name))
        return name;
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return name;
}
