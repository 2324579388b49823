// The settings transfer: starting through the device entry, the
// confirmation, how a chain ends, and the walk over menus and rows that the
// read and write chains share.
#include "settings/device/settingstransfer.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/chain.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/modbusframe.h"
#include "settings/configuration.h"
#include "settings/configurationinfo.h"
#include "settings/device/confirmdevice.h"
#include "settings/device/settingskinds.h"
#include "settings/device/transfertexts.h"
#include "settings/writerefusal.h"

namespace {

const quint16 kNoRegister = 65535;

} // namespace

SettingsTransfer::SettingsTransfer(Configuration &config, Link &link, Identification &identification,
                                   QObject *parent)
    : QObject(parent), m_config(config), m_link(link), m_identification(identification), m_requests(link)
{
    registerHandlers();
    connect(&m_link, &Link::chainAbandoned, this, &SettingsTransfer::abandon);
    // Which blocks a device refused is known for this link only.
    connect(&m_link, &Link::portReleased, this, [this] { m_readSingly.clear(); });
}

// Every reply first passes the user's "Отмена" (cancelAt).
void SettingsTransfer::registerHandlers()
{
    const auto text = [this](int kind, void (SettingsTransfer::*handler)(const QString &)) {
        m_requests.onText(kind, [this, kind, handler](const QString &r) {
            if (!cancelAt(kind, r == QLatin1String("OK")))
                (this->*handler)(r);
        });
    };
    const auto binary = [this](int kind, void (SettingsTransfer::*handler)(const QByteArray &)) {
        m_requests.onBinary(kind, [this, kind, handler](const QByteArray &r) {
            if (!cancelAt(kind, !r.isEmpty() && !modbus::isException(r)))
                (this->*handler)(r);
        });
    };
    text(settingskind::GetDescSel, &SettingsTransfer::onDescSel);
    text(settingskind::GetAnalogSel, &SettingsTransfer::onAnalogSel);
    text(settingskind::GetMain, &SettingsTransfer::onMain);
    text(settingskind::ReadAllMenus, &SettingsTransfer::onMenu);
    text(settingskind::ReadMenu, &SettingsTransfer::onReread);
    text(settingskind::WriteSetting, &SettingsTransfer::onSetValue);
    text(settingskind::Save, &SettingsTransfer::onSave);
    binary(settingskind::RegisterRead, &SettingsTransfer::onRegisterRead);
    binary(settingskind::RegisterWrite, &SettingsTransfer::onRegisterWrite);
    binary(settingskind::Store, &SettingsTransfer::onStore);
}

// The user's "Отмена" is taken as a reply arrives, before the next request.
// A read stops there (a full read drops its half-built configuration); a
// write first has the device store what it took ("SAVE", the store command).
// True when the chain stopped or turned to storing.
bool SettingsTransfer::cancelAt(int kind, bool replyOk)
{
    if (m_phase == Phase::Idle || !m_link.host().cancelRequested())
        return false;
    const bool write = kind == settingskind::WriteSetting || kind == settingskind::RegisterWrite;
    if (write && replyOk)
        noteWritten();
    if (write && m_unstored > 0) {
        m_link.host().StepProgress(kWriting);
        if (kind == settingskind::WriteSetting)
            m_requests.sendText(QStringLiteral("SAVE"), settingskind::Save);
        else
            sendStore();
        return true;
    }
    endCancelled((kind != settingskind::Save && kind != settingskind::Store) || replyOk);
    return true;
}

void SettingsTransfer::noteWritten()
{
    const SettingRow &row = m_config.row(currentRef());
    m_outcome.written.append(m_config.menu(m_currentMenu - 1).caption + QStringLiteral(" / ") +
                             QString::number(row.shownNumber) + QLatin1Char(' ') + row.name);
    ++m_unstored;
}

void SettingsTransfer::endCancelled(bool stored)
{
    m_requests.cancel();
    const bool readBack = m_writing && (m_phase == Phase::Reread || m_phase == Phase::ModbusRead);
    if (m_phase == Phase::FullRead)
        m_config.ClearConfiguration();
    QString text;
    if (!m_writing) {
        text = QStringLiteral("Считывание отменено");
    } else if (readBack) {
        text = QStringLiteral("Уставки записаны (%1); считывание после записи отменено").arg(m_outcome.written.size());
    } else {
        constexpr int kListed = 15;
        const QStringList &written = m_outcome.written;
        text = QStringLiteral("Запись отменена\nЗаписано уставок: %1").arg(written.size());
        if (!stored)
            text += QStringLiteral("\nУстройство не подтвердило их сохранение");
        for (int i = 0; i < qMin(int(written.size()), kListed); ++i)
            text += QLatin1Char('\n') + written.at(i);
        if (written.size() > kListed)
            text += QStringLiteral("\n... и еще %1").arg(written.size() - kListed);
    }
    const QString caption = m_writing ? kWriteCaption : kReadCaption;
    m_outcome.cancelled = true;
    end(caption, text, IconWarning);
}

