// The signal recorder's commands: entering the device, the confirmation,
// how a chain ends or fails, "Busy", and starting and deleting records.
#include "recorder/device/signalrecorder.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/chain.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/linkclock.h"
#include "recorder/device/recorderframes.h"
#include "recorder/device/recorderkinds.h"

#include <QDateTime>
#include <QTimeZone>

using namespace recorderframes;

namespace {

const QString kDeviceBusy = QStringLiteral("Подождите, устройство занято");
const QString kStartError = QStringLiteral("Ошибка запуска регистрации сигналов");
const QString kStarted = QStringLiteral("Регистрацию сигналов запущено");
const QString kDeleteError = QStringLiteral("Ошибка удаления сигналов");

} // namespace

SignalRecorder::SignalRecorder(Link &link, Identification &identification, QObject *parent)
    : QObject(parent), m_link(link), m_requests(link), m_identification(identification),
      m_busyTimer(link.clock().createTimer())
{
    registerHandlers();
    connect(&m_link, &Link::chainAbandoned, this, &SignalRecorder::abandon);
    // The device's clock keeps the time of the place it serves, where the laptop is.
    utcOffsetMinutes = [](quint32 deviceSeconds) {
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(qint64(deviceSeconds), QTimeZone::utc());
        return QTimeZone::systemTimeZone().offsetFromUtc(utc) / 60;
    };
}

SignalRecorder::~SignalRecorder() = default;

void SignalRecorder::registerHandlers()
{
    using namespace recorderkind;
    m_requests.onText(List, [this](const QString &r) { onTextList(r); });
    m_requests.onText(Config, [this](const QString &r) { onRecordConfig(r); });
    m_requests.onText(Channel, [this](const QString &r) { onChannelInfo(r); });
    m_requests.onText(Start, [this](const QString &r) { onTextCommand(r, false); });
    m_requests.onText(ClearAll, [this](const QString &r) { onTextCommand(r, true); });
    const std::pair<int, void (SignalRecorder::*)(const QByteArray &)> binary[] = {
        {Samples, &SignalRecorder::onBlock},
        {ListStep, &SignalRecorder::onListStep},       {ListStatus, &SignalRecorder::onListStatus},
        {ListEntry, &SignalRecorder::onListEntry},     {Select, &SignalRecorder::onSelect},
        {Description, &SignalRecorder::onDescription}, {ChannelSelect, &SignalRecorder::onChannelSelect},
        {ChannelRead, &SignalRecorder::onChannelRead}, {Rewind, &SignalRecorder::onRewind},
        {NextSample, &SignalRecorder::onNextSample},   {SampleRead, &SignalRecorder::onSample},
        {StartCommand, &SignalRecorder::onStartCommand}, {StartStatus, &SignalRecorder::onStartStatus},
        {DeleteCommand, &SignalRecorder::onDeleteCommand},
    };
    for (const auto &[k, h] : binary) {
        const auto handler = h; // a copy: clang 14 cannot capture a structured binding
        m_requests.onBinary(k, [this, handler](const QByteArray &r) { (this->*handler)(r); });
    }
}

bool SignalRecorder::modbus() const
{
    return m_link.connection().ModbusMode();
}

int SignalRecorder::station() const
{
    return m_link.connection().ModbusAddress();
}

// Every command enters the device first; without a device the entry fails
// the operation (and a list refresh shows what is stored, see abandon).
void SignalRecorder::enter(bool listing, const std::function<void(const DeviceFacts &)> &then)
{
    m_outcome = Outcome();
    m_identification.DeviceName = m_identification.DeviceNameFor(DocRecorder);
    m_phase = Phase::Entering;
    m_listing = listing;
    if (!enterDevice) {
        notStarted();
        return;
    }
    enterDevice([this, then](const DeviceFacts &device) {
        m_device = device;
        then(device);
    });
}

// Asked also when the device is the expected one. "Да" with "Все" sets the
// download-all flag.
bool SignalRecorder::ConfirmRecorderCommand(const DeviceFacts &device, const QString &question, bool withScope,
                                            bool needAccess)
{
    if (needAccess && m_identification.WriteAccess == 0) {
        const QString name = m_identification.identifyWithAccess(true);
        if (name != device.name || m_identification.WriteAccess == 0)
            return false;
    }
    const DialogResult result = m_link.dialogs().ShowDialog(
        QStringLiteral("Поиск устройства"), QStringLiteral("Подключено устройство: ") + device.name + QLatin1Char('\n') + question,
        IconQuestion, ButtonsYesCancel, withScope, withScope);
    if (result != DialogResult::Yes && result != DialogResult::YesAll)
        return false;
    m_all = result == DialogResult::YesAll;
    m_identification.setDocumentDeviceName(DocRecorder, device.name);
    m_identification.DeviceName = device.name;
    m_identification.expectDevice(device.name);
    return true;
}

// The normal end of a chain, also one with an error the chain decided on.
void SignalRecorder::end(const QString &text, int icon, bool done)
{
    m_phase = Phase::Idle;
    m_busyTimer->stop();
    m_outcome.done = done;
    m_outcome.message = text;
    chain::Finish(m_link, caption(), text, icon);
    Q_EMIT finished();
}

