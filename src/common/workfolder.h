#pragma once
// The folder the programs keep their data in (Config.ini, projects, base
// configurations). Paths use "/" and end with one.
#include <QString>

// The first of: $VLM_HOME; ~/Documents/VLM/ when it exists; the program's own
// folder when it is writable and not a system one (/usr/...); ~/.local/share/VLM/
// (created).
QString resolveWorkFolder();

// A folder path with "/" separators and one trailing "/".
QString withSlash(const QString &folder);
