#pragma once
// The desktop seam: opening documents and folders with the system, starting
// another program, moving files to the trash. Tests record the calls instead.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual bool openPath(const QString &path) = 0; // a file with its program, or a folder
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
    // A file or a folder with everything in it to the desktop's trash; false
    // when there is no trash for it (nothing moved then).
    virtual bool moveToTrash(const QString &path) = 0;
};

class RecordingDesktop : public Desktop
{
public:
    bool openPath(const QString &path) override
    {
        opened.append(path);
        return result;
    }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        started.append(program);
        startedArguments.append(arguments);
        return result;
    }
    // Trashed files leave their place, as they would on a desktop.
    bool moveToTrash(const QString &path) override
    {
        if (!trashWorks)
            return false;
        trashed.append(path);
        return QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    }
    QStringList opened;
    QStringList trashed;
    bool trashWorks = true;
    QStringList started;
    QList<QStringList> startedArguments;
    bool result = true;
};
