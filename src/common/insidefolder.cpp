/*
 * Compares paths as cleaned absolute strings, working on the names alone without looking at the
 * file system.
 */
#include "common/insidefolder.h"

#include <QDir>

namespace {

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

bool isInsideFolder(const QString &path, const QString &root)
{
    const QString p = cleanAbsolute(path);
    const QString r = cleanAbsolute(root);
    // The added "/" keeps "/data/abc" from counting as inside "/data/ab".
    return p == r || p.startsWith(r + QLatin1Char('/'));
}

bool isBelowFolder(const QString &path, const QString &root)
{
    return isInsideFolder(path, root) && cleanAbsolute(path) != cleanAbsolute(root);
}