// A lost connection discards the configuration only when a full read had
// half-built it; a re-read, a write or its read-back keep what is open.
void SettingsTransfer::abandon(bool)
{
    if (m_phase == Phase::Idle)
        return;
    if (m_phase == Phase::FullRead)
        m_config.ClearConfiguration();
    m_outcome.message = QStringLiteral("Ошибка соединения");
    m_phase = Phase::Idle;
    m_writing = false;
    Q_EMIT finished();
    if (auto quiet = std::exchange(m_quietDone, nullptr))
        quiet(false);
}

void SettingsTransfer::end(const QString &caption, const QString &text, int icon, bool done)
{
    m_phase = Phase::Idle;
    m_writing = false;
    m_outcome.done = done;
    m_outcome.message = text;
    if (auto quiet = std::exchange(m_quietDone, nullptr)) {
        // A quiet read hands the operation back only when it read everything.
        const bool read = done && m_outcome.failedCount == 0;
        if (!read)
            chain::Finish(m_link, caption, m_quietFailure + QLatin1Char('\n') + text, icon == IconInformation ? IconWarning : icon);
        Q_EMIT finished();
        quiet(read);
        return;
    }
    chain::Finish(m_link, caption, text, icon);
    Q_EMIT finished();
}

// ---- Starting.

void SettingsTransfer::ReadSettings()
{
    m_outcome = Outcome();
    m_everyRow = false;
    enter([this](const DeviceFacts &device) { StartRead(device); });
}

void SettingsTransfer::ReadQuietly(const DeviceFacts &device, const QString &failure, std::function<void(bool)> done)
{
    // The chain stays on this device, as after the read question.
    m_identification.DeviceName = device.name;
    m_identification.expectDevice(device.name);
    m_outcome = Outcome();
    m_quietDone = std::move(done);
    m_quietFailure = failure;
    m_currentMenuOnly = false;
    // What the device holds, not what the window would show: a comparison or
    // an as-found file must not take a hidden row's value from the open file.
    m_everyRow = true;
    beginRead();
}

void SettingsTransfer::WriteSettings()
{
    m_outcome = Outcome();
    m_everyRow = false;
    if (!m_config.isOpen()) {
        m_link.dialogs().message(QStringLiteral("Ошибка записи"), QStringLiteral("Нет открытой конфигурации"),
                                 IconWarning);
        m_link.host().FinishOperation();
        return;
    }
    if (RefuseWriteOfFailedLinks(m_config, m_link.dialogs())) {
        m_outcome.message = QString::fromUtf8(kWriteRefusedText);
        m_link.host().FinishOperation();
        return;
    }
    enter([this](const DeviceFacts &device) { StartWrite(device); });
}

// The open configuration names the device the connected one is checked against.
void SettingsTransfer::enter(DeviceContinuation start)
{
    m_identification.setDocumentDeviceName(DocSettings, m_config.isOpen() ? m_config.DeviceName() : QString());
    enterDevice(std::move(start));
}

bool SettingsTransfer::confirm(bool reading, const DeviceFacts &device, const WriteQuestionNote &note)
{
    m_outcome = Outcome();
    ConfirmTarget target;
    target.reading = reading;
    target.note = note.text;
    target.details = note.details;
    target.configurationOpen = m_config.isOpen();
    ConfigurationInfo file;
    ReadConfigurationInfo(m_config, file);
    target.configurationOrderCode = file.row(2);
    target.deviceOrderCode = device.orderCode;
    const DialogResult answer = ConfirmDevice(m_link, m_identification, target);
    m_currentMenuOnly = answer == DialogResult::Yes;
    if (answer == DialogResult::Yes || answer == DialogResult::YesAll)
        return true;
    m_outcome.message = QStringLiteral("Отменено");
    m_link.host().StepProgress(QString());
    m_link.host().FinishOperation();
    return false;
}

void SettingsTransfer::StartRead(const DeviceFacts &device)
{
    if (!confirm(true, device))
        return;
    beginRead();
}

void SettingsTransfer::beginRead()
{
    m_link.trace().begin();
    OperationHost &host = m_link.host();
    host.offerCancel();
    host.ShowStatus(kReading + QStringLiteral("0%"), 5);
    m_writing = false;
    m_ignored = 0;
    m_ignoreAll = false;
    const bool modbus = m_link.connection().ModbusMode();
    if (m_currentMenuOnly) {
        m_currentMenu = activeMenu ? activeMenu() : 0;
        if (m_currentMenu < 1 || m_currentMenu > m_config.MenuCount()) {
            end(kMenuReadCaption, QStringLiteral("Нет текущего меню"), IconWarning);
            return;
        }
        if (modbus) {
            ModbusRead(false);
            return;
        }
        m_phase = Phase::Reread;
        host.SetProgressMaximum(1);
        requestMenu(m_currentMenu, settingskind::ReadMenu);
        return;
    }
    if (modbus) {
        ModbusRead(true);
        return;
    }
    if (closeConfiguration && !closeConfiguration()) {
        end();
        return;
    }
    m_config.ClearConfiguration();
    m_phase = Phase::FullRead;
    m_requests.sendText(QStringLiteral("GETDESCSEL"), settingskind::GetDescSel);
}

