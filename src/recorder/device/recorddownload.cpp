// Downloading records: the description, the channels and the samples (text:
// binary blocks of about 300 bytes with their CRC; Modbus: one sample per
// step), then the three COMTRADE files. What arrived before a download broke
// off is stored as a partial record, marked so.
#include "recorder/device/signalrecorder.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/chain.h"
#include "link/identification.h"
#include "link/link.h"
#include "recorder/device/recorderframes.h"
#include "recorder/device/recorderkinds.h"
#include "recorder/recordtime.h"

using namespace recorderframes;

namespace {

const QString kReadCaption = QStringLiteral("Считывание данных");
const QString kConfigError = QStringLiteral("Ошибка считывания конфигурации осциллограммы");
const QString kChannelError = QStringLiteral("Ошибка считывания информации по каналу №: ");
const QString kDataError = QStringLiteral("Ошибка считывание даных");
const QString kDataProgress = QStringLiteral("Считывание файла данных ");
// Shown whenever a download stops with what arrived stored as a partial record.
const QString kPartialStored = QStringLiteral("Текущая осциллограмма считана с ошибкой но сохранена");

} // namespace

void SignalRecorder::DownloadRecords(int selectedRow)
{
    // With no list nothing is sent; m_outcome is cleared so no earlier result is reported.
    if (m_list.isEmpty()) {
        m_outcome = Outcome();
        notStarted(QStringLiteral("Нет списка осциллограмм"), IconWarning, kReadCaption);
        return;
    }
    enter(false, [this, selectedRow](const DeviceFacts &device) {
        // The user confirms inside the callback, before any request goes out.
        if (!ConfirmRecorderCommand(device, QStringLiteral("Считать осциллограммы?"), true, false)) {
            notStarted();
            return;
        }
        startDownload(selectedRow);
    });
}

void SignalRecorder::startDownload(int selectedRow)
{
    // When downloading all, the scan starts at row 0 and PickRecord moves to the first fresh row.
    // m_recordCount counts fresh rows, so progress shows "N из M" only when there are several.
    m_current = m_all ? 0 : selectedRow;
    m_recordNumber = 0;
    m_recordCount = 0;
    if (m_all)
        for (int i = 0; i < m_list.count(); ++i)
            m_recordCount += m_list.row(i).status == recordstatus::fresh() ? 1 : 0;
    // PickRecord may move m_current; the request chain starts only once a record was chosen.
    if (PickRecord(m_current)) {
        chain::Start(m_link);
        startRecord();
        return;
    }
    const bool valid = m_current >= 0 && m_current < m_list.count();
    // Nothing chosen: when downloading all, every record was read or removed; for a single valid
    // row, its status is shown; otherwise the text is empty.
    const QString text = m_all ? QStringLiteral("Все осциллограммы были считаны или удалены из устройства")
                         : valid ? QStringLiteral("Текущая осциллограмма ") + m_list.row(m_current).status
                                 : QString();
    notStarted(text, IconWarning, kReadCaption);
}

bool SignalRecorder::PickRecord(int row)
{
    if (row < 0 || row >= m_list.count())
        return false;
    // A fresh row is always taken. When downloading all, any other row moves on to the next fresh
    // one.
    if (m_list.row(row).status == recordstatus::fresh())
        return true;
    if (m_all) {
        m_current = m_list.nextNew(row);
        return m_current >= 0;
    }
    const RecordRow &r = m_list.row(row);
    // A single row is read again only while still on the device and read or partial, and only
    // after the user answers Yes.
    if (!r.onDevice || (r.status != recordstatus::read() && r.status != recordstatus::partial()))
        return false;
    return m_link.dialogs().ShowDialog(kReadCaption,
                                       QStringLiteral("Текущая осциллограмма уже была считана.\nСчитать снова?"),
                                       IconQuestion, ButtonsYesCancel) == DialogResult::Yes;
}

void SignalRecorder::startRecord()
{
    m_phase = Phase::Download;
    // Counts records within this download, for the "N из M" progress text.
    ++m_recordNumber;
    m_link.host().ShowStatus(kDataProgress + QStringLiteral("0%"), 5);
    RequestRecord();
}