// A command that ends before any request (refused, cancelled, nothing to do).
void SignalRecorder::notStarted(const QString &text, int icon, const QString &messageCaption)
{
    m_phase = Phase::Idle;
    m_outcome.message = text;
    if (!text.isEmpty())
        m_link.dialogs().message(messageCaption.isEmpty() ? caption() : messageCaption, text, icon);
    m_link.host().StepProgress(QString());
    m_link.host().FinishOperation();
    Q_EMIT finished();
}

// A reply of the wrong shape ends the chain with the failure's message.
bool SignalRecorder::accepted(bool good, const QString &failure)
{
    if (!good)
        end(failure, IconError);
    return good;
}

// The link failed the chain. Samples already received are kept as a partial
// record; a list refresh that found no device shows the records stored for
// the open settings' device. The link ends the operation itself.
void SignalRecorder::abandon(bool)
{
    const Phase phase = std::exchange(m_phase, Phase::Idle);
    if (phase == Phase::Idle)
        return;
    m_busyTimer->stop();
    m_outcome.done = false;
    m_outcome.message = QStringLiteral("Ошибка соединения");
    if (phase == Phase::Download && m_data.count() > 0 && m_current >= 0) {
        if (StoreRecord(false)) {
            m_link.dialogs().message(caption(), QStringLiteral("Текущая осциллограмма считана с ошибкой но сохранена"),
                                     IconWarning);
        }
    } else if (phase == Phase::Entering && m_listing && configuredDevice) {
        if (const std::optional<ConfiguredDevice> device = configuredDevice())
            scanStored(device->name, device->place);
    }
    Q_EMIT finished();
}

// "Busy": the same request again after a pause, a limited number of times.
void SignalRecorder::retryWhenBusy(const std::function<void()> &again)
{
    if (m_busyLeft <= 0) {
        end(recording(), IconWarning);
        return;
    }
    --m_busyLeft;
    m_busyTimer->onTimeout = again;
    m_busyTimer->start(busyDelayMs);
}

bool SignalRecorder::cancelByUser()
{
    if (m_phase == Phase::Idle || m_phase == Phase::Entering)
        return false;
    m_requests.cancel();
    m_busyTimer->stop();
    m_outcome = Outcome();
    notStarted(QStringLiteral("Операция была прервана пользователем"), IconWarning);
    return true;
}

void SignalRecorder::clearList()
{
    m_list.clear();
    m_cfg = TOscCfg();
    m_all = false;
    m_identification.setDocumentDeviceName(DocRecorder, QString());
    Q_EMIT captionChanged(QString());
}

DevicePlace SignalRecorder::devicePlace() const
{
    DevicePlace place;
    place.object = m_device.object;
    place.substation = m_device.substation;
    place.connection = m_device.connection;
    place.serial = m_device.serial;
    return place;
}

void SignalRecorder::scanStored(const QString &deviceName, const DevicePlace &place)
{
    m_list.clear();
    m_cfg = TOscCfg();
    for (const RecordRow &row : m_store.scan(place, deviceName))
        m_list.addStoredRecord(row);
}

// ---- Start and delete.

void SignalRecorder::StartRecorder()
{
    sendCommand(QStringLiteral("Выполнить пуск регистратора?"), QStringLiteral("REGSTART"), recorderkind::Start,
                kStartRegister, recorderkind::StartCommand);
}

void SignalRecorder::DeleteAllRecords()
{
    sendCommand(QStringLiteral("Удалить осциллограммы из устройства?"), QStringLiteral("REGCLEARALL"),
                recorderkind::ClearAll, kDeleteRegister, recorderkind::DeleteCommand);
}

// A command that changes the device: with write access, asked, and never
// sent again after a lost reply, a checksum error or an exception.
void SignalRecorder::sendCommand(const QString &question, const QString &command, int textKind, int reg,
                                 int modbusKind)
{
    enter(false, [=, this](const DeviceFacts &device) {
        if (!ConfirmRecorderCommand(device, question, false, true)) {
            notStarted();
            return;
        }
        chain::Start(m_link);
        m_phase = Phase::Command;
        if (modbus())
            m_requests.sendModbus(writeRegister(station(), reg, 1), modbusKind, Link::NotRepeatable);
        else
            m_requests.sendText(command, textKind, Link::NotRepeatable);
    });
}

void SignalRecorder::onTextCommand(const QString &reply, bool deleting)
{
    const QString r = reply.trimmed();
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
    if (accepted(isReply(reply, 6), kStartError))
        m_requests.sendModbus(readInput(station(), kStatus, 1), recorderkind::StartStatus);
}

void SignalRecorder::onStartStatus(const QByteArray &reply)
{
    if (!accepted(isRead(reply, 2), kStartError))
        return;
    switch (const int status = firstRegister(reply)) {
    case 0: end(kStarted, IconInformation, true); break;
    case 1: end(recording(), IconWarning); break;
    case 10: end(QStringLiteral("Память заполнена"), IconWarning); break;
    case 11: end(QStringLiteral("Регистратор сигналов не сконфигурирован"), IconWarning); break;
    case 14: end(kStartError, IconError); break;
    case 15: end(QStringLiteral("Регистратор сигналов отключен"), IconWarning); break;
    default: end(kStartError + QStringLiteral("\nКод: ") + QString::number(status), IconError); break;
    }
}

void SignalRecorder::onDeleteCommand(const QByteArray &reply)
{
    if (accepted(isReply(reply, 6), kDeleteError))
        deleted();
}

void SignalRecorder::deleted()
{
    m_list.markAllDeleted();
    end(QStringLiteral("Сигналы удалены"), IconInformation, true);
}
