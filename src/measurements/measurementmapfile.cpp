/*
 * Saves the memory map text to a file the user chooses. It reads the configuration identity and
 * makes sure the projects folder and the device's protocol folder exist. It then asks for a path,
 * with an overwrite question, writes the text through an atomic write and reports the outcome. The
 * result tells whether the file was written and, when the path lies in a projects folder, gives
 * the folder above it.
 */
#include "measurements/measurementmapfile.h"

#include "common/atomicfile.h"
#include "common/dialogservice.h"
#include "common/filechooser.h"
#include "measurements/measurementmap.h"
#include "settings/configurationinfo.h"
#include "settings/projectplaces.h"

#include <QFileInfo>

namespace {

const QString kCaption = QStringLiteral("Создание карты памяти");
const QString kSaveError = QStringLiteral("Ошибка сохранения файла");

} // namespace

MapSaveResult WriteMeasurementMap(const MeasurementDescription &description, const Configuration &config,
                                  const QString &dataFolder, const QString &deviceName, DialogService &dialogs,
                                  FileChooser &chooser, const QDateTime &now)
{
    MapSaveResult result;
    ConfigurationInfo info;
    ReadConfigurationInfo(config, info);
    // Without the projects folder nothing is written.
    if (!EnsureFolder(dataFolder, projectsFolderName())) {
        dialogs.message(kSaveError, QStringLiteral("Ошибка!\nВозможно диск защищен от записи"), IconError);
        return result;
    }
    QString folder = DeviceFolder(dataFolder + projectsFolderName() + QLatin1Char('/'), DevicePlace::fromInfo(info),
                                  deviceName);
    // If the protocol folder cannot be made, the chooser starts in the device folder.
    if (EnsureFolder(folder, QStringLiteral("Протокол")))
        folder += QStringLiteral("Протокол/");
    FileChooserRequest request;
    request.mode = FileChooserRequest::Save;
    request.filter = QStringLiteral("*.txt|*.txt");
    request.startFolder = folder;
    request.proposedName = deviceName + QStringLiteral("_Msr_ModBus.txt");
    QString path;
    for (;;) {
        path = chooser.ChooseFile(request).path;
        // An empty path means the chooser was cancelled.
        if (path.isEmpty())
            return result;
        // Any name not ending in txt gets .txt appended, e.g. map becomes map.txt.
        if (!path.endsWith(QLatin1String("txt")))
            path += QStringLiteral(".txt");
        if (!QFileInfo::exists(path))
            break;
        // Yes overwrites, No reopens the chooser, and any other answer cancels.
        const DialogResult answer =
            dialogs.ShowDialog(kSaveError, QStringLiteral("Файл: ") + path + QStringLiteral(" уже существует.\nПерезаписать?"),
                               IconWarning, ButtonsYesNoCancel);
        if (answer == DialogResult::Yes)
            break;
        if (answer != DialogResult::No)
            return result;
    }
    if (!atomicfile::write(path, MeasurementMapText(description, info, now))) {
        dialogs.message(kCaption, QStringLiteral("Невозможно создать или сохранить карту памяти на диск"), IconError);
        return result;
    }
    // When the projects folder name appears after the start of the path, the part before it is
    // returned as the new data folder.
    const qsizetype projects = path.indexOf(projectsFolderName());
    if (projects > 0)
        result.movedDataFolder = path.left(projects);
    dialogs.message(kCaption, QStringLiteral("Карта памяти успешно создана"), IconInformation);
    result.done = true;
    result.path = path;
    return result;
}
