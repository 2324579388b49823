#pragma once
// Reading a settings file (.suz or .xml) into a configuration: the one way the
// window, vlmctl and the tests load settings.
#include <QString>

class Configuration;
class DialogService;

struct SettingsLoad
{
    bool loaded = false;        // the file's settings are in the configuration
    bool linksComputed = false; // and its interdependencies were computed
    // Not loaded: "Неверный формат файла:\n<path>\n<reason>"; loaded without
    // its interdependencies: "Критическая ошибка вычисления взаимосвязей файла:\n<path>".
    QString error;
};

// A file that cannot be read leaves the configuration cleared. The messages
// of the interdependencies go to dialogs. The configuration's file name is the
// caller's choice (the window's first save asks for one).
SettingsLoad LoadSettings(Configuration &config, const QString &path, DialogService &dialogs);
