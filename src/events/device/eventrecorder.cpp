/*
 * Reads and deletes the event recorder's events over a Link, by text commands or by Modbus
 * registers. Each operation is a chain of requests: a public entry point checks the device and the
 * event description (the mask with register offsets, command codes and text lists), calls
 * startChain and sends one request, and each reply handler registered in registerHandlers sends
 * the next request or ends the chain through end(). m_phase is Idle between chains and tells end()
 * whether a good read was an automatic poll; m_outcome gathers the message and the number of
 * events read. A text read asks for a count, then pages of events; a Modbus read writes a window
 * and command, reads the command word back until it matches, then reads the count and one record
 * per further command word.
 */
#include "events/device/eventrecorder.h"

#include "common/codec.h"
#include "common/dialogservice.h"
#include "common/numbers.h"
#include "common/operationhost.h"
#include "common/xmldocument.h"
#include "events/device/eventkinds.h"
#include "events/eventfiles.h"
#include "link/chain.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/modbusframe.h"
#include "link/modbusrequest.h"

namespace {

const QString kReadCaption = QStringLiteral("Считывание событий");
const QString kDeleteCaption = QStringLiteral("Удаление событий");
const QString kReading = QStringLiteral("Считывание событий...  ");
const QString kReadError = QStringLiteral("Ошибка считывания событий");
const QString kCountError = QStringLiteral("Ошибка считывания количества событий");
const QString kDeleteError = QStringLiteral("Ошибка удаления событий");
const QString kDayDeleteError = QStringLiteral("Ошибка удаления событий за текущий день");
const QString kAllDeleteError = QStringLiteral("Ошибка удаления всех событий");
const QString kNotConnected = QStringLiteral("Устройство не подключено");
// The most events one GETEVENTS request asks for; also the divisor of the text read's progress
// maximum.
const int kPageSize = 20;
// The end of time for the device: a count or read runs up to the newest event.
const QString kEndOfTime = QStringLiteral(" 2147483647 999 65535");

using modbus::word;

// Big-endian: bytes 0x01, 0x02 give 0x0102. It does no size check of its own; callers check the
// reply length first.
quint16 wordAt(const QByteArray &reply, int position)
{
    return quint16(uchar(reply.at(position)) << 8 | uchar(reply.at(position + 1)));
}

// A function 3 or 4 reply of one register: its value, or -1.
int singleRegister(const QByteArray &reply, int function)
{
    // A one-register reply is address, function, byte count 2, then the value at bytes 3 and 4, so
    // five bytes at least. Since a register holds 0 to 65535, -1 never collides with a value.
    if (reply.size() < 5 || modbus::isException(reply) || uchar(reply.at(1)) != function || uchar(reply.at(2)) != 2)
        return -1;
    return wordAt(reply, 3);
}

// The position after an event: the next index, carried into msec and sec.
struct After
{
    quint32 sec;
    quint32 msec;
    quint32 idx;
};

// Example: sec 100, msec 5, idx 6 gives 100, 5, 7. Idx 0xFFFF overflows to msec + 1 and idx 0; if
// msec was 0xFFFF too, it overflows to sec + 1 with msec and idx 0.
After after(const TLogData &e)
{
    After a{e.seconds(), e.msec, quint32(e.idx) + 1};
    if (a.idx > 0xFFFF)
        a = After{a.sec, a.msec + 1, 0};
    if (a.msec > 0xFFFF)
        a = After{a.sec + 1, 0, 0};
    return a;
}

QString decodedCode(quint16 code, const QList<TWordStr> &list)
{
    // A code beyond the end of the list is shown as its number: code 7 with a five-entry list
    // gives "7".
    return code < list.size() ? list.at(code).text : QString::number(code);
}

// Up to length bytes of text from position, ending at a zero byte.
QString recordText(const QByteArray &reply, int position, int length)
{
    // mid() stops at the end of the reply, so a field reaching past it is simply shorter.
    QByteArray bytes = reply.mid(position, length);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return cp1251::decode(bytes);
}

} // namespace

EventRecorder::EventRecorder(Link &link, Identification &identification, QObject *parent)
    : QObject(parent), m_link(link), m_requests(link), m_identification(identification)
{
    // Handlers are registered once, for the recorder's whole life.
    registerHandlers();
    // A failed chain reaches abandon(), which puts the recorder back to Idle.
    connect(&m_link, &Link::chainAbandoned, this, &EventRecorder::abandon);
}

