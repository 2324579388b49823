#pragma once
// What the main window shows while no configuration is open: open a file,
// read from the device over the port in use, or pick a recently opened file.
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

class StartPage : public QWidget
{
    Q_OBJECT
public:
    explicit StartPage(QWidget *parent = nullptr);

    // Newest first; a file that no longer exists is shown greyed and cannot be picked.
    void setRecentFiles(const QStringList &files);
    // The link status, e.g. "COM3, 115200": the port a read would use.
    void setPortText(const QString &text);

    QPushButton *openButton() const { return m_open; }
    QPushButton *readButton() const { return m_read; }
    QListWidget *recentList() const { return m_recent; }

Q_SIGNALS:
    void openRequested();
    void readRequested();
    void recentChosen(const QString &path);

private:
    QPushButton *m_open;
    QPushButton *m_read;
    QLabel *m_port;
    QListWidget *m_recent;
};
