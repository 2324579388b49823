/*
 * Runs the recorder's operations as chains of requests over Link: reading the record list,
 * downloading records, starting the recorder and deleting all records. Each request is sent under
 * a kind, and registerHandlers routes the reply of that kind to a handler. That handler either
 * sends the next request or ends the chain through end(). The text and Modbus protocols, chosen by
 * the connection's mode, run parallel chains that share m_cfg, m_data, m_list and the retry
 * counters. A download ends in StoreRecord, which writes the files and, when all records are being
 * read, goes on to the next new one.
 */
#include "recorder/recorderdevice.h"

#include "common/codec.h"
#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "common/xmldocument.h"
#include "link/chain.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/linkclock.h"
#include "link/modbusrequest.h"
#include "link/requestkinds.h"
#include "recorder/recordtime.h"

#include <QFileInfo>

namespace {

// The request kinds of the signal recorder. Text: 14 to 19, the samples
// block routed as binary; Modbus: 20 to 32.
namespace kind {
// Each value is the kind a request is sent under and its reply is dispatched by.
enum : int {
    Start = 14, ClearAll = 15, List = 16, Config = 17, Channel = 18, Samples = 19,
    ListStep = 20, ListEntry = 21, Select = 22, Description = 23, ChannelSelect = 24, ChannelRead = 25,
    Rewind = 26, NextSample = 27, SampleRead = 28, StartCommand = 29, DeleteCommand = 30, ListStatus = 31,
    StartStatus = 32,
};
}

const QString kCaption = QStringLiteral("Регистратор сигналов");
const QString kReadCaption = QStringLiteral("Считывание данных");
const QString kSearchCaption = QStringLiteral("Поиск устройства");
const QString kListError = QStringLiteral("Ошибка считывания списка осциллограмм");
const QString kListUpdated = QStringLiteral("Список сигналов оновлен");
const QString kListEmpty = QStringLiteral("Список сигналов пуст");
const QString kRecording = QStringLiteral("Подождите, идет запись осциллограммы");
const QString kDeviceBusy = QStringLiteral("Подождите, устройство занято");
const QString kConfigError = QStringLiteral("Ошибка считывания конфигурации осциллограммы");
const QString kChannelError = QStringLiteral("Ошибка считывания информации по каналу №: ");
const QString kDataError = QStringLiteral("Ошибка считывание даных");
const QString kDataProgress = QStringLiteral("Считывание файла данных ");
const QString kStartError = QStringLiteral("Ошибка запуска регистрации сигналов");
const QString kStarted = QStringLiteral("Регистрацию сигналов запущено");
const QString kDeleteError = QStringLiteral("Ошибка удаления сигналов");
const QString kAllStored = QStringLiteral("Все осциллограммы считаны и сохранены");
const QString kPartialStored = QStringLiteral("Текущая осциллограмма считана с ошибкой но сохранена");

// These are register addresses as the device takes them. kStatus is read both as a single status
// register and as the start of the 21-register sample area.
const int kListStart = 0xFF80, kNextEntry = 0xFF83, kChannelRegister = 0xFF84, kRewind = 0xFF85;
const int kNextSample = 0xFF87, kStartRegister = 0xFF88, kDeleteRegister = 0xFF89;
const int kDescription = 0xFE00, kEntry = 0xFE02, kChannelArea = 0xFE18, kStatus = 0xFE2A;

using modbus::bytes;
using modbus::word;

QByteArray writeRegisters(int station, int first, const QList<int> &values)
{
    // A function 16 frame: station, function, first register, register count and a byte count of
    // twice that, then the values. {0, 0, 0, 1} writes four registers with byte count 8.
    QByteArray frame = bytes({station, 16}) + word(first) + word(int(values.size())) + bytes({int(2 * values.size())});
    for (int v : values)
        frame += word(v);
    return frame;
}

QByteArray writeRegister(int station, int address, int value)
{
    // Function 6 writes a single register.
    return bytes({station, 6}) + word(address) + word(value);
}

QByteArray readInput(int station, int first, int count)
{
    // Function 4 reads count input registers.
    return bytes({station, 4}) + word(first) + word(count);
}

// A normal reply of this function (no exception bit, the same function).
bool isReply(const QByteArray &reply, int function)
{
    // An exception reply carries a different function byte, so it fails this test.
    return reply.size() >= 4 && uchar(reply.at(1)) == function;
}

// A read reply of this many data bytes.
bool isRead(const QByteArray &reply, int dataBytes)
{
    // The byte count at byte 2 must match, and the frame must hold that many bytes after its three
    // header bytes.
    return isReply(reply, 4) && uchar(reply.at(2)) == dataBytes && reply.size() >= 3 + dataBytes;
}

int statusOf(const QByteArray &reply)
{
    // This is the first register after the header; callers check isRead(reply, 2) first.
    return uchar(reply.at(3)) << 8 | uchar(reply.at(4));
}

bool isBusyReply(const QString &reply)
{
    return reply.trimmed() == QLatin1String("Busy");
}

} // namespace