// ---- Menus and rows.

int SettingsTransfer::NextMenu(int after)
{
    const int count = m_config.MenuCount();
    auto find = [&](int from, int kind) {
        for (int m = from + 1; m <= count; ++m) {
            const SettingsMenu &menu = m_config.menu(m - 1);
            if ((menu.visible || m_everyRow) && menu.is.MenuKind == kind)
                return m;
        }
        return 0;
    };
    if (!m_ordinaryPass) {
        const int m = find(after, MenuConfiguration);
        if (m > 0)
            return m;
        m_ordinaryPass = true;
        after = 0;
    }
    return find(after, MenuOrdinary);
}

// Over Modbus a row without a register (order code, mbaddr 65535) does not
// travel: it is skipped, not failed.
bool SettingsTransfer::rowTravels(const RowRef &ref, bool readOnlyCounts) const
{
    const SettingRow &row = m_config.row(ref);
    if (!(row.visible || m_everyRow) || (!readOnlyCounts && row.ro != 0))
        return false;
    if (row.lineType == ForderCode)
        return !m_link.connection().ModbusMode() && readOnlyCounts;
    return !m_link.connection().ModbusMode() || row.mbaddr != kNoRegister;
}

int SettingsTransfer::NextRow(int after, bool readOnlyCounts) const
{
    if (m_currentMenu < 1 || m_currentMenu > m_config.MenuCount())
        return 0;
    const int rows = int(m_config.menu(m_currentMenu - 1).rows.size());
    for (int r = after + 1; r <= rows; ++r)
        if (rowTravels(RowRef{m_currentMenu - 1, r - 1}, readOnlyCounts))
            return r;
    return 0;
}

// The rows a chain steps through: written (readOnlyCounts false) or read.
int SettingsTransfer::travellingRows(int menuNumber, bool readOnlyCounts) const
{
    int n = 0;
    const SettingsMenu &menu = m_config.menu(menuNumber - 1);
    for (int r = 0; r < menu.rows.size(); ++r)
        n += rowTravels(RowRef{menuNumber - 1, r}, readOnlyCounts) ? 1 : 0;
    return n;
}

int SettingsTransfer::transferMenus() const
{
    int n = 0;
    for (int m = 0; m < m_config.MenuCount(); ++m) {
        const SettingsMenu &menu = m_config.menu(m);
        n += menu.visible && (menu.is.MenuKind == MenuConfiguration || menu.is.MenuKind == MenuOrdinary) ? 1 : 0;
    }
    return n;
}

int SettingsTransfer::allTravellingRows(bool readOnlyCounts) const
{
    int n = 0;
    for (int m = 1; m <= m_config.MenuCount(); ++m) {
        const SettingsMenu &menu = m_config.menu(m - 1);
        if ((menu.visible || m_everyRow) && (menu.is.MenuKind == MenuConfiguration || menu.is.MenuKind == MenuOrdinary))
            n += travellingRows(m, readOnlyCounts);
    }
    return n;
}

RowRef SettingsTransfer::currentRef() const
{
    return RowRef{m_currentMenu - 1, m_currentRow - 1};
}

QString SettingsTransfer::rowPlace() const
{
    const SettingRow &row = m_config.row(currentRef());
    return QStringLiteral("Меню: ") + m_config.menu(m_currentMenu - 1).caption + QStringLiteral("\nПункт: ") +
           QString::number(row.shownNumber) + QLatin1Char(' ') + row.name;
}

// A setting that cannot be sent as it stands is reported and the write goes on.
void SettingsTransfer::summary(const QString &caption)
{
    const int n = errors();
    const bool modbus = m_link.connection().ModbusMode();
    if (modbus)
        m_link.host().ShowStatus((m_writing ? kWriting : kReading) + QStringLiteral("100%"), 5);
    QString text;
    if (n > 0) {
        text = (m_writing ? QStringLiteral("Данные записаны с ошибками") : QStringLiteral("Данные считаны с ошибками")) +
               QStringLiteral("\nКоличество ошибок: ") + QString::number(n);
        m_outcome.failedCount = n;
        end(caption, text, IconWarning, true);
        return;
    }
    end(caption, m_writing ? kWriteOk : kReadOk, IconInformation, true);
}

