#pragma once
// VLM's settings comparison: "Файл" → "Сравнить с файлом…", "Устройство" →
// "Сравнить с устройством", the as-found setting of the device menu, the marks
// on the pages and the comparison window. Created by one line in
// DeviceWindows; the menus get their items here.
#include "compare/ui/comparewindow.h"

#include <QObject>
#include <QPointer>

class DeviceSession;
class DialogService;
class QAction;
class TMain;

class CompareWindows : public QObject
{
    Q_OBJECT
public:
    CompareWindows(TMain &main, DeviceSession &session, DialogService &dialogs, QObject *parent = nullptr);

    void compareWithFile();
    void compareWithDevice();
    // Marks and window for a comparison of the open configuration with another.
    void show(const SettingsComparison &comparison, const CompareTitles &titles);
    CompareWindow *window() const { return m_window; }

private:
    void addMenuItems();
    // Configurations of different device types: only when the user asks.
    bool compare(const class Configuration &other, SettingsComparison &out);
    QString openTitle() const;

    TMain &m_main;
    DeviceSession &m_session;
    DialogService &m_dialogs;
    QPointer<CompareWindow> m_window;
    QAction *m_asFound = nullptr;
};
