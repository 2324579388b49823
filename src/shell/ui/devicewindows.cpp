#include "shell/ui/devicewindows.h"

#include "shell/devicesession.h"
#include "info/ui/tinfo.h"
#include "link/connection.h"
#include "link/qtserialport.h"
#include "link/ui/passworddialog.h"
#include "link/ui/tsport.h"
#include "recorder/ui/recordview.h"
#include "recorder/ui/tosc.h"
#include "shell/programfolders.h"
#include "common/dialogservice.h"
#include "common/messagelog.h"
#include "settings/configurationinfo.h"
#include "settings/ui/menupages.h"
#include "shell/ui/comparewindows.h"
#include "shell/ui/eventwindows.h"
#include "shell/ui/tmain.h"
#include "measurements/ui/tmsr.h"
#include "common/ui/qtfilechooser.h"
#include "common/ui/sound.h"
#include "measurements/measurementmapfile.h"

#include <QToolButton>

#include <QTimer>

DeviceWindows::DeviceWindows(TMain &main, DialogService &dialogs, std::unique_ptr<SerialPort> port,
                             std::unique_ptr<LinkClock> clock)
    : QObject(&main), m_main(main), m_port(port ? std::move(port) : std::make_unique<QtSerialPort>()),
      m_clock(clock ? std::move(clock) : std::make_unique<SystemClock>()), m_connection(std::make_unique<Connection>())
{
    m_connection->LoadConnectionSettings(configIniPath(main.WorkFolder()));
    m_session = std::make_unique<DeviceSession>(*m_port, *m_clock, *m_connection, dialogs, main.gate(), main.config());
    m_session->link.setAdminMode(main.AdminMode(), main.WorkFolder());
    m_session->identification.AskPassword = [&dialogs, &main] { return AskPassword(dialogs, &main); };
    m_session->transfer.activeMenu = [&main] { return main.pages()->activeMenu() + 1; };
    m_session->transfer.closeConfiguration = [&main] { return main.CloseConfiguration(); };

    m_portWindow = new TSPort(*m_connection, dialogs, &main);
    m_portWindow->readConfigurationInfo = [this](Connection &) { m_session->info.ReadConfigurationInfo(); };
    m_portWindow->copyToConfiguration = [&main, &dialogs](const QString &address, const QString &rate,
                                                          const QString &parity) {
        if (CopyModbusChoices(main.config(), address, rate, parity) == ModbusCopy::Done)
            return true;
        dialogs.message(QStringLiteral("Изменение битрейта"),
                        QStringLiteral("Выбраный битрейт не поддерживается устройством"), IconError);
        return false;
    };
    m_info = new TInfo(m_session->info, &main);
    m_info->startQuery = [&main] { main.gate().StartOperation(OpDeviceInfo); };

    createMeasurementWindow(dialogs);
    createRecorderWindow(dialogs);
    registerOperations();
    new EventWindows(main, *m_session, dialogs, this);
    new CompareWindows(main, *m_session, dialogs, this);
    connect(&main, &TMain::deviceInfoRequested, m_info, &QWidget::show);
    connect(&main, &TMain::portSettingsRequested, this, [this] { m_portWindow->ShowPortDialog(m_port->ListPorts()); });
    connect(&main, &TMain::adminModeChanged, this,
            [this](bool on) { m_session->link.setAdminMode(on, m_main.WorkFolder()); });
    connect(&main, &TMain::closing, this,
            [this] { m_connection->SaveConnectionSettings(configIniPath(m_main.WorkFolder())); });
    connect(m_connection.get(), &Connection::changed, this, &DeviceWindows::showLinkStatus);
    // In administrator mode the messages go into the trace beside the exchanges that led to them.
    connect(&main.messages(), &MessageLog::added, this, [this](const LoggedMessage &message) {
        m_session->link.trace().note(message.time.toString(QStringLiteral("hh:mm:ss:zzz")) + QStringLiteral("-[MSG]: ") +
                                     message.oneLine() + QLatin1Char('\n'));
    });
    m_connection->FillPortLists(m_port->ListPorts());
    showLinkStatus();
    // Once the event loop runs, over the shown main window.
    QTimer::singleShot(0, this, [this, &dialogs] { checkConfiguredPort(dialogs); });
}