// The kind number sent with a request picks the handler its reply reaches, so each send below must
// use the kind registered here for that reply.
void EventRecorder::registerHandlers()
{
    namespace k = eventkind;
    m_requests.onText(k::Count, [this](const QString &r) { onCount(r); });
    m_requests.onText(k::Page, [this](const QString &r) { onPage(r); });
    m_requests.onText(k::DeleteDay, [this](const QString &r) { onTextDelete(r, false); });
    m_requests.onText(k::DeleteAll, [this](const QString &r) { onTextDelete(r, true); });
    m_requests.onText(k::Description, [this](const QString &r) { onDescription(r); });
    m_requests.onBinary(k::WindowWrite, [this](const QByteArray &r) { onWindowWritten(r); });
    m_requests.onBinary(k::CommandWrite, [this](const QByteArray &r) { onCommandWritten(r); });
    m_requests.onBinary(k::ReadBack, [this](const QByteArray &r) { onReadBack(r); });
    m_requests.onBinary(k::EventCount, [this](const QByteArray &r) { onModbusCount(r); });
    m_requests.onBinary(k::Record, [this](const QByteArray &r) { onRecord(r); });
    m_requests.onBinary(k::DayReadBack, [this](const QByteArray &r) { onDeleteReadBack(r, false); });
    m_requests.onBinary(k::AllReadBack, [this](const QByteArray &r) { onDeleteReadBack(r, true); });
}

// ---- Chains: start and end.

// The chain failed (a lost connection, no device at the entry): the link has
// reported it and ends the operation; the window's indicators go back.
void EventRecorder::abandon()
{
    // Idle means no chain is running, so a late signal emits no second finished().
    if (m_phase == Phase::Idle)
        return;
    m_phase = Phase::Idle;
    // A message already set, for example by a failed step, is kept.
    if (m_outcome.message.isEmpty())
        m_outcome.message = QStringLiteral("Ошибка соединения");
    setProgress(0, QString());
    Q_EMIT readIndicator(false);
    if (AutoRead) {
        AutoRead = false;
        Q_EMIT autoReadStopped();
    }
    Q_EMIT finished();
}

// Returns whether a request was still pending. Unlike end(), it neither clears AutoRead nor calls
// chain::Finish.
bool EventRecorder::cancel()
{
    if (m_phase == Phase::Idle)
        return false;
    const bool pending = m_requests.cancel();
    m_phase = Phase::Idle;
    m_outcome.message = QStringLiteral("Операция была прервана пользователем");
    setProgress(0, QString());
    Q_EMIT readIndicator(false);
    Q_EMIT finished();
    return pending;
}

void EventRecorder::startChain(Phase phase)
{
    // An automatic read that starts a count or a Modbus read leaves the controls enabled, so
    // polling does not lock the window; every other chain disables them.
    if (!AutoRead || (phase != Phase::Count && phase != Phase::Modbus))
        m_link.host().SetControlsEnabled(false);
    m_link.trace().begin();
    m_phase = phase;
    Q_EMIT readIndicator(true);
}

void EventRecorder::endOk(const QString &text)
{
    end(kReadCaption, text, IconInformation, true);
}

void EventRecorder::endFail(const QString &caption, const QString &text)
{
    end(caption, text, IconError, false);
}

// Every chain ends here. A poll that read well goes on to the next poll
// without a word; a failure is always shown and stops automatic reading.
void EventRecorder::end(const QString &caption, const QString &text, int icon, bool done)
{
    // Decided before the phase is reset, because it depends on it: an automatic read ending well
    // in Count, Pages or Modbus is a poll, and a delete is never one.
    const bool poll = AutoRead && done && (m_phase == Phase::Count || m_phase == Phase::Pages || m_phase == Phase::Modbus);
    m_phase = Phase::Idle;
    m_outcome.done = done;
    m_outcome.message = text;
    setProgress(0, QString());
    Q_EMIT readIndicator(false);
    // Any failure stops automatic reading and tells the window once.
    if (!done && AutoRead) {
        AutoRead = false;
        Q_EMIT autoReadStopped();
    }
    if (poll)
        chain::FinishPoll(m_link);
    else
        chain::Finish(m_link, caption, text, icon);
    Q_EMIT finished();
}

// The progress never divides by a zero maximum and never moves backwards.
void EventRecorder::setProgress(int maximum, const QString &text)
{
    // A negative maximum becomes 0, and the count starts again at 0.
    m_maximum = qMax(0, maximum);
    m_progress = 0;
    m_link.host().SetProgressMaximum(m_maximum);
    Q_EMIT progressChanged(0, m_maximum, text);
}

