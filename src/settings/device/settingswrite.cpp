// Writing settings row by row: over the text channel (SETSVAL, SETSSTR,
// SETPHASES, "SAVE" after each menu, then the read-back) and over Modbus (one
// register write a row, the store command, then the read-back).
#include "settings/device/settingstransfer.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/modbusframe.h"
#include "link/modbusrequest.h"
#include "settings/configuration.h"
#include "settings/device/settingskinds.h"
#include "settings/device/transfertexts.h"
#include "settings/valuecodec.h"

namespace {

// The store command writes kStoreValue to this register with function 6 once every row is sent;
// onStore checks the device's echo against both constants.
const int kStoreRegister = 0x89;
const quint16 kStoreValue = 0x54FC;

using modbus::word;

} // namespace

// Counts the current row as not transferred and adds "menu caption / shown number name" to the
// failed list, with ": why" only when a reason is given. Progress steps for it as for a sent row.
void SettingsTransfer::notWritable(const QString &why)
{
    const SettingRow &row = m_config.row(currentRef());
    ++m_outcome.failedCount;
    m_outcome.failed.append(m_config.menu(m_currentMenu - 1).caption + QStringLiteral(" / ") +
                            QString::number(row.shownNumber) + QLatin1Char(' ') + row.name +
                            (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    m_link.host().StepProgress(kWriting);
}

// The hook before the question runs only for the configuration's own device:
// another one is refused by the question's checks anyway.
void SettingsTransfer::StartWrite(const DeviceFacts &device)
{
    // The question gets an empty note when no hook is set or when the connected device's name
    // differs from the configuration's.
    if (!beforeWriteQuestion || device.name != m_config.DeviceName()) {
        writeAfterQuestion(device, WriteQuestionNote());
        return;
    }
    // The device is captured by value, so the hook may call proceed later, or never, and the write
    // then simply does not start.
    beforeWriteQuestion(device, [this, device](const WriteQuestionNote &note) { writeAfterQuestion(device, note); });
}

void SettingsTransfer::writeAfterQuestion(const DeviceFacts &device, const WriteQuestionNote &note)
{
    if (!confirm(false, device, note))
        return;
    // A hook that declines ends the operation with no message.
    if (beforeFirstWrite && !beforeFirstWrite()) {
        end();
        return;
    }
    m_link.trace().begin();
    OperationHost &host = m_link.host();
    host.offerCancel();
    host.ShowStatus(kWriting + QStringLiteral("0%"), 5);
    // These counters and flags start fresh for every write, because the reply handlers and the
    // read-back rely on them.
    m_writing = true;
    m_unstored = 0;
    m_ordinaryPass = false;
    m_ignored = 0;
    m_ignoreAll = false;
    m_currentRow = 0;
    const bool modbus = m_link.connection().ModbusMode();
    m_phase = modbus ? Phase::ModbusWrite : Phase::TextWrite;
    if (m_currentMenuOnly) {
        m_allMenus = false;
        // Without an activeMenu hook the number is 0, so the range check below ends the write with
        // "no menu" instead of writing a wrong menu.
        m_currentMenu = activeMenu ? activeMenu() : 0;
        if (m_currentMenu < 1 || m_currentMenu > m_config.MenuCount()) {
            end(kMenuWriteCaption, QStringLiteral("Нет меню для записи"), IconWarning);
            return;
        }
        // Progress counts only this menu's rows, because the loop in WriteNextRow never leaves the
        // menu.
        host.SetProgressMaximum(travellingRows(m_currentMenu, false));
        if (WriteNextRow())
            return;
        // WriteNextRow sent nothing, though unsendable rows may already have been reported. Over
        // Modbus this counts as an error; over text the menu is reported as read-only.
        const QString caption = m_config.menu(m_currentMenu - 1).caption;
        if (modbus)
            end(kMenuWriteCaption, QStringLiteral("Ошибка записи меню: ") + caption, IconError);
        else
            end(kMenuWriteCaption, QStringLiteral("Меню: ") + caption + QStringLiteral("   \nтолько для чтения"),
                IconWarning);
        return;
    }
    m_allMenus = true;
    m_currentMenu = NextMenu(0);
    if (m_currentMenu == 0) {
        end(kMenuWriteCaption, QStringLiteral("Нет меню для записи"), IconWarning);
        return;
    }
    host.SetProgressMaximum(allTravellingRows(false));
    // The first menu is kept because writeFromMenu moves m_currentMenu on before it can fail.
    const int first = m_currentMenu;
    if (!writeFromMenu())
        end(kMenuWriteCaption, QStringLiteral("Ошибка записи меню: ") + m_config.menu(first - 1).caption, IconError);
}

// The next row of the current menu that is sent; rows that cannot be sent are
// reported on the way. False when the menu has no further row.
bool SettingsTransfer::WriteNextRow()
{
    const bool modbus = m_link.connection().ModbusMode();
    for (;;) {
        // NextRow goes on from the last row, so the loop skips each unsendable row after reporting
        // it and stops at the first row that is actually sent. A return of true means one request
        // is in flight and its reply handler carries on.
        m_currentRow = NextRow(m_currentRow, false);
        if (m_currentRow == 0)
            return false;
        const RowRef ref = currentRef();
        const SettingRow &row = m_config.row(ref);
        // A selection row whose current value matches no choice of its first list is reported
        // instead of being sent.
        if ((row.lineType == Fsel || row.lineType == Fdiscrete) && !row.lists[0].choices.isEmpty() &&
            row.lists[0].selectedChoice() < 0) {
            notWritable(QStringLiteral("значение \"%1\" не из списка").arg(row.currentValue[0]));
            continue;
        }
        if (modbus) {
            const RegisterWrite values = registerWrite(m_config, ref);
            if (!values.ok || values.registers.isEmpty()) {
                notWritable(values.error);
                continue;
            }
            const int address = m_link.connection().ModbusAddress();
            QByteArray frame;
            if (values.registers.size() == 1) {
                // One register goes out as function 6 (address, register, value). Several go out
                // as function 16 with a register count and a byte count. For example, three
                // registers give count 3, byte count 6, then three words.
                frame = modbus::bytes({address, 6}) + word(row.mbaddr) + word(values.registers.first());
            } else {
                frame = modbus::bytes({address, 16}) + word(row.mbaddr) + word(int(values.registers.size())) +
                        modbus::bytes({int(2 * values.registers.size())});
                for (quint16 reg : values.registers)
                    frame += word(reg);
            }
            m_requests.sendModbus(frame, settingskind::RegisterWrite);
            return true;
        }
        const TextWriteCommand command = textWriteCommand(m_config, ref);
        QString argument = command.argument;
        // For SETSSTR the argument's first and last characters are dropped before the check. For
        // example, a 5-character argument is checked by its middle 3.
        if (command.command == QLatin1String("SETSSTR ") && argument.size() >= 2)
            argument = argument.mid(1, argument.size() - 2);
        if (!command.ok || !isCommandArgument(argument)) {
            notWritable(QStringLiteral("недопустимое значение"));
            continue;
        }
        m_requests.sendText(command.line, settingskind::WriteSetting);
        return true;
    }
}

// From the current menu on, the first menu with a row to send.
bool SettingsTransfer::writeFromMenu()
{
    while (m_currentMenu > 0) {
        if (WriteNextRow())
            return true;
        // With only the current menu being written, the chain stops after that menu's rows.
        if (!m_allMenus || !nextWritableMenu())
            return false;
    }
    return false;
}

bool SettingsTransfer::nextWritableMenu()
{
    // The row resets to 0, so NextRow starts from the new menu's first row.
    m_currentRow = 0;
    m_currentMenu = NextMenu(m_currentMenu);
    return m_currentMenu > 0;
}

void SettingsTransfer::onSetValue(const QString &reply)
{
    // Any reply other than "OK" ends the write and names the row that failed.
    if (reply != QLatin1String("OK")) {
        end(kMenuWriteCaption, QStringLiteral("Ошибка записи!\n") + rowPlace(), IconError);
        return;
    }
    noteWritten();
    m_link.host().StepProgress(kWriting);
    // Text writes are saved menu by menu: "SAVE" follows the last row of each menu, and onSave
    // then moves on to the next menu.
    if (!WriteNextRow())
        m_requests.sendText(QStringLiteral("SAVE"), settingskind::Save);
}

void SettingsTransfer::onSave(const QString &reply)
{
    if (reply != QLatin1String("OK")) {
        end(QStringLiteral("Ошибка соединения"), QStringLiteral("Ошибка записи данных"), IconError);
        return;
    }
    m_unstored = 0;
    // After each save the chain moves to the next menu that has a sendable row. Once no menu is
    // left, the read-back starts.
    if (m_allMenus && nextWritableMenu() && writeFromMenu())
        return;
    startTextReadBack();
}

void SettingsTransfer::startTextReadBack()
{
    OperationHost &host = m_link.host();
    host.StepProgress(QString());
    m_phase = Phase::Reread;
    // When all menus were written, the read-back walks every transfer menu from the first one and
    // counts progress by menu. Otherwise it re-reads only m_currentMenu, which is still the menu
    // that was written.
    if (m_allMenus) {
        m_ordinaryPass = false;
        m_currentMenu = NextMenu(0);
        if (m_currentMenu == 0) {
            end(kMenuWriteCaption, QStringLiteral("Нет меню для считывания после записи....странно"), IconWarning);
            return;
        }
        host.SetProgressMaximum(transferMenus());
    } else {
        host.SetProgressMaximum(1);
    }
    host.ShowStatus(kReading + QStringLiteral("0%"), 5);
    requestMenu(m_currentMenu, settingskind::ReadMenu);
}

void SettingsTransfer::onRegisterWrite(const QByteArray &reply)
{
    if (modbus::isException(reply)) {
        // An exception reply ends the write unless askIgnore lets it go on. An ignored row is not
        // recorded as written, but progress still steps.
        if (!askIgnore(reply, true)) {
            end(kWriteCaption, QStringLiteral("Ошибка записи данных:\n") + rowPlace(), IconError);
            return;
        }
    } else {
        noteWritten();
    }
    m_link.host().StepProgress(kWriting);
    if (WriteNextRow() || (m_allMenus && nextWritableMenu() && writeFromMenu()))
        return;
    // A device whose name contains "OKS" gets no store command and goes straight to the read-back.
    if (m_identification.DeviceName.contains(QLatin1String("OKS")))
        return ModbusRead(m_allMenus);
    sendStore();
}

void SettingsTransfer::sendStore()
{
    const int address = m_link.connection().ModbusAddress();
    m_requests.sendModbus(modbus::bytes({address, 6}) + word(kStoreRegister) + word(kStoreValue), settingskind::Store);
}

void SettingsTransfer::onStore(const QByteArray &reply)
{
    // The reply must echo the function-6 request: byte 3 is the register's low byte and byte 4 is
    // the value's high byte. A short reply or an exception fails as well.
    if (modbus::isException(reply) || reply.size() < 6 || uchar(reply.at(3)) != kStoreRegister ||
        uchar(reply.at(4)) != (kStoreValue >> 8)) {
        end(kWriteCaption, QStringLiteral("Ошибка записи значения 0x54FC"), IconError);
        return;
    }
    m_unstored = 0;
    ModbusRead(m_allMenus);
}