void SignalRecorder::RequestRecord()
{
    const RecordRow &row = m_list.row(m_current);
    m_busyLeft = busyRetries;
    // Configuration and data are cleared, so a repeated request or the next record starts empty.
    m_cfg = TOscCfg();
    m_data.reset(m_cfg);
    if (modbus())
        m_requests.sendModbus(
            writeRegisters(station(), kListStart, {int(row.sec >> 16), int(row.sec & 0xFFFF), row.ms, 1}),
            recorderkind::Select);
    else
        m_requests.sendText(QStringLiteral("GETRECCFG %1 %2").arg(row.sec).arg(row.ms, 3, 10, QLatin1Char('0')),
                            recorderkind::Config);
}

// A short reply says the record is gone. An error reply says nothing about
// the record: it fails, and the row stays "Новая".
void SignalRecorder::onRecordConfig(const QString &reply)
{
    if (isBusy(reply)) {
        retryWhenBusy([this] { RequestRecord(); });
        return;
    }
    const QString trimmed = reply.trimmed();
    if (!accepted(!trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("ERR"), Qt::CaseInsensitive), kConfigError))
        return;
    // A reply shorter than 12 characters is taken as a gone record: the row is marked deleted and,
    // when downloading all, the next fresh row is requested; otherwise the download ends with the
    // error.
    if (reply.size() < 12) {
        m_list.setStatus(m_current, recordstatus::deleted());
        const int next = m_all ? m_list.nextNew(m_current + 1) : -1;
        if (next < 0) {
            end(kConfigError, IconError);
            return;
        }
        m_current = next;
        RequestRecord();
        return;
    }
    // Both the parse and the description's own checks must pass before channels are asked for,
    // from channel 0.
    if (accepted(parseRecordConfig(reply, &m_cfg), kConfigError) && acceptConfig())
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
    // Sized from channelsQTY after checkRecordConfig accepted it, so takeChannel writes only
    // inside the list.
    m_cfg.channels = QList<TChCfg>(m_cfg.channelsQTY);
    return true;
}

void SignalRecorder::requestChannel()
{
    m_busyLeft = busyRetries;
    if (modbus())
        m_requests.sendModbus(writeRegister(station(), kChannelRegister, m_channel), recorderkind::ChannelSelect);
    else
        m_requests.sendText(QStringLiteral("GETCHANNELINFO %1").arg(m_channel), recorderkind::Channel);
}

void SignalRecorder::onChannelInfo(const QString &reply)
{
    if (isBusy(reply)) {
        // The retry resends only the channel request, leaving m_busyLeft where it was, unlike
        // requestChannel, which resets it.
        retryWhenBusy([this] {
            m_requests.sendText(QStringLiteral("GETCHANNELINFO %1").arg(m_channel), recorderkind::Channel);
        });
        return;
    }
    TChCfg channel;
    int unknownType = 0;
    if (!parseChannelInfo(reply, &channel, &unknownType)) {
        // A nonzero unknownType puts the type into the message.
        channelFailed(unknownType ? QStringLiteral("Неизвестный тип канала: %1").arg(unknownType) : QString());
        return;
    }
    takeChannel(channel);
}

void SignalRecorder::takeChannel(const TChCfg &channel)
{
    // Channels arrive in order; after the last one the samples start.
    m_cfg.channels[m_channel++] = channel;
    if (m_channel < m_cfg.channelsQTY)
        requestChannel();
    else
        startSamples();
}

void SignalRecorder::channelFailed(const QString &detail)
{
    // The number shown is m_channel, the 0-based index of the channel that failed.
    end(kChannelError + QString::number(m_channel) + (detail.isEmpty() ? QString() : QLatin1Char('\n') + detail),
        IconError);
}

void SignalRecorder::startSamples()
{
    // Reset again now that all channels are known.
    m_data.reset(m_cfg);
    m_retriesLeft = recorderlimits::kBlockRetries;
    m_busyLeft = busyRetries;
    m_bytesPerSample = m_cfg.bytesPerSample();
    if (modbus()) {
        // Modbus refuses records with more than kMaxModbusAnalog analog channels; its progress
        // steps once per sample, after the device's cursor is rewound to the start.
        if (m_cfg.count(AnalogChannel) > recorderlimits::kMaxModbusAnalog) {
            end(kConfigError + QStringLiteral("\nБолее %1 аналоговых каналов").arg(recorderlimits::kMaxModbusAnalog),
                IconError);
            return;
        }
        m_link.host().SetProgressMaximum(int(m_cfg.smplQTY));
        m_requests.sendModbus(writeRegisters(station(), kRewind, {0, 0}), recorderkind::Rewind);
        return;
    }
    // A text block holds samplesPerBlock samples, capped by the total; progress counts blocks
    // rounded up, so 1000 samples at 300 a block give 4 steps.
    m_block = int(qMin<qint64>(samplesPerBlock(m_bytesPerSample), m_cfg.smplQTY));
    m_link.host().SetProgressMaximum(int((m_cfg.smplQTY + m_block - 1) / m_block));
    requestBlock();
}

