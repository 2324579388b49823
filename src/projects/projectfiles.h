#pragma once
// Folder rules of the project tree: which names may become folders, that every
// folder touched lies inside the project root, and deleting without following
// symbolic links.
#include <QString>

namespace projectfiles {

// True when a name may be a folder of the tree: not empty, not "." or "..",
// no "/" or "\", every character held by Windows-1251, no blank at either end.
bool isValidName(const QString &name);

// True when path lies strictly inside root (never root itself). Both are
// compared after making them absolute and clean, and the folder that holds
// path must resolve to a place inside root (a planted link cannot lead out).
bool isStrictlyInside(const QString &root, const QString &path);

// Deletes a folder with everything in it. Links are removed as links and never
// followed; read-only files are made writable first. The first failure stops
// the deletion and returns false. A folder that does not exist counts as deleted.
bool removeTree(const QString &folder);

// Deletes everything inside folder but the folder itself.
bool removeContents(const QString &folder);

// Removes folder and then each parent as long as it is empty, stopping at the
// first that is not and never touching root or anything outside it.
void removeEmptyFolders(const QString &folder, const QString &root);

// What a folder of the tree holds, for the question before it goes: settings
// files (in "Уставки"), signal records (their ".cfg" in "Осциллограммы"),
// event files (in "События") and files of any kind. Links are not followed.
struct FileCount
{
    int settingsFiles = 0;
    int records = 0;
    int eventFiles = 0;
    int files = 0;
};
FileCount countFiles(const QString &folder);

// Creates folder and its missing parents when it lies inside root.
bool makeFolder(const QString &folder, const QString &root);

} // namespace projectfiles