void EventRecorder::stepProgress(const QString &text)
{
    // The count stops at the maximum, so extra steps stay at 100%.
    if (m_progress < m_maximum)
        ++m_progress;
    // With maximum 3: one step gives 33.3, shown as 33%, and two give 66.7, shown as 67%. A
    // maximum of 0 shows 100%.
    const int percent = m_maximum > 0 ? int(numbers::roundHalfEven(100.0 * m_progress / m_maximum)) : 100;
    m_link.host().StepProgress(text);
    Q_EMIT progressChanged(m_progress, m_maximum, text + QString::number(percent) + QLatin1Char('%'));
}

QString EventRecorder::identify(bool forDelete)
{
    // The expected name is taken from the list, so checkedName compares the answering device with
    // the one the events came from.
    m_identification.setDocumentDeviceName(DocEvents, m_list.deviceName());
    m_identification.DeviceName = m_identification.DeviceNameFor(DocEvents);
    // The delete path asks for access as well; deviceForDelete reads the result from WriteAccess.
    return forDelete ? m_identification.identifyWithAccess(true) : m_identification.IdentifyDevice();
}

// Another device than the one expected: go on only when the user says so.
// With none expected yet there is nothing to confirm.
bool EventRecorder::checkedName(const QString &name, const QString &caption, const QString &question)
{
    if (m_identification.DeviceName.isEmpty() || name == m_identification.DeviceName)
        return true;
    const DialogResult answer = m_link.dialogs().ShowDialog(
        caption, QStringLiteral("Подключено устройство: ") + name + QLatin1Char('\n') + question, IconQuestion,
        ButtonsYesCancel);
    // "Yes to all" counts as yes.
    return answer == DialogResult::Yes || answer == DialogResult::YesAll;
}

// ---- Reading.

void EventRecorder::ReadAllEvents()
{
    // Each entry point starts a fresh outcome.
    m_outcome = Outcome();
    const QString name = identify(false);
    if (name.isEmpty())
        return end(QStringLiteral("Поиск устройства"), kNotConnected, IconWarning, false);
    if (!checkedName(name, QStringLiteral("Поиск устройства"), QStringLiteral("Считать данные?")))
        return end(QString(), QString(), IconNone, false);
    // The list is cleared only after the device is confirmed, and the name goes to both the list
    // and the identification, so a later ReadNewEvents finds it matching.
    m_list.ClearEventList();
    m_list.setDeviceName(name);
    m_identification.setDocumentDeviceName(DocEvents, name);
    m_identification.DeviceName = name;
    // When the description must be fetched over the text link, onDescription carries on with the
    // read later, following m_afterDescription.
    if (ensureDescription(Next::ReadAll))
        StartEventRead(true);
}

void EventRecorder::ReadNewEvents()
{
    m_outcome = Outcome();
    // With nothing read yet, there is no newest event to start after, so everything is read.
    if (m_list.isEmpty())
        return ReadAllEvents();
    const QString name = identify(false);
    // No device or a different one ends as a lost connection, which stops automatic reading.
    if (name.isEmpty() || name != m_list.deviceName())
        return end(QStringLiteral("Авто считывание событий"), QStringLiteral("Потеря соединения"), IconError, false);
    if (ensureDescription(Next::ReadNew))
        StartEventRead(false);
}

// The description for the read: "VLM.sme" of the work folder when a read
// of all events starts (or none was loaded yet), else the device's own over
// the text link. False while it is being fetched or when it is missing.
bool EventRecorder::ensureDescription(Next next)
{
    // Only a read of new events with a valid mask skips the reload; a full read always loads the
    // work folder's file again.
    if (next == Next::ReadNew && m_maskValid)
        return true;
    QString why;
    m_maskValid = LoadEventDescription(m_mask, WorkFolder, AdminMode, &why);
    if (m_maskValid)
        return true;
    // In Modbus mode the description cannot be fetched over the link, so the read stops; an empty
    // why means the file is missing, a filled one that it is invalid.
    if (m_link.connection().ModbusMode()) {
        QString text = QStringLiteral("Не найден файл конфигурации регистратора событий: VLM.sme\nФайл можно считать с устройства по USB");
        if (!why.isEmpty())
            text = QStringLiteral("Неверный файл конфигурации регистратора событий: ") + why +
                   QStringLiteral("\nФайл можно считать с устройства по USB");
        end(QStringLiteral("Поиск конфигурации"), text, IconWarning, false);
        return false;
    }
    requestDescription(next);
    return false;
}

void EventRecorder::requestDescription(Next next)
{
    // Remembers what to start once the description arrives.
    m_afterDescription = next;
    startChain(Phase::Description);
    m_requests.sendText(QStringLiteral("GETEVENTLOGDSCR"), eventkind::Description);
}

