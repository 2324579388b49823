// The poll of measurements and checks: over USB "GETMSR", "GETCHECK" and the
// clock; over Modbus the presence masks and one register read per value,
// addressed from the description. Also the endings every chain of the
// window shares.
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

// The presence mask has 64 bits; bit 0 is never an entry.
constexpr int kMaxEntries = 63;
const QString kTitle = QStringLiteral("ИЗМЕРЕНИЕ И КОНТРОЛЬ");

} // namespace

// m_board and m_panel are bound to this object's own public board and panel. The chains reach them
// through these references.
MeasurementDevice::MeasurementDevice(Link &link, Identification &identification, QObject *parent)
    : QObject(parent), m_board(board), m_panel(panel), m_link(link), m_identification(identification),
      m_requests(link), m_caption(kTitle)
{
    registerHandlers();
    // A lost connection from the link ends whatever chain of this window is running.
    connect(&m_link, &Link::chainAbandoned, this, [this] { abandoned(); });
}

void MeasurementDevice::registerHandlers()
{
    // Each request kind is tied to its handler here. A reply is routed by the kind it was sent
    // with, so each send below picks its continuation through its kind.
    m_requests.onText(msrkind::GetMeasurements, [this](const QString &r) { onMeasurements(r); });
    m_requests.onText(msrkind::GetChecks, [this](const QString &r) { onChecks(r); });
    m_requests.onText(msrkind::TimeGet, [this](const QString &r) { onTextTime(r); });
    // Only "OK" in capitals reports success.
    m_requests.onText(msrkind::TimeSet, [this](const QString &r) { onTimeSet(r == QLatin1String("OK")); });
    m_requests.onText(msrkind::AllMeasurements, [this](const QString &r) { onAllMeasurements(r); });
    m_requests.onText(msrkind::AllChecks, [this](const QString &r) { onAllChecks(r); });
    // The three presence masks share one handler, which tells them apart by kind.
    for (int kind : {int(msrkind::MsrMask), int(msrkind::CalcMask), int(msrkind::CheckMask)})
        m_requests.onBinary(kind, [this, kind](const QByteArray &r) { onMask(kind, r); });
    // Primary, Secondary and Angle share one handler. It steps from one to the next by adding 1 to
    // the kind.
    for (int kind : {int(msrkind::Primary), int(msrkind::Secondary), int(msrkind::Angle)})
        m_requests.onBinary(kind, [this, kind](const QByteArray &r) { onQuantity(kind, r); });
    m_requests.onBinary(msrkind::Check, [this](const QByteArray &r) { onCheck(r); });
    m_requests.onBinary(msrkind::ClockRead, [this](const QByteArray &r) { onModbusTime(r); });
    // A write succeeds only if the reply is not a Modbus exception and echoes function 16 in its
    // second byte.
    m_requests.onBinary(msrkind::ClockSet, [this](const QByteArray &r) {
        onTimeSet(!modbus::isException(r) && r.size() >= 2 && uchar(r.at(1)) == 16);
    });
    // The on and off contacts share one handler, which tells them apart by kind.
    for (int kind : {int(msrkind::OnContact), int(msrkind::OffContact)})
        m_requests.onBinary(kind, [this, kind](const QByteArray &r) { onContact(kind, r); });
    m_requests.onBinary(msrkind::PanelRow, [this](const QByteArray &r) { onPanelRow(r); });
    // All four commands that change the device share one reply handler, which tells them apart by
    // kind.
    for (int kind : {int(msrkind::Breaker), int(msrkind::ControlValue), int(msrkind::ResetRelays), int(msrkind::ResetLeds)})
        m_requests.onBinary(kind, [this, kind](const QByteArray &r) { onCommand(kind, r); });
}

QString MeasurementDevice::caption() const
{
    return m_caption;
}

