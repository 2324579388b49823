#pragma once
// "Сохр. карту памяти": where the measurement memory map goes (the device's
// "Протокол" folder in the project tree), the save dialog with its overwrite
// question, the writing and the closing message.
#include <QDateTime>
#include <QString>

class Configuration;
class DialogService;
class FileChooser;
class MeasurementDescription;

struct MapSaveResult
{
    bool done = false;
    QString path;
    QString movedDataFolder; // not empty: the new DataFolder
};

MapSaveResult WriteMeasurementMap(const MeasurementDescription &description, const Configuration &config,
                                  const QString &dataFolder, const QString &deviceName, DialogService &dialogs,
                                  FileChooser &chooser, const QDateTime &now);