void EventRecorder::RefreshDescription()
{
    m_outcome = Outcome();
    // In Modbus mode there is nothing to fetch, so the operation ends at once without a chain.
    if (m_link.connection().ModbusMode())
        return m_link.host().FinishOperation();
    const QString name = identify(false);
    if (name.isEmpty())
        return end(QStringLiteral("Поиск устройства"), kNotConnected, IconWarning, false);
    if (!checkedName(name, QStringLiteral("Считывание конфигурации"),
                     QStringLiteral("Считать конфигурацию регистратора событий?")))
        return end(QString(), QString(), IconNone, false);
    m_identification.setDocumentDeviceName(DocEvents, name);
    m_identification.DeviceName = name;
    // Marks a user's refresh, so onDescription ends with a message instead of starting a read.
    m_explicitRefresh = true;
    requestDescription(Next::Refresh);
}

void EventRecorder::onDescription(const QString &reply)
{
    // Read and cleared in one step, so a failed reply clears the mark too.
    const bool explicitRefresh = std::exchange(m_explicitRefresh, false);
    XmlDocument document;
    TLogMask mask;
    QString why;
    // A reply of 20 characters or fewer is rejected before parsing; the rest is parsed with the
    // XML declaration put in front.
    const bool valid = reply.size() > 20 &&
                       document.parseText(QString::fromLatin1(XmlDocument::declaration()) + reply, &why) &&
                       ParseEventDescription(document, mask, &why);
    if (!valid) {
        m_maskValid = false;
        // The mask is cleared on failure, so a later read of new events loads it again.
        ClearEventDescription(m_mask);
        QString text = QStringLiteral("Ошибка считывания файла конфигурации регистратора событий");
        if (!why.isEmpty())
            text += QLatin1Char('\n') + why;
        return endFail(kReadCaption, text);
    }
    m_mask = mask;
    m_maskValid = true;
    // The last argument is true only for an explicit refresh in administrator mode.
    if (!SaveEventDescription(m_mask, WorkFolder, AdminMode && explicitRefresh))
        return endFail(QStringLiteral("Сохранение файла конфигурации"),
                       QStringLiteral("Невозможно сохранить на диск файл конфигурации регистратора событий"));
    if (explicitRefresh)
        return end(QStringLiteral("Считывание конфигурации"),
                   QStringLiteral("Конфигурация регистратора событий успешно считана"), IconInformation, true);
    StartEventRead(m_afterDescription == Next::ReadAll);
}

// first: all events, after the device information has been read; else the
// events after the newest one in the list.
void EventRecorder::StartEventRead(bool first)
{
    const bool modbus = m_link.connection().ModbusMode();
    startChain(modbus ? Phase::Modbus : Phase::Count);
    m_readCount = 0;
    m_readTotal = 0;
    if (first)
        return enterDevice([this](const DeviceFacts &device) { afterDeviceInfo(device); });
    // New events start just after the newest event in the list.
    const After a = after(m_list.newest());
    if (modbus)
        WriteEventWindow(a.sec, quint16(a.msec), m_mask.ReadEventCode, a.idx);
    else
        requestCount(a.sec, quint16(a.msec), a.idx);
}

void EventRecorder::afterDeviceInfo(const DeviceFacts &device)
{
    m_phase = m_link.connection().ModbusMode() ? Phase::Modbus : Phase::Count;
    // Shown as " - object / substation / connection / name".
    Q_EMIT placeKnown(QStringLiteral(" - ") + device.object + QStringLiteral(" / ") + device.substation +
                      QStringLiteral(" / ") + device.connection + QStringLiteral(" / ") + device.name);
    if (m_phase == Phase::Modbus)
        WriteEventWindow(0, 0, m_mask.ReadEventCode, 0);
    else
        requestCount(0, 0, 0);
}

void EventRecorder::requestCount(quint32 sec, quint16 msec, quint32 idx)
{
    m_phase = Phase::Count;
    // Example: sec 100, msec 5, idx 6 sends "GETEVENTSQTY 100 5 6" followed by kEndOfTime.
    m_requests.sendText(QStringLiteral("GETEVENTSQTY %1 %2 %3").arg(sec).arg(msec).arg(idx) + kEndOfTime,
                        eventkind::Count);
}

