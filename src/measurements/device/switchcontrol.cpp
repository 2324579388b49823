// The control panel over Modbus: reading its rows and the breaker contacts,
// select-before-operate with the ten-second window, the choice writes and
// the latch resets. Each command goes out once (Link::NotRepeatable) and is
// taken off PendingCommand as it is sent, so nothing can send it again.
#include "measurements/device/measurementdevice.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/modbusframe.h"
#include "link/modbusrequest.h"
#include "measurements/device/measurementkinds.h"

namespace {

const QString kMeasurement = QStringLiteral("Измерение");
const QString kControl = QStringLiteral("Управление");
const QString kMaskError = QStringLiteral("Ошибка маска данных для управления");
const QString kReadError = QStringLiteral("Ошибка считывания даных управления");
constexpr int kOperationControl = 13;
constexpr quint16 kCoilOn = 0xFF00;
constexpr int kRelayCoil = 16, kLedCoil = 17;

bool writeEchoed(const QByteArray &reply, int function)
{
    // A write reply counts as echoed when it has at least two bytes, is not a Modbus exception,
    // and its second byte repeats the function sent (5 for a coil, 6 for a register).
    return reply.size() >= 2 && !modbus::isException(reply) && uchar(reply.at(1)) == function;
}

} // namespace

bool MeasurementDevice::EnsureWriteAccess()
{
    // The name is refreshed on every call. An empty name is taken as no device, and a named device
    // also needs a nonzero WriteAccess.
    m_accessName = m_identification.identifyWithAccess(true);
    return !m_accessName.isEmpty() && m_identification.WriteAccess != 0;
}

QString MeasurementDevice::accessRefusal() const
{
    // The text depends on the name left by the last EnsureWriteAccess: an empty name means not
    // connected, otherwise write access is missing.
    return m_accessName.isEmpty() ? QStringLiteral("Устройство не подключено")
                                  : QStringLiteral("Нет доступа для записи в устройство");
}

// The device types without a control panel.
bool MeasurementDevice::noPanelFor(const QString &device) const
{
    return device == QStringLiteral("ВЛМ-А.В") || device == QStringLiteral("ВЛМ-А.АЧР") ||
           device == QStringLiteral("ВЛМ-А.РПН");
}

void MeasurementDevice::ReadControlPanel()
{
    // With the panel hidden nothing is read or sent, and the chain goes straight on to the checks
    // through panelDone.
    if (!controlShown) {
        panelDone();
        return;
    }
    // controlShown is cleared so later calls take the early return above, and controlPanelRefused
    // tells the view.
    if (noPanelFor(m_deviceName)) {
        controlShown = false;
        Q_EMIT controlPanelRefused();
        panelDone();
        return;
    }
    // m_inPanel stays set until panelDone, or until the select window opens in onContact.
    m_inPanel = true;
    // Write access is checked only when a command is pending; plain reads go on without it.
    if (m_panel.pending.kind != PendingCommand::None) {
        if (!EnsureWriteAccess()) {
            // The command is dropped; a poll still reaches its ending.
            const PendingCommand dropped = std::exchange(m_panel.pending, PendingCommand());
            // Choose disabled the row's buttons for a pending choice, so they are enabled again;
            // the select button also comes back.
            if (dropped.kind == PendingCommand::Choice)
                m_panel.setRowButtonsEnabled(dropped.row, true);
            m_panel.selectEnabled = true;
            m_outcome.message = accessRefusal();
            // The warning dialog appears only for a connected device; for a disconnected one the
            // refusal stays in m_outcome.message alone.
            if (!m_accessName.isEmpty())
                message(kControl, accessRefusal(), IconWarning);
            // Inside a poll the rows are still read from the first one so the poll reaches its
            // end; outside a poll the operation ends as failed.
            if (m_inPoll) {
                readPanelRows(0);
            } else {
                unlockUnlessAutoRead();
                finish(false);
            }
            return;
        }
        // This lock pairs with the unlockUnlessAutoRead calls in dropCommand, Select,
        // SwitchBreaker and endCommand.
        lockUnlessAutoRead();
    }
    if (m_panel.pending.kind == PendingCommand::Choice) {
        const PendingCommand choice = m_panel.pending;
        const TSWMask &row = m_board.description.switches.at(choice.row);
        // An mbw of 0 means the row has no write register, so the command is dropped instead of
        // written.
        if (row.mbw == 0) {
            dropCommand(kMeasurement, QStringLiteral("Ошибка маски данных для управления"), IconError);
            return;
        }
        setIndicator(true);
        // The choice moves from pending to m_sent before the frame goes out. onCommand can then
        // find its row, and a later ReadControlPanel has nothing left to send.
        m_sent = std::exchange(m_panel.pending, PendingCommand());
        // Function 6 writes a single register: the device address and function, then the register
        // mbw and the chosen value as words.
        const QByteArray frame = modbus::bytes({m_link.connection().ModbusAddress(), 6}) + modbus::word(row.mbw) +
                                 modbus::word(choice.choice);
        // The reply comes back to onCommand as ControlValue.
        m_requests.sendModbus(frame, msrkind::ControlValue, Link::NotRepeatable);
        return;
    }
    // With no choice pending (no command, or a select waiting for the contacts), the panel is read
    // from its first row.
    setIndicator(true);
    readPanelRows(0);
}

