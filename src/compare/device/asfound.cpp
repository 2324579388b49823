/*
 * Hooks the as-found step into a SettingsTransfer write. The question hook reads the device's
 * settings and compares the open configuration with them, and the first-write hook saves what was
 * read, so it depends on the question hook's read. m_lastFile and m_changes are reset at each
 * question, so afterwards they describe that write only.
 */
#include "compare/device/asfound.h"

#include "compare/device/devicesettingsread.h"

#include "common/container.h"
#include "common/dialogservice.h"
#include "common/xmldocument.h"
#include "compare/asfoundfile.h"
#include "compare/compareexport.h"
#include "link/link.h"
#include "settings/configuration.h"
#include "settings/device/settingstransfer.h"

#include <QDir>

// Both references are kept, so the configuration and the reader must outlive this object.
AsFound::AsFound(const Configuration &open, DeviceSettingsRead &reader) : m_open(open), m_reader(reader) {}

void AsFound::attach(SettingsTransfer &transfer)
{
    transfer.beforeWriteQuestion = [this](const DeviceFacts &device, std::function<void(const SettingsTransfer::WriteQuestionNote &)> proceed) {
        m_lastFile.clear();
        m_changes = SettingsComparison();
        // Switched off, the question goes on at once with an empty note and nothing is read.
        if (!enabled) {
            proceed(SettingsTransfer::WriteQuestionNote());
            return;
        }
        m_reader.read(device, QStringLiteral("Запись не начата: уставки устройства «как найдено» не считаны"),
                      [this, proceed](bool read) {
                          // After a failed read proceed is never called, so the question is not
                          // asked; the failure text above was handed to the reader.
                          if (!read)
                              return;
                          m_changes = CompareConfigurations(m_open, m_reader.settings());
                          SettingsTransfer::WriteQuestionNote note;
                          // The count is of distinct settings that differ and are writable and
                          // visible; when the comparison failed, its error takes the count's
                          // place.
                          note.text = m_changes.ok ? QStringLiteral("Уставок, отличных от устройства: %1")
                                                         .arg(m_changes.writeChangeCount())
                                                   : m_changes.error;
                          // The list is offered only when something differs; a failed comparison
                          // has no items and so gets none.
                          if (m_changes.differenceCount() > 0)
                              note.details = ComparisonText(m_changes,
                                                            CompareTitles{QStringLiteral("конфигурация"),
                                                                          QStringLiteral("устройство")},
                                                            CompareFormat::Text);
                          proceed(note);
                      });
    };
    transfer.beforeFirstWrite = [this] { return !enabled || keep(); };
}

// The file is written only once the user has said "Да": a write that was
// never made leaves nothing behind.
bool AsFound::keep()
{
    const Configuration &found = m_reader.settings();
    const QString folder = asFoundFolder(openSettingsPath(m_open), outsideFolder ? outsideFolder() : QString());
    // The device name in the file name is the one read from the device, not the open
    // configuration's.
    const QString path = folder + asFoundFileName(found.DeviceName(), now());
    // An empty folder is made as ".", and the file then goes to a path relative to the current
    // folder.
    if (!QDir().mkpath(folder.isEmpty() ? QStringLiteral(".") : folder) ||
        !SaveDocumentFile(found.SettingsDocument(), path)) {
        m_reader.link().dialogs().message(QStringLiteral("Запись данных"),
                                          QStringLiteral("Невозможно сохранить уставки «как найдено»:\n") + path +
                                              QStringLiteral("\nЗапись не начата"),
                                          IconError);
        return false;
    }
    // Set only on success; on failure it stays empty, as the question hook left it.
    m_lastFile = path;
    return true;
}