void MeasurementDevice::setIndicator(bool on)
{
    // Signals only on a real change, so repeated calls with the same state are silent.
    if (m_indicator == on)
        return;
    m_indicator = on;
    Q_EMIT indicatorChanged(on);
}

void MeasurementDevice::message(const QString &caption, const QString &text, int icon)
{
    // Records the text before showing it, so outcome() holds the last message even while the
    // dialog is up.
    m_outcome.message = text;
    m_link.dialogs().message(caption, text, icon);
}

void MeasurementDevice::lockUnlessAutoRead()
{
    // During automatic reading the controls are left unlocked, so the user can still stop the
    // reading.
    if (autoReadOn())
        return;
    m_link.host().SetControlsEnabled(false);
    Q_EMIT autoReadControlsEnabled(false);
}

void MeasurementDevice::unlockUnlessAutoRead()
{
    if (autoReadOn())
        return;
    // Any trace is flushed before the controls come back, so it is complete by the time the user
    // can act again.
    if (m_link.trace().TraceActive)
        m_link.trace().FlushTrace();
    m_link.host().SetControlsEnabled(true);
    Q_EMIT autoReadControlsEnabled(true);
}

// Every chain ends here: the gate learns of it (a poll re-arms the timer),
// so a queued operation runs and automatic reading goes on.
void MeasurementDevice::finish(bool ok)
{
    // The indicator and m_inPoll are cleared here, so no ending path leaves the red lamp on or a
    // poll flagged.
    m_outcome.ok = ok;
    setIndicator(false);
    m_inPoll = false;
    if (m_link.trace().TraceActive)
        m_link.trace().FlushTrace();
    if (autoReadOn()) {
        m_link.host().SetControlsEnabled(true); // the device entry may have locked them
        m_link.host().ScheduleAutoRead();
    } else
        m_link.host().FinishOperation();
    Q_EMIT chainEnded();
}

void MeasurementDevice::refusedPollEnding()
{
    // The trace is turned off instead of flushed, so a refused poll leaves no trace output.
    m_link.trace().TraceActive = false;
    // A refused poll stops automatic reading. Otherwise it re-enables the automatic-read controls
    // that lockUnlessAutoRead disabled.
    if (autoReadOn())
        switchAutoReadOff();
    else
        Q_EMIT autoReadControlsEnabled(true);
    m_link.host().SetControlsEnabled(true);
    finish(false);
}

void MeasurementDevice::successEnding()
{
    Q_EMIT diagramChanged();
    unlockUnlessAutoRead();
    finish(true);
}

void MeasurementDevice::modbusErrorEnding()
{
    setIndicator(false);
    message(QStringLiteral("Измерение"), QStringLiteral("Ошибка считывания значений"), IconError);
    refusedPollEnding();
}

void MeasurementDevice::textErrorEnding(const QString &caption)
{
    setIndicator(false);
    message(caption, QStringLiteral("Ошибка считывания значений"), IconError);
    Q_EMIT autoReadControlsEnabled(true);
    m_link.host().SetControlsEnabled(true);
    // Clearing also drops the document's device name, so the next poll starts afresh and
    // identifies the device again.
    ClearMeasurementWindow();
    finish(false);
}

// A lost connection: the link has told the user and unlocked; nothing of
// this window's chain may linger (a command is never taken up again).
void MeasurementDevice::abandoned()
{
    // Copied first because it is reset next. The copy decides whether a choice row is re-enabled
    // and whether the breaker warning is shown.
    const PendingCommand sent = m_sent;
    m_sent = PendingCommand();
    m_panel.pending = PendingCommand();
    m_panel.closeSelectWindow();
    if (sent.kind == PendingCommand::Choice)
        m_panel.setRowButtonsEnabled(sent.row, true);
    // With no chain running, only the pending command is dropped. Nothing is ended and chainEnded
    // is not emitted.
    if (!m_indicator)
        return;
    setIndicator(false);
    m_inPoll = false;
    switchAutoReadOff();
    Q_EMIT autoReadControlsEnabled(true);
    m_outcome = Outcome{false, QStringLiteral("Ошибка соединения")};
    // Only a breaker command gets this warning, since its effect on the device is unknown.
    if (sent.kind == PendingCommand::SwitchOn || sent.kind == PendingCommand::SwitchOff)
        message(QStringLiteral("Управление"),
                QStringLiteral("Ответ на команду не получен. Состояние выключателя неизвестно: считайте его."),
                IconWarning);
    Q_EMIT chainEnded();
}