// A command that cannot be sent: its message, and the poll (if any) goes on.
void MeasurementDevice::dropCommand(const QString &caption, const QString &text, int icon)
{
    // The command is cleared first, so the next ReadControlPanel in this poll finds nothing to
    // send.
    const PendingCommand dropped = std::exchange(m_panel.pending, PendingCommand());
    if (dropped.kind == PendingCommand::Choice)
        m_panel.setRowButtonsEnabled(dropped.row, true);
    message(caption, text, icon);
    // In a poll the rows are still read so the chain goes on; otherwise the lock from
    // ReadControlPanel is released and the operation fails.
    if (m_inPoll) {
        readPanelRows(0);
        return;
    }
    unlockUnlessAutoRead();
    finish(false);
}

// Headings are shown as they come; the first other row is read.
void MeasurementDevice::readPanelRows(int from)
{
    // m_panelRow is a member so onPanelRow knows which row a reply belongs to and where to resume.
    const QList<TSWMask> &rows = m_board.description.switches;
    for (m_panelRow = from; m_panelRow < rows.size(); ++m_panelRow) {
        const TSWMask &row = rows[m_panelRow];
        // A "str" row carries no value and is shown without a request.
        if (row.type == QLatin1String("str")) {
            m_panel.showRow(m_panelRow);
            continue;
        }
        // Only "sel" and "ind" rows are read. The first row of any other type stops the loop, and
        // m_panelRow still points at it.
        if (row.type != QLatin1String("sel") && row.type != QLatin1String("ind"))
            break;
        // An mbr of 0 leaves the row without a read address, so the panel stops with the mask
        // error and the chain goes on to the checks.
        if (row.mbr == 0) {
            message(kMeasurement, kMaskError, IconError);
            panelDone();
            return;
        }
        const bool choice = row.type == QLatin1String("sel");
        // A "sel" row is read as one holding register (function 3) and an "ind" row as one
        // discrete input (function 2); onPanelRow takes the reply.
        sendModbusRead(choice ? 3 : 2, row.mbr, 1, msrkind::PanelRow);
        return;
    }
    // m_panelRow below the size means the loop stopped at a row of another type. An empty list
    // also ends here, without reading the contacts.
    if (m_panelRow < rows.size() || rows.isEmpty()) {
        panelDone(); // a row of another type ends the panel there
        return;
    }
    if (m_board.description.mrOn == 0) {
        message(kMeasurement, kMaskError, IconError);
        panelDone();
        return;
    }
    // After the last row the on contact is read, and onContact then reads the off contact.
    sendModbusRead(2, m_board.description.mrOn, 1, msrkind::OnContact);
}

