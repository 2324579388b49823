/*
 * Builds the device side of the main window: it owns the serial port, clock, connection and device
 * session, and hands the session callbacks into the main window. It also creates the port and
 * information windows, registers the gate's transfer and information operations, and creates the
 * measurement, recorder, event and comparison helpers as its children. The port, clock and
 * connection are made before the session because the session is given references to them. The
 * destructor tears down in reverse order. Connection settings come from Config.ini at construction
 * and go back to it when the main window closes.
 */
#include "shell/ui/devicewindows.h"

#include "shell/devicesession.h"
#include "info/ui/tinfo.h"
#include "link/connection.h"
#include "link/qtserialport.h"
#include "link/ui/passworddialog.h"
#include "link/ui/tsport.h"
#include "shell/programfolders.h"
#include "common/dialogservice.h"
#include "common/messagelog.h"
#include "settings/ui/menupages.h"
#include "shell/ui/comparewindows.h"
#include "shell/ui/eventwindows.h"
#include "shell/ui/measurementwindows.h"
#include "shell/ui/recorderwindows.h"
#include "shell/ui/tmain.h"

#include <QTimer>

DeviceWindows::DeviceWindows(TMain &main, DialogService &dialogs, std::unique_ptr<SerialPort> port,
                             std::unique_ptr<LinkClock> clock)
    : QObject(&main), m_main(main), m_port(port ? std::move(port) : std::make_unique<QtSerialPort>()),
      m_clock(clock ? std::move(clock) : std::make_unique<SystemClock>()), m_connection(std::make_unique<Connection>())
{
    // The connection settings are loaded before the session is built and before the port lists are
    // filled.
    m_connection->LoadConnectionSettings(configIniPath(main.WorkFolder()));
    m_session = std::make_unique<DeviceSession>(*m_port, *m_clock, *m_connection, dialogs, main.gate(), main.config());
    m_session->link.setAdminMode(main.AdminMode(), main.WorkFolder());
    m_session->identification.AskPassword = [&dialogs, &main] { return AskPassword(dialogs, &main); };
    m_session->transfer.activeMenu = [&main] { return main.pages()->activeMenu() + 1; };
    m_session->transfer.closeConfiguration = [&main] { return main.CloseConfiguration(); };

    m_portWindow = new TSPort(*m_connection, dialogs, &main);
    m_portWindow->readConfigurationInfo = [this](Connection &) { m_session->info.ReadConfigurationInfo(); };
    // Returns true only when CopyModbusChoices reports Done; any other result shows the rate error
    // and returns false.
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

    registerOperations();
    // The device features' windows, one line each.
    m_measurements = new MeasurementWindows(main, *m_session, dialogs, this);
    m_recorder = new RecorderWindows(main, *m_session, dialogs, this);
    // The event and comparison helpers are kept only as children of this object; the destructor
    // finds the event helpers again with findChildren.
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
        // A message logged at 14:03:07.125 becomes the trace line "14:03:07:125-[MSG]: " followed
        // by its one-line text and a newline.
        m_session->link.trace().note(message.time.toString(QStringLiteral("hh:mm:ss:zzz")) + QStringLiteral("-[MSG]: ") +
                                     message.oneLine() + QLatin1Char('\n'));
    });
    // The port lists are filled with the ports present now, and the status line is shown before
    // the first change signal arrives.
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
    // An empty name means the configured port exists or none is configured, so no question is
    // asked.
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
    // The session holds references to the port, clock and connection, so it goes before the port
    // is released and before those members are destroyed.
    m_session.reset();
    m_port->ReleasePort();
}

TMsr &DeviceWindows::measurementWindow()
{
    return m_measurements->window();
}

TOsc &DeviceWindows::recorderWindow()
{
    return m_recorder->window();
}

void DeviceWindows::setSoundPlayer(SoundPlayer *sound)
{
    m_measurements->sound = sound;
}

void DeviceWindows::registerOperations()
{
    OperationGate &gate = m_main.gate();
    gate.setOperation(OpReadSettings, [this] { m_session->transfer.ReadSettings(); });
    gate.setOperation(OpWriteSettings, [this] { m_session->transfer.WriteSettings(); });
    gate.setOperation(OpDeviceInfo, [this] { m_session->ShowDeviceInfo(); });
    // The gate treats the link as busy while PendingRequest() is non-zero, and cancels through the
    // link's Cancel.
    gate.setLinkHooks([this] { return m_session->link.PendingRequest() != 0; }, [this] { m_session->link.Cancel(); });
}

// The main window puts "AdminMode, " in front itself.
void DeviceWindows::showLinkStatus()
{
    QString text = m_connection->LinkStatusText();
    // QString::remove drops every occurrence of the prefix, so the main window never shows it
    // twice.
    text.remove(QStringLiteral("AdminMode, "));
    m_main.setLinkStatus(text);
}
