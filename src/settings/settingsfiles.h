#pragma once
// The settings file commands: open, save, save as, close, the conversions of
// administrator mode, and the settings report and memory map. Every question
// goes through the DialogService, every file dialog through the FileChooser,
// so the flows run the same in the window, in vlmctl and in tests.
#include <QString>

#include <functional>

class Configuration;
class DialogService;
class FileChooser;
class OperationHost;

// The program state the flows read: the shell owns it and takes back a moved
// data folder from the result.
struct SettingsFolders
{
    QString DataFolder; // ends in "/"
    bool AdminMode = false;
};

// The open dialog of a document kept in the project tree (kind "Файл уставок",
// extension "suz"): it starts in "Проекты" when there is one and offers the
// plain ".xml" form in administrator mode.
struct FileChooserRequest projectOpenRequest(const SettingsFolders &folders, const QString &kind,
                                             const QString &extension);

struct FlowResult
{
    bool done = false;         // the command did what it was asked
    bool cancelled = false;    // the user stopped it
    QString path;              // the file opened or written
    QString movedDataFolder;   // not empty: the new DataFolder
};

class SettingsFiles
{
public:
    SettingsFiles(Configuration &config, DialogService &dialogs, FileChooser &chooser,
                  OperationHost *host = nullptr);

    // "Открыть": the open dialog, then LoadSettingsFile.
    FlowResult OpenSettingsFile(const SettingsFolders &folders);
    // Opens a settings file without a dialog (also the command line's file).
    FlowResult LoadSettingsFile(const SettingsFolders &folders, const QString &path);
    // "Сохранить": onto SettingsFileName without a word, else SaveSettingsAs.
    FlowResult SaveSettings(const SettingsFolders &folders);
    // "Сохранить как".
    FlowResult SaveSettingsAs(const SettingsFolders &folders);
    // "Закрыть все" and before every open: may offer to save. False when the
    // user cancelled, or chose to save and the save did not happen (the
    // configuration stays).
    bool CloseConfiguration(const SettingsFolders &folders, FlowResult *saved = nullptr);
    // "xml => suz, sme, smr" (true) and "suz, sme, smr => xml" (false).
    FlowResult ConvertFiles(const SettingsFolders &folders, bool toContainer);
    // "Сохр. карту памяти" (true) and "Сохр. протокол" (false).
    FlowResult WriteSettingsText(const SettingsFolders &folders, bool map);

private:
    // Before a save into the device's folder of the project tree (plus sub):
    // the configuration's identity and the dialog's start; false (after its
    // message) without a configuration or when "Проекты" cannot be made.
    bool prepareDeviceSave(const SettingsFolders &folders, const QString &sub, const QString &caption,
                           const QString &noConfiguration, struct ConfigurationInfo &info,
                           struct FileChooserRequest &request);
    // The save dialog until a path is taken (overwrite confirmed); empty on cancel.
    QString chooseSavePath(const struct FileChooserRequest &request,
                           const std::function<QString(const struct FileChoice &)> &pathOf);
    // Asks before replacing an existing file: Yes, No (choose again) or Cancel.
    int confirmOverwrite(const QString &path);
    bool chooseConvertSource(const SettingsFolders &folders, bool toContainer, QString &path);
    bool chooseConvertTarget(const SettingsFolders &folders, bool toContainer, const QString &source, QString &path);

    Configuration &m_config;
    DialogService &m_dialogs;
    FileChooser &m_chooser;
    OperationHost *m_host;
};
