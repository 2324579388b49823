#pragma once
// Runs the built vlmctl with arguments and collects what it said.
#include <QProcess>
#include <QString>
#include <QStringList>

struct VlmctlRun
{
    int code = -1; // -1 when it did not end normally in time
    QString out, err;
};

inline VlmctlRun runVlmctl(const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(QStringLiteral(VLM_BIN_DIR "/vlmctl"), args);
    VlmctlRun r;
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
