// The record list from the device: "GETRECLIST" over the text channel, or
// entry by entry through the Modbus command and data areas. The stored
// records are listed first; the device's list merges into them.
#include "recorder/device/signalrecorder.h"

#include "common/codec.h"
#include "common/dialogservice.h"
#include "common/xmldocument.h"
#include "link/identification.h"
#include "link/link.h"
#include "recorder/device/recorderframes.h"
#include "recorder/device/recorderkinds.h"

using namespace recorderframes;

namespace {

const QString kListError = QStringLiteral("Ошибка считывания списка осциллограмм");

} // namespace

void SignalRecorder::RefreshRecordList()
{
    enter(true, [this](const DeviceFacts &device) {
        if (!ConfirmRecorderCommand(device, QStringLiteral("Считать список осциллограмм?"), false, false)) {
            notStarted();
            return;
        }
        readList();
    });
}

void SignalRecorder::readList()
{
    m_phase = Phase::List;
    m_link.trace().begin();
    const DevicePlace place = devicePlace();
    scanStored(m_device.name, place);
    Q_EMIT captionChanged(
        QStringLiteral(" - %1 / %2 / %3 / %4").arg(place.object, place.substation, place.connection, m_device.name));
    m_busyLeft = busyRetries;
    m_skipped = 0;
    m_lastEntry.clear();
    m_entries = 0;
    sendListRequest();
}

void SignalRecorder::sendListRequest()
{
    if (modbus())
        m_requests.sendModbus(writeRegisters(station(), kListStart, {0, 0, 0, 1}), recorderkind::ListStep);
    else
        m_requests.sendText(QStringLiteral("GETRECLIST"), recorderkind::List);
}

// T and M give the time of the L (start reason) that follows them. A reply
// that is not a list (an error reply, a list cut short) is a failure, never
// an empty list.
void SignalRecorder::onTextList(const QString &reply)
{
    if (isBusy(reply)) {
        retryWhenBusy([this] { sendListRequest(); });
        return;
    }
    XmlDocument document;
    if (!accepted(document.parseText(QString::fromLatin1(XmlDocument::declaration()) + reply), kListError))
        return;
    QString sec, ms;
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
            if (secOk && msOk && s >= 0 && s <= 0xFFFFFFFFLL && m >= 0 && m <= 999)
                m_list.AddDeviceRecord(quint32(s), m, value);
            else
                ++m_skipped;
        }
    }
    endList();
}

void SignalRecorder::endList()
{
    QString text = m_list.isEmpty() ? QStringLiteral("Список сигналов пуст") : QStringLiteral("Список сигналов оновлен");
    if (m_skipped > 0)
        text += QStringLiteral("\nПропущено записей с неверным временем: %1").arg(m_skipped);
    end(text, m_skipped > 0 ? IconWarning : IconInformation, true);
}

void SignalRecorder::onListStep(const QByteArray &reply)
{
    if (accepted((isReply(reply, 16) || isReply(reply, 6)) && reply.size() >= 5 && reply.at(4) == 0, kListError))
        m_requests.sendModbus(readInput(station(), kStatus, 1), recorderkind::ListStatus);
}

void SignalRecorder::onListStatus(const QByteArray &reply)
{
    if (!accepted(isRead(reply, 2), kListError))
        return;
    switch (const int status = firstRegister(reply)) {
    case 0: m_requests.sendModbus(readInput(station(), kEntry, 12), recorderkind::ListEntry); break;
    case 1: end(recording(), IconWarning); break;
    case 3: endList(); break;
    default: end(kListError + QStringLiteral("\nКод: ") + QString::number(status), IconError); break;
    }
}

// The list ends at the device's end status. Records of the same time are
// all listed; an entry repeated in full (a device that does not step on)
// ends it, as does a list beyond all reason.
void SignalRecorder::onListEntry(const QByteArray &reply)
{
    if (!accepted(isRead(reply, 24), kListError))
        return;
    const QByteArray entry = reply.mid(3, 24);
    if (entry == m_lastEntry || ++m_entries > recorderlimits::kMaxListEntries) {
        endList();
        return;
    }
    m_lastEntry = entry;
    QByteArray reason = entry.left(18);
    if (const qsizetype zero = reason.indexOf('\0'); zero >= 0)
        reason.truncate(zero);
    const auto reg = [&](int r) { return quint32(uchar(entry[2 * r]) << 8 | uchar(entry[2 * r + 1])); };
    const int ms = int(reg(11));
    if (ms <= 999)
        m_list.AddDeviceRecord(reg(9) << 16 | reg(10), ms, cp1251::decode(reason));
    else
        ++m_skipped;
    // Stepping moves the device's cursor: resent after a lost reply it would
    // hide an entry, so a lost reply fails the list instead.
    m_requests.sendModbus(writeRegister(station(), kNextEntry, 1), recorderkind::ListStep, Link::NotRepeatable);
}