// "<EVENTS>n</EVENTS>". Anything else is a failed count, never "no events".
void EventRecorder::onCount(const QString &reply)
{
    static const QString head = QStringLiteral("<EVENTS>");
    // For "<EVENTS>12</EVENTS>" the head is 8 characters, the next '<' is at 10 and the count is
    // "12". "<EVENTS></EVENTS>" finds '<' at 8, which is not past the head, so it fails.
    const qsizetype close = reply.indexOf(QLatin1Char('<'), head.size());
    bool ok = reply.startsWith(head) && close > head.size();
    const uint count = ok ? reply.mid(head.size(), close - head.size()).toUInt(&ok) : 0;
    // A count above INT_MAX cannot be held in m_readTotal, so it fails too.
    if (!ok || count > uint(INT_MAX))
        return endFail(kReadCaption, kCountError);
    m_readTotal = int(count);
    if (m_readTotal == 0)
        return endOk(QStringLiteral("Новых событий нет"));
    m_readCount = 0;
    RequestEventPage(true);
}

void EventRecorder::RequestEventPage(bool first)
{
    m_phase = Phase::Pages;
    // Each page asks for up to 20 events; pages go on until as many events as counted have
    // arrived.
    const int size = qMin(m_readTotal, kPageSize);
    if (first)
        setProgress(int(numbers::roundHalfEven(double(m_readTotal) / kPageSize)), kReading + QStringLiteral("0%"));
    else
        stepProgress(kReading);
    // Later pages start after the newest event appended so far, so each page follows the one
    // before.
    if (m_list.isEmpty()) {
        m_requests.sendText(QStringLiteral("GETEVENTS 0 0 0 %1").arg(size), eventkind::Page);
        return;
    }
    const After a = after(m_list.newest());
    m_requests.sendText(QStringLiteral("GETEVENTS %1 %2 %3 %4").arg(a.sec).arg(a.msec).arg(a.idx).arg(size),
                        eventkind::Page);
}

// A page that is not a whole EVENTS document with at least one event fails
// the read; the events of earlier pages stay.
void EventRecorder::onPage(const QString &reply)
{
    XmlDocument document;
    EventsDocument page;
    const bool good = reply.size() >= 21 &&
                      document.parseText(QString::fromLatin1(XmlDocument::declaration()) + reply) &&
                      DecodeEventsDocument(document, &m_mask, page);
    if (!good)
        return endFail(kReadCaption, kReadError);
    appendEvents(page.events);
    // The loop ends once the events read reach the count.
    if (m_readCount < m_readTotal)
        return RequestEventPage(false);
    readComplete();
}

void EventRecorder::appendEvents(const QList<TLogData> &events)
{
    for (const TLogData &e : events)
        m_list.AppendEvent(e);
    // m_readCount decides when a read stops; m_outcome.read is the total reported.
    m_readCount += int(events.size());
    m_outcome.read += int(events.size());
    // The list is marked unsaved only when something was added.
    if (!events.isEmpty())
        m_list.Unsaved = true;
}

void EventRecorder::readComplete()
{
    // readFinished is emitted only when the list holds events.
    if (!m_list.isEmpty())
        Q_EMIT readFinished();
    endOk(QStringLiteral("События успешно считаны"));
}

// ---- Modbus.

void EventRecorder::WriteEventWindow(quint32 sec, quint16 msec, quint16 command, quint32 idx)
{
    // A function 16 write of quantity registers from CmdBase. The four words at TimeFromOffset are
    // sec's high and low halves, msec and idx's low 16 bits; the four at TimeToOffset are fixed;
    // the command goes at CommandOffset and every other register is 0. Ten registers give a byte
    // count of 20 and ten words.
    const int quantity = m_mask.commandQuantity();
    QList<int> values(quantity, 0);
    const int from = m_mask.TimeFromOffset, to = m_mask.TimeToOffset;
    values[from] = int(sec >> 16);
    values[from + 1] = int(sec & 0xFFFF);
    values[from + 2] = msec;
    values[from + 3] = int(idx & 0xFFFF);
    values[to] = 32767;
    values[to + 1] = 65535;
    values[to + 2] = 999;
    values[to + 3] = 65535;
    values[m_mask.CommandOffset] = command;
    QByteArray frame = modbus::bytes({m_link.connection().ModbusAddress(), 16}) + word(m_mask.CmdBase) +
                       word(quantity) + modbus::bytes({2 * quantity});
    for (int v : values)
        frame += word(v);
    m_lastCommand = command;
    // Up to 10 read-backs of the command word may still not match before the read fails.
    m_retryAllowance = 10;
    // A delete must never reach the device twice.
    const Link::SendFlags flags = command == m_mask.ReadEventCode ? Link::NoFlags : Link::NotRepeatable;
    m_requests.sendModbus(frame, eventkind::WindowWrite, flags);
}