void MeasurementDevice::PollMeasurements()
{
    m_outcome = Outcome();
    // The device name recorded for the measurements document. It is empty after a clearing.
    m_deviceName = m_identification.DeviceNameFor(DocMeasurements);
    // Rows without a recorded device cannot be checked against anything, so the window is cleared.
    // The poll then takes the fresh path below.
    if (m_deviceName.isEmpty() && m_board.hasRows())
        ClearMeasurementWindow();
    if (m_board.hasRows()) {
        const QString name = m_identification.IdentifyDevice();
        // With rows shown, the poll goes on only if the same device still answers. Any other name,
        // including an empty one, counts as a lost connection.
        if (name != m_deviceName) {
            setIndicator(false);
            switchAutoReadOff();
            message(QStringLiteral("Поиск устройства"), QStringLiteral("Потеря соединения"), IconError);
            m_link.host().SetControlsEnabled(true);
            finish(false);
            return;
        }
        // Rows without a description cannot be read, so the poll is refused.
        if (m_board.description.msr.isEmpty() && m_board.description.calcMsr.isEmpty()) {
            message(QStringLiteral("Измерение"), QStringLiteral("Потеря даных конфигурации измерения"), IconWarning);
            refusedPollEnding();
            return;
        }
        lockUnlessAutoRead();
        setIndicator(true);
        StartPoll();
        return;
    }
    const QString name = m_identification.IdentifyDevice();
    if (name.isEmpty()) {
        message(QStringLiteral("Поиск устройства"), QStringLiteral("Устройство не подключено"), IconWarning);
        refusedPollEnding();
        return;
    }
    // A device other than the one recorded is read only if the user answers Yes. The same device
    // is read without asking.
    if (name != m_deviceName &&
        m_link.dialogs().ShowDialog(QStringLiteral("Поиск устройства"),
                                    QStringLiteral("Подключено устройство: ") + name + QStringLiteral("\nСчитать данные?"),
                                    IconQuestion, ButtonsYesCancel) != DialogResult::Yes) {
        refusedPollEnding();
        return;
    }
    m_identification.setDocumentDeviceName(DocMeasurements, name);
    m_deviceName = name;
    m_board.clear();
    m_panel.clear();
    lockUnlessAutoRead();
    setIndicator(true);
    QString error;
    // The description is taken from the work folder first. If that fails, Modbus has no way to
    // fetch it, while the text link reads it from the device.
    if (measurementfiles::LoadMeasurementDescription(m_board.description, workFolder, m_link.connection().AdminMode,
                                                     &error)) {
        StartPoll();
    } else if (m_link.connection().ModbusMode()) {
        setIndicator(false);
        message(QStringLiteral("Поиск конфигурации"),
                QStringLiteral("Не найден файл конфигурации измерения: VLM.smr\nФайл можно считать с устройства по USB"),
                IconWarning);
        refusedPollEnding();
    } else {
        startDescriptionRead(Purpose::Poll);
    }
}

void MeasurementDevice::StartPoll()
{
    m_link.trace().begin();
    // Marks the recorded device as the one the chain expects to find.
    m_identification.expectDevice(m_deviceName);
    // The caption is fetched once after each clearing. The poll then continues from the callback,
    // not from here.
    if (!m_placeKnown && enterDevice) {
        // The device's place for the caption, once after each clearing.
        enterDevice([this](const DeviceFacts &device) {
            m_caption = kTitle + QStringLiteral(" - ") + device.object + QStringLiteral(" / ") + device.substation +
                        QStringLiteral(" / ") + device.connection + QStringLiteral(" / ") + m_deviceName;
            m_placeKnown = true;
            Q_EMIT captionChanged(m_caption);
            continuePoll();
        });
        return;
    }
    continuePoll();
}