SignalRecorder::SignalRecorder(Link &link, Identification &identification, QObject *parent)
    : QObject(parent), m_link(link), m_identification(identification), m_busyTimer(link.clock().createTimer())
{
    // Handlers are registered once, for the object's lifetime. utcOffsetMinutes gives no offset
    // until it is replaced.
    registerHandlers();
    connect(&m_link, &Link::chainAbandoned, this, &SignalRecorder::abandon);
    utcOffsetMinutes = [](quint32) { return 0; };
}

SignalRecorder::~SignalRecorder() = default;

void SignalRecorder::registerHandlers()
{
    m_link.onTextReply(kind::List, [this](const QString &r) { onTextList(r); });
    m_link.onTextReply(kind::Config, [this](const QString &r) { onRecordConfig(r); });
    m_link.onTextReply(kind::Channel, [this](const QString &r) { onChannelInfo(r); });
    m_link.onTextReply(kind::Start, [this](const QString &r) { onTextCommand(r, false); });
    m_link.onTextReply(kind::ClearAll, [this](const QString &r) { onTextCommand(r, true); });
    m_link.onBinaryReply(kind::Samples, [this](const QByteArray &r) { onBlock(r); });
    // Each Modbus kind is bound to its member handler through a lambda that captures the member
    // pointer.
    const std::pair<int, void (SignalRecorder::*)(const QByteArray &)> binary[] = {
        {kind::ListStep, &SignalRecorder::onListStep},       {kind::ListStatus, &SignalRecorder::onListStatus},
        {kind::ListEntry, &SignalRecorder::onListEntry},     {kind::Select, &SignalRecorder::onSelect},
        {kind::Description, &SignalRecorder::onDescription}, {kind::ChannelSelect, &SignalRecorder::onChannelSelect},
        {kind::ChannelRead, &SignalRecorder::onChannelRead}, {kind::Rewind, &SignalRecorder::onRewind},
        {kind::NextSample, &SignalRecorder::onNextSample},   {kind::SampleRead, &SignalRecorder::onSample},
        {kind::StartCommand, &SignalRecorder::onStartCommand}, {kind::StartStatus, &SignalRecorder::onStartStatus},
        {kind::DeleteCommand, &SignalRecorder::onDeleteCommand},
    };
    for (const auto &[k, handler] : binary)
        m_link.onBinaryReply(k, [this, handler](const QByteArray &r) { (this->*handler)(r); });
}

bool SignalRecorder::modbus() const
{
    return m_link.connection().ModbusMode();
}

int SignalRecorder::station() const
{
    return m_link.connection().ModbusAddress();
}

void SignalRecorder::sendModbus(const QByteArray &frame, int k, bool repeatable)
{
    // With repeatable false the link gets NotRepeatable and does not send the frame again on its
    // own.
    m_link.SendModbusRequest(frame, k, repeatable ? Link::NoFlags : Link::NotRepeatable);
}

// Every chain ends here: the trace, the message, the progress and the gate.
void SignalRecorder::end(const QString &text, int icon, bool done, const QString &caption)
{
    // The phase goes idle and the busy timer stops before the chain is finished, so anything
    // reacting to finished sees no operation running.
    m_phase = Phase::Idle;
    m_busyTimer->stop();
    m_outcome.done = done;
    m_outcome.message = text;
    // An empty caption means the recorder's own caption.
    chain::Finish(m_link, caption.isEmpty() ? kCaption : caption, text, icon);
    Q_EMIT finished();
}

// The link gave up (no reply after its retries): samples already received
// are kept as a partial record.
void SignalRecorder::abandon(bool)
{
    if (m_phase == Phase::Idle)
        return;
    // Only a download holding at least one sample with a row selected is saved. Every other case
    // ends with the outcome message and finished alone.
    const bool keep = m_phase == Phase::Download && m_data.count() > 0 && m_current >= 0;
    m_phase = Phase::Idle;
    m_busyTimer->stop();
    m_outcome.done = false;
    m_outcome.message = QStringLiteral("Ошибка соединения");
    if (keep) {
        // The phase returns to Download for StoreRecord, which writes the partial record and ends
        // the chain itself.
        m_phase = Phase::Download;
        m_all = false;
        StoreRecord(false);
        return;
    }
    Q_EMIT finished();
}

// A reply of the wrong shape ends the chain with the failure's message.
bool SignalRecorder::accepted(bool good, const QString &failure)
{
    if (!good)
        end(failure, IconError);
    return good;
}

// "Busy": the same request again after a pause, a limited number of times.
void SignalRecorder::retryWhenBusy(const std::function<void()> &again)
{
    // m_busyLeft is reset to busyRetries whenever a request begins, so the limit applies per
    // request. Once it is spent, the chain ends with the recording warning.
    if (m_busyLeft <= 0) {
        end(kRecording, IconWarning);
        return;
    }
    --m_busyLeft;
    // The timer's handler is replaced on each retry, so only the latest request is sent again.
    m_busyTimer->onTimeout = again;
    m_busyTimer->start(busyDelayMs);
}

