/*
 * Implements the project tree's folder rules on top of QDir and QFileInfo: name checks, a
 * containment test that joins a lexical check with a check on the resolved folder, deletion that
 * removes links instead of entering them, upward pruning of empty folders, guarded folder creation
 * and a count of files by kind. removeTree and removeContents call each other to walk down a tree.
 * removeEmptyFolders and makeFolder both rely on isStrictlyInside to stay within the root.
 */
#include "projects/projectfiles.h"

#include "common/codec.h"
#include "common/insidefolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace projectfiles {

bool isValidName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    // Rejects a blank at either end: " a" trims to "a", which differs from the name, so it fails.
    if (name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        // Control characters below 0x20, such as tab or newline, cannot be part of a name.
        if (c.unicode() < 0x20)
            return false;
    }
    return cp1251::canEncode(name);
}

namespace {

// The folder that holds path, as the system resolves it, must not leave the
// root: a link planted inside the tree cannot lead a write elsewhere.
bool containerInside(const QString &root, const QString &path)
{
    const QString r = QFileInfo(root).canonicalFilePath();
    QString folder = QFileInfo(QDir::cleanPath(QDir(path).absolutePath())).path();
    // Climbs to the nearest ancestor that exists, because canonicalFilePath returns empty for a
    // missing path. The loop also stops at the filesystem top, where path() returns the folder
    // itself. For example, root/a/b/c.txt with only root/a on disk resolves root/a.
    while (!QFileInfo::exists(folder) && folder != QFileInfo(folder).path())
        folder = QFileInfo(folder).path();
    const QString f = QFileInfo(folder).canonicalFilePath();
    if (r.isEmpty())
        return true; // no root on disk yet: nothing below it can be a link
    // The added "/" keeps a sibling such as "/p/Проекты2" from matching the root "/p/Проекты".
    return f == r || f.startsWith(r + QLatin1Char('/'));
}

} // namespace

bool isStrictlyInside(const QString &root, const QString &path)
{
    // isBelowFolder is the lexical test on the cleaned paths; containerInside adds the test on the
    // folder as the system resolves it.
    return isBelowFolder(path, root) && containerInside(root, path);
}

bool removeContents(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link to a folder also reports isDir, so the isSymLink test keeps it from being
        // entered; it falls through to QFile::remove, which removes only the link.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!removeTree(entry.filePath()))
                return false;
            continue;
        }
        // Permissions are widened only on real files, so a link's target is never changed.
        if (!entry.isSymLink())
            QFile::setPermissions(entry.filePath(), entry.permissions() | QFile::WriteOwner | QFile::ReadOwner);
        if (!QFile::remove(entry.filePath()))
            return false;
    }
    return true;
}

bool removeTree(const QString &folder)
{
    const QFileInfo info(folder);
    // A dangling link reports exists() as false, yet it is still removed below rather than counted
    // as gone.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(folder);
    if (!removeContents(folder))
        return false;
    return QDir().rmdir(folder);
}

void removeEmptyFolders(const QString &folder, const QString &root)
{
    QString current = QDir::cleanPath(folder);
    // The climb stops before root, since isStrictlyInside is false for root itself.
    while (isStrictlyInside(root, current)) {
        const QFileInfo info(current);
        if (info.isSymLink() || !info.isDir())
            return;
        if (!QDir(current).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            return;
        // Any failure to remove ends the climb silently, leaving the remaining parents in place.
        if (!QDir().rmdir(current))
            return;
        current = QFileInfo(current).path();
    }
}

bool makeFolder(const QString &folder, const QString &root)
{
    // The root itself is allowed here, so makeFolder can create the root on first use.
    if (!isStrictlyInside(root, folder) && QDir::cleanPath(folder) != QDir::cleanPath(root))
        return false;
    // mkpath also succeeds when the folder already exists, so an existing folder counts as made.
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

FileCount countFiles(const QString &folder)
{
    FileCount count;
    // Without FollowSymlinks, links to folders are not descended into.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        ++count.files;
        // The category comes only from the immediate parent folder's name, so a file in
        // "Уставки/x/" counts only in files. Every file counts in files and in at most one
        // category.
        const QString in = file.dir().dirName();
        if (in == QStringLiteral("Уставки") && file.fileName() != QLatin1String("Path.ini"))
            ++count.settingsFiles;
        else if (in == QStringLiteral("Осциллограммы") && file.suffix().compare(QLatin1String("cfg"), Qt::CaseInsensitive) == 0)
            ++count.records;
        else if (in == QStringLiteral("События"))
            ++count.eventFiles;
    }
    return count;
}

} // namespace projectfiles