void MeasurementDevice::continuePoll()
{
    // Set before the first request, so the control panel read knows it is part of a poll.
    m_inPoll = true;
    if (!m_link.connection().ModbusMode()) {
        m_requests.sendText(QStringLiteral("GETMSR"), msrkind::GetMeasurements);
        return;
    }
    const MeasurementDescription &d = m_board.description;
    if (d.msr.isEmpty() && d.calcMsr.isEmpty()) {
        setIndicator(false);
        message(QStringLiteral("Поиск конфигурации"),
                QStringLiteral("Ошибка файла конфигурации измерения: VLM.smr\nФайл можно считать с устройства по USB"),
                IconWarning);
        refusedPollEnding();
        return;
    }
    m_group = Group::Measured;
    // Function 2 reads one input per entry plus bit 0. For example, 10 measured entries ask for 11
    // inputs; a list longer than 63 is capped at 64.
    sendModbusRead(2, d.msrMaddr, int(qMin<qsizetype>(d.msr.size(), kMaxEntries)) + 1, msrkind::MsrMask);
}

void MeasurementDevice::sendModbusRead(int function, int address, int count, int kind, bool once)
{
    // The frame is the unit address, the function, the start address and the count, each a
    // big-endian word after the first two bytes.
    const QByteArray frame = modbus::bytes({m_link.connection().ModbusAddress(), function}) + modbus::word(address) +
                             modbus::word(count);
    m_requests.sendModbus(frame, kind, once ? Link::NotRepeatable : Link::NoFlags);
}

// The data bytes of a read reply of the function that was asked for, when
// its byte count fits the frame.
std::optional<QByteArray> MeasurementDevice::readData(const QByteArray &reply, int function) const
{
    // For example, [unit, 3, 4, a, b, c, d] gives the 4 bytes a b c d. A function byte that
    // differs from the one asked for, an exception reply, or fewer bytes than the count declares
    // all give nullopt.
    if (reply.size() < 3 || modbus::isException(reply) || uchar(reply.at(1)) != function)
        return std::nullopt;
    const int count = uchar(reply.at(2));
    if (reply.size() < 3 + count)
        return std::nullopt;
    return reply.mid(3, count);
}

void MeasurementDevice::onMeasurements(const QString &reply)
{
    if (!m_board.readMeasurementReply(reply)) {
        if (m_link.trace().TraceActive)
            m_link.trace().FlushTrace();
        textErrorEnding(QStringLiteral("Измерение"));
        return;
    }
    // The text chain runs GETMSR, then GETCHECK, then the clock. The clock handler ends it. With
    // checks hidden it ends right after the measurements.
    if (checksShown) {
        m_requests.sendText(QStringLiteral("GETCHECK"), msrkind::GetChecks);
        return;
    }
    setIndicator(false);
    successEnding();
}

void MeasurementDevice::onChecks(const QString &reply)
{
    if (!m_board.readCheckReply(reply)) {
        if (m_link.trace().TraceActive)
            m_link.trace().FlushTrace();
        textErrorEnding(QStringLiteral("Контроль"));
        return;
    }
    readClock();
}