bool SignalRecorder::cancelByUser()
{
    // With nothing running, this returns false and changes nothing.
    if (m_phase == Phase::Idle)
        return false;
    m_link.Cancel();
    m_phase = Phase::Idle;
    m_busyTimer->stop();
    // The outcome is reset, so files already stored in this run are no longer listed in it.
    m_outcome = Outcome();
    m_outcome.message = QStringLiteral("Операция была прервана пользователем");
    m_link.dialogs().message(kCaption, m_outcome.message, IconWarning);
    m_link.host().StepProgress(QString());
    m_link.host().FinishOperation();
    Q_EMIT finished();
    return true;
}

bool SignalRecorder::ConfirmRecorderCommand(const QString &question, bool withScope, bool needAccess)
{
    // DialogResult is set to 3 before identification and to 2 when no device answers;
    // RefreshRecordList tests for 2.
    m_identification.DeviceName = m_identification.DeviceNameFor(DocRecorder);
    if (readConfigurationInfo)
        readConfigurationInfo();
    m_identification.DialogResult = 3;
    const QString name = m_identification.identifyWithAccess(needAccess);
    if (name.isEmpty()) {
        m_link.dialogs().message(kSearchCaption, QStringLiteral("Устройство не подключено"), IconWarning);
        m_identification.DialogResult = 2;
        return false;
    }
    // A command that needs write access stops without a dialog when identification granted none.
    if (needAccess && m_identification.WriteAccess == 0)
        return false;
    // Only Yes and YesAll proceed, and YesAll selects every record for downloading through m_all.
    const DialogResult result =
        m_link.dialogs().ShowDialog(kSearchCaption, QStringLiteral("Подключено устройство: ") + name + QLatin1Char('\n') + question,
                                    IconQuestion, ButtonsYesCancel, withScope, withScope);
    m_identification.DialogResult = vlmResultCode(result);
    if (result != DialogResult::Yes && result != DialogResult::YesAll)
        return false;
    m_all = result == DialogResult::YesAll;
    // The confirmed device becomes the document's device and the one the link expects.
    m_identification.setDocumentDeviceName(DocRecorder, name);
    m_identification.DeviceName = name;
    m_identification.expectDevice(name);
    return true;
}

void SignalRecorder::clearList()
{
    m_list.clear();
    // The description is dropped with the list, so nothing of an old record remains.
    m_cfg = TOscCfg();
    m_all = false;
    m_identification.setDocumentDeviceName(DocRecorder, QString());
    Q_EMIT captionChanged(QString());
}

void SignalRecorder::scanStored(const DevicePlace &place)
{
    m_list.clear();
    m_cfg = TOscCfg();
    // Records already stored for this place and device are listed first; device records are added
    // to the same list afterwards.
    for (const RecordRow &row : m_store.scan(place, m_identification.DeviceName))
        m_list.addStoredRecord(row);
}

// ---- The record list.

void SignalRecorder::RefreshRecordList()
{
    m_outcome = Outcome();
    // On confirmation the operation is left open with the controls disabled, and the request goes
    // on through queryDeviceInfo.
    if (ConfirmRecorderCommand(QStringLiteral("Считать список осциллограмм?"), false, false)) {
        m_link.host().SetControlsEnabled(false);
        m_identification.PendingFeature = FeatureRecorder;
        if (queryDeviceInfo)
            queryDeviceInfo();
        return;
    }
    // When no device answered, the stored records of the configured place are shown instead and
    // the outcome counts as done.
    if (m_identification.DialogResult == 2 && configurationPlace) {
        if (const std::optional<DevicePlace> place = configurationPlace()) {
            scanStored(*place);
            m_outcome.done = true;
        }
        if (clearInfo)
            clearInfo();
    }
    m_link.host().FinishOperation();
    Q_EMIT finished();
}

void SignalRecorder::onDeviceInformation()
{
    // The trace starts here, and the stored records and caption are refreshed before the device is
    // asked.
    m_phase = Phase::List;
    m_link.trace().begin();
    const DevicePlace place = devicePlace ? devicePlace() : DevicePlace();
    scanStored(place);
    Q_EMIT captionChanged(QStringLiteral(" - %1 / %2 / %3 / %4")
                              .arg(place.object, place.substation, place.connection, m_identification.DeviceName));
    // The busy retries and the skipped count start afresh for the list.
    m_busyLeft = busyRetries;
    m_skipped = 0;
    if (modbus()) {
        // m_lastEntry and m_entries stop the Modbus entry loop in onListEntry.
        m_lastEntry.clear();
        m_entries = 0;
        // Writing {0, 0, 0, 1} at kListStart begins the list; the reply comes to onListStep.
        sendModbus(writeRegisters(station(), kListStart, {0, 0, 0, 1}), kind::ListStep);
    } else {
        m_link.SendTextCommand(QStringLiteral("GETRECLIST"), kind::List);
    }
}

