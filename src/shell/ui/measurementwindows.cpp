/*
 * Connects the session's measurement device to its TMsr window and the main window's gate. Both
 * the device and the window receive callbacks into the gate for auto-read and operation starts.
 * The gate gets four measurement operations and the measurement poll. The display list is loaded
 * from Config.ini at construction and saved when the main window closes. saveMap builds the memory
 * map on request and may move the data folder.
 */
#include "shell/ui/measurementwindows.h"

#include "common/dialogservice.h"
#include "common/ui/qtfilechooser.h"
#include "common/ui/sound.h"
#include "link/connection.h"
#include "measurements/measurementmapfile.h"
#include "measurements/ui/tmsr.h"
#include "shell/devicesession.h"
#include "shell/programfolders.h"
#include "shell/ui/tmain.h"

#include <QDateTime>
#include <QToolButton>

MeasurementWindows::MeasurementWindows(TMain &main, DeviceSession &session, DialogService &dialogs, QObject *parent)
    : QObject(parent), m_main(main), m_session(session)
{
    MeasurementDevice &msr = session.measurements;
    OperationGate &gate = main.gate();
    const QString configIni = configIniPath(main.WorkFolder());
    msr.workFolder = main.WorkFolder();
    msr.displayList.load(configIni);
    auto *window = new TMsr(msr, dialogs, &main);
    msr.autoReadOn = [&gate] { return gate.autoReadOn(AutoReadKind::Measurements); };
    msr.eventAutoReadOn = [&gate] { return gate.autoReadOn(AutoReadKind::Events); };
    // Turning auto-read off from the device side updates both the gate and the window's own
    // control so they agree.
    msr.switchAutoReadOff = [&gate, window] {
        gate.setAutoRead(AutoReadKind::Measurements, false);
        window->autoReadChanged(false);
    };
    msr.startOperation = [&gate](int code) { gate.StartOperation(code); };
    // The window and the device share the same auto-read and operation callbacks, so both go
    // through one gate.
    window->autoReadOn = msr.autoReadOn;
    window->setAutoRead = [&gate](bool on) { gate.setAutoRead(AutoReadKind::Measurements, on); };
    window->startOperation = msr.startOperation;
    window->modbusMode = [&session] { return session.link.connection().ModbusMode(); };
    window->saveMap = [this, &dialogs] { saveMap(dialogs); };
    // sound is set later through setSoundPlayer; while it is null, alarms play nothing.
    window->playSound = [this](const QString &alias) {
        if (sound)
            sound->play(alias);
    };
    // Whenever the gate enables or disables controls, the window also refreshes its auto-read
    // state from the gate.
    connect(&gate, &OperationGate::controlsEnabledChanged, window, [window, &gate](bool controls, bool) {
        window->setControlsEnabled(controls);
        window->autoReadChanged(gate.autoReadOn(AutoReadKind::Measurements));
    });
    connect(&main, &TMain::systemTick, window, &TMsr::systemTick);
    // configIni is captured by value, so the display list is saved to the same path it was loaded
    // from.
    connect(&main, &TMain::closing, this, [&msr, configIni] { msr.displayList.save(configIni); });
    connect(window, &TMsr::closed, this, [this] {
        if (auto *button = m_main.findChild<QToolButton *>(QStringLiteral("ShowMsr")))
            button->setChecked(false); // the window's own close box raises the main window's button
    });
    main.setFeatureWindow(FeatureWindow::Measurements, window);
    m_window = window;

    gate.setOperation(OpClockSync, [&msr] { msr.SyncClock(); });
    gate.setOperation(OpSwitchControl, [&msr] { msr.ReadControlPanel(); });
    // The same ResetLatches call serves both operations: true for the relays, false for the LEDs.
    gate.setOperation(OpResetRelays, [&msr] { msr.ResetLatches(true); });
    gate.setOperation(OpResetLeds, [&msr] { msr.ResetLatches(false); });
    gate.setPoll(AutoReadKind::Measurements, [&msr] { msr.PollMeasurements(); });
}

// "Сохр. карту памяти": the description (read from the device if need be),
// then the map into the device's "Протокол" folder.
void MeasurementWindows::saveMap(DialogService &dialogs)
{
    if (!m_main.config().isOpen()) {
        dialogs.message(QStringLiteral("Создание карты памяти"), QStringLiteral("Нет открытой конфигурации"),
                        IconWarning);
        return;
    }
    MeasurementDevice &msr = m_session.measurements;
    // The map is written only after the description is ready, possibly after reading it from the
    // device; the file chooser is parented to the measurement window.
    msr.PrepareMeasurementMap([this, &dialogs, &msr] {
        QtFileChooser chooser(m_window);
        // When identification gives no device name for the measurements document, the open
        // configuration's DeviceName is used.
        const QString name = m_session.identification.DeviceNameFor(DocMeasurements);
        const MapSaveResult saved =
            WriteMeasurementMap(msr.board.description, m_main.config(), m_main.DataFolder(),
                                name.isEmpty() ? m_main.config().DeviceName() : name, dialogs, chooser,
                                QDateTime::currentDateTime());
        // If writing the map moved the data folder, the main window takes the new folder so later
        // saves start there.
        if (!saved.movedDataFolder.isEmpty())
            m_main.setDataFolder(saved.movedDataFolder);
    });
}