// The next event: a command word alone steps the device forward, so a lost
// reply is never answered by sending it again (an event would be skipped).
void EventRecorder::WriteCommandWord(quint16 code)
{
    // A function 6 write of one register, the command word at CmdBase + CommandOffset.
    m_lastCommand = code;
    m_requests.sendModbus(modbus::bytes({m_link.connection().ModbusAddress(), 6}) +
                              word(m_mask.CmdBase + m_mask.CommandOffset) + word(code),
                          eventkind::CommandWrite, Link::NotRepeatable);
}

void EventRecorder::ReadCommandWord()
{
    // The last command picks the reply kind, so the read-back reaches the handler for that
    // command; any other command ends the chain.
    int kind = 0;
    if (m_lastCommand == m_mask.ReadEventCode)
        kind = eventkind::ReadBack;
    else if (m_lastCommand == m_mask.DeleteDateCode)
        kind = eventkind::DayReadBack;
    else if (m_lastCommand == m_mask.DeleteAllCode)
        kind = eventkind::AllReadBack;
    else
        return endFail(QStringLiteral("События"), QStringLiteral("Ошибка команды"));
    m_requests.sendModbus(
        modbus::readHolding(m_link.connection().ModbusAddress(), m_mask.CmdBase + m_mask.CommandOffset, 1), kind);
}

void EventRecorder::ReadEventData(bool countOnly)
{
    // Both read input registers from DataBase with function 4: one register for the count, or a
    // whole record.
    const int quantity = countOnly ? 1 : m_mask.recordQuantity();
    m_requests.sendModbus(modbus::bytes({m_link.connection().ModbusAddress(), 4}) + word(m_mask.DataBase) +
                              word(quantity),
                          countOnly ? eventkind::EventCount : eventkind::Record);
}

void EventRecorder::onWindowWritten(const QByteArray &reply)
{
    // A function 16 reply echoes the start address and quantity; both must match what was written.
    const bool good = reply.size() >= 6 && !modbus::isException(reply) && uchar(reply.at(1)) == 16 &&
                      wordAt(reply, 2) == m_mask.CmdBase && wordAt(reply, 4) == m_mask.commandQuantity();
    if (good) {
        // Only a read window is followed by a count, so only it sets m_countFirst.
        m_countFirst = m_lastCommand == m_mask.ReadEventCode;
        return ReadCommandWord();
    }
    if (m_lastCommand == m_mask.ReadEventCode)
        return endFail(kReadCaption, kCountError);
    endFail(kDeleteCaption, m_lastCommand == m_mask.DeleteAllCode ? kAllDeleteError : kDayDeleteError);
}

void EventRecorder::onCommandWritten(const QByteArray &reply)
{
    // A function 6 reply echoes the register and its value; the value must equal the command just
    // written.
    const bool good = reply.size() >= 6 && !modbus::isException(reply) && uchar(reply.at(1)) == 6 &&
                      wordAt(reply, 2) == m_mask.CmdBase + m_mask.CommandOffset && wordAt(reply, 4) == m_lastCommand;
    if (!good)
        return endFail(kReadCaption, kReadError);
    ReadCommandWord();
}

// The device shows the command it has carried out. One that does not match
// (yet) is asked again a few times; it never counts as a match.
void EventRecorder::onReadBack(const QByteArray &reply)
{
    const int value = singleRegister(reply, 3);
    // std::exchange returns m_countFirst and clears it: the first match after a window reads the
    // count, every later match reads a record.
    if (value >= 0 && value == m_mask.ReadEventCode)
        return ReadEventData(std::exchange(m_countFirst, false));
    // A readable but different value is asked again while allowance remains; an unreadable reply
    // fails at once.
    if (value >= 0 && m_retryAllowance > 0) {
        --m_retryAllowance;
        return ReadCommandWord();
    }
    endFail(kReadCaption, QStringLiteral("Ошибка событий"));
}

void EventRecorder::onModbusCount(const QByteArray &reply)
{
    const int count = singleRegister(reply, 4);
    if (count < 0)
        return endFail(kReadCaption, kCountError);
    m_readTotal = count;
    if (count == 0)
        return endOk(QStringLiteral("Новых событий нет"));
    m_readCount = 0;
    // The maximum is the event count, one step per record.
    setProgress(count, kReading + QStringLiteral("0%"));
    ReadEventData(false);
}