void SignalRecorder::onTextList(const QString &reply)
{
    if (isBusyReply(reply)) {
        retryWhenBusy([this] { m_link.SendTextCommand(QStringLiteral("GETRECLIST"), kind::List); });
        return;
    }
    XmlDocument document;
    if (!document.parseText(QString::fromLatin1(XmlDocument::declaration()) + reply)) {
        end(kListError, IconError); // an error reply or a list cut short: never "empty"
        return;
    }
    QString sec, ms;
    // T and M set the time for every L that follows, so each L uses the last T and M before it.
    for (const XmlItem &item : document.root().items()) {
        const QString value = item.isAttribute ? item.value : item.node.text();
        if (item.name == QLatin1String("T")) {
            sec = value;
        } else if (item.name == QLatin1String("M")) {
            ms = value;
        } else if (item.name == QLatin1String("L")) {
            bool secOk = false, msOk = false;
            const qint64 s = sec.trimmed().toLongLong(&secOk);
            const int m = ms.trimmed().toInt(&msOk);
            // A time beyond 32 bits, or milliseconds outside 0..999, is skipped and counted rather
            // than failing the whole list.
            if (secOk && msOk && s >= 0 && s <= 0xFFFFFFFFLL && m >= 0 && m <= 999)
                m_list.AddDeviceRecord(quint32(s), m, value);
            else
                ++m_skipped;
        }
    }
    endList(m_skipped);
}

void SignalRecorder::endList(int skipped)
{
    // Skipped entries turn the message into a warning, yet the list still counts as done.
    QString text = m_list.isEmpty() ? kListEmpty : kListUpdated;
    if (skipped > 0)
        text += QStringLiteral("\nПропущено записей с неверным временем: %1").arg(skipped);
    end(text, skipped > 0 ? IconWarning : IconInformation, true);
}

void SignalRecorder::onListStep(const QByteArray &reply)
{
    // Both the starting write (function 16) and each step write (function 6) reply here. Byte 4
    // must be zero before the status register is read.
    if (!accepted((isReply(reply, 16) || isReply(reply, 6)) && reply.size() >= 5 && reply.at(4) == 0, kListError))
        return;
    sendModbus(readInput(station(), kStatus, 1), kind::ListStatus);
}

void SignalRecorder::onListStatus(const QByteArray &reply)
{
    if (!accepted(isRead(reply, 2), kListError))
        return;
    // Status 0 means an entry is ready, 1 a recording in progress and 3 the list's end. Any other
    // code ends the chain with that code in the message.
    switch (const int status = statusOf(reply)) {
    case 0: sendModbus(readInput(station(), kEntry, 12), kind::ListEntry); break;
    case 1: end(kRecording, IconWarning); break;
    case 3: endList(m_skipped); break;
    default: end(kListError + QStringLiteral("\nКод: ") + QString::number(status), IconError); break;
    }
}

// The list ends at the device's end status; an entry repeated in full (a
// device that does not step on) ends it too, as does a list beyond all reason.
void SignalRecorder::onListEntry(const QByteArray &reply)
{
    if (!accepted(isRead(reply, 24), kListError))
        return;
    // The 24 bytes after the three header bytes are registers 0..11 of the entry.
    const QByteArray entry = reply.mid(3, 24);
    if (entry == m_lastEntry || ++m_entries > recorderlimits::kMaxListEntries) {
        endList(m_skipped);
        return;
    }
    m_lastEntry = entry;
    // Registers 0..8 hold the reason text up to its first zero byte. Registers 9 and 10 hold the
    // seconds, high word first, and register 11 the milliseconds.
    QByteArray reason = entry.left(18);
    if (const qsizetype zero = reason.indexOf('\0'); zero >= 0)
        reason.truncate(zero);
    const auto reg = [&](int r) { return quint32(uchar(entry[2 * r]) << 8 | uchar(entry[2 * r + 1])); };
    const quint32 sec = reg(9) << 16 | reg(10);
    const int ms = int(reg(11));
    // An entry with milliseconds above 999 is skipped, but the list still steps on.
    if (ms <= 999)
        m_list.AddDeviceRecord(sec, ms, cp1251::decode(reason));
    else
        ++m_skipped;
    // The step's reply sends the loop back through onListStep and onListStatus.
    sendModbus(writeRegister(station(), kNextEntry, 1), kind::ListStep);
}

// ---- Downloading.