void MeasurementDevice::onMask(int kind, const QByteArray &reply)
{
    const std::optional<QByteArray> data = readData(reply, 2);
    if (!data) {
        modbusErrorEnding();
        return;
    }
    // Turns the data bytes into the 64-bit presence mask. Its bit n marks entry n of the list,
    // 1-based.
    const quint64 mask = msrvalue::bitsLittleEndian(*data);
    const MeasurementDescription &d = m_board.description;
    // The measured mask is only stored. The calculated mask is read next, and both are applied to
    // the board together.
    if (kind == msrkind::MsrMask) {
        m_msrMask = mask;
        sendModbusRead(2, d.calcMaddr, int(qMin<qsizetype>(d.calcMsr.size(), kMaxEntries)) + 1,
                       msrkind::CalcMask);
        return;
    }
    // Resets the position, so walk starts again at bit 1 of the group just set.
    m_bit = 0;
    if (kind == msrkind::CalcMask) {
        m_calcMask = mask;
        m_board.applyMeasurementMasks(m_msrMask, m_calcMask);
        m_group = Group::Measured;
    } else {
        m_checkMask = mask;
        m_board.applyCheckMask(mask);
        m_group = Group::Checks;
    }
    walk();
}

const QList<TMsrMask> &MeasurementDevice::quantities() const
{
    return m_group == Group::Measured ? m_board.description.msr : m_board.description.calcMsr;
}

quint64 MeasurementDevice::groupMask() const
{
    // Returns the mask of the group being walked, either measured, calculated or checks.
    return m_group == Group::Measured ? m_msrMask : m_group == Group::Calculated ? m_calcMask : m_checkMask;
}

int MeasurementDevice::groupSize() const
{
    // Checks use the check list, and the other groups use their quantity list. Each is capped at
    // 63, so a bit shift never reaches 64.
    const qsizetype size = m_group == Group::Checks ? m_board.description.chk.size() : quantities().size();
    return int(qMin<qsizetype>(size, kMaxEntries));
}

// The next entry whose bit is set, bounded by the list and by the mask.
void MeasurementDevice::walk()
{
    const quint64 mask = groupMask();
    // The loop also stops once no higher bit is set. For example, with mask 0b1010 and size 5 it
    // reads bit 1, skips bit 2, reads bit 3, then stops at bit 4 because mask >> 4 is 0.
    while (++m_bit <= groupSize() && (mask >> m_bit) != 0) {
        if (!((mask >> m_bit) & 1))
            continue;
        if (m_group == Group::Checks) {
            const TCtrMask &c = m_board.description.chk.at(m_bit - 1);
            // A bitfield check reads c.bits items in one request. Any other check reads a single
            // item.
            const int count = c.type == QLatin1String("bitfield") ? c.bits : 1;
            sendModbusRead(c.mfunc, c.mbaddr, count, msrkind::Check);
            return;
        }
        const TMsrMask &e = quantities().at(m_bit - 1);
        const int row = m_board.rowIndex(e.name, e.unit1);
        if (row >= 0 && !m_board.rows().at(row).visible)
            continue; // a channel the user switched off
        // Starts a fresh row value holding the name and units. The three value texts are filled in
        // by onQuantity.
        m_values = RowValues{e.name, QString(), QString(), QString(), e.unit1, e.unit2};
        sendModbusRead(e.mfunc, e.mbaddr_kt, 2, msrkind::Primary);
        return;
    }
    // Groups run in the order measured, calculated, checks. Checks lead on to the clock, which
    // ends the poll.
    if (m_group == Group::Measured) {
        m_group = Group::Calculated;
        m_bit = 0;
        walk();
    } else if (m_group == Group::Calculated) {
        afterQuantities();
    } else {
        readClock();
    }
}

