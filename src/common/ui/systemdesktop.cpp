/*
 * Carries out the desktop actions through Qt. Paths open with the system's handler as file URLs,
 * programs start detached from this process, and files go to the trash. Each method returns Qt's
 * success flag.
 */
#include "common/ui/systemdesktop.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QUrl>

bool SystemDesktop::openPath(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool SystemDesktop::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool SystemDesktop::moveToTrash(const QString &path)
{
    return QFile::moveToTrash(path);
}