void SignalRecorder::DownloadRecords(int selectedRow)
{
    m_outcome = Outcome();
    if (m_list.isEmpty()) {
        m_outcome.message = QStringLiteral("Нет списка осциллограмм");
        m_link.dialogs().message(kReadCaption, m_outcome.message, IconWarning);
        m_link.host().FinishOperation();
        Q_EMIT finished();
        return;
    }
    if (!ConfirmRecorderCommand(QStringLiteral("Считать осциллограммы?"), true, false)) {
        m_link.host().FinishOperation();
        Q_EMIT finished();
        return;
    }
    // In all mode the search starts at row 0; PickRecord may move m_current on to the first new
    // row.
    m_current = m_all ? 0 : selectedRow;
    m_recordNumber = 0;
    m_recordCount = 0;
    // Fresh rows are counted only in all mode. A single record leaves the count at 0, so the
    // progress text has no "N of M" prefix.
    for (int i = m_all ? 0 : m_list.count(); i < m_list.count(); ++i)
        m_recordCount += m_list.row(i).status == recordstatus::fresh() ? 1 : 0;
    if (PickRecord(m_current)) {
        // The link's chain starts only once a record has been picked.
        chain::Start(m_link);
        startRecord();
        return;
    }
    const QString status = m_current >= 0 && m_current < m_list.count() ? m_list.row(m_current).status : QString();
    m_outcome.message = m_all ? QStringLiteral("Все осциллограммы были считаны или удалены из устройства")
                              : QStringLiteral("Текущая осциллограмма ") + status;
    // A row outside the list gives an empty status and no dialog.
    if (m_all || !status.isEmpty())
        m_link.dialogs().message(kReadCaption, m_outcome.message, IconWarning);
    m_link.host().FinishOperation();
    Q_EMIT finished();
}

bool SignalRecorder::PickRecord(int row)
{
    // A row outside the list is never picked.
    if (row < 0 || row >= m_list.count())
        return false;
    if (m_list.row(row).status == recordstatus::fresh())
        return true;
    if (m_all) {
        // In all mode the first new row from row onward is taken, or none is.
        m_current = m_list.nextNew(row);
        return m_current >= 0;
    }
    const RecordRow &r = m_list.row(row);
    // A single non-fresh row is read again only when it is still on the device, is read or
    // partially read, and the user agrees.
    if (!r.onDevice || (r.status != recordstatus::read() && r.status != recordstatus::partial()))
        return false;
    return m_link.dialogs().ShowDialog(kReadCaption, QStringLiteral("Текущая осциллограмма уже была считана.\nСчитать снова?"),
                                       IconQuestion, ButtonsYesCancel) == DialogResult::Yes;
}

void SignalRecorder::startRecord()
{
    m_phase = Phase::Download;
    // m_recordNumber counts this run's records for the progress text.
    ++m_recordNumber;
    m_link.host().ShowStatus(kDataProgress + QStringLiteral("0%"), 5);
    RequestRecord();
}

void SignalRecorder::RequestRecord()
{
    const RecordRow &row = m_list.row(m_current);
    m_busyLeft = busyRetries;
    // The description and data are emptied before each record, so a failed record leaves nothing
    // of the previous one. The empty description gives a zero-byte layout until startSamples.
    m_cfg = TOscCfg();
    m_data.reset(m_cfg);
    // Modbus selects the record by writing its seconds as high and low words, its milliseconds and
    // 1, and the reply comes to onSelect. The text command sends the milliseconds as three digits,
    // so 7 becomes "007".
    if (modbus())
        sendModbus(writeRegisters(station(), kListStart, {int(row.sec >> 16), int(row.sec & 0xFFFF), row.ms, 1}),
                   kind::Select);
    else
        m_link.SendTextCommand(QStringLiteral("GETRECCFG %1 %2").arg(row.sec).arg(row.ms, 3, 10, QLatin1Char('0')),
                               kind::Config);
}

void SignalRecorder::onRecordConfig(const QString &reply)
{
    if (isBusyReply(reply)) {
        retryWhenBusy([this] { RequestRecord(); });
        return;
    }
    const QString trimmed = reply.trimmed();
    // An error reply says nothing about the record: it is not taken as gone.
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("ERR"), Qt::CaseInsensitive)) {
        end(kConfigError, IconError);
        return;
    }
    // Any other reply shorter than 12 characters means the record is gone. Its row is marked
    // deleted, and in all mode the next new row is asked for without ending the chain.
    if (reply.size() < 12) {
        m_list.setStatus(m_current, recordstatus::deleted());
        const int next = m_all ? m_list.nextNew(m_current + 1) : -1;
        if (next >= 0) {
            m_current = next;
            RequestRecord();
            return;
        }
        end(kConfigError, IconError);
        return;
    }
    // parseRecordConfig must find all ten items before the description is checked.
    if (!accepted(parseRecordConfig(reply, &m_cfg), kConfigError))
        return;
    if (acceptConfig())
        requestChannel();
}

// The description's own checks; the channel list is sized here.
bool SignalRecorder::acceptConfig()
{
    const QString problem = checkRecordConfig(m_cfg);
    if (!problem.isEmpty()) {
        end(problem, IconError);
        return false;
    }
    m_channel = 0;
    // channelsQTY is within 1..kMaxChannels here, so the list holds that many empty channels to be
    // filled in order.
    m_cfg.channels = QList<TChCfg>(m_cfg.channelsQTY);
    return true;
}

void SignalRecorder::requestChannel()
{
    // Each channel request gets its own busy allowance.
    m_busyLeft = busyRetries;
    if (modbus())
        sendModbus(writeRegister(station(), kChannelRegister, m_channel), kind::ChannelSelect);
    else
        m_link.SendTextCommand(QStringLiteral("GETCHANNELINFO %1").arg(m_channel), kind::Channel);
}