void MeasurementDevice::onPanelRow(const QByteArray &reply)
{
    // The reply is tried both as a register read and as an input read. A two-byte register is
    // taken high byte first, so bytes 0x01 0x2C give 300; a one-byte input is taken as it is.
    const std::optional<QByteArray> registers = readData(reply, 3);
    const std::optional<QByteArray> inputs = readData(reply, 2);
    quint16 value = 0;
    if (registers && registers->size() == 2)
        value = quint16(uchar(registers->at(0)) << 8 | uchar(registers->at(1)));
    else if (inputs && inputs->size() == 1)
        value = uchar(inputs->at(0));
    else {
        message(kControl, kReadError, IconError);
        panelDone();
        return;
    }
    // The next read starts after this row, so the chain walks the rows one request at a time.
    m_panel.showRow(m_panelRow, value);
    readPanelRows(m_panelRow + 1);
}

void MeasurementDevice::onContact(int kind, const QByteArray &reply)
{
    const std::optional<QByteArray> data = readData(reply, 2);
    if (!data || data->size() != 1) {
        message(kControl, kReadError, IconError);
        panelDone();
        return;
    }
    // Any nonzero byte counts as closed.
    const bool closed = data->at(0) != 0;
    if (kind == msrkind::OnContact) {
        // The on state is kept until the off reply arrives, because setContacts takes both
        // together.
        m_onContact = closed;
        if (m_board.description.mrOff == 0) {
            message(kMeasurement, kMaskError, IconError);
            panelDone();
            return;
        }
        sendModbusRead(2, m_board.description.mrOff, 1, msrkind::OffContact);
        return;
    }
    m_panel.setContacts(m_onContact, closed);
    m_panel.UpdateButtons(true);
    // A pending select ends the chain here instead of going on to the checks: the flags are
    // cleared and chainEnded is emitted, and SwitchBreaker or a second Select then closes the
    // window.
    if (m_panel.pending.kind == PendingCommand::Select) {
        // The user has ten seconds to switch; the operation stays open.
        setIndicator(false);
        m_panel.openSelectWindow();
        m_inPanel = false;
        m_inPoll = false;
        Q_EMIT chainEnded();
        return;
    }
    panelDone();
}

// The panel is read: the poll goes on with the checks.
void MeasurementDevice::panelDone()
{
    // diagramChanged goes out only when the panel is shown or a poll is running; readChecks
    // follows in every case.
    m_inPanel = false;
    if (controlShown || m_inPoll)
        Q_EMIT diagramChanged();
    readChecks();
}

void MeasurementDevice::Select()
{
    m_outcome = Outcome();
    // The first press only marks a select as pending and disables the button; the contacts are
    // read and the window opened when ReadControlPanel next runs. Without auto-read,
    // startOperation is asked for kOperationControl.
    if (m_panel.pending.kind == PendingCommand::None) {
        m_panel.pending.kind = PendingCommand::Select;
        m_panel.selectEnabled = false;
        if (!autoReadOn() && startOperation)
            startOperation(kOperationControl);
        return;
    }
    // A second press cancels the select.
    m_panel.closeSelectWindow();
    // The window closes, the pending select is cleared and the operation ends as failed.
    m_panel.pending = PendingCommand();
    unlockUnlessAutoRead();
    finish(false);
}

bool MeasurementDevice::SwitchBreaker(bool on)
{
    // The call returns false unless a select is pending and the chosen direction's button is
    // enabled; in every other case it returns true.
    if (m_panel.pending.kind != PendingCommand::Select || !(on ? m_panel.onEnabled : m_panel.offEnabled))
        return false; // only within the select window, as the panel offers it
    m_outcome = Outcome();
    m_panel.closeSelectWindow();
    const quint16 coil = on ? m_board.description.mwOn : m_board.description.mwOff;
    if (coil == 0) {
        // The select is cleared and the operation fails without anything sent, but the call still
        // reports the press as taken.
        m_panel.pending = PendingCommand();
        message(kMeasurement, kMaskError, IconError);
        unlockUnlessAutoRead();
        finish(false);
        return true;
    }
    setIndicator(true);
    m_panel.pending = PendingCommand();
    // m_sent records the direction so that onCommand can name the failed action.
    m_sent.kind = on ? PendingCommand::SwitchOn : PendingCommand::SwitchOff;
    // Function 5 writes the coil with 0xFF00, the Modbus value that sets a coil on.
    const QByteArray frame = modbus::bytes({m_link.connection().ModbusAddress(), 5}) + modbus::word(coil) +
                             modbus::word(kCoilOn);
    m_requests.sendModbus(frame, msrkind::Breaker, Link::NotRepeatable);
    return true;
}

