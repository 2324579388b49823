// Reading the measurement description from the device ("GETALLMSR", then
// "GETALLCHECK"), storing it in the work folder, and going on as the read
// was asked for: a report, the memory map, or the poll that needed it.
#include "measurements/device/measurementdevice.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/link.h"
#include "measurements/device/measurementkinds.h"

namespace {

const QString kNoFile =
    QStringLiteral("Не найден файл конфигурации измерения: VLM.smr\nФайл можно считать с устройства по USB");

} // namespace

void MeasurementDevice::ReadDescription()
{
    m_outcome = Outcome();
    // Over Modbus the description is not read. The missing-file message is shown and the read ends
    // as failed.
    if (m_link.connection().ModbusMode()) {
        message(QStringLiteral("Считывание конфигурации"), kNoFile, IconWarning);
        finish(false);
        return;
    }
    m_deviceName = m_identification.DeviceNameFor(DocMeasurements);
    const QString name = m_identification.IdentifyDevice();
    if (name.isEmpty()) {
        message(QStringLiteral("Поиск устройства"), QStringLiteral("Устройство не подключено"), IconWarning);
        finish(false);
        return;
    }
    // When the connected device differs from the one the document names, reading goes on only
    // after a Yes.
    if (name != m_deviceName &&
        m_link.dialogs().ShowDialog(QStringLiteral("Считывание конфигурации"),
                                    QStringLiteral("Подключено устройство: ") + name +
                                        QStringLiteral("\nСчитать конфигурацию измерения?"),
                                    IconQuestion, ButtonsYesCancel) != DialogResult::Yes) {
        finish(false);
        return;
    }
    // The document takes the connected device's name only after that check. expectDevice then uses
    // it for the read.
    m_identification.setDocumentDeviceName(DocMeasurements, name);
    m_deviceName = name;
    // Controls are disabled while the two requests run, and the auto-read controls follow through
    // the signal.
    m_link.host().SetControlsEnabled(false);
    Q_EMIT autoReadControlsEnabled(false);
    setIndicator(true);
    startDescriptionRead(Purpose::Report);
}

bool MeasurementDevice::PrepareMeasurementMap(const std::function<void()> &write)
{
    m_outcome = Outcome();
    // A description already in memory, or one loaded from the work folder, is written at once.
    // Only otherwise is the device read, and write then runs later from onAllChecks.
    if (m_board.description.hasEntries() ||
        measurementfiles::LoadMeasurementDescription(m_board.description, workFolder, m_link.connection().AdminMode)) {
        write();
        return true;
    }
    if (m_link.connection().ModbusMode()) {
        message(QStringLiteral("Сохранение карты памяти"), kNoFile, IconWarning);
        return false;
    }
    const QString name = m_identification.IdentifyDevice();
    if (name.isEmpty()) {
        message(QStringLiteral("Поиск устройства"),
                QStringLiteral("Устройство не подключено\nНевозможно считать файл конфигурации измерения: VLM.smr"),
                IconWarning);
        return false;
    }
    m_deviceName = name;
    m_link.host().SetControlsEnabled(false);
    Q_EMIT autoReadControlsEnabled(false);
    setIndicator(true);
    // Kept until onAllChecks calls it for Purpose::Map, or dropped by descriptionFailed.
    m_mapWriter = write;
    startDescriptionRead(Purpose::Map);
    // True here means the read has started, not that the map was written.
    return true;
}

void MeasurementDevice::startDescriptionRead(Purpose purpose)
{
    m_link.trace().begin();
    m_identification.expectDevice(m_deviceName);
    m_purpose = purpose;
    m_requests.sendText(QStringLiteral("GETALLMSR"), msrkind::AllMeasurements);
}

void MeasurementDevice::onAllMeasurements(const QString &reply)
{
    // The old description is emptied before parsing, so a failed reply leaves no stale
    // measurements behind.
    m_board.description.ClearMeasurementDescription();
    QString error;
    // An empty reply fails in the same way as one that does not parse.
    if (reply.isEmpty() || !m_board.description.parseReply(reply, &error)) {
        descriptionFailed(QStringLiteral("Измерение"), QStringLiteral("Ошибка считывания конфигурации измерения"));
        return;
    }
    m_requests.sendText(QStringLiteral("GETALLCHECK"), msrkind::AllChecks);
}

void MeasurementDevice::onAllChecks(const QString &reply)
{
    // The checks are parsed into the same description that now holds the measurements, with no
    // clear in between.
    if (reply.isEmpty() || !m_board.description.parseReply(reply)) {
        descriptionFailed(QStringLiteral("Измерение"), QStringLiteral("Ошибка считывания конфигурации измерения"));
        return;
    }
    // Only a read asked for as a report in admin mode is saved to the XML path. Every other case
    // writes the container file.
    const bool plain = m_link.connection().AdminMode && m_purpose == Purpose::Report;
    const QString path = plain ? measurementfiles::xmlPath(workFolder) : measurementfiles::containerPath(workFolder);
    if (!measurementfiles::SaveMeasurementDescription(m_board.description, path)) {
        descriptionFailed(QStringLiteral("Сохранение файла конфигурации"),
                          QStringLiteral("Невозможно сохранить на диск файл конфигурации измерения"));
        return;
    }
    // m_purpose goes back to Poll before acting, so any later read that is not started as Report
    // or Map is treated as a poll.
    const Purpose purpose = std::exchange(m_purpose, Purpose::Poll);
    switch (purpose) {
    case Purpose::Report:
        setIndicator(false);
        message(QStringLiteral("Считывание конфигурации"), QStringLiteral("Конфигурация измерения успешно считана"),
                IconInformation);
        Q_EMIT autoReadControlsEnabled(true);
        finish(true);
        return;
    case Purpose::Map:
        setIndicator(false);
        Q_EMIT autoReadControlsEnabled(true);
        // exchange empties m_mapWriter before the call, so each writer runs at most once.
        if (const auto write = std::exchange(m_mapWriter, nullptr))
            write();
        finish(true);
        return;
    case Purpose::Poll:
        StartPoll(); // the poll goes on with the description just read
        return;
    }
}

// A description that is not valid is not kept; one that could not be stored is.
void MeasurementDevice::descriptionFailed(const QString &caption, const QString &text)
{
    // Only the save failure keeps the parsed description in memory, and it is matched by its
    // message text.
    if (text != QLatin1String("Невозможно сохранить на диск файл конфигурации измерения"))
        m_board.description.ClearMeasurementDescription();
    setIndicator(false);
    m_purpose = Purpose::Poll;
    m_mapWriter = nullptr;
    if (m_link.trace().TraceActive)
        m_link.trace().FlushTrace();
    message(caption, text, IconError);
    // Switching auto-read off handles the auto-read controls itself. Otherwise they are enabled
    // again here.
    if (autoReadOn())
        switchAutoReadOff();
    else
        Q_EMIT autoReadControlsEnabled(true);
    finish(false);
}