void SignalRecorder::onChannelInfo(const QString &reply)
{
    if (isBusyReply(reply)) {
        retryWhenBusy([this] { m_link.SendTextCommand(QStringLiteral("GETCHANNELINFO %1").arg(m_channel), kind::Channel); });
        return;
    }
    TChCfg channel;
    int unknownType = 0;
    if (!parseChannelInfo(reply, &channel, &unknownType)) {
        // Without an unknown type, the message carries only the channel number.
        channelFailed(unknownType ? QStringLiteral("Неизвестный тип канала: %1").arg(unknownType) : QString());
        return;
    }
    // m_channel stays below channelsQTY, the list's size, because the chain moves on to the
    // samples when it reaches it.
    m_cfg.channels[m_channel++] = channel;
    if (m_channel < m_cfg.channelsQTY)
        requestChannel();
    else
        startSamples();
}

void SignalRecorder::channelFailed(const QString &detail)
{
    end(kChannelError + QString::number(m_channel) + (detail.isEmpty() ? QString() : QLatin1Char('\n') + detail),
        IconError);
}

void SignalRecorder::startSamples()
{
    // The data takes the now complete layout, and both retry counters start afresh.
    m_data.reset(m_cfg);
    m_retriesLeft = recorderlimits::kBlockRetries;
    m_busyLeft = busyRetries;
    m_bytesPerSample = m_cfg.bytesPerSample();
    if (modbus()) {
        // The Modbus sample area holds at most 17 analog registers, so a record with more is
        // refused before any sample is asked for.
        if (m_cfg.count(AnalogChannel) > recorderlimits::kMaxModbusAnalog) {
            end(kConfigError + QStringLiteral("\nБолее %1 аналоговых каналов").arg(recorderlimits::kMaxModbusAnalog),
                IconError);
            return;
        }
        // Modbus reads one sample per step, so the progress maximum is the sample count. Writing
        // {0, 0} at kRewind precedes the first step, and its reply comes to onRewind.
        m_link.host().SetProgressMaximum(int(m_cfg.smplQTY));
        sendModbus(writeRegisters(station(), kRewind, {0, 0}), kind::Rewind);
        return;
    }
    // The text channel reads blocks, and a record shorter than a block is asked for in one block
    // of its own size. With 100 samples and 30-sample blocks the maximum is (100 + 29) / 30 = 4.
    m_block = qMin<qint64>(samplesPerBlock(m_bytesPerSample), m_cfg.smplQTY);
    m_link.host().SetProgressMaximum(int((m_cfg.smplQTY + m_block - 1) / m_block));
    requestBlock();
}

void SignalRecorder::requestBlock()
{
    // The link is told the binary reply's length before the request. Each block starts at the
    // number of samples already held.
    m_link.SetExpectedLength(sampleblock::replyLength(m_block, m_bytesPerSample));
    m_link.SendTextCommand(QStringLiteral("GETSMPLS %1 %2").arg(m_data.count()).arg(m_block), kind::Samples, false);
}

void SignalRecorder::progress()
{
    QString text = kDataProgress;
    if (m_recordCount > 1)
        text = QStringLiteral("Осциллограмма %1 из %2. ").arg(m_recordNumber).arg(m_recordCount) + text;
    m_link.host().StepProgress(text);
}

void SignalRecorder::onBlock(const QByteArray &reply)
{
    switch (sampleblock::check(reply, m_block, m_bytesPerSample)) {
    case sampleblock::Verdict::Good:
        // Only the data part is appended, without its checksum and line feed. A good block resets
        // both retry counters.
        m_data.appendBlock(reply.left(qsizetype(m_block) * m_bytesPerSample));
        m_retriesLeft = recorderlimits::kBlockRetries;
        m_busyLeft = busyRetries;
        progress();
        if (quint32(m_data.count()) < m_cfg.smplQTY) {
            // The last block shrinks to what remains, so 100 samples are asked for as 30, 30, 30
            // and 10.
            m_block = int(qMin<qint64>(m_block, m_cfg.smplQTY - m_data.count()));
            requestBlock();
        } else {
            StoreRecord(true);
        }
        return;
    case sampleblock::Verdict::DeviceError:
        // A device error ends the record, and what arrived so far is stored as partial.
        StoreRecord(false);
        return;
    case sampleblock::Verdict::Busy:
        retryWhenBusy([this] { requestBlock(); });
        return;
    case sampleblock::Verdict::Bad:
        // A bad block is asked for again from the same start, up to kBlockRetries times in a row.
        if (m_retriesLeft > 0) {
            --m_retriesLeft;
            requestBlock();
            return;
        }
        samplesFailed();
        return;
    }
}

// The samples stop coming whole: what arrived is kept as a partial record.
void SignalRecorder::samplesFailed()
{
    // With no samples at all, no file is written; only the error is shown.
    if (m_data.count() > 0) {
        m_all = false;
        StoreRecord(false);
        return;
    }
    end(kDataError, IconError);
}