void MeasurementDevice::Choose(int row, int choice)
{
    m_outcome = Outcome();
    // The row's buttons stay disabled until onCommand or a dropped command enables them again.
    m_panel.setRowButtonsEnabled(row, false);
    // A later Choose overwrites whatever command was pending.
    m_panel.pending = PendingCommand{PendingCommand::Choice, row, choice};
    if (!autoReadOn() && startOperation)
        startOperation(kOperationControl);
}

void MeasurementDevice::ResetLatches(bool relays)
{
    m_outcome = Outcome();
    // Unlike the panel commands, a latch reset checks write access at once and is sent directly,
    // outside ReadControlPanel.
    if (!EnsureWriteAccess()) {
        m_outcome.message = accessRefusal();
        if (!m_accessName.isEmpty())
            message(kControl, accessRefusal(), IconWarning);
        finish(false);
        return;
    }
    m_link.trace().begin();
    setIndicator(true);
    // Function 5 with value 0 goes to coil 16 for relays or coil 17 for LEDs, and the reply is
    // handled in the default branch of onCommand.
    const QByteArray frame = modbus::bytes({m_link.connection().ModbusAddress(), 5}) +
                             modbus::word(relays ? kRelayCoil : kLedCoil) + modbus::word(0);
    m_requests.sendModbus(frame, relays ? msrkind::ResetRelays : msrkind::ResetLeds, Link::NotRepeatable);
}

void MeasurementDevice::onCommand(int kind, const QByteArray &reply)
{
    // m_sent is taken and cleared at once, so a later reply cannot act on the same command.
    const PendingCommand sent = std::exchange(m_sent, PendingCommand());
    switch (kind) {
    case msrkind::Breaker:
        // A failed breaker write ends the operation through endCommand without reading the panel
        // again.
        if (!writeEchoed(reply, 5)) {
            message(kControl,
                    sent.kind == PendingCommand::SwitchOn ? QStringLiteral("Ошибка Включения выключателя")
                                                          : QStringLiteral("Ошибка Отключения выключателя"),
                    IconError);
            endCommand();
            return;
        }
        ReadControlPanel(); // the new state is read and the poll goes on
        return;
    case msrkind::ControlValue:
        // The row's buttons come back whether or not the write was echoed.
        m_panel.setRowButtonsEnabled(sent.row, true);
        if (!writeEchoed(reply, 6)) {
            message(kControl, QStringLiteral("Ошибка изменения значения"), IconError);
            endCommand();
            return;
        }
        ReadControlPanel();
        return;
    default: {
        // Any kind other than Breaker and ControlValue is taken as a latch reset, and only
        // ResetRelays counts as relays.
        const bool relays = kind == msrkind::ResetRelays;
        // A reset takes no lock, so it ends with finish alone rather than endCommand.
        setIndicator(false);
        if (!writeEchoed(reply, 5)) {
            message(kControl,
                    relays ? QStringLiteral("Ошибка сброса фиксации срабатывания выходных реле")
                           : QStringLiteral("Ошибка сброса фиксации срабатывания светодиодных индикаторов"),
                    IconError);
            finish(false);
            return;
        }
        message(kControl, relays ? QStringLiteral("Фиксация сброшена") : QStringLiteral("Индикация сброшена"),
                IconInformation);
        finish(true);
    }
    }
}

// Ends a failed panel command: the indicator goes off, the lock from ReadControlPanel is released
// and the failure is reported.
void MeasurementDevice::endCommand()
{
    setIndicator(false);
    unlockUnlessAutoRead();
    finish(false);
}
