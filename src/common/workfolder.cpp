#include "common/workfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString withSlash(const QString &folder)
{
    QString out = QDir::fromNativeSeparators(folder);
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

// The folders the system installs programs in. A program there keeps nothing
// beside itself, even when root (who may write there) runs it.
static bool isSystemProgramFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean.startsWith(QStringLiteral("/usr/")) || clean == QStringLiteral("/bin");
}

QString resolveWorkFolder()
{
    const QString env = qEnvironmentVariable("VLM_HOME");
    if (!env.isEmpty()) {
        QDir().mkpath(env);
        return withSlash(QDir(env).absolutePath());
    }
    const QString documents = QDir::homePath() + QStringLiteral("/Documents/VLM");
    if (QFileInfo(documents).isDir())
        return withSlash(documents);
    const QString own = QCoreApplication::applicationDirPath();
    if (!own.isEmpty() && QFileInfo(own).isWritable() && !isSystemProgramFolder(own))
        return withSlash(own);
    const QString share = QDir::homePath() + QStringLiteral("/.local/share/VLM");
    QDir().mkpath(share);
    return withSlash(share);
}