void SignalRecorder::onSelect(const QByteArray &reply)
{
    // The select write is answered with function 16, after which the 24 description registers are
    // read.
    if (!accepted(isReply(reply, 16), kConfigError))
        return;
    sendModbus(readInput(station(), kDescription, 24), kind::Description);
}

void SignalRecorder::onDescription(const QByteArray &reply)
{
    if (!accepted(isRead(reply, 48), kConfigError))
        return;
    // The three header bytes are skipped, and acceptConfig checks what was decoded.
    decodeModbusRecordConfig(reply.mid(3, 48), &m_cfg);
    if (acceptConfig())
        requestChannel();
}

void SignalRecorder::onChannelSelect(const QByteArray &reply)
{
    // The channel-number write (function 6) is followed by a read of the 16 channel registers.
    if (!isReply(reply, 6)) {
        channelFailed();
        return;
    }
    sendModbus(readInput(station(), kChannelArea, 16), kind::ChannelRead);
}

void SignalRecorder::onChannelRead(const QByteArray &reply)
{
    if (!isRead(reply, 32)) {
        channelFailed();
        return;
    }
    TChCfg channel;
    if (!decodeModbusChannel(reply.mid(3, 32), &channel)) {
        // Register 0 of the channel area supplies the type for the message.
        const int type = uchar(reply.at(3)) << 8 | uchar(reply.at(4));
        channelFailed(QStringLiteral("Неизвестный тип канала: %1").arg(type));
        return;
    }
    // The channels are filled in order, as in the text chain.
    m_cfg.channels[m_channel++] = channel;
    if (m_channel < m_cfg.channelsQTY)
        requestChannel();
    else
        startSamples();
}

void SignalRecorder::onRewind(const QByteArray &reply)
{
    // After the rewind, the first next-sample step is sent.
    if (!accepted(isReply(reply, 16), kDataError))
        return;
    requestNextSample();
}

// The next-sample command moves the device's cursor: sent again after a lost
// reply it would skip a sample unseen, so it is never repeated.
void SignalRecorder::requestNextSample()
{
    sendModbus(writeRegister(station(), kNextSample, 1), kind::NextSample, false);
}

void SignalRecorder::onNextSample(const QByteArray &reply)
{
    if (!isReply(reply, 6)) {
        samplesFailed();
        return;
    }
    // Reads 21 registers from kStatus: the status in register 0, then the registers
    // appendRegisters takes.
    sendModbus(readInput(station(), kStatus, 21), kind::SampleRead);
}

void SignalRecorder::onSample(const QByteArray &reply)
{
    if (!isRead(reply, 42)) {
        samplesFailed();
        return;
    }
    if (uchar(reply.at(4)) != 0) { // the status's low byte: the record ends early
        // The record is stored as partial with the samples taken so far.
        StoreRecord(false);
        return;
    }
    m_data.appendRegisters(reply.mid(3, 42));
    progress();
    // Each sample costs a step and a read until smplQTY samples are held.
    if (quint32(m_data.count()) < m_cfg.smplQTY)
        requestNextSample();
    else
        StoreRecord(true);
}

void SignalRecorder::storeFailed(const QString &file, int icon)
{
    const QString text = QStringLiteral("Не удалось сохранить или создать файл\n") + file;
    // A DAT or CFG failure ends the chain. An INF failure only shows a warning, and storing goes
    // on.
    if (icon == IconError)
        end(text, icon);
    else
        m_link.dialogs().message(kCaption, text, icon);
}

// The three files are written first; the row says "Считана" only when all
// three are on disk.
void SignalRecorder::StoreRecord(bool complete)
{
    m_link.host().StepProgress(QString());
    // The trace is flushed before the files are built.
    if (m_link.trace().TraceActive)
        m_link.trace().FlushTrace();
    const RecordRow &row = m_list.row(m_current);
    const QString base = recordtime::baseName(row.sec, row.ms) + QLatin1Char('.');
    const DevicePlace place = devicePlace ? devicePlace() : DevicePlace();
    const QString device = m_identification.DeviceName;
    ComtradeFormat f = format;
    // The UTC offset is taken for the record's issue time.
    f.utcOffsetMinutes = utcOffsetMinutes(m_cfg.issueTime);
    const ComtradeFiles files = buildComtrade({m_cfg, m_data, device, place.connection, row.reason, complete}, f);
    const RecordStore::Prepared prepared = m_store.prepare(place, device);
    // Without projects an extra message is shown, and the chain then ends at the DAT failure
    // below.
    if (prepared == RecordStore::Prepared::NoProjects)
        m_link.dialogs().message(QStringLiteral("Ошибка сохранения файла"),
                                 QStringLiteral("Ошибка!\nВозможно диск защищен от записи"), IconError);
    // The files are written in order DAT, CFG, INF, and only the first two must succeed.
    if (prepared != RecordStore::Prepared::Ok || !m_store.writeFile(base + QStringLiteral("DAT"), files.dat)) {
        storeFailed(base + QStringLiteral("DAT"), IconError);
        return;
    }
    if (!m_store.writeFile(base + QStringLiteral("CFG"), files.cfg)) {
        storeFailed(base + QStringLiteral("CFG"), IconError);
        return;
    }
    const bool information = m_store.writeFile(base + QStringLiteral("INF"), files.inf);
    if (!information)
        storeFailed(base + QStringLiteral("INF"), IconWarning);
    // The CFG file's name as found in the records folder goes into the outcome's list of stored
    // files.
    const QString cfgName = existingFileName(m_store.recordsFolder(), base + QStringLiteral("CFG"));
    m_outcome.stored.append(m_store.recordsFolder() + cfgName);
    // Without the INF file the row keeps its previous status.
    if (information)
        m_list.markStored(m_current, cfgName, device, place, complete);
    if (!complete) {
        // A partial record ends the chain even in all mode.
        ++m_outcome.partial;
        end(kPartialStored, IconWarning);
        return;
    }
    nextRecord();
}

