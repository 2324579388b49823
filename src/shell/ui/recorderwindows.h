#pragma once
// VLM's signal recorder window over the device session's recorder: its
// commands go through the main window's gate, the gate's progress and status
// show on it, its form of files is kept in Config.ini; and the record view of
// any COMTRADE file on disk.
#include <QObject>

class DeviceSession;
class DialogService;
class TMain;
class TOsc;

class RecorderWindows : public QObject
{
    Q_OBJECT
public:
    RecorderWindows(TMain &main, DeviceSession &session, DialogService &dialogs, QObject *parent);

    TOsc &window() { return *m_window; }

private:
    void openRecordFile(DialogService &dialogs);

    TMain &m_main;
    DeviceSession &m_session;
    TOsc *m_window = nullptr;
};
