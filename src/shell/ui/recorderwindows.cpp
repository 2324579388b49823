/*
 * Builds the signal recorder window over the session's recorder and wires it into the main window.
 * The COMTRADE file format is loaded from the work folder's ini file and written back whenever the
 * window reports a new choice. Recorder commands start operations through the main window's gate,
 * and the gate's progress, status and control enabling are forwarded to the window. The gate's
 * four recorder operations are registered here; the list and download ones first point the record
 * store at the current data folder. A record-view request from the main window opens a file
 * chooser and then a separate viewer for the picked file.
 */
#include "shell/ui/recorderwindows.h"

#include "common/dialogservice.h"
#include "common/filechooser.h"
#include "recorder/ui/recordview.h"
#include "recorder/ui/tosc.h"
#include "shell/devicesession.h"
#include "shell/programfolders.h"
#include "shell/ui/tmain.h"

RecorderWindows::RecorderWindows(TMain &main, DeviceSession &session, DialogService &dialogs, QObject *parent)
    : QObject(parent), m_main(main), m_session(session)
{
    const QString ini = configIniPath(main.WorkFolder());
    SignalRecorder &recorder = session.recorder;
    m_window = new TOsc(recorder, dialogs, main.desktop(), &main);
    m_window->setFormat(loadComtradeFormat(ini));
    // The ini path is captured by value, so the callback stays usable after the constructor
    // returns; each format the window reports is saved straight back.
    m_window->formatChosen = [ini](const ComtradeFormat &format) { saveComtradeFormat(ini, format); };
    OperationGate &gate = main.gate();
    // The gate belongs to main and is captured by reference, so it must stay valid for as long as
    // the window can call this.
    m_window->startOperation = [&gate](int code) { gate.StartOperation(code); };
    connect(&gate, &OperationGate::progressChanged, m_window, &TOsc::showProgress);
    connect(&gate, &OperationGate::statusChanged, m_window, &TOsc::showStatus);
    // Only the second flag, the settings one, drives the recorder controls; the first is ignored.
    connect(&gate, &OperationGate::controlsEnabledChanged, m_window,
            [this](bool, bool settings) { m_window->EnableRecorderControls(settings); });
    main.setFeatureWindow(FeatureWindow::Recorder, m_window);
    connect(&main, &TMain::recordViewRequested, this, [this, &dialogs] { openRecordFile(dialogs); });

    // Wraps an operation so the record store's data folder is refreshed from main just before it
    // runs, because main's data folder can change between runs.
    const auto withFolder = [&main, &recorder](std::function<void()> run) {
        return [&main, &recorder, run] {
            recorder.store().setDataFolder(main.DataFolder());
            run();
        };
    };
    gate.setOperation(OpRecordList, withFolder([&recorder] { recorder.RefreshRecordList(); }));
    gate.setOperation(OpRecordDownload,
                      withFolder([this, &recorder] { recorder.DownloadRecords(m_window->selectedRow()); }));
    // Deleting and starting do not use the store's folder, so they are registered without the
    // wrapper.
    gate.setOperation(OpRecordsDelete, [&recorder] { recorder.DeleteAllRecords(); });
    gate.setOperation(OpRecorderStart, [&recorder] { recorder.StartRecorder(); });
}

// Any COMTRADE record on disk, from the records folder of the last device by default.
void RecorderWindows::openRecordFile(DialogService &dialogs)
{
    FileChooserRequest request;
    request.title = QStringLiteral("Открыть осциллограмму");
    const QString folder = m_session.recorder.store().recordsFolder();
    // Falls back to main's data folder while the store has no records folder.
    request.startFolder = folder.isEmpty() ? m_main.DataFolder() : folder;
    request.filter = QStringLiteral("Осциллограмма COMTRADE (*.cfg)|*.cfg;*.CFG");
    const FileChoice choice = m_main.chooser().ChooseFile(request);
    if (choice.cancelled())
        return;
    // The view is parented to main, so after a successful open it outlives this method; after a
    // failed open it is deleted at once and open's error text is shown as a warning.
    auto *window = new RecordView(&m_main);
    QString error;
    if (!window->open(choice.path, &error)) {
        delete window;
        dialogs.message(QStringLiteral("Просмотр осциллограммы"), error, IconWarning);
    }
}
