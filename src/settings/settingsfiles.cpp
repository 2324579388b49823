/*
 * Runs the settings file commands as dialog-driven flows over one Configuration. Each public
 * command asks its questions through DialogService and picks files through FileChooser. It reports
 * back in a FlowResult, whose done, cancelled, path and movedDataFolder fields the caller reads.
 * Opening goes through LoadSettingsFile, which calls CloseConfiguration first; closing a modified
 * configuration may run SaveSettingsAs, so a close can itself produce a moved data folder. Saves
 * into the project tree share prepareDeviceSave for the start folder, and chooseSavePath with
 * confirmOverwrite for the pick-and-confirm loop, while conversions copy a document from file to
 * file without touching the configuration.
 */
#include "settings/settingsfiles.h"

#include "settings/configuration.h"
#include "settings/configurationinfo.h"
#include "settings/projectplaces.h"
#include "settings/settingsload.h"
#include "settings/settingsreport.h"

#include "common/atomicfile.h"
#include "common/container.h"
#include "common/dialogservice.h"
#include "common/filechooser.h"
#include "common/pathini.h"
#include "common/operationhost.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Caption shared by every save failure and overwrite question in this file.
const QString kSaveError = QStringLiteral("Ошибка сохранения файла");
// Caption shared by load failures and the conversion source warning.
const QString kOpenError = QStringLiteral("Ошибка открытия файла");
// Answers of confirmOverwrite: OverwriteAgain sends the caller back to the file dialog, and
// OverwriteCancel ends the flow with no file.
enum Overwrite { OverwriteYes, OverwriteAgain, OverwriteCancel };