void MeasurementDevice::onQuantity(int kind, const QByteArray &reply)
{
    // m_bit still points at the entry walk sent, because walk is not called again until the angle
    // arrives.
    const TMsrMask &e = quantities().at(m_bit - 1);
    const std::optional<QByteArray> data = readData(reply, e.mfunc);
    // The primary value is two registers (4 bytes). The secondary value and the angle are one
    // register each (2 bytes).
    const int expected = kind == msrkind::Primary ? 4 : 2;
    if (!data || data->size() != expected) {
        modbusErrorEnding();
        return;
    }
    // Only the secondary and angle cases use this word. With 2 bytes, expected - 1 is byte 1,
    // giving a signed big-endian register.
    const qint16 word = qint16(quint16(uchar(data->at(0)) << 8 | uchar(data->at(expected - 1))));
    // The offset from MsrMask picks the step: Primary (9) gives 2, Secondary (10) gives 3, and
    // Angle (11) falls to the default.
    switch (kind - msrkind::MsrMask) {
    case 2:
        m_values.primary = msrvalue::primaryText(*data, e.prec);
        sendModbusRead(e.mfunc, e.mbaddr, 1, kind + 1);
        return;
    case 3:
        m_values.secondary = msrvalue::secondaryText(word, e.prec);
        sendModbusRead(e.mfunc, e.mbaddr_angl, 1, kind + 1);
        return;
    default:
        m_values.angle = msrvalue::angleText(word);
        m_board.UpdateMeasurementRow(m_values);
        walk();
    }
}

void MeasurementDevice::afterQuantities()
{
    if (controlShown) {
        ReadControlPanel(); // continues with readChecks
        return;
    }
    // The diagram is redrawn once every quantity is in, before the checks are read.
    Q_EMIT diagramChanged();
    readChecks();
}

void MeasurementDevice::readChecks()
{
    // With checks hidden the Modbus poll ends here as a success, and the clock is not read.
    if (!checksShown) {
        setIndicator(false);
        successEnding();
        return;
    }
    const MeasurementDescription &d = m_board.description;
    m_group = Group::Checks;
    // Reads the check presence mask in the same way as the measurement masks, with one input per
    // check plus bit 0.
    sendModbusRead(2, d.chkMaddr, int(qMin<qsizetype>(d.chk.size(), kMaxEntries)) + 1,
                   msrkind::CheckMask);
}

void MeasurementDevice::onCheck(const QByteArray &reply)
{
    const TCtrMask &c = m_board.description.chk.at(m_bit - 1);
    const std::optional<QByteArray> data = readData(reply, c.mfunc);
    if (!data) {
        modbusErrorEnding();
        return;
    }
    // The reply is turned into text according to the check's function. The walk then moves to the
    // next set bit.
    m_board.UpdateCheckRow(c.name, msrvalue::checkText(c, c.mfunc, *data));
    walk();
}

void MeasurementDevice::ClearMeasurementWindow()
{
    if (autoReadOn())
        switchAutoReadOff();
    m_board.clear();
    m_panel.clear();
    m_sent = PendingCommand();
    setIndicator(false);
    Q_EMIT autoReadControlsEnabled(true);
    // An empty document device name makes the next poll identify the device and reload the
    // description.
    m_identification.setDocumentDeviceName(DocMeasurements, QString());
    m_placeKnown = false;
    m_caption = kTitle;
    Q_EMIT captionChanged(m_caption);
    Q_EMIT diagramChanged();
}

void MeasurementDevice::close()
{
    // Worked out before cancel and clearing, since both drop the state this test reads.
    const bool running = m_indicator || m_requests.pending() || m_panel.pending.kind != PendingCommand::None;
    m_requests.cancel();
    ClearMeasurementWindow();
    // The gate is told of an end only when something was running. An idle window closes without
    // calling finish.
    if (running) {
        m_link.host().SetControlsEnabled(true);
        finish(false);
    }
}

QString MeasurementDevice::systemTick()
{
    // When the tick reports true while a command still waits for the user, the operation is ended
    // as failed.
    if (m_panel.tick() && m_panel.pending.kind != PendingCommand::None) {
        // The select window ran out: the operation that waited for the user ends.
        m_panel.pending = PendingCommand();
        unlockUnlessAutoRead();
        finish(false);
    }
    // The alarm blinking runs on every tick, whether a command was pending or not.
    return m_board.BlinkAlarms();
}
