#pragma once
#include "common/desktop.h"

// QDesktopServices for documents and folders, a detached QProcess for programs.
class SystemDesktop : public Desktop
{
public:
    bool openPath(const QString &path) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
    bool moveToTrash(const QString &path) override;
};