void EventRecorder::onRecord(const QByteArray &reply)
{
    const int bytes = 2 * m_mask.recordQuantity();
    // Example: a record of 40 registers needs byte count 80 and a reply of at least 83 bytes.
    const bool good = !modbus::isException(reply) && reply.size() >= 3 + bytes && uchar(reply.at(1)) == 4 &&
                      uchar(reply.at(2)) == bytes;
    // The failed event is named by its position, one past the events in the list.
    if (!good)
        return endFail(kReadCaption, QStringLiteral("Ошибка считывания события №: %1").arg(m_list.eventCount() + 1));
    stepProgress(kReading);
    // An empty slot or a repeated event fails the read.
    if (!DecodeModbusEvent(reply))
        return endFail(kReadCaption, kReadError);
    if (m_readCount < m_readTotal) {
        // Each further record gets its own 10 read-backs.
        m_retryAllowance = 10;
        return WriteCommandWord(m_mask.ReadEventCode);
    }
    readComplete();
}

// Register k of the record lies at byte 3 + 2k of the reply. An empty slot
// or the same event again (the device has fewer events than it announced)
// is not an event.
bool EventRecorder::DecodeModbusEvent(const QByteArray &reply)
{
    // Example: TimeOffset 4 puts the time at byte 11: sec from the words at 11 and 13, msec at 15,
    // idx at 17.
    const auto at = [](int offset) { return 3 + 2 * offset; };
    TLogData e;
    const int time = at(m_mask.TimeOffset);
    // Seconds are kept as decimal text, made from two 16-bit words.
    e.sec = QString::number(quint32(wordAt(reply, time)) << 16 | wordAt(reply, time + 2));
    e.msec = wordAt(reply, time + 4);
    e.idx = wordAt(reply, time + 6);
    e.act = decodedCode(wordAt(reply, at(m_mask.ActOffset)), m_mask.ActList);
    e.lvl = decodedCode(wordAt(reply, at(m_mask.LvlOffset)), m_mask.LvlList);
    e.name = recordText(reply, at(m_mask.NameOffset), m_mask.NameLength);
    e.prm1 = recordText(reply, at(m_mask.Prm1Offset), m_mask.Prm1Length);
    e.prm2 = recordText(reply, at(m_mask.Prm2Offset), m_mask.Prm2Length);
    if (e.seconds() == 0 && e.name.isEmpty())
        return false;
    if (!m_list.isEmpty()) {
        const TLogData &last = m_list.newest();
        if (last.sec == e.sec && last.msec == e.msec && last.idx == e.idx)
            return false;
    }
    appendEvents({e});
    return true;
}

void EventRecorder::onDeleteReadBack(const QByteArray &reply, bool all)
{
    const int value = singleRegister(reply, 3);
    if (value >= 0 && value == (all ? m_mask.DeleteAllCode : m_mask.DeleteDateCode))
        return deleted(all);
    endFail(kReadCaption, all ? kAllDeleteError : kDayDeleteError);
}

// ---- Deleting.

// Unsaved events first: save them, drop them, or stop.
bool EventRecorder::unsavedAnswered()
{
    if (!m_list.Unsaved)
        return true;
    const DialogResult answer = m_link.dialogs().ShowDialog(
        kDeleteCaption,
        QStringLiteral("События были считаны с устройства\n") + m_list.deviceName() +
            QStringLiteral(" но не сохранены. Сохранить?"),
        IconQuestion, ButtonsYesNoCancel);
    // "No" keeps the events in the list but drops their unsaved mark.
    if (answer == DialogResult::No) {
        m_list.Unsaved = false;
        return true;
    }
    if (answer == DialogResult::Cancel)
        return false;
    // Without a saveEvents callback the answer counts as Cancel; a save that returns Cancel also
    // stops the delete.
    return (saveEvents ? saveEvents() : DialogResult::Cancel) != DialogResult::Cancel;
}

// The device that answers, with write access, is the list's device.
bool EventRecorder::deviceForDelete()
{
    // Checked in order: a device answers, it is the expected one, it grants write access, and in
    // Modbus mode a description is loaded from the work folder if none is valid yet.
    const QString name = identify(true);
    if (name.isEmpty()) {
        // A day delete reports a missing device as an error, a delete of everything as a warning.
        end(kDeleteCaption, kNotConnected, m_deleteDate.isValid() ? IconError : IconWarning, false);
        return false;
    }
    if (!m_identification.DeviceName.isEmpty() && m_identification.DeviceName != name) {
        end(kDeleteCaption, QStringLiteral("События не соответствуют подключенному\nустройству: ") + name, IconWarning,
            false);
        return false;
    }
    // Without write access the chain ends as a failure, with no caption or text.
    if (m_identification.WriteAccess == 0) {
        end(QString(), QString(), IconNone, false);
        return false;
    }
    if (m_link.connection().ModbusMode() && !m_maskValid &&
        !(m_maskValid = LoadEventDescription(m_mask, WorkFolder, AdminMode))) {
        end(QStringLiteral("Поиск конфигурации"),
            QStringLiteral("Не найден файл конфигурации регистратора событий: VLM.sme\nФайл можно считать с устройства по USB"),
            IconWarning, false);
        return false;
    }
    m_identification.setDocumentDeviceName(DocEvents, name);
    m_identification.DeviceName = name;
    if (m_list.isEmpty())
        m_list.setDeviceName(name);
    return true;
}