QString folderOf(const QString &path)
{
    // Keeps everything up to and including the last '/', so the result ends in a slash like the
    // folders it is compared with; a path with no slash gives -1 + 1 = 0 characters, an empty
    // string.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The name with the filter's extension: kept when it already has it, else appended.
QString withFilterExtension(const QString &path, const QString &ext)
{
    // Only a three-letter extension after a dot is recognised, case-insensitively: "a.XML" with
    // ext "xml" is kept, "a.xm" becomes "a.xm.xml", and any name shorter than four characters
    // always gets the extension.
    if (path.size() >= 4 && path.at(path.size() - 4) == QLatin1Char('.') &&
        path.right(3).compare(ext, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + ext;
}

bool isContainerName(const QString &path)
{
    // The last four characters are lower-cased, so "SET.SUZ" counts as a container while "set_suz"
    // does not.
    const QString ext = path.right(4).toLower();
    return ext == QLatin1String(".suz") || ext == QLatin1String(".sme") || ext == QLatin1String(".smr");
}

} // namespace

// host may be null; every use below checks it before showing a status.
SettingsFiles::SettingsFiles(Configuration &config, DialogService &dialogs, FileChooser &chooser, OperationHost *host)
    : m_config(config), m_dialogs(dialogs), m_chooser(chooser), m_host(host)
{
}

int SettingsFiles::confirmOverwrite(const QString &path)
{
    // A path that is not on disk needs no question and is taken at once.
    if (!QFileInfo::exists(path))
        return OverwriteYes;
    const DialogResult answer = m_dialogs.ShowDialog(
        kSaveError, QStringLiteral("Файл: ") + path + QStringLiteral(" уже существует.") + QStringLiteral("\nПерезаписать?"),
        IconWarning, ButtonsYesNoCancel);
    // YesAll counts as Yes; No means choose another name, and any other answer, Cancel included,
    // stops the flow.
    if (answer == DialogResult::Yes || answer == DialogResult::YesAll)
        return OverwriteYes;
    return answer == DialogResult::No ? OverwriteAgain : OverwriteCancel;
}

bool SettingsFiles::prepareDeviceSave(const SettingsFolders &folders, const QString &sub, const QString &caption,
                                      const QString &noConfiguration, ConfigurationInfo &info,
                                      FileChooserRequest &request)
{
    // Without an open configuration there is no device identity to build the folder from, so the
    // flow ends after the caller's own caption and message.
    if (!m_config.isOpen()) {
        m_dialogs.message(caption, noConfiguration, IconWarning);
        return false;
    }
    // info is filled here for the caller too: SaveSettingsAs and WriteSettingsText both read the
    // device place or the report header from it.
    ReadConfigurationInfo(m_config, info);
    if (!EnsureFolder(folders.DataFolder, projectsFolderName())) {
        m_dialogs.message(kSaveError, QStringLiteral("Ошибка!\nВозможно диск защищен от записи"), IconError);
        return false;
    }
    // The device folder is built under DataFolder plus the projects folder and '/', from the place
    // in info and the device name.
    QString folder = DeviceFolder(folders.DataFolder + projectsFolderName() + QLatin1Char('/'),
                                  DevicePlace::fromInfo(info), m_config.DeviceName());
    // Failing to make sub is not an error: the dialog then starts one level up, in the device
    // folder itself.
    if (EnsureFolder(folder, sub))
        folder += sub + QLatin1Char('/');
    request.mode = FileChooserRequest::Save;
    request.startFolder = folder;
    return true;
}

// Falls back to DataFolder when the projects folder is missing. The filter has the form "label
// (patterns)|patterns"; for kind "Файл уставок" and extension "suz" in admin mode it is "Файл
// уставок (*.suz;*.xml)|*.suz;*.xml".
FileChooserRequest projectOpenRequest(const SettingsFolders &folders, const QString &kind, const QString &extension)
{
    const QString projects = folders.DataFolder + projectsFolderName() + QLatin1Char('/');
    FileChooserRequest request;
    request.mode = FileChooserRequest::Open;
    request.startFolder = QFileInfo(projects).isDir() ? projects : folders.DataFolder;
    const QString own = QStringLiteral("*.") + extension;
    const QString patterns = folders.AdminMode ? own + QStringLiteral(";*.xml") : own;
    request.filter = kind + QStringLiteral(" (") + patterns + QStringLiteral(")|") + patterns;
    return request;
}

// pathOf turns the chooser's answer into the final path, for example by adding an extension. The
// existence check runs on that final path, so the question names the file that would really be
// replaced. The same request is shown again only on OverwriteAgain.
QString SettingsFiles::chooseSavePath(const FileChooserRequest &request,
                                      const std::function<QString(const FileChoice &)> &pathOf)
{
    for (;;) {
        const FileChoice choice = m_chooser.ChooseFile(request);
        if (choice.cancelled())
            return QString();
        const QString path = pathOf(choice);
        const int overwrite = confirmOverwrite(path);
        if (overwrite != OverwriteAgain)
            return overwrite == OverwriteYes ? path : QString();
    }
}

// A cancelled dialog yields cancelled with an empty path and nothing closed; otherwise everything
// else is LoadSettingsFile's.
FlowResult SettingsFiles::OpenSettingsFile(const SettingsFolders &folders)
{
    const FileChoice choice =
        m_chooser.ChooseFile(projectOpenRequest(folders, QStringLiteral("Файл уставок"), QStringLiteral("suz")));
    if (choice.cancelled()) {
        FlowResult result;
        result.cancelled = true;
        return result;
    }
    return LoadSettingsFile(folders, choice.path);
}

// The current configuration is closed first; a cancel there, or a save the user asked for that
// failed, stops the load with cancelled set. A file that cannot be read returns with done false
// and only path set. A file that loads but whose interdependencies fail still counts as opened:
// the error is shown, and setComplete and done follow in both branches.
FlowResult SettingsFiles::LoadSettingsFile(const SettingsFolders &folders, const QString &path)
{
    FlowResult result;
    result.path = path;
    // &result lets a save made during the close hand its moved data folder into this result.
    if (!CloseConfiguration(folders, &result)) {
        result.cancelled = true;
        return result;
    }
    const SettingsLoad load = LoadSettings(m_config, path, m_dialogs);
    if (!load.loaded) {
        m_dialogs.message(kOpenError, load.error, IconError);
        return result;
    }
    if (load.linksComputed) {
        if (m_host)
            m_host->ShowStatus(QStringLiteral("Файл успешно загружен"), 10);
    } else {
        m_dialogs.message(kOpenError, load.error, IconError);
    }
    m_config.setComplete(path);
    result.done = true;
    // movedDataFolder is copied only when non-empty, so a folder reported by the save inside
    // CloseConfiguration is not wiped out.
    const QString moved = movedDataFolder(path);
    if (!moved.isEmpty())
        result.movedDataFolder = moved;
    return result;
}

FlowResult SettingsFiles::SaveSettings(const SettingsFolders &folders)
{
    const QString path = m_config.SettingsFileName();
    // With no file name yet, the first save becomes a save-as.
    if (path.isEmpty())
        return SaveSettingsAs(folders);
    // The folder went away (the device was deleted in the project editor):
    // said, and the user chooses where the configuration goes.
    const QString folder = QFileInfo(path).absolutePath();
    // Checks the file's folder, not the file, so a missing file in an existing folder is simply
    // written.
    if (!QFileInfo(folder).isDir()) {
        m_dialogs.message(QStringLiteral("Сохранение файла"),
                          QStringLiteral("Папка файла уставок больше не существует:\n") + QDir::toNativeSeparators(folder) +
                              QStringLiteral("\nВыберите, куда сохранить конфигурацию."),
                          IconWarning);
        return SaveSettingsAs(folders);
    }
    FlowResult result;
    result.path = path;
    // Writes straight onto the known path with no overwrite question, and movedDataFolder is never
    // set on this path.
    result.done = m_config.WriteSettingsFile(path);
    // A save that did not happen must not pass for one.
    if (!result.done)
        m_dialogs.message(QStringLiteral("Сохранение файла"),
                          QStringLiteral("Не удалось сохранить или создать файл\n") + path, IconError);
    return result;
}

FlowResult SettingsFiles::SaveSettingsAs(const SettingsFolders &folders)
{
    FlowResult result;
    ConfigurationInfo info;
    FileChooserRequest request;
    if (!prepareDeviceSave(folders, QStringLiteral("Уставки"), kSaveError, QStringLiteral("Нет открытой конфигурации."),
                           info, request))
        return result;
    const DevicePlace place = DevicePlace::fromInfo(info);
    // In admin mode filter entry 2 is the xml form, which the lambda below maps to "xml"; with
    // only one entry every choice gets "suz".
    request.filter = folders.AdminMode ? QStringLiteral("Файл уставок (*.suz)|*.suz|Файл уставок (*.xml)|*.xml")
                                       : QStringLiteral("Файл уставок (*.suz)|*.suz");
    request.proposedName = sanitizeFolderName(m_config.DeviceName());
    const QString path = chooseSavePath(request, [](const FileChoice &choice) {
        return withFilterExtension(choice.path, choice.filterIndex == 2 ? QStringLiteral("xml") : QStringLiteral("suz"));
    });
    // The file name is stored before the empty check, so a cancel leaves it empty and the next
    // SaveSettings opens this dialog again.
    m_config.setSettingsFileName(path);
    if (path.isEmpty()) {
        result.cancelled = true;
        return result;
    }
    result.path = path;
    if (!m_config.WriteSettingsFile(path)) {
        m_dialogs.message(QStringLiteral("Сохранение файла"), QStringLiteral("Не удалось сохранить или создать файл\n") + path,
                          IconError);
        return result;
    }
    result.done = true;
    // Path.ini is written only when the file lands in this device's standard settings folder,
    // compared case-insensitively against folderOf, which keeps the trailing slash.
    const QString standard = standardSettingsFolder(folders.DataFolder, place, m_config.DeviceName());
    if (standard.compare(folderOf(path), Qt::CaseInsensitive) == 0) {
        // A level recorded literally as "---", or one whose name sanitizes to nothing, is written
        // as "---" so Path.ini never holds an empty folder level.
        auto level = [](const QString &name) {
            const QString clean = sanitizeFolderName(name);
            return name == QLatin1String("---") || clean.isEmpty() ? QStringLiteral("---") : clean;
        };
        DevicePlaceNames names;
        names.object = level(place.object);
        names.substation = level(place.substation);
        names.connection = level(place.connection);
        // The device level comes from the device name together with its serial, not from the plain
        // level rule.
        names.device = deviceFolderName(m_config.DeviceName(), place.serial);
        pathini::write(folderOf(path) + QStringLiteral("Path.ini"), names);
    }
    // Unlike LoadSettingsFile, this assigns even an empty value.
    result.movedDataFolder = movedDataFolder(path);
    if (m_host)
        m_host->ShowStatus(QStringLiteral("Файл успешно сохранен"), 10);
    m_dialogs.message(QStringLiteral("Сохранение файла"), QStringLiteral("Файл успешно сохранен"), IconInformation);
    return result;
}

bool SettingsFiles::CloseConfiguration(const SettingsFolders &folders, FlowResult *saved)
{
    // Closes without a question when nothing is open, or when the configuration is neither
    // modified nor read from the device but not saved.
    if (!m_config.isOpen() || (!m_config.ConfigModified() && !m_config.ReadNotSaved())) {
        m_config.ClearConfiguration();
        return true;
    }
    const QString name = m_config.DeviceName();
    // When both flags are set, the modified message wins.
    const QString state = m_config.ConfigModified() ? QStringLiteral("была изменена. Сохранить?")
                                                    : QStringLiteral("была считана с устройства но не сохранена. Сохранить?");
    const DialogResult answer = m_dialogs.ShowDialog(QStringLiteral("Закрытие конфигурации"),
                                                     QStringLiteral("Текущая конфигурация ") + name + QLatin1Char('\n') + state,
                                                     IconQuestion, ButtonsYesNoCancel);
    if (answer == DialogResult::Cancel)
        return false;
    // Every answer other than Cancel and No, Yes included, saves through SaveSettingsAs rather
    // than SaveSettings, so the user always picks the file.
    if (answer != DialogResult::No) {
        const FlowResult result = SaveSettingsAs(folders);
        // The moved folder is handed over before the done check; SaveSettingsAs only sets it after
        // a successful write.
        if (saved && !result.movedDataFolder.isEmpty())
            saved->movedDataFolder = result.movedDataFolder;
        // The user wanted the edits kept: a save that did not happen keeps them open.
        if (!result.done)
            return false;
    }
    m_config.ClearConfiguration();
    return true;
}

// toContainer expects an xml source and preselects filter entry 1; otherwise a container source
// and entry 2. On a wrong name the title itself is shown as the warning: Yes reopens the dialog,
// and any other answer cancels.
bool SettingsFiles::chooseConvertSource(const SettingsFolders &folders, bool toContainer, QString &path)
{
    FileChooserRequest request;
    request.mode = FileChooserRequest::Open;
    request.startFolder = folders.DataFolder;
    request.filter = QStringLiteral("xml|*.xml|suz, sme, smr|*.suz;*.sme;*.smr");
    request.title = toContainer ? QStringLiteral("Нужно выбрать файл *.xml")
                                : QStringLiteral("Нужно выбрать файл *.suz, *.sme, *.smr");
    request.filterIndex = toContainer ? 1 : 2;
    for (;;) {
        const FileChoice choice = m_chooser.ChooseFile(request);
        if (choice.cancelled())
            return false;
        path = choice.path;
        // An xml source with no dot in its last four characters gets ".xml", so "settings" becomes
        // "settings.xml".
        if (toContainer && !path.right(4).contains(QLatin1Char('.')))
            path += QStringLiteral(".xml");
        const bool good = toContainer ? path.right(4).toLower() == QLatin1String(".xml") : isContainerName(path);
        if (good)
            return true;
        if (m_dialogs.ShowDialog(kOpenError, request.title, IconWarning, ButtonsYesCancel) != DialogResult::Yes)
            return false;
    }
}

// The proposed name drops the source's last four characters. Converting to xml appends "_" and the
// old extension, so "relay.suz" proposes "relay_suz". Container targets must carry one of the
// three extensions; xml targets get ".xml" when they have no dot near the end, and are rejected
// when they carry another extension.
bool SettingsFiles::chooseConvertTarget(const SettingsFolders &folders, bool toContainer, const QString &source,
                                        QString &path)
{
    FileChooserRequest request;
    request.mode = FileChooserRequest::Save;
    request.startFolder = folders.DataFolder;
    request.filter = QStringLiteral("xml|*.xml|suz, sme, smr|*.suz;*.sme;*.smr");
    request.proposedName = source.left(source.size() - 4);
    if (!toContainer)
        request.proposedName += QLatin1Char('_') + source.right(3);
    request.title = toContainer ? QStringLiteral("Не забудьте добавить расширение *.suz, *.sme, *.smr")
                                : QStringLiteral("Сохранение файла в формате *.xml");
    request.filterIndex = toContainer ? 2 : 1;
    for (;;) {
        const FileChoice choice = m_chooser.ChooseFile(request);
        if (choice.cancelled())
            return false;
        path = choice.path;
        QString problem;
        if (toContainer) {
            if (!isContainerName(path))
                problem = QStringLiteral("Уточните необходимое расширение файла: *.suz, *.sme, *.smr");
        } else if (!path.right(4).contains(QLatin1Char('.'))) {
            path += QStringLiteral(".xml");
        } else if (path.right(4).toLower() != QLatin1String(".xml")) {
            problem = QStringLiteral("Нужно добавить расширение файла: *.xml");
        }
        if (!problem.isEmpty()) {
            if (m_dialogs.ShowDialog(kSaveError, problem, IconWarning, ButtonsYesCancel) != DialogResult::Yes)
                return false;
            // After a bad extension the dialog reopens with the previous proposal.
            continue;
        }
        const int overwrite = confirmOverwrite(path);
        if (overwrite == OverwriteYes)
            return true;
        if (overwrite == OverwriteCancel)
            return false;
        // After a No to overwriting, the rejected path becomes the next proposal so the user can
        // edit it.
        request.proposedName = path;
    }
}

// The source is read before the target is asked for, so a file that cannot be parsed stops before
// any save dialog; doc holds the whole document in between. The open configuration is neither read
// nor changed.
FlowResult SettingsFiles::ConvertFiles(const SettingsFolders &folders, bool toContainer)
{
    FlowResult result;
    QString source, target;
    if (!chooseConvertSource(folders, toContainer, source)) {
        result.cancelled = true;
        return result;
    }
    XmlDocument doc;
    QString why;
    // why receives the reader's reason, which is shown under the format message.
    if (!ReadDocumentFile(source, doc, nullptr, &why)) {
        m_dialogs.message(QStringLiteral("Ошибка"), QStringLiteral("Возможно неверный формат файла\n") + why, IconError);
        return result;
    }
    if (!chooseConvertTarget(folders, toContainer, source, target)) {
        result.cancelled = true;
        return result;
    }
    result.path = target;
    if (!SaveDocumentFile(doc, target)) {
        m_dialogs.message(kSaveError, QStringLiteral("Невозможно сохранить файл\nвозможно диск защищен от записи"),
                          IconError);
        return result;
    }
    result.done = true;
    m_dialogs.message(QStringLiteral("Сохранения файла"), QStringLiteral("Файл:\n") + target + QStringLiteral("\nуспешно сохранен"),
                      IconInformation);
    return result;
}

// map selects the memory map over the report: caption, proposed-name suffix "_ModBus.txt" rather
// than ".txt", and the messages. Both go into the device's "Протокол" subfolder.
FlowResult SettingsFiles::WriteSettingsText(const SettingsFolders &folders, bool map)
{
    FlowResult result;
    const QString caption = map ? QStringLiteral("Создание карты памяти") : QStringLiteral("Создание протокола");
    ConfigurationInfo info;
    FileChooserRequest request;
    if (!prepareDeviceSave(folders, QStringLiteral("Протокол"), caption, QStringLiteral("Нет открытой конфигурации"), info,
                           request))
        return result;
    request.filter = QStringLiteral("*.txt|*.txt");
    request.proposedName = sanitizeFolderName(m_config.DeviceName()) + (map ? QStringLiteral("_ModBus.txt") : QStringLiteral(".txt"));
    const QString path = chooseSavePath(request, [](const FileChoice &choice) {
        // Only a name ending in a lowercase "txt" is kept; any other ending, "TXT" included, gets
        // ".txt" appended.
        return choice.path.right(3) == QLatin1String("txt") ? choice.path : choice.path + QStringLiteral(".txt");
    });
    if (path.isEmpty()) {
        result.cancelled = true;
        return result;
    }
    result.path = path;
    // The whole text is built in memory with the current time as its timestamp, then handed to
    // atomicfile::write in one call.
    if (!atomicfile::write(path, SettingsText(m_config, info, map, QDateTime::currentDateTime()))) {
        m_dialogs.message(caption, map ? QStringLiteral("Невозможно создать или сохранить карту памяти на диск")
                                       : QStringLiteral("Невозможно создать или сохранить протокол на диск"),
                          IconError);
        return result;
    }
    result.done = true;
    result.movedDataFolder = movedDataFolder(path);
    m_dialogs.message(caption, map ? QStringLiteral("Карта памяти успешно создана") : QStringLiteral("Протокол успешно создан"),
                      IconInformation);
    return result;
}
