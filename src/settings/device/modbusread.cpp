// Reading settings over Modbus, one register read a row (also the read-back
// after a Modbus write); an exception reply may be ignored, one by one or all.
#include "settings/device/settingstransfer.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "link/modbusframe.h"
#include "link/modbusrequest.h"
#include "settings/configuration.h"
#include "settings/device/settingskinds.h"
#include "settings/device/transfertexts.h"
#include "settings/valuecodec.h"

void SettingsTransfer::ModbusRead(bool all)
{
    m_phase = Phase::ModbusRead;
    m_allMenus = all;
    OperationHost &host = m_link.host();
    if (m_writing) {
        host.StepProgress(QString());
        host.ShowStatus(kReading + QStringLiteral("0%"), 5);
    }
    m_currentRow = 0;
    if (all) {
        m_ordinaryPass = false;
        m_currentMenu = NextMenu(0);
        int rows = 0;
        for (int m = 1; m <= m_config.MenuCount(); ++m) {
            const SettingsMenu &menu = m_config.menu(m - 1);
            if (menu.visible && (menu.is.MenuKind == MenuConfiguration || menu.is.MenuKind == MenuOrdinary))
                rows += visibleRows(m);
        }
        host.SetProgressMaximum(rows);
    } else {
        host.SetProgressMaximum(visibleRows(m_currentMenu));
    }
    if (!sendNextRead()) {
        end(kReadCaption, QStringLiteral("Здесь нечего считывать"), IconWarning);
    }
}

// The next row to read, in this menu or (all menus) the following ones.
bool SettingsTransfer::sendNextRead()
{
    const bool readOnlyCounts = !m_writing;
    while (m_currentMenu > 0) {
        m_currentRow = NextRow(m_currentRow, readOnlyCounts);
        if (m_currentRow > 0) {
            const SettingRow &row = m_config.row(currentRef());
            const int address = m_link.connection().ModbusAddress();
            m_requests.sendModbus(modbus::readHolding(address, row.mbaddr, registerCount(m_config, currentRef())),
                                     settingskind::RegisterRead);
            return true;
        }
        if (!m_allMenus)
            return false;
        m_currentRow = 0;
        m_currentMenu = NextMenu(m_currentMenu);
    }
    return false;
}

// An exception reply: ignored without a question once the user chose "Все",
// else asked. Every ignored error is counted, one by one or all together.
bool SettingsTransfer::askIgnore(const QByteArray &reply, bool writing)
{
    if (!m_ignoreAll) {
        const QString text = (writing ? QStringLiteral("Ошибка записи (код ") : QStringLiteral("Ошибка считывания (код ")) +
                             QString::number(modbus::exceptionCode(reply)) + QStringLiteral(")\n") + rowPlace() +
                             QStringLiteral("\nИгнорировать ошибку и продолжить?");
        const DialogResult answer = m_link.dialogs().ShowDialog(writing ? kWriteCaption : kReadCaption, text,
                                                                IconError, ButtonsYesNo, true, true);
        if (answer != DialogResult::Yes && answer != DialogResult::YesAll)
            return false;
        m_ignoreAll = answer == DialogResult::YesAll;
    }
    ++m_ignored;
    const SettingRow &row = m_config.row(currentRef());
    m_outcome.failed.append(m_config.menu(m_currentMenu - 1).caption + QStringLiteral(" / ") +
                            QString::number(row.shownNumber) + QLatin1Char(' ') + row.name);
    return true;
}

void SettingsTransfer::onRegisterRead(const QByteArray &reply)
{
    const RowRef ref = currentRef();
    bool applied = false;
    if (modbus::isException(reply)) {
        applied = askIgnore(reply, false);
    } else {
        const int count = registerCount(m_config, ref);
        applied = reply.size() >= 3 && uchar(reply.at(1)) == 3 && uchar(reply.at(2)) == 2 * count &&
                  m_config.DecodeRegisterValue(ref, reply);
    }
    if (!applied) {
        end(kReadCaption, QStringLiteral("Ошибка считывания данных:\n") + rowPlace(), IconError);
        return;
    }
    m_link.host().StepProgress(kReading);
    if (sendNextRead())
        return;
    m_config.setReadNotSaved(true);
    summary(m_writing ? kWriteCaption : kReadCaption);
}

// The closing message: never a success when any setting failed.
