/*
 * Reads a device's settings through m_transfer into m_found, a configuration apart from the open
 * one. ReadForCompare enters the device and, over Modbus, checks the device type before calling
 * read, which the write path calls directly. Each failure shown here ends the chain with a message
 * before done(false).
 */
#include "compare/device/devicesettingsread.h"

#include "common/dialogservice.h"
#include "common/xmldocument.h"
#include "link/chain.h"
#include "link/connection.h"
#include "link/link.h"

namespace {

const QString kCompareCaption = QStringLiteral("Сравнение с устройством");

} // namespace

// m_transfer gets a reference to m_found; this works because m_found is declared before m_transfer
// and so is built first.
DeviceSettingsRead::DeviceSettingsRead(const Configuration &open, Link &link, Identification &identification)
    : m_open(open), m_link(link), m_transfer(m_found, link, identification)
{
}

void DeviceSettingsRead::ReadForCompare(std::function<void(bool)> done)
{
    enterDevice([this, done = std::move(done)](const DeviceFacts &device) {
        // Over Modbus the registers are the open configuration's: another
        // device type would be read at the wrong places.
        if (m_link.connection().ModbusMode() && device.name != m_open.DeviceName()) {
            chain::Finish(m_link, kCompareCaption,
                          QStringLiteral("Открытая конфигурация не совпадает\nс подключенным устройством!"),
                          IconWarning);
            done(false);
            return;
        }
        read(device, QStringLiteral("Сравнение не выполнено"), done);
    });
}

void DeviceSettingsRead::read(const DeviceFacts &device, const QString &failure, std::function<void(bool)> done)
{
    // Each read starts from an empty m_found, so nothing of an earlier read is kept.
    m_found.ClearConfiguration();
    if (m_link.connection().ModbusMode()) {
        // The rows to read, at their registers: a copy of the open configuration.
        ScriptedDialogService quiet;
        // Interdependency questions go to a local ScriptedDialogService rather than the link's
        // dialogs.
        if (!m_found.LoadDescription(m_open.SettingsDocument(), Configuration::File) ||
            !m_found.ComputeInterdependencies(quiet)) {
            // Cleared again so a half-loaded description is not left behind.
            m_found.ClearConfiguration();
            chain::Finish(m_link, kCompareCaption, failure, IconError);
            done(false);
            return;
        }
    }
    m_transfer.ReadQuietly(device, failure, std::move(done));
}
