#pragma once
// The desktop seam: opening documents and folders with the system, starting
// another program. Tests record the calls instead.
#include <QString>
#include <QStringList>

class Desktop
{
public:
    virtual ~Desktop() = default;
    virtual bool openPath(const QString &path) = 0; // a file with its program, or a folder
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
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
    QStringList opened;
    QStringList started;
    QList<QStringList> startedArguments;
    bool result = true;
};
