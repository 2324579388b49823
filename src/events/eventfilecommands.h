#pragma once
// The event window's file commands: open an event file (with the open dialog
// or the file named on the command line) and save the list as ".slg",
// ".txt" or (administrator mode) ".xml" in the device's "События" folder of
// the project tree. Questions and file dialogs go through their seams.
#include "settings/projectplaces.h"
#include "settings/settingsfiles.h"

class DialogService;
class EventList;
class FileChooser;

class EventFileCommands
{
public:
    EventFileCommands(EventList &list, DialogService &dialogs, FileChooser &chooser);

    // With an empty path the open dialog asks for the file. A file that
    // cannot be read leaves the list as it was.
    FlowResult OpenEventFile(const SettingsFolders &folders, const QString &path = QString());
    // place: the connected device's place in the project tree.
    FlowResult SaveEventFile(const SettingsFolders &folders, const DevicePlace &place);

    // The name as saved: ".slg", ".txt" or ".xml" added by the filter chosen
    // (1, 2, 3) unless the name already ends in it.
    static QString withExtension(const QString &path, int filterIndex);

private:
    EventList &m_list;
    DialogService &m_dialogs;
    FileChooser &m_chooser;
};
