/*
 * Runs the event window's open and save commands over an EventList, asking questions through
 * DialogService and getting paths through FileChooser. Opening reads the file with ReadEventsFile,
 * and only when that succeeds does it clear and refill the list and set the device name. Saving
 * first ensures the projects folder, then loops over the save dialog until the user picks a new
 * name, agrees to overwrite or cancels, and then writes XML or text according to the chosen
 * filter. Each command reports cancelled, done and the path in a FlowResult; after an error
 * message, done stays false.
 */
#include "events/eventfilecommands.h"

#include "common/dialogservice.h"
#include "common/filechooser.h"
#include "events/eventfiles.h"
#include "events/eventlist.h"

#include <QFileInfo>

namespace {

// The caption shared by the save failure message and the save success message.
const QString kSaveCaption = QStringLiteral("Сохранения файла");

// The subfolder of the device's project folder that the save dialog starts in, when it can be
// ensured.
QString eventsFolderName()
{
    return QStringLiteral("События");
}

} // namespace

EventFileCommands::EventFileCommands(EventList &list, DialogService &dialogs, FileChooser &chooser)
    : m_list(list), m_dialogs(dialogs), m_chooser(chooser)
{
}

// Filter 1 gives slg, filter 2 gives txt, and any other index gives xml. For example, "log" with
// filter 1 becomes "log.slg", "log.slg" stays as it is, and "log.txt" with filter 1 becomes
// "log.txt.slg".
QString EventFileCommands::withExtension(const QString &path, int filterIndex)
{
    const QString wanted = filterIndex == 1 ? QStringLiteral("slg")
                           : filterIndex == 2 ? QStringLiteral("txt")
                                              : QStringLiteral("xml");
    // A three-letter extension is kept only when it is the filter's own.
    const bool hasExtension = path.size() >= 4 && path.at(path.size() - 4) == QLatin1Char('.');
    // The comparison is case-sensitive, so "LOG.SLG" with filter 1 becomes "LOG.SLG.slg".
    if (hasExtension && path.right(3) == wanted)
        return path;
    return path + QLatin1Char('.') + wanted;
}

FlowResult EventFileCommands::OpenEventFile(const SettingsFolders &folders, const QString &given)
{
    FlowResult result;
    QString path = given;
    // A path given by the caller skips the dialog; otherwise the open dialog offers slg files from
    // the project folders.
    if (path.isEmpty()) {
        const FileChoice choice =
            m_chooser.ChooseFile(projectOpenRequest(folders, QStringLiteral("Файл событий"), QStringLiteral("slg")));
        if (choice.cancelled()) {
            result.cancelled = true;
            return result;
        }
        path = choice.path;
    }
    // The path is reported even when reading fails, so the caller knows which file was tried.
    result.path = path;
    EventsDocument document;
    QString why;
    // On failure the list, its name and Unsaved are left untouched. The reason goes on its own
    // line only when ReadEventsFile gave one.
    if (!ReadEventsFile(path, document, &why)) {
        // The reason on a line of its own, as for settings files.
        m_dialogs.message(QStringLiteral("Ошибка открытия файла"),
                          QStringLiteral("Неверный формат файла:\n") + path + (why.isEmpty() ? QString() : QLatin1Char('\n') + why),
                          IconError);
        return result;
    }
    // The name is chosen before ClearEventList, because ClearEventList empties the device name. A
    // file with no name attribute keeps the current device's name.
    const QString name = document.hasName ? document.deviceName : m_list.deviceName();
    // ClearEventList also resets Unsaved. replaceEvents then regroups the file's events by day in
    // a single model reset.
    m_list.ClearEventList();
    m_list.replaceEvents(document.events);
    m_list.setDeviceName(name);
    result.done = true;
    return result;
}

FlowResult EventFileCommands::SaveEventFile(const SettingsFolders &folders, const DevicePlace &place)
{
    FlowResult result;
    // When the projects folder under the data folder cannot be ensured, nothing is written and the
    // user is told the disk may be write-protected.
    if (!EnsureFolder(folders.DataFolder, projectsFolderName())) {
        m_dialogs.message(QStringLiteral("Ошибка сохранения файла"), QStringLiteral("Ошибка!\nВозможно диск защищен от записи"),
                          IconError);
        return result;
    }
    FileChooserRequest request;
    request.mode = FileChooserRequest::Save;
    // The filter indexes here are the ones withExtension expects: 1 for slg and 2 for txt, with 3
    // for xml appended only in administrator mode.
    request.filter = QStringLiteral("Файл событий (*.slg)|*.slg|Текстовый файл (*.txt)|*.txt");
    if (folders.AdminMode)
        request.filter += QStringLiteral("|Файл событий (*.xml)|*.xml");
    request.startFolder =
        DeviceFolder(folders.DataFolder + projectsFolderName() + QLatin1Char('/'), place, m_list.deviceName());
    // When the events subfolder cannot be ensured, the dialog starts in the device folder itself.
    if (EnsureFolder(request.startFolder, eventsFolderName()))
        request.startFolder += eventsFolderName() + QLatin1Char('/');
    request.proposedName = m_list.deviceName();

    QString path;
    int filter = 1;
    // Answering No returns to the dialog to pick another name, and Yes or YesAll overwrites. Any
    // other answer cancels the whole save.
    for (;;) {
        const FileChoice choice = m_chooser.ChooseFile(request);
        if (choice.cancelled()) {
            result.cancelled = true;
            return result;
        }
        filter = choice.filterIndex;
        path = withExtension(choice.path, filter);
        if (!QFileInfo::exists(path))
            break;
        const DialogResult answer = m_dialogs.ShowDialog(
            QStringLiteral("Ошибка сохранения файла"),
            QStringLiteral("Файл:  ") + path + QStringLiteral("\nуже существует. Перезаписать?"), IconWarning,
            ButtonsYesNoCancel);
        if (answer == DialogResult::Yes || answer == DialogResult::YesAll)
            break;
        if (answer != DialogResult::No) {
            result.cancelled = true;
            return result;
        }
    }
    result.path = path;
    // Only filter 2 writes text; every other filter writes the EVENTS document through
    // SaveEventsXml.
    const bool text = filter == 2;
    if (!(text ? SaveEventsText(m_list, path) : SaveEventsXml(m_list, path))) {
        m_dialogs.message(kSaveCaption, QStringLiteral("Не удалось сохранить или создать файл\n") + path,
                          IconInformation);
        return result;
    }
    // Only an slg or xml save clears Unsaved, because a txt export cannot be opened again
    // (ReadEventsFile refuses that extension). The caller also receives movedDataFolder(path).
    if (!text) {
        m_list.Unsaved = false;
        result.movedDataFolder = movedDataFolder(path);
    }
    m_dialogs.message(kSaveCaption, QStringLiteral("Файл: ") + path + QStringLiteral("\nуспешно сохранен"),
                      IconInformation);
    result.done = true;
    return result;
}