void EventRecorder::DeleteAllEvents()
{
    m_outcome = Outcome();
    // An invalid date marks this as a delete of everything for deviceForDelete.
    m_deleteDate = QDate();
    if (!unsavedAnswered())
        return end(QString(), QString(), IconNone, false);
    const DialogResult answer =
        m_link.dialogs().ShowDialog(kDeleteCaption, QStringLiteral("Удалить все события?"), IconQuestion, ButtonsYesCancel);
    // "Yes to all" counts as yes.
    if (answer != DialogResult::Yes && answer != DialogResult::YesAll)
        return end(QString(), QString(), IconNone, false);
    if (!deviceForDelete())
        return;
    startChain(Phase::DeleteAll);
    // Modbus writes a window at position zero with the delete-all code; the text link sends
    // DELALLEVENTS, never repeated.
    if (m_link.connection().ModbusMode())
        WriteEventWindow(0, 0, m_mask.DeleteAllCode, 0);
    else
        m_requests.sendText(QStringLiteral("DELALLEVENTS"), eventkind::DeleteAll, Link::NotRepeatable);
}

void EventRecorder::DeleteDay(const QDate &date)
{
    m_outcome = Outcome();
    m_deleteDate = date;
    // An invalid date, or a cancelled save question, ends the chain with no message.
    if (!date.isValid() || !unsavedAnswered())
        return end(QString(), QString(), IconNone, false);
    const DialogResult answer = m_link.dialogs().ShowDialog(
        kDeleteCaption, QStringLiteral("Удалить события за текущий день (%1)?").arg(eventDateText(date)), IconQuestion,
        ButtonsYesCancel);
    if (answer != DialogResult::Yes && answer != DialogResult::YesAll)
        return end(QString(), QString(), IconNone, false);
    // The day's newest event names it to the device; without one, its first second.
    TLogData e;
    // Midnight of the date in seconds: 1970-01-03 is 2 days on, so 172800.
    e.sec = QString::number(qint64(QDate(1970, 1, 1).daysTo(date)) * 86400);
    // Days are searched from the last one backwards, and the first day that matches gives its last
    // event.
    for (int number = m_list.dayCount() - 1; number >= 0; --number) {
        if (m_list.day(number).date == date) {
            e = m_list.day(number).events.last();
            break;
        }
    }
    DeleteDayOnDevice(e);
}

void EventRecorder::DeleteDayOnDevice(const TLogData &e)
{
    if (!isEventSeconds(e.sec) || !deviceForDelete())
        return;
    startChain(Phase::DeleteDay);
    // Modbus sends the event's full position; the text link sends only its seconds.
    if (m_link.connection().ModbusMode())
        WriteEventWindow(e.seconds(), e.msec, m_mask.DeleteDateCode, e.idx);
    else
        m_requests.sendText(QStringLiteral("DELDATEEVENTS ") + e.sec, eventkind::DeleteDay, Link::NotRepeatable);
}

void EventRecorder::onTextDelete(const QString &reply, bool all)
{
    // "OK" confirms either delete; for a day, "No such event" counts as done as well.
    if (reply == QLatin1String("OK") || (!all && reply == QLatin1String("No such event")))
        return deleted(all);
    // "NONE" gets its own message, and only for a day delete.
    if (!all && reply == QLatin1String("NONE"))
        return end(QStringLiteral("Ошибка удаления событий"), QStringLiteral("Выбраное событиe в устройстве отсутсвует"),
                   IconError, false);
    end(kDeleteCaption, kDeleteError, IconError, false);
}

void EventRecorder::deleted(bool all)
{
    // The list is changed to match the device: cleared, or the deleted day removed.
    if (all)
        m_list.ClearEventList();
    else
        m_list.RemoveDay(m_deleteDate);
    end(kDeleteCaption,
        all ? QStringLiteral("Все события успешно удалены") : QStringLiteral("События за текущий день успешно удалены"),
        IconInformation, true);
}