// The port the settings name is not there (a cable in another socket, a
// Config.ini from another computer): the user says which port to use instead.
void DeviceWindows::checkConfiguredPort(DialogService &dialogs)
{
    const QString missing = m_connection->missingPort();
    if (missing.isEmpty())
        return;
    dialogs.message(QStringLiteral("Настройка порта"),
                    QStringLiteral("Порт %1, указанный в настройках, не найден.\nВыберите порт подключения.")
                        .arg(missing),
                    IconWarning);
    m_portWindow->ShowPortDialog(m_port->ListPorts());
}

DeviceWindows::~DeviceWindows()
{
    qDeleteAll(findChildren<EventWindows *>(Qt::FindDirectChildrenOnly)); // their windows show the session's lists
    m_session.reset();
    m_port->ReleasePort();
}

void DeviceWindows::registerOperations()
{
    OperationGate &gate = m_main.gate();
    gate.setOperation(OpReadSettings, [this] { m_session->transfer.ReadSettings(); });
    gate.setOperation(OpWriteSettings, [this] { m_session->transfer.WriteSettings(); });
    gate.setOperation(OpDeviceInfo, [this] { m_session->ShowDeviceInfo(); });
    MeasurementDevice &msr = m_session->measurements;
    gate.setOperation(OpClockSync, [&msr] { msr.SyncClock(); });
    gate.setOperation(OpSwitchControl, [&msr] { msr.ReadControlPanel(); });
    gate.setOperation(OpResetRelays, [&msr] { msr.ResetLatches(true); });
    gate.setOperation(OpResetLeds, [&msr] { msr.ResetLatches(false); });
    gate.setPoll(AutoReadKind::Measurements, [&msr] { msr.PollMeasurements(); });
    SignalRecorder &recorder = m_session->recorder;
    const auto withFolder = [this, &recorder](std::function<void()> run) {
        return [this, &recorder, run] {
            recorder.store().setDataFolder(m_main.DataFolder());
            run();
        };
    };
    gate.setOperation(OpRecordList, withFolder([&recorder] { recorder.RefreshRecordList(); }));
    gate.setOperation(OpRecordDownload, withFolder([this, &recorder] { recorder.DownloadRecords(m_osc->selectedRow()); }));
    gate.setOperation(OpRecordsDelete, [&recorder] { recorder.DeleteAllRecords(); });
    gate.setOperation(OpRecorderStart, [&recorder] { recorder.StartRecorder(); });
    gate.setLinkHooks([this] { return m_session->link.PendingRequest() != 0; }, [this] { m_session->link.Cancel(); });
}

// The measurement window on the session's measurements, the gate's
// auto-read and operations, the display list of Config.ini and the timer.
void DeviceWindows::createMeasurementWindow(DialogService &dialogs)
{
    MeasurementDevice &msr = m_session->measurements;
    OperationGate &gate = m_main.gate();
    const QString configIni = configIniPath(m_main.WorkFolder());
    msr.workFolder = m_main.WorkFolder();
    msr.displayList.load(configIni);
    auto *window = new TMsr(msr, dialogs, &m_main);
    msr.autoReadOn = [&gate] { return gate.autoReadOn(AutoReadKind::Measurements); };
    msr.eventAutoReadOn = [&gate] { return gate.autoReadOn(AutoReadKind::Events); };
    msr.switchAutoReadOff = [&gate, window] {
        gate.setAutoRead(AutoReadKind::Measurements, false);
        window->autoReadChanged(false);
    };
    msr.startOperation = [&gate](int code) { gate.StartOperation(code); };
    window->autoReadOn = msr.autoReadOn;
    window->setAutoRead = [&gate](bool on) { gate.setAutoRead(AutoReadKind::Measurements, on); };
    window->startOperation = msr.startOperation;
    window->modbusMode = [this] { return m_connection->ModbusMode(); };
    window->saveMap = [this, &dialogs, &msr, window] { saveMeasurementMap(dialogs, msr, window); };
    window->playSound = [this](const QString &alias) {
        if (m_sound)
            m_sound->play(alias);
    };
    connect(&gate, &OperationGate::controlsEnabledChanged, window, [window, &gate](bool controls, bool) {
        window->setControlsEnabled(controls);
        window->autoReadChanged(gate.autoReadOn(AutoReadKind::Measurements));
    });
    connect(&m_main, &TMain::systemTick, window, &TMsr::systemTick);
    connect(&m_main, &TMain::closing, this, [&msr, configIni] { msr.displayList.save(configIni); });
    connect(window, &TMsr::closed, this, [this] {
        if (auto *button = m_main.findChild<QToolButton *>(QStringLiteral("ShowMsr")))
            button->setChecked(false); // the window's own close box raises the main window's button
    });
    m_main.setFeatureWindow(FeatureWindow::Measurements, window);
    m_msr = window;
}

