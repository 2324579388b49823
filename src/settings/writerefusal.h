#pragma once
// Settings whose interdependencies failed are never written to the device:
// rows whose links could not be worked out may hold values that belong
// together badly. One check and one text, for the window and the write chain.
class Configuration;
class DialogService;

// True (and the user told) when the open configuration must not be written.
bool RefuseWriteOfFailedLinks(const Configuration &config, DialogService &dialogs);

extern const char *const kWriteRefusedText;
