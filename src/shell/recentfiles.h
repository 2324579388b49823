#pragma once
// The settings files opened lately, newest first, kept in "Recent.txt" of the
// work folder (UTF-8, one path a line) so that any file name survives.
#include <QStringList>

class RecentFiles
{
public:
    static constexpr int kMaxFiles = 10;

    explicit RecentFiles(const QString &workFolder);

    const QStringList &files() const { return m_files; }
    // The file goes to the top (once); the list is saved at once.
    void add(const QString &path);

private:
    QString m_path;
    QStringList m_files;
};