// Every block, the last one too, is taken at its own expected length.
void SignalRecorder::requestBlock()
{
    // The first sample asked for is the count already taken, so a repeated request reads the same
    // block again.
    m_requests.sendForBlock(QStringLiteral("GETSMPLS %1 %2").arg(m_data.count()).arg(m_block), recorderkind::Samples,
                            sampleblock::replyLength(m_block, m_bytesPerSample));
}

void SignalRecorder::progress()
{
    QString text = kDataProgress;
    if (m_recordCount > 1)
        text = QStringLiteral("Осциллограмма %1 из %2. ").arg(m_recordNumber).arg(m_recordCount) + text;
    m_link.host().StepProgress(text);
}

// A block whose checksum fails is asked for again, up to three times for
// every block (reads are safe to repeat).
void SignalRecorder::onBlock(const QByteArray &reply)
{
    switch (sampleblock::check(reply, m_block, m_bytesPerSample)) {
    case sampleblock::Verdict::Good:
        // Only the block's sample bytes are kept; the rest of the reply is dropped. Both retry
        // counters are reset for the next block.
        m_data.appendBlock(reply.left(qsizetype(m_block) * m_bytesPerSample));
        m_retriesLeft = recorderlimits::kBlockRetries;
        m_busyLeft = busyRetries;
        samplesTaken();
        return;
    case sampleblock::Verdict::DeviceError:
        // StoreRecord reports its own failures, so the warning appears only when the partial
        // record was stored.
        if (StoreRecord(false))
            end(kPartialStored, IconWarning);
        return;
    case sampleblock::Verdict::Busy:
        retryWhenBusy([this] { requestBlock(); });
        return;
    case sampleblock::Verdict::Bad:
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
    // With no samples, nothing is stored.
    if (m_data.count() == 0) {
        end(kDataError, IconError);
        return;
    }
    if (StoreRecord(false))
        end(kDataError + QLatin1Char('\n') + kPartialStored, IconWarning);
}

void SignalRecorder::onSelect(const QByteArray &reply)
{
    if (accepted(isReply(reply, 16), kConfigError))
        m_requests.sendModbus(readInput(station(), kDescription, 24), recorderkind::Description);
}

void SignalRecorder::onDescription(const QByteArray &reply)
{
    if (!accepted(isRead(reply, 48), kConfigError))
        return;
    // The first 3 bytes of a Modbus read reply are the address, function and byte count, so the
    // registers start at offset 3.
    decodeModbusRecordConfig(reply.mid(3, 48), &m_cfg);
    if (acceptConfig())
        requestChannel();
}

void SignalRecorder::onChannelSelect(const QByteArray &reply)
{
    if (isReply(reply, 6))
        m_requests.sendModbus(readInput(station(), kChannelArea, 16), recorderkind::ChannelRead);
    else
        channelFailed();
}

void SignalRecorder::onChannelRead(const QByteArray &reply)
{
    if (!isRead(reply, 32)) {
        channelFailed();
        return;
    }
    TChCfg channel;
    if (!decodeModbusChannel(reply.mid(3, 32), &channel)) {
        // The message names the reply's first register as the type.
        channelFailed(QStringLiteral("Неизвестный тип канала: %1").arg(firstRegister(reply)));
        return;
    }
    takeChannel(channel);
}

void SignalRecorder::onRewind(const QByteArray &reply)
{
    if (accepted(isReply(reply, 16), kDataError))
        requestNextSample();
}

// The next-sample command moves the device's cursor: sent again after a lost
// reply it would skip a sample unseen, so it is never repeated.
void SignalRecorder::requestNextSample()
{
    m_requests.sendModbus(writeRegister(station(), kNextSample, 1), recorderkind::NextSample, Link::NotRepeatable);
}

void SignalRecorder::onNextSample(const QByteArray &reply)
{
    if (isReply(reply, 6))
        m_requests.sendModbus(readInput(station(), kStatus, 21), recorderkind::SampleRead);
    else
        samplesFailed();
}

void SignalRecorder::onSample(const QByteArray &reply)
{
    // 21 registers give 42 bytes.
    if (!isRead(reply, 42)) {
        samplesFailed();
        return;
    }
    // A nonzero flag stores what arrived as partial without appending this sample.
    if (uchar(reply.at(4)) != 0) { // the status's low byte: the record ends early
        if (StoreRecord(false))
            end(kPartialStored, IconWarning);
        return;
    }
    m_data.appendRegisters(reply.mid(3, 42));
    samplesTaken();
}

// Samples arrived: the next block or sample, or the record is complete.
void SignalRecorder::samplesTaken()
{
    progress();
    // Complete once the count reaches smplQTY; the complete record is stored, then the next one is
    // started.
    if (quint32(m_data.count()) >= m_cfg.smplQTY) {
        if (StoreRecord(true))
            nextRecord();
    } else if (modbus()) {
        requestNextSample();
    } else {
        // The last block shrinks to what remains: with 1000 samples, 300 a block and 900 taken, it
        // asks for 100.
        m_block = int(qMin<qint64>(m_block, m_cfg.smplQTY - m_data.count()));
        requestBlock();
    }
}

// The three files are written first; the row says "Считана" only when all
// three are on disk. False when the download cannot go on (the message is shown).
bool SignalRecorder::StoreRecord(bool complete)
{
    m_link.host().StepProgress(QString());
    // The trace is flushed before the files are written.
    if (m_link.trace().TraceActive)
        m_link.trace().FlushTrace();
    const RecordRow &row = m_list.row(m_current);
    // The name comes from the record's time on the row and ends in a dot, so the three extensions
    // are appended.
    const QString base = recordtime::baseName(row.sec, row.ms) + QLatin1Char('.');
    const DevicePlace place = devicePlace();
    const QString device = m_device.name;
    ComtradeFormat f = format;
    // The zone offset comes from the callback, given the record's issue time, when one is set;
    // otherwise it is 0.
    f.utcOffsetMinutes = utcOffsetMinutes ? utcOffsetMinutes(m_cfg.issueTime) : 0;
    const ComtradeFiles files = buildComtrade({m_cfg, m_data, device, place.connection, row.reason, complete}, f);
    const RecordStore::Prepared prepared = m_store.prepare(place, device);
    // The warning appears for NoProjects, and the loop below then fails too, since prepared is not
    // Ok.
    if (prepared == RecordStore::Prepared::NoProjects)
        m_link.dialogs().message(QStringLiteral("Ошибка сохранения файла"),
                                 QStringLiteral("Ошибка!\nВозможно диск защищен от записи"), IconError);
    const QString notWritten = QStringLiteral("Не удалось сохранить или создать файл\n");
    // DAT is written before CFG, and the first failure stops storing: it ends the download when
    // one is running, else it shows a dialog.
    for (const char *ext : {"DAT", "CFG"}) {
        const QByteArray &bytes = QLatin1String(ext) == QLatin1String("DAT") ? files.dat : files.cfg;
        if (prepared != RecordStore::Prepared::Ok || !m_store.writeFile(base + QLatin1String(ext), bytes)) {
            if (m_phase != Phase::Idle)
                end(notWritten + base + QLatin1String(ext), IconError);
            else
                m_link.dialogs().message(caption(), notWritten + base + QLatin1String(ext), IconError);
            return false;
        }
    }
    // An INF failure only warns: the record still joins m_outcome, but its row is not marked
    // stored.
    const bool information = m_store.writeFile(base + QStringLiteral("INF"), files.inf);
    if (!information)
        m_link.dialogs().message(caption(), notWritten + base + QStringLiteral("INF"), IconWarning);
    const QString cfgName = existingFileName(m_store.recordsFolder(), base + QStringLiteral("CFG"));
    m_outcome.stored.append(m_store.recordsFolder() + cfgName);
    if (!complete)
        ++m_outcome.partial;
    if (information)
        m_list.markStored(m_current, cfgName, device, place, complete);
    return true;
}

void SignalRecorder::nextRecord()
{
    // Only when downloading all is a later fresh row taken; the trace restarts for each record.
    const int next = m_all ? m_list.nextNew(m_current + 1) : -1;
    if (next >= 0) {
        m_current = next;
        m_link.trace().begin();
        startRecord();
        return;
    }
    end(m_all ? QStringLiteral("Все осциллограммы считаны и сохранены")
              : QStringLiteral("Текущая осциллограмма считана и сохранена"),
        IconInformation, true);
}