void SignalRecorder::nextRecord()
{
    const int next = m_all ? m_list.nextNew(m_current + 1) : -1;
    if (next >= 0) {
        m_current = next;
        // Each following record gets a fresh trace.
        m_link.trace().begin();
        startRecord();
        return;
    }
    end(m_all ? kAllStored : QStringLiteral("Текущая осциллограмма считана и сохранена"), IconInformation, true);
}

// ---- Start and delete.

void SignalRecorder::StartRecorder()
{
    m_outcome = Outcome();
    // Starting needs write access, and the command is sent not repeatable on both protocols.
    if (!ConfirmRecorderCommand(QStringLiteral("Выполнить пуск регистратора?"), false, true)) {
        m_link.host().FinishOperation();
        Q_EMIT finished();
        return;
    }
    chain::Start(m_link);
    m_phase = Phase::Command;
    // Modbus writes 1 at kStartRegister and then reads the status. The text protocol sends
    // REGSTART, whose reply comes to onTextCommand.
    if (modbus())
        sendModbus(writeRegister(station(), kStartRegister, 1), kind::StartCommand, false);
    else
        m_link.SendTextCommand(QStringLiteral("REGSTART"), kind::Start, true, Link::NotRepeatable);
}

void SignalRecorder::DeleteAllRecords()
{
    m_outcome = Outcome();
    // Deleting needs write access as well, and its command is likewise not repeatable.
    if (!ConfirmRecorderCommand(QStringLiteral("Удалить осциллограммы из устройства?"), false, true)) {
        m_link.host().FinishOperation();
        Q_EMIT finished();
        return;
    }
    chain::Start(m_link);
    m_phase = Phase::Command;
    if (modbus())
        sendModbus(writeRegister(station(), kDeleteRegister, 1), kind::DeleteCommand, false);
    else
        m_link.SendTextCommand(QStringLiteral("REGCLEARALL"), kind::ClearAll, true, Link::NotRepeatable);
}

void SignalRecorder::onTextCommand(const QString &reply, bool deleting)
{
    const QString r = reply.trimmed();
    // A busy device is not retried here; the command ends with a warning.
    if (r == QLatin1String("Busy"))
        end(kDeviceBusy, IconWarning);
    else if (r == QLatin1String("OK") && deleting)
        deleted();
    else if (r == QLatin1String("OK"))
        end(kStarted, IconInformation, true);
    else
        end(deleting ? kDeleteError : kStartError, IconError);
}

void SignalRecorder::onStartCommand(const QByteArray &reply)
{
    if (!accepted(isReply(reply, 6), kStartError))
        return;
    // The start is confirmed by reading the status register.
    sendModbus(readInput(station(), kStatus, 1), kind::StartStatus);
}

void SignalRecorder::onStartStatus(const QByteArray &reply)
{
    if (!accepted(isRead(reply, 2), kStartError))
        return;
    const int status = statusOf(reply);
    // Status 0 means started, and codes 1, 10, 11, 14 and 15 have their own messages. Any other
    // code ends the chain with that code in the message.
    switch (status) {
    case 0: end(kStarted, IconInformation, true); break;
    case 1: end(kRecording, IconWarning); break;
    case 10: end(QStringLiteral("Память заполнена"), IconWarning); break;
    case 11: end(QStringLiteral("Регистратор сигналов не сконфигурирован"), IconWarning); break;
    case 14: end(kStartError, IconError); break;
    case 15: end(QStringLiteral("Регистратор сигналов отключен"), IconWarning); break;
    default: end(kStartError + QStringLiteral("\nКод: ") + QString::number(status), IconError); break;
    }
}

void SignalRecorder::onDeleteCommand(const QByteArray &reply)
{
    // A function 6 reply is taken as done; no status is read after deleting.
    if (isReply(reply, 6))
        deleted();
    else
        end(kDeleteError, IconError);
}

void SignalRecorder::deleted()
{
    // The list is updated before the chain ends with the success message.
    m_list.markAllDeleted();
    end(QStringLiteral("Сигналы удалены"), IconInformation, true);
}