// "Сохр. карту памяти": the description (read from the device if need be),
// then the map into the device's "Протокол" folder.
void DeviceWindows::saveMeasurementMap(DialogService &dialogs, MeasurementDevice &msr, QWidget *window)
{
    if (!m_main.config().isOpen()) {
        dialogs.message(QStringLiteral("Создание карты памяти"), QStringLiteral("Нет открытой конфигурации"),
                        IconWarning);
        return;
    }
    msr.PrepareMeasurementMap([this, &dialogs, &msr, window] {
        QtFileChooser chooser(window);
        const QString name = m_session->identification.DeviceNameFor(DocMeasurements);
        const MapSaveResult saved =
            WriteMeasurementMap(msr.board.description, m_main.config(), m_main.DataFolder(),
                                name.isEmpty() ? m_main.config().DeviceName() : name, dialogs, chooser,
                                QDateTime::currentDateTime());
        if (!saved.movedDataFolder.isEmpty())
            m_main.setDataFolder(saved.movedDataFolder);
    });
}

// The main window puts "AdminMode, " in front itself.
void DeviceWindows::showLinkStatus()
{
    QString text = m_connection->LinkStatusText();
    text.remove(QStringLiteral("AdminMode, "));
    m_main.setLinkStatus(text);
}

// The signal recorder window: its commands go through the gate, the gate's
// progress and status show on it, its form of files is kept in Config.ini.
void DeviceWindows::createRecorderWindow(DialogService &dialogs)
{
    const QString ini = configIniPath(m_main.WorkFolder());
    m_osc = new TOsc(m_session->recorder, dialogs, m_main.desktop(), &m_main);
    m_osc->setFormat(loadComtradeFormat(ini));
    m_osc->formatChosen = [ini](const ComtradeFormat &format) { saveComtradeFormat(ini, format); };
    m_osc->startOperation = [this](int code) { m_main.gate().StartOperation(code); };
    OperationGate &gate = m_main.gate();
    connect(&gate, &OperationGate::progressChanged, m_osc, &TOsc::showProgress);
    connect(&gate, &OperationGate::statusChanged, m_osc, &TOsc::showStatus);
    connect(&gate, &OperationGate::controlsEnabledChanged, m_osc,
            [this](bool, bool settings) { m_osc->EnableRecorderControls(settings); });
    m_main.setFeatureWindow(FeatureWindow::Recorder, m_osc);
    connect(&m_main, &TMain::recordViewRequested, this, [this, &dialogs] { openRecordFile(dialogs); });
}

// Any COMTRADE record on disk, from the records folder of the last device by default.
void DeviceWindows::openRecordFile(DialogService &dialogs)
{
    FileChooserRequest request;
    request.title = QStringLiteral("Открыть осциллограмму");
    const QString folder = m_session->recorder.store().recordsFolder();
    request.startFolder = folder.isEmpty() ? m_main.DataFolder() : folder;
    request.filter = QStringLiteral("Осциллограмма COMTRADE (*.cfg)|*.cfg;*.CFG");
    const FileChoice choice = m_main.chooser().ChooseFile(request);
    if (choice.cancelled())
        return;
    auto *window = new RecordView(&m_main);
    QString error;
    if (!window->open(choice.path, &error)) {
        delete window;
        dialogs.message(QStringLiteral("Просмотр осциллограммы"), error, IconWarning);
    }
}
