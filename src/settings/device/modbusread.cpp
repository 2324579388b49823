// Reading settings over Modbus (also the read-back after a Modbus write): the
// rows in read order, in blocks of registers that follow each other closely;
// an exception reply may be ignored, one by one or all.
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

namespace {

// Modbus reads: registers in one request, and the unmapped registers a
// request may pass over between two settings.
const int kBlockRegisters = 125;
const int kBlockGap = 16;

} // namespace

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
    m_readSinglyNow.clear();
    if (all) {
        m_ordinaryPass = false;
        m_currentMenu = NextMenu(0);
        // As many steps as rows sendNextRead will ask for, so that the bar ends full.
        host.SetProgressMaximum(allTravellingRows(!m_writing));
    } else {
        host.SetProgressMaximum(travellingRows(m_currentMenu, !m_writing));
    }
    if (!sendNextRead()) {
        end(kReadCaption, QStringLiteral("Здесь нечего считывать"), IconWarning);
    }
}

// Moves to the next row to read, in this menu or (all menus) the following
// ones; false when none is left.
bool SettingsTransfer::stepToNextRead()
{
    const bool readOnlyCounts = !m_writing;
    while (m_currentMenu > 0) {
        m_currentRow = NextRow(m_currentRow, readOnlyCounts);
        if (m_currentRow > 0)
            return true;
        if (!m_allMenus)
            return false;
        m_currentRow = 0;
        m_currentMenu = NextMenu(m_currentMenu);
    }
    return false;
}

bool SettingsTransfer::sendNextRead()
{
    if (!stepToNextRead())
        return false;
    sendRead();
    return true;
}

// One request for the current row and the rows read after it whose registers
// follow closely (gaps of a few registers are read and passed over), up to
// 125 registers. Rows of a block the device refused go one by one.
void SettingsTransfer::sendRead()
{
    const RowRef first = currentRef();
    m_block = ReadBlock{m_config.row(first).mbaddr, registerCount(m_config, first), {first}};
    auto single = [&](int address) { return m_readSingly.contains(address) || m_readSinglyNow.contains(address); };
    if (!single(m_block.first)) {
        const int menu = m_currentMenu, row = m_currentRow;
        const bool ordinaryPass = m_ordinaryPass;
        while (stepToNextRead()) {
            const RowRef ref = currentRef();
            const int address = m_config.row(ref).mbaddr;
            const int end = m_block.first + m_block.count;
            const int count = address + registerCount(m_config, ref) - m_block.first;
            if (address < end || address - end > kBlockGap || count > kBlockRegisters || single(address))
                break;
            m_block.rows.append(ref);
            m_block.count = count;
        }
        m_currentMenu = menu;
        m_currentRow = row;
        m_ordinaryPass = ordinaryPass;
    }
    m_requests.sendModbus(modbus::readHolding(m_link.connection().ModbusAddress(), m_block.first, m_block.count),
                          settingskind::RegisterRead);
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
    if (modbus::isException(reply) && m_block.rows.size() > 1) {
        // The block goes again one row at a time, each with its own answer; a
        // device that has no such registers is not asked for the block again.
        const int code = modbus::exceptionCode(reply);
        for (RowRef ref : std::as_const(m_block.rows))
            (code == 2 || code == 3 ? m_readSingly : m_readSinglyNow).insert(m_config.row(ref).mbaddr);
        sendRead();
        return;
    }
    m_readSinglyNow.remove(m_block.first);
    if (modbus::isException(reply)) {
        if (!askIgnore(reply, false))
            return readFailed();
        m_link.host().StepProgress(kReading);
    } else if (!applyBlock(reply)) {
        return readFailed();
    }
    if (sendNextRead())
        return;
    m_config.setReadNotSaved(true);
    summary(m_writing ? kWriteCaption : kReadCaption);
}

// Each row of the block from its offset, as long as it is the row the read
// comes to next: a value read may hide or show rows and menus, and what
// follows such a change waits for the next request.
bool SettingsTransfer::applyBlock(const QByteArray &reply)
{
    if (reply.size() < 3 || uchar(reply.at(1)) != 3 || uchar(reply.at(2)) != 2 * m_block.count ||
        reply.size() < 3 + 2 * m_block.count)
        return false;
    for (qsizetype i = 0; i < m_block.rows.size(); ++i) {
        const RowRef ref = m_block.rows.at(i);
        if (i > 0) {
            const int menu = m_currentMenu, row = m_currentRow;
            const bool ordinaryPass = m_ordinaryPass;
            if (!stepToNextRead() || currentRef().menu != ref.menu || currentRef().row != ref.row) {
                m_currentMenu = menu;
                m_currentRow = row;
                m_ordinaryPass = ordinaryPass;
                break;
            }
        }
        const int count = registerCount(m_config, ref);
        const int offset = m_config.row(ref).mbaddr - m_block.first;
        const QByteArray one = reply.left(2) + modbus::bytes({2 * count}) + reply.mid(3 + 2 * offset, 2 * count);
        if (!m_config.DecodeRegisterValue(ref, one))
            return false;
        m_link.host().StepProgress(kReading);
    }
    return true;
}

void SettingsTransfer::readFailed()
{
    end(kReadCaption, QStringLiteral("Ошибка считывания данных:\n") + rowPlace(), IconError);
}

// The closing message: never a success when any setting failed.
