#pragma once
// "Path.ini" in a device's settings folder of the project tree: which levels
// of the tree the folders above it are.
#include <QString>

// Where a device stands: the level names ("---" for a skipped level) and its
// folder's name (type-NNNN).
struct DevicePlaceNames
{
    QString object = QStringLiteral("---");
    QString substation = QStringLiteral("---");
    QString connection = QStringLiteral("---");
    QString device = QStringLiteral("---"); // type-NNNN
};

namespace pathini {

// Writes the names into the file's [Dirs], keeping whatever else it holds (a
// missing file is made). False when the file cannot be read or written.
bool write(const QString &path, const DevicePlaceNames &names);

} // namespace pathini
