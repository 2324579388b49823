// The device clock: read at the end of every poll with the checks shown,
// and set to the computer's local time ("Синхронизировать с ПК").
#include "measurements/device/measurementdevice.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/modbusrequest.h"
#include "measurements/device/measurementkinds.h"

#include <QTimeZone>

namespace {

// Used as the caption of every message from the synchronisation chain, so that success and failure
// share one title.
const QString kSync = QStringLiteral("Синхронизация времени");

// Device time is local time counted from 1970 without any zone shift: the
// fields of a UTC date-time carry it unchanged.
QDateTime deviceTime(qint64 seconds)
{
    // Reading the seconds as UTC keeps the fields exactly as the device counts them. For example,
    // 3600 seconds gives 01:00:00, whatever zone the computer is in.
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

qint64 deviceSeconds(const QDateTime &local)
{
    // This is the inverse of deviceTime. The local date and time fields are taken as they are and
    // counted as if they were UTC, so the computer's zone offset never reaches the device.
    return QDateTime(local.date(), local.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

QString twoDigits(int v)
{
    // Pads to width 2 with zeros, so 5 gives "05" and 12 gives "12".
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

// The date is the return value and the time goes into *time. The caller must pass a non-null
// pointer, because it is written without a check.
QString MeasurementDevice::deviceTimeText(qint64 seconds, QString *time)
{
    const QDateTime t = deviceTime(seconds);
    *time = t.toString(QStringLiteral("hh:mm:ss"));
    return t.toString(QStringLiteral("dd.MM.yyyy"));
}

void MeasurementDevice::readClock()
{
    // Over Modbus the clock is read with function 3 as six holding registers starting at the
    // description's timeaddr. Over text it is read with TIMEGET.
    if (m_link.connection().ModbusMode())
        sendModbusRead(3, m_board.description.timeaddr, 6, msrkind::ClockRead);
    else
        m_requests.sendText(QStringLiteral("TIMEGET"), msrkind::TimeGet);
}

void MeasurementDevice::onTextTime(const QString &reply)
{
    if (reply.startsWith(QLatin1String("<time>"))) {
        // Skips the six characters of the "<time>" tag. For example, "<time>3600</time>" leaves
        // "3600</time>", and the truncation below cuts it at the next '<'.
        QString rest = reply.mid(6);
        rest.truncate(rest.indexOf(QLatin1Char('<')) < 0 ? rest.size() : rest.indexOf(QLatin1Char('<')));
        bool ok = false;
        const qint64 seconds = rest.trimmed().toLongLong(&ok);
        QString time;
        // A value that does not parse is shown as 0 seconds. The board therefore still gets a date
        // and time rather than keeping stale text.
        const QString date = deviceTimeText(ok ? seconds : 0, &time);
        m_board.ShowDeviceTime(date, time);
    } else if (!autoReadOn() && !eventAutoReadOn()) {
        message(QStringLiteral("Контроль"), QStringLiteral("Ошибка считывания времени"), IconError);
    }
    // Both branches end as a success, so a bad clock reply never stops automatic reading. During
    // automatic reading the error is not even shown.
    setIndicator(false);
    successEnding();
}

// The registers are shown as the device holds them, an impossible date too:
// it tells the engineer that the clock needs setting.
void MeasurementDevice::onModbusTime(const QByteArray &reply)
{
    const std::optional<QByteArray> data = readData(reply, 3);
    // The reply must hold six registers of two bytes each, 12 bytes in all. They are in the order
    // year, month, day, hour, minute, second, the same order SyncClock writes.
    if (data && data->size() == 12) {
        int v[6];
        // Each register is big-endian: bytes 0x07 and 0xE8 give 0x07E8, which is 2024.
        for (int i = 0; i < 6; ++i)
            v[i] = uchar(data->at(2 * i)) << 8 | uchar(data->at(2 * i + 1));
        m_board.ShowDeviceTime(twoDigits(v[2]) + QLatin1Char('.') + twoDigits(v[1]) + QLatin1Char('.') +
                                   QStringLiteral("%1").arg(v[0], 4, 10, QLatin1Char('0')),
                               twoDigits(v[3]) + QLatin1Char(':') + twoDigits(v[4]) + QLatin1Char(':') +
                                   twoDigits(v[5]));
    } else {
        message(QStringLiteral("Контроль"), QStringLiteral("Ошибка считывания времени"), IconError);
    }
    setIndicator(false);
    successEnding();
}

// Over Modbus the clock's registers come from the description.
bool MeasurementDevice::clockKnown(const QString &caption)
{
    // The check succeeds without a file when the link is text, or when a description is already
    // loaded (its check list is not empty). Only otherwise is VLM.smr loaded from the work folder.
    if (!m_link.connection().ModbusMode() || !m_board.description.chk.isEmpty() ||
        measurementfiles::LoadMeasurementDescription(m_board.description, workFolder, m_link.connection().AdminMode))
        return true;
    message(caption,
            QStringLiteral("Не найден файл конфигурации измерения: VLM.smr\nФайл можно считать с устройства по USB"),
            IconWarning);
    // A refusal ends the chain here, so callers only return when this gives false.
    unlockUnlessAutoRead();
    finish(false);
    return false;
}

void MeasurementDevice::ReadClock()
{
    // Clears the previous ok flag and message, so outcome() reflects only this chain.
    m_outcome = Outcome();
    lockUnlessAutoRead();
    if (!clockKnown(QStringLiteral("Контроль")))
        return;
    // An empty name from IdentifyDevice means no device answered.
    if (m_identification.IdentifyDevice().isEmpty()) {
        message(QStringLiteral("Поиск устройства"), QStringLiteral("Устройство не подключено"), IconWarning);
        unlockUnlessAutoRead();
        finish(false);
        return;
    }
    m_link.trace().begin();
    setIndicator(true);
    readClock();
}

void MeasurementDevice::SyncClock()
{
    m_outcome = Outcome();
    lockUnlessAutoRead();
    // Read before clockKnown, which may load the description but does not change the mode.
    const bool modbus = m_link.connection().ModbusMode();
    if (!clockKnown(kSync))
        return;
    if (!EnsureWriteAccess()) {
        message(kSync, accessRefusal(), IconError);
        unlockUnlessAutoRead();
        finish(false);
        return;
    }
    m_link.trace().begin();
    setIndicator(true);
    const QDateTime now = this->now();
    if (!modbus) {
        // Sent once and never repeated by the link. The device seconds are the local fields
        // counted from 1970 with no zone shift.
        m_requests.sendText(QStringLiteral("TIMESET ") + QString::number(deviceSeconds(now)), msrkind::TimeSet,
                            Link::NotRepeatable);
        return;
    }
    const QDate d = now.date();
    const QTime t = now.time();
    // Builds a function 16 write of 6 registers at timeaddr. The layout is the unit address, 16,
    // the start address, the count 6, the byte count 12 (6 × 2), and then one big-endian word per
    // field.
    QByteArray frame = modbus::bytes({m_link.connection().ModbusAddress(), 16}) +
                       modbus::word(m_board.description.timeaddr) + modbus::word(6) + modbus::bytes({12});
    for (int v : {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()})
        frame += modbus::word(v);
    m_requests.sendModbus(frame, msrkind::ClockSet, Link::NotRepeatable);
}

void MeasurementDevice::onTimeSet(bool ok)
{
    if (ok)
        message(kSync, QStringLiteral("Время успешно синхронизировано"), IconInformation);
    else
        message(kSync, QStringLiteral("Ошибка синхронизации"), IconError);
    // Each reply handler ends here, whether it succeeded or failed, so the controls are unlocked
    // and the gate is told exactly once.
    unlockUnlessAutoRead();
    finish(ok);
}
