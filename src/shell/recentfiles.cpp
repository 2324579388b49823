#include "shell/recentfiles.h"

#include "common/atomicfile.h"
#include "common/inputfile.h"

#include <QDir>
#include <QFileInfo>

RecentFiles::RecentFiles(const QString &workFolder) : m_path(workFolder + QStringLiteral("Recent.txt"))
{
    // A list that cannot be read, or has grown past any real one, starts empty.
    QByteArray bytes;
    if (inputfile::read(m_path, bytes, inputfile::kMaxIniSize) != inputfile::Status::Ok)
        return;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString path = line.trimmed();
        if (!path.isEmpty() && !m_files.contains(path) && m_files.size() < kMaxFiles)
            m_files.append(path);
    }
}

void RecentFiles::add(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    m_files.removeAll(absolute);
    m_files.prepend(absolute);
    while (m_files.size() > kMaxFiles)
        m_files.removeLast();
    // A list that cannot be kept is no reason to trouble the user.
    atomicfile::write(m_path, (m_files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}
