/*
 * Keeps a tree of projects that mirrors the folders under the work folder's project root, where
 * each device folder holds a settings folder with one ".suz" file and its "Path.ini". ScanProjects
 * rebuilds the tree from the "Path.ini" files it finds. Inserting, renaming, deleting and
 * renumbering change the disk first and the tree after. FileBackup copies and reverse folder
 * renames put the disk back when a later step fails. Dialogs go through DialogService, trash,
 * folder opening and program start through Desktop, and type and number entry through
 * DeviceChooser. m_order is shared state: LoadOrderCode fills it before the chooser edits it, and
 * RewriteConfiguration stamps it into the files.
 */
#include "projects/projecteditor.h"

#include "projects/projectfiles.h"

#include "common/atomicfile.h"
#include "common/desktop.h"
#include "common/dialogservice.h"
#include "common/inifile.h"
#include "common/pathini.h"
#include "common/workfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using projectfiles::isStrictlyInside;

namespace {

// Ends with a slash so it can be appended straight to a folder path; addFromPathIni compares a
// folder name plus '/' against it.
const QString kSettings = QStringLiteral("Уставки/");
const QString kPathIni = QStringLiteral("Path.ini");
const QString kNone = QStringLiteral("---");
// Longest name a level may take; refuseName enforces it, and InsertNode switches to the short word
// when a numbered default name would exceed it.
constexpr int kMaxName = 13;
// Folders nested deeper than this below the scanned folder are silently not visited.
constexpr int kMaxScanDepth = 32;

// A file as it was before an operation, so that a failed operation can put it back.
struct FileBackup
{
    QString path;
    bool existed = false;
    // Contents as read when the backup was taken; left empty when the file did not exist.
    QByteArray bytes;

    // Reads the whole file into memory, so a backup should be taken before the operation touches
    // the path.
    static FileBackup of(const QString &path)
    {
        FileBackup b{path, QFileInfo::exists(path), {}};
        QFile f(path);
        if (b.existed && f.open(QIODevice::ReadOnly))
            b.bytes = f.readAll();
        return b;
    }
    // A file that existed gets its old bytes back through atomicfile::write; one that did not is
    // removed, which undoes a file the operation created. Failures are not reported.
    void restore() const
    {
        if (existed)
            atomicfile::write(path, bytes);
        else
            QFile::remove(path);
    }
};

// The default branch serves KindConnection and any other kind.
QString levelWord(int kind)
{
    switch (kind) {
    case KindObject: return QStringLiteral("Объект");
    case KindSubstation: return QStringLiteral("Подстанция");
    default: return QStringLiteral("Присоединение");
    }
}

// Only the two long words are shortened: "Присоединение" already has 13 characters, so
// "Присоединение1" (14) becomes "Присоед.1"; "Объект" never needs it.
QString shortWord(int kind)
{
    switch (kind) {
    case KindSubstation: return QStringLiteral("Подстан.");
    case KindConnection: return QStringLiteral("Присоед.");
    default: return levelWord(kind);
    }
}

QString renameCaption(int kind)
{
    switch (kind) {
    case KindSubstation: return QStringLiteral("Переименование подстанции");
    case KindConnection: return QStringLiteral("Переименование присоединения");
    default: return QStringLiteral("Переименование объекта");
    }
}

// "Path.ini" always lies beside the settings file, in the same "Уставки" folder.
QString pathIniOf(const QString &settingsFile)
{
    return QFileInfo(settingsFile).path() + QLatin1Char('/') + kPathIni;
}

// Removes one trailing slash so QDir::rename and the parent-path logic see a folder name rather
// than an empty last component.
QString trimSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

// A single rename with no fallback; callers check the result and undo on their own.
bool renameFolder(const QString &from, const QString &to)
{
    return QDir().rename(trimSlash(from), trimSlash(to));
}

} // namespace

// Both the project root and the folder of base configurations sit directly under the work folder
// and end with '/'.
ProjectEditor::ProjectEditor(const QString &workFolder, DialogService &dialogs, Desktop &desktop,
                             DeviceChooser &chooser, QObject *parent)
    : QObject(parent), m_dialogs(dialogs), m_desktop(desktop), m_chooser(chooser),
      m_root(withSlash(workFolder) + QStringLiteral("Проекты/")),
      m_base(withSlash(workFolder) + QStringLiteral("Конфигурации/"))
{
    // The edit ends first; its dialogs come after the editor has closed.
    connect(&m_tree, &ProjectTree::textEdited, this,
            [this](const QModelIndex &index, const QString &oldText, const QString &newText) {
                // A persistent index follows the node if rows move before the queued call runs,
                // and turns invalid if the node is removed meanwhile.
                const QPersistentModelIndex node(index);
                // Queued so that TreeViewEdited, and any editAgainRequested it emits, runs only
                // after the view's editor has finished.
                QMetaObject::invokeMethod(
                    this,
                    [this, node, oldText, newText] {
                        if (node.isValid())
                            TreeViewEdited(node, oldText, newText);
                    },
                    Qt::QueuedConnection);
            });
}

// Lists the device types as the names of the ".suz" files in the base folder, sorted by name;
// completeBaseName drops only the last suffix, so "A.B.suz" gives "A.B".
QStringList ProjectEditor::baseTypes() const
{
    QStringList types;
    const QFileInfoList files = QDir(m_base).entryInfoList({QStringLiteral("*.suz")}, QDir::Files, QDir::Name);
    for (const QFileInfo &f : files)
        types.append(f.completeBaseName());
    return types;
}

// Seeds only when the base folder is missing; an existing folder counts as success even when
// empty. A failed copy does not stop the others, but makes the result false.
bool ProjectEditor::seedBaseConfigurations(const QString &shippedFolder)
{
    if (QFileInfo::exists(m_base))
        return true;
    const QFileInfoList files =
        QDir(shippedFolder).entryInfoList({QStringLiteral("*.suz")}, QDir::Files, QDir::Name);
    if (files.isEmpty() || !QDir().mkpath(m_base))
        return false;
    bool ok = true;
    for (const QFileInfo &f : files)
        ok = QFile::copy(f.absoluteFilePath(), m_base + f.fileName()) && ok;
    return ok;
}

// Tree path below the project root; for a device this is its own folder.
QString ProjectEditor::folderOf(const QModelIndex &index) const
{
    return m_root + m_tree.NodePath(index);
}

// The type is the device name before its last dash: a device "ABC-0001" uses "<device
// folder>/Уставки/ABC.suz".
QString ProjectEditor::settingsFileOf(const QModelIndex &device) const
{
    QString type;
    splitDeviceName(m_tree.text(device), &type, nullptr);
    return folderOf(device) + kSettings + type + QStringLiteral(".suz");
}

// Splits at the last dash: "A-B-0007" gives type "A-B" and number "0007". Without a dash the type
// is the whole name, the number is empty and the result is false. A leading dash, as in "-5",
// gives an empty type and also false.
bool ProjectEditor::splitDeviceName(const QString &name, QString *type, QString *number)
{
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (type)
        *type = dash < 0 ? name : name.left(dash);
    if (number)
        *number = dash < 0 ? QString() : name.mid(dash + 1);
    return dash > 0;
}

// ---- scan -------------------------------------------------------------------

void ProjectEditor::ScanProjects(const QString &folder)
{
    // Filled during the recursion with every "Path.ini" that addFromPathIni refused.
    m_skipped.clear();
    scanFolder(folder, 0);
    Q_EMIT expandAllRequested();
    if (m_skipped.isEmpty())
        return;
    // Lists at most ten paths; with 14 skipped the message shows ten lines and then "... и еще 4".
    constexpr int kShown = 10;
    QStringList lines;
    for (const QString &path : m_skipped.mid(0, kShown))
        lines.append(QDir::toNativeSeparators(path));
    if (m_skipped.size() > kShown)
        lines.append(QStringLiteral("... и еще %1").arg(m_skipped.size() - kShown));
    m_dialogs.message(QStringLiteral("Поиск проектов"),
                      QStringLiteral("Не показаны устройства, чьи файлы Path.ini лежат не в папке "
                                     "\"Уставки\" устройства\nили не подходят к дереву:\n") +
                          lines.join(QLatin1Char('\n')),
                      IconWarning);
}

void ProjectEditor::scanFolder(const QString &folder, int depth)
{
    if (depth > kMaxScanDepth)
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue; // a link may lead out of the tree or round in a circle
        // Files other than "Path.ini" are ignored.
        if (entry.isDir())
            scanFolder(entry.filePath(), depth + 1);
        else if (entry.fileName() == kPathIni && !addFromPathIni(entry.filePath()))
            m_skipped.append(entry.filePath());
    }
}

// The node comes from the folders the file lies in: root / up to three levels
// / device / "Уставки" / "Path.ini". The file only says which levels those
// folders are; where it names other places, the folders win and the device is
// marked, so that a copied folder never stands in for its original.
bool ProjectEditor::addFromPathIni(const QString &path)
{
    const QString settingsFolder = QFileInfo(path).path();
    // The file must lie directly in a folder named "Уставки"; anywhere else it is refused.
    if (QFileInfo(settingsFolder).fileName() + QLatin1Char('/') != kSettings)
        return false;
    // Folder names from the root down to the device: root/Obj/Sub/Dev/Уставки/Path.ini gives
    // ["Obj","Sub","Dev"]. A file outside the root yields ".." and is refused. At most three
    // levels plus the device are allowed.
    QStringList levels = QDir(m_root).relativeFilePath(QFileInfo(settingsFolder).path()).split(QLatin1Char('/'));
    if (levels.isEmpty() || levels.size() > 4 || levels.contains(QStringLiteral("..")) ||
        levels.contains(QStringLiteral(".")))
        return false;
    for (const QString &level : levels) {
        if (!projectfiles::isValidName(level))
            return false;
    }
    // The last folder names the device; what remains are the levels above it.
    const QString device = levels.takeLast();

    IniFile ini;
    if (!ini.load(path))
        return false;
    QStringList values;
    QList<int> kinds;
    // Missing or empty keys become kNone. Each named key among the first three adds the kind of
    // its position, counted from KindObject, so Object "---", Substation "S", Connection "C" give
    // offsets 1 and 2. "Device" never adds a kind.
    for (const char *key : {"Object", "Substation", "Connection", "Device"}) {
        QString value = ini.value(QStringLiteral("Dirs"), QLatin1String(key), kNone);
        if (value.isEmpty())
            value = kNone;
        if (value != kNone && values.size() < 3)
            kinds.append(KindObject + int(values.size()));
        values.append(value);
    }
    // The level names the file gives, with the unnamed ones dropped, compared in order with the
    // folders.
    QStringList named = values.mid(0, 3);
    named.removeAll(kNone);
    const bool agrees = named == levels && values.at(3) == device;
    // When the file names a different number of levels than there are folders, its kinds cannot be
    // matched, so the levels count down from KindObject.
    if (kinds.size() != levels.size()) {
        kinds.clear(); // the file cannot say which levels these are: from the top
        for (int i = 0; i < levels.size(); ++i)
            kinds.append(KindObject + i);
    }

    // Levels already in the tree keep their kind; the rest must still fit below.
    QModelIndex reached = m_tree.rootIndex();
    int i = 0;
    for (; i < levels.size(); ++i) {
        const QModelIndex next = m_tree.child(reached, levels.at(i));
        if (!next.isValid())
            break;
        // A device on the way means this folder lies inside another device's folder.
        if (m_tree.kind(next) == KindDevice)
            return false;
        reached = next;
    }
    // A dry run before anything is added: each new level takes at least its proposed kind and at
    // least one more than its parent. For example, a proposed KindObject below an existing object
    // becomes the next kind. Passing KindConnection refuses the file, and no partial nodes are
    // left behind.
    int below = m_tree.kind(reached);
    for (int j = i; j < levels.size(); ++j) {
        below = qMax(kinds.at(j), below + 1);
        if (below > KindConnection)
            return false;
    }
    // A device node can already exist only when every level above it was found.
    const QModelIndex existing = i == levels.size() ? m_tree.child(reached, device) : QModelIndex();
    // A second "Path.ini" for a device already in the tree counts as accepted; a level of the same
    // name refuses the file.
    if (existing.isValid())
        return m_tree.kind(existing) == KindDevice;
    // Adds the missing levels with the same kinds the dry run checked.
    for (; i < levels.size(); ++i)
        reached = m_tree.addChild(reached, qMax(kinds.at(i), m_tree.kind(reached) + 1), levels.at(i));
    const QModelIndex added = m_tree.addChild(reached, KindDevice, device);
    // The note keeps the four names the file gave, so the tree can show that this device's
    // "Path.ini" disagrees with its folders.
    if (!agrees)
        m_tree.setPathIniNote(added, values.join(QStringLiteral(" / ")));
    return true;
}

void ProjectEditor::reload()
{
    // Clears first so that nodes whose folders are gone do not survive the scan.
    m_tree.clear();
    ScanProjects(m_root);
}

void ProjectEditor::RefreshTree()
{
    reload();
    m_dialogs.message(QStringLiteral("Обновление окна"), QStringLiteral("Окно обновлено успешно"), IconInformation);
}

// ---- levels -----------------------------------------------------------------

QModelIndex ProjectEditor::InsertNode(const QModelIndex &selected, int kind)
{
    // A new level goes only below a valid node of a smaller kind, and only object, substation or
    // connection levels can be created here.
    if (kind < KindObject || kind > KindConnection || m_tree.kind(selected) < 0 || m_tree.kind(selected) >= kind)
        return {};
    const QString word = levelWord(kind);
    QString name = word;
    // Takes the first free name among the word, then word1, word2 and so on; hasTwin checks the
    // siblings below selected.
    for (int n = 1; m_tree.hasTwin(selected, name); ++n) {
        name = word + QString::number(n);
        if (name.size() > kMaxName)
            name = shortWord(kind) + QString::number(n);
    }
    // The node exists in the tree alone: no folder is made until a device is inserted below it.
    const QModelIndex added = m_tree.addChild(selected, kind, name);
    Q_EMIT expandRequested(selected);
    // Tells TreeViewEdited that this edit names a node with nothing on disk, so no folder is
    // renamed.
    m_newNode = true;
    m_tree.setEditable(true);
    Q_EMIT editRequested(added);
    return added;
}

// Only levels are renamed in the tree; a device's name changes through ChangeDeviceNumber.
bool ProjectEditor::startRename(const QModelIndex &index)
{
    const int kind = m_tree.kind(index);
    if (kind < KindObject || kind > KindConnection)
        return false;
    m_newNode = false;
    m_tree.setEditable(true);
    Q_EMIT editRequested(index);
    return true;
}

// Returns true after showing why the name was refused; the length is checked before the other name
// rules.
bool ProjectEditor::refuseName(int kind, const QString &name)
{
    if (name.size() > kMaxName) {
        m_dialogs.message(QStringLiteral("Переименование объекта"),
                          QStringLiteral("Введенное имя слишком длинное.\nМаксимум 13 символов."), IconWarning);
        return true;
    }
    if (!projectfiles::isValidName(name)) {
        m_dialogs.message(renameCaption(kind),
                          QStringLiteral("Недопустимое имя: \"%1\".\nИмя не может быть пустым, \".\" или \"..\",\n"
                                         "начинаться или кончаться пробелом\nи содержать / или \\.")
                              .arg(name),
                          IconWarning);
        return true;
    }
    return false;
}

bool ProjectEditor::TreeViewEdited(const QModelIndex &index, const QString &oldText, const QString &newText)
{
    const int kind = m_tree.kind(index);
    // Non-level nodes and unchanged text end the edit with nothing changed.
    if (kind < KindObject || kind > KindConnection || oldText == newText) {
        m_tree.setEditable(false);
        return false;
    }
    if (refuseName(kind, newText)) {
        m_tree.setEditable(false);
        return false;
    }
    // A sibling with the same name shows the message and reopens the editor, which stays editable.
    // The index is passed so the node is not compared with itself.
    if (m_tree.hasTwin(index.parent(), newText, index)) {
        static const QStringList twins{QStringLiteral("Такой объект уже существует"),
                                       QStringLiteral("Такая подстанция уже существует"),
                                       QStringLiteral("Такое присоединение уже существует")};
        // The message list is indexed by kind - 1, which matches the object, substation and
        // connection kinds as ordered here.
        m_dialogs.message(renameCaption(kind), twins.at(kind - 1), IconWarning);
        Q_EMIT editAgainRequested(index);
        return false;
    }
    m_tree.setEditable(false);
    // The new text goes into the tree before RenameFolder runs, because settingsFileOf builds the
    // device paths from the tree and must already point into the renamed folder.
    m_tree.setText(index, newText);
    // A freshly inserted node has no folder yet, so only the tree changes.
    if (m_newNode)
        return true;
    if (!RenameFolder(index, oldText, newText)) {
        // The tree goes back to the old name when the disk could not follow.
        m_tree.setText(index, oldText);
        return false;
    }
    static const QStringList done{QStringLiteral("Объект успешно переименован"),
                                  QStringLiteral("Подстанция успешно переименована"),
                                  QStringLiteral("Присоединение успешно переименовано")};
    m_dialogs.message(renameCaption(kind), done.at(kind - 1), IconInformation);
    return true;
}

bool ProjectEditor::RenameFolder(const QModelIndex &index, const QString &oldText, const QString &newText)
{
    const QList<QModelIndex> devices = m_tree.devicesBelow(index);
    // Without devices below, the level has no folder of its own to rename.
    if (devices.isEmpty())
        return true; // nothing on disk yet
    const QString parent = folderOf(index.parent());
    const QString from = parent + oldText, to = parent + newText;
    const auto folderFailed = [this] {
        m_dialogs.message(QStringLiteral("Переименование папки"), QStringLiteral("Ошибка переименования папки"),
                          IconError);
        return false;
    };
    // A change of letter case only may find the target existing, since on a case-insensitive file
    // system it is the same folder; such a rename is let through.
    const bool caseOnly = oldText.compare(newText, Qt::CaseInsensitive) == 0;
    if (!isStrictlyInside(m_root, from) || !isStrictlyInside(m_root, to) || !QFileInfo(from).isDir() ||
        (QFileInfo::exists(to) && !caseOnly) || !renameFolder(from, to))
        return folderFailed();

    // Backups are taken after the folder rename, so their paths lie under the new name. undo
    // restores them first and only then renames the folder back.
    QList<FileBackup> backups;
    QList<QPersistentModelIndex> rewritten;
    const auto undo = [&] {
        for (const FileBackup &b : backups)
            b.restore();
        renameFolder(to, from);
        return false;
    };
    for (const QModelIndex &device : devices) {
        DevicePlaceNames names;
        m_tree.NodePath(device, &names);
        const QString file = settingsFileOf(device);
        // The message shows the old path: the part after the new folder is taken from file and put
        // after from. The device is skipped, so its files and note stay as they were.
        if (!QFileInfo::exists(file)) {
            m_dialogs.message(QStringLiteral("Поиск устройства"),
                              QStringLiteral("Файл: ") + QDir::toNativeSeparators(from + file.mid(to.size())) + QLatin1Char('\n') +
                                  QStringLiteral("не найден. Переименовать невозможно"),
                              IconError);
            continue;
        }
        backups.append(FileBackup::of(file));
        backups.append(FileBackup::of(pathIniOf(file)));
        // One failing device undoes every device rewritten before it, and the folder rename as
        // well.
        if (!writeDeviceNames(file, names))
            return undo();
        rewritten.append(device);
    }
    // Notes are cleared only for devices whose files were rewritten.
    for (const QPersistentModelIndex &device : rewritten)
        m_tree.setPathIniNote(device, QString());
    return true;
}

// The names of the tree go into a device's settings file (serial number and
// order code kept) and then into its "Path.ini".
bool ProjectEditor::writeDeviceNames(const QString &file, const DevicePlaceNames &names)
{
    // The number is taken from the device name after its last dash.
    QString number;
    splitDeviceName(names.device, nullptr, &number);
    TOrderData order;
    // The order is read from the same file so that rewriting in place keeps its code; if reading
    // fails, the order stays empty, which also leaves the file's code as it is.
    LoadOrderCode(file, order);
    // Source and target are the same file. This method takes no backups; its callers do.
    if (!isStrictlyInside(m_root, file) || !RewriteConfiguration(file, file, names, number, order)) {
        m_dialogs.message(QStringLiteral("Перезепись файла"), QStringLiteral("Ошибка перезаписи файла конфигурации"),
                          IconError);
        return false;
    }
    // "Path.ini" is written only after the settings file succeeded.
    return WritePathIni(pathIniOf(file), names);
}

bool ProjectEditor::RewritePathIni(const QModelIndex &device)
{
    if (m_tree.kind(device) != KindDevice)
        return false;
    DevicePlaceNames names;
    m_tree.NodePath(device, &names);
    const QString file = settingsFileOf(device);
    bool ok = false;
    // Without a settings file, "Path.ini" is the only file that holds the names.
    if (!QFileInfo::exists(file)) {
        ok = WritePathIni(pathIniOf(file), names); // nothing else holds the names
    } else {
        const FileBackup fileBefore = FileBackup::of(file), iniBefore = FileBackup::of(pathIniOf(file));
        ok = writeDeviceNames(file, names);
        // Either step failing puts both files back as they were before.
        if (!ok) {
            fileBefore.restore();
            iniBefore.restore();
        }
    }
    if (!ok)
        return false;
    m_tree.setPathIniNote(device, QString());
    m_dialogs.message(QStringLiteral("Исправление Path.ini"),
                      QStringLiteral("Path.ini и файл конфигурации записаны по папкам:\n") +
                          m_tree.NodePath(device).chopped(1).replace(QLatin1Char('/'), QStringLiteral(" / ")),
                      IconInformation);
    return true;
}

bool ProjectEditor::DeleteNode(const QModelIndex &index)
{
    switch (m_tree.kind(index)) {
    case KindRoot: return deleteAll();
    case KindDevice: return deleteDevice(index);
    // An invalid index, for which the tree reports kind -1, deletes nothing.
    case -1: return false;
    default: return deleteLevel(index);
    }
}

// What goes with a node, for the question: its devices and their files.
QString ProjectEditor::deletionNote(const QModelIndex &index) const
{
    // All files below the node's folder, counted before anything is deleted.
    const QString folder = trimSlash(folderOf(index));
    const projectfiles::FileCount count = projectfiles::countFiles(folder);
    QString note;
    if (m_tree.kind(index) == KindDevice) {
        // A device's settings go; what the configurator wrote beside them stays.
        const QString file = settingsFileOf(index);
        // Files in the device folder outside its settings folder: 12 files in the device folder
        // with 2 in "Уставки" give 10 kept.
        const int kept = count.files - projectfiles::countFiles(QFileInfo(file).path()).files;
        note = QStringLiteral("\n\nБудет удален файл уставок %1 с Path.ini.").arg(QFileInfo(file).fileName());
        if (kept > 0)
            note += QStringLiteral("\nОсциллограммы, события и протоколы устройства (файлов — %1) останутся в его папке.")
                        .arg(kept);
    } else {
        QStringList parts{QStringLiteral("устройств — %1").arg(m_tree.devicesBelow(index).size()),
                          QStringLiteral("файлов уставок — %1").arg(count.settingsFiles)};
        if (count.records > 0)
            parts.append(QStringLiteral("осциллограмм — %1").arg(count.records));
        if (count.eventFiles > 0)
            parts.append(QStringLiteral("файлов событий — %1").arg(count.eventFiles));
        note = QStringLiteral("\n\nБудут удалены: ") + parts.join(QStringLiteral(", ")) +
               QStringLiteral(" (всего файлов — %1).").arg(count.files);
    }
    QStringList unsaved, unknown;
    const QList<QModelIndex> devices =
        m_tree.kind(index) == KindDevice ? QList<QModelIndex>{index} : m_tree.devicesBelow(index);
    for (const QModelIndex &device : devices) {
        // The unsaved-edits callback is optional; when it is not set, no device is checked.
        if (!m_unsaved)
            break;
        // No answer counts a device as unknown, true as unsaved; false adds nothing.
        const std::optional<bool> held = m_unsaved(settingsFileOf(device));
        if (!held || *held)
            (held ? unsaved : unknown).append(m_tree.text(device));
    }
    // askDelete raises the icon to a warning only for this line's "не сохранены". The text for
    // devices with no answer does not contain those words, so it keeps the question icon.
    if (!unsaved.isEmpty())
        note += QStringLiteral("\n\nВнимание: уставки открыты в VLM и не сохранены: ") + unsaved.join(QStringLiteral(", ")) +
                QStringLiteral(".");
    if (!unknown.isEmpty())
        note += QStringLiteral("\n\nВнимание: VLM запущен, но не ответил, не открыты ли в нём несохранённые уставки: ") +
                unknown.join(QStringLiteral(", ")) + QStringLiteral(".");
    return note + QStringLiteral("\nФайлы будут перемещены в корзину.");
}

bool ProjectEditor::askDelete(const QString &caption, const QString &question, const QModelIndex &index)
{
    // Without a node there is nothing to count, so only the trash line is shown.
    const QString note = index.isValid() ? deletionNote(index) : QStringLiteral("\nФайлы будут перемещены в корзину.");
    const int icon = note.contains(QStringLiteral("не сохранены")) ? IconWarning : IconQuestion;
    return m_dialogs.ShowDialog(caption, question + note, icon, ButtonsYesCancel) == DialogResult::Yes;
}

// Each path goes to the trash; where the desktop has none, only after the
// user has agreed (once) to delete for good.
ProjectEditor::Discarded ProjectEditor::discard(const QStringList &paths, const QString &caption)
{
    // The first failure stops the loop, and paths handled before it stay gone. A missing path
    // fails unless it is a dangling link.
    bool agreed = false;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if ((!info.exists() && !info.isSymLink()) || !isStrictlyInside(m_root, path))
            return Discarded::Failed;
        if (m_desktop.moveToTrash(path))
            continue;
        // The user is asked only at the first path the trash refuses; every later refused path is
        // then removed for good without asking again.
        if (!agreed &&
            m_dialogs.ShowDialog(caption,
                                 QStringLiteral("Корзина недоступна для:\n") + QDir::toNativeSeparators(path) +
                                     QStringLiteral("\nУдалить безвозвратно?"),
                                 IconWarning, ButtonsYesCancel) != DialogResult::Yes)
            return Discarded::Cancelled;
        agreed = true;
        // A link to a folder is removed as a file, so its target is left untouched.
        const bool gone = info.isDir() && !info.isSymLink() ? projectfiles::removeTree(path) : QFile::remove(path);
        if (!gone)
            return Discarded::Failed;
    }
    return Discarded::Done;
}

bool ProjectEditor::deleteAll()
{
    const QString caption = QStringLiteral("Удаление проектов");
    // An empty tree deletes nothing and asks nothing.
    if (m_tree.rowCount(m_tree.rootIndex()) == 0 ||
        !askDelete(caption, QStringLiteral("Вы действительно хотите удалить все проекты?"), m_tree.rootIndex()))
        return false;
    QStringList entries;
    // Every entry in the root goes, including hidden and system ones and ones the tree does not
    // show.
    for (const QFileInfo &entry :
         QDir(m_root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries.append(entry.filePath());
    const Discarded result = discard(entries, caption);
    if (result != Discarded::Done) {
        if (result == Discarded::Failed)
            m_dialogs.message(caption, QStringLiteral("Ошибка удаления"), IconError);
        // A partial deletion leaves the disk between states, so the tree is rebuilt from it.
        reload(); // some may have gone
        return false;
    }
    m_tree.clear();
    m_dialogs.message(caption, QStringLiteral("Все проекты успешно удалены"), IconInformation);
    return true;
}

bool ProjectEditor::deleteDevice(const QModelIndex &device)
{
    const QString name = m_tree.text(device);
    const QString caption = QStringLiteral("Удаление конфигурации");
    if (!askDelete(caption, QStringLiteral("Вы действительно хотите удалить \"%1\"?").arg(name), device))
        return false;
    const QString file = settingsFileOf(device);
    QStringList present;
    // A file already removed by hand counts as deleted, as long as one was there.
    for (const QString &f : {file, pathIniOf(file)}) {
        if (QFileInfo::exists(f) || QFileInfo(f).isSymLink())
            present.append(f);
    }
    const bool inside = isStrictlyInside(m_root, file);
    // Neither file on disk is treated as a failure, but one with its own message.
    const Discarded result = inside && !present.isEmpty() ? discard(present, caption) : Discarded::Failed;
    if (result == Discarded::Cancelled)
        return false;
    if (result == Discarded::Failed) {
        const bool nothing = inside && present.isEmpty();
        m_dialogs.message(caption,
                          QStringLiteral("Ошибка удаление конфигурация ") + name +
                              (nothing ? QStringLiteral("\nНа диске нет файлов устройства:\n") +
                                             QDir::toNativeSeparators(QFileInfo(file).path())
                                       : QString()),
                          IconError);
        if (nothing)
            reload(); // the tree shows what the disk holds
        return false;
    }
    m_tree.removeNode(device);
    // Folders left empty by the deletion are cleared, starting at the settings folder and bounded
    // by the root.
    projectfiles::removeEmptyFolders(QFileInfo(file).path(), m_root);
    m_dialogs.message(caption, QStringLiteral("Конфигурация \"%1\" успешно удалена").arg(name), IconInformation);
    return true;
}

bool ProjectEditor::deleteLevel(const QModelIndex &index)
{
    static const QStringList words{QStringLiteral("объекта"), QStringLiteral("подстанции"),
                                   QStringLiteral("присоединения")};
    // Indexed by kind - 1; DeleteNode sends only the level kinds here.
    const QString word = words.at(m_tree.kind(index) - 1);
    const QString caption = QStringLiteral("Удаление ") + word;
    if (!askDelete(caption, QStringLiteral("Вы действительно хотите удалить: \"%1\"?").arg(m_tree.text(index)), index))
        return false;
    const QString folder = trimSlash(folderOf(index));
    // Only a level that holds no device may be without a folder: it exists in
    // the tree alone. Any other missing folder means the tree is stale.
    const bool there = QFileInfo(folder).isDir();
    if (!there && !m_tree.devicesBelow(index).isEmpty()) {
        m_dialogs.message(caption,
                          QStringLiteral("Ошибка удаления\nПапка не найдена:\n") + QDir::toNativeSeparators(folder),
                          IconError);
        reload();
        return false;
    }
    // A tree-only level with no folder counts as deleted at once.
    const Discarded result = there ? discard({folder}, caption) : Discarded::Done;
    if (result == Discarded::Cancelled)
        return false;
    // A folder still there after discard is also treated as a failure.
    if (result == Discarded::Failed || QFileInfo::exists(folder)) {
        m_dialogs.message(caption, QStringLiteral("Ошибка удаления"), IconError);
        return false;
    }
    m_tree.removeNode(index);
    projectfiles::removeEmptyFolders(QFileInfo(folder).path(), m_root);
    m_dialogs.message(caption, QStringLiteral("Все папки и файлы ") + word + QStringLiteral(" успешно удалены"),
                      IconInformation);
    return true;
}

bool ProjectEditor::OpenFolder(const QModelIndex &index)
{
    QString folder = folderOf(index);
    // A device opens its settings folder rather than its own folder.
    if (m_tree.kind(index) == KindDevice)
        folder += kSettings;
    if (!QFileInfo(folder).isDir()) {
        m_dialogs.message(QStringLiteral("Открытие папки"),
                          QStringLiteral("Папка не найдена:\n") + QDir::toNativeSeparators(folder), IconWarning);
        return false;
    }
    if (m_desktop.openPath(folder))
        return true;
    m_dialogs.message(QStringLiteral("Открытие папки"),
                      QStringLiteral("Не удалось открыть папку в файловом менеджере:\n") +
                          QDir::toNativeSeparators(folder) +
                          QStringLiteral("\nСистема не нашла программу, которая открывает папки (xdg-open)."),
                      IconWarning);
    return false;
}

// ---- devices ----------------------------------------------------------------

bool ProjectEditor::WritePathIni(const QString &path, const DevicePlaceNames &names)
{
    // A path outside the root gets the same message as a failed write.
    const bool ok = isStrictlyInside(m_root, path) && pathini::write(path, names);
    if (!ok)
        m_dialogs.message(QStringLiteral("Сохранение конфигурации"),
                          QStringLiteral("Не удалось записать файл:\n") + QDir::toNativeSeparators(path), IconError);
    return ok;
}

// A name is taken when a device in the tree has it or when anything with that name already lies in
// the parent's folder.
bool ProjectEditor::deviceTaken(const QModelIndex &parent, const QString &name) const
{
    // A folder left behind by a deleted device (its records kept) is taken too.
    return m_tree.hasDevice(name) || QFileInfo::exists(folderOf(parent) + name);
}

// Returns the first free number from "0000" upward: with ABC-0000 and ABC-0001 taken it gives
// "0002". The loop stops at "9999" without checking it, and askNumber checks whatever the user
// enters.
QString ProjectEditor::proposeNumber(const QModelIndex &parent, const QString &type) const
{
    int n = 0;
    const auto number = [&n] { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); };
    while (n < 9999 && deviceTaken(parent, type + QLatin1Char('-') + number()))
        ++n;
    return number();
}

// Repeats the entry dialog until it gives a number that no device has; empty
// when the user gives up.
QString ProjectEditor::askNumber(const QModelIndex &parent, const QString &type, const QString &proposed, int mode)
{
    for (;;) {
        // m_order is passed so the chooser can show and edit the order code along with the number.
        const QString entry = m_chooser.enterNumber(type, proposed, mode, m_order);
        // An empty entry means the user cancelled; in serial-number mode an unchanged number
        // leaves nothing to do.
        if (entry.isEmpty() || (mode == ModeSerialNumber && entry == proposed))
            return QString();
        // The chooser returns kNotANumber for text that is not a number of at most four digits,
        // and the dialog is shown again.
        if (entry == QLatin1String(kNotANumber))
            continue;
        if (!deviceTaken(parent, type + QLatin1Char('-') + entry))
            return entry;
        const QString text = QStringLiteral("Устройство \"%1\" с номером \"%2\"\nуже существует. Продолжить?")
                                 .arg(type, entry);
        // Yes goes back to the entry dialog for another number; anything else gives up.
        if (m_dialogs.ShowDialog(QStringLiteral("Выбор устройства"), text, IconWarning, ButtonsYesCancel) !=
            DialogResult::Yes)
            return QString();
    }
}

bool ProjectEditor::InsertDevice(const QModelIndex &selected)
{
    const int kind = m_tree.kind(selected);
    // A device goes below the root or a level, never below another device.
    if (kind < KindRoot || kind >= KindDevice)
        return false;
    m_tree.setEditable(false);
    const QStringList types = baseTypes();
    if (types.isEmpty()) {
        m_dialogs.message(QStringLiteral("Поиск конфигурации"),
                          QStringLiteral("Не удалось найти базовые конфигурации устройства"), IconError);
        return false;
    }
    const QString type = m_chooser.chooseType(types);
    // Only a type from the listed base files is accepted, so base names an existing file.
    if (type.isEmpty() || !types.contains(type))
        return false;
    const QString base = m_base + type + QStringLiteral(".suz");
    // The base file's order code becomes the starting point the chooser edits and that is then
    // stamped into the new file.
    LoadOrderCode(base, m_order);
    const QString number = askNumber(selected, type, proposeNumber(selected, type), ModeNewDevice);
    if (number.isEmpty())
        return false;

    DevicePlaceNames names;
    m_tree.NodePath(selected, &names);
    names.device = type + QLatin1Char('-') + number;
    const QString settingsFolder = folderOf(selected) + names.device + QLatin1Char('/') + kSettings;
    // Creates the root first and then the whole settings folder, both bounded by the root; the
    // composed device name must also be a valid folder name.
    if (!projectfiles::isValidName(names.device) || !projectfiles::makeFolder(m_root, m_root) ||
        !projectfiles::makeFolder(settingsFolder, m_root)) {
        m_dialogs.message(QStringLiteral("Создание папки"), QStringLiteral("Не удалось создать папку"), IconError);
        return false;
    }
    const QString file = settingsFolder + type + QStringLiteral(".suz");
    // The new file is a copy of the base with the place, number and order code written in.
    if (!RewriteConfiguration(base, file, names, number, m_order)) {
        m_dialogs.message(QStringLiteral("Сохранение конфигурации"),
                          QStringLiteral("Ошибка сохранения файла конфигурации"), IconError);
        return false;
    }
    if (!WritePathIni(settingsFolder + kPathIni, names)) {
        QFile::remove(file); // without its "Path.ini" the device would vanish at the next scan
        return false;
    }
    // The node is added only after both files exist, so the tree matches what the next scan will
    // find.
    m_tree.addChild(selected, KindDevice, names.device);
    Q_EMIT expandRequested(selected);
    m_dialogs.message(QStringLiteral("Создание конфигурации"), QStringLiteral("Новая конфигурация успешно создана"),
                      IconInformation);
    return true;
}

bool ProjectEditor::ChangeDeviceNumber(const QModelIndex &device, bool orderCode)
{
    if (m_tree.kind(device) != KindDevice)
        return false;
    m_tree.setEditable(false);
    DevicePlaceNames names;
    m_tree.NodePath(device, &names);
    QString type, number;
    splitDeviceName(names.device, &type, &number);
    const QString file = settingsFileOf(device);
    // The order is loaded from the device's file so that both modes start from its current code.
    LoadOrderCode(file, m_order);

    QString entry = number;
    // In order-code mode the number stays, and an unchanged code leaves nothing to do.
    if (orderCode) {
        const QString before = m_order.code;
        if (m_chooser.enterNumber(type, number, ModeOrderCode, m_order).isEmpty() || m_order.code == before)
            return false;
    } else {
        entry = askNumber(device.parent(), type, number, ModeSerialNumber);
        if (entry.isEmpty())
            return false;
    }
    return applyDeviceChange(device, names, entry, orderCode);
}

// Folder first, then the settings file and "Path.ini"; a failure puts all back.
bool ProjectEditor::applyDeviceChange(const QModelIndex &device, DevicePlaceNames names, const QString &entry,
                                      bool orderCode)
{
    QString type;
    splitDeviceName(names.device, &type, nullptr);
    const QString file = settingsFileOf(device);
    const QString caption = QStringLiteral("Изменение номера");
    if (!QFileInfo::exists(file)) {
        m_dialogs.message(QStringLiteral("Поиск устройства"),
                          QStringLiteral("Файл: ") + QDir::toNativeSeparators(file) + QStringLiteral("\nне найден."),
                          IconError);
        return false;
    }
    // In order-code mode entry is the old number, so to equals from and the folder is not renamed.
    names.device = type + QLatin1Char('-') + entry;
    const QString from = trimSlash(folderOf(device));
    const QString to = QFileInfo(from).path() + QLatin1Char('/') + names.device;
    // A target that already exists is refused instead of being merged.
    if (!orderCode && (!isStrictlyInside(m_root, to) || QFileInfo::exists(to) || !renameFolder(from, to))) {
        m_dialogs.message(caption, QStringLiteral("Ошибка переименования папки"), IconError);
        return false;
    }
    const QString target = to + QLatin1Char('/') + kSettings + type + QStringLiteral(".suz");
    const QString pathIni = pathIniOf(target);
    // Backups are taken after the folder rename, under the new path; undo restores them before
    // renaming the folder back.
    const FileBackup fileBefore = FileBackup::of(target), iniBefore = FileBackup::of(pathIni);
    const auto undo = [&] {
        fileBefore.restore();
        iniBefore.restore();
        if (!orderCode)
            renameFolder(to, from);
        return false;
    };
    // The file is rewritten in place with the new name, number and m_order.
    if (!isStrictlyInside(m_root, target) || !RewriteConfiguration(target, target, names, entry, m_order)) {
        m_dialogs.message(caption, QStringLiteral("Ошибка изменения файла конфигурации"), IconError);
        return undo();
    }
    if (!WritePathIni(pathIni, names))
        return undo();
    // The tree changes only after both files are written; the note is cleared because the files
    // now match the folders.
    m_tree.setText(device, names.device);
    m_tree.setPathIniNote(device, QString());
    m_dialogs.message(caption,
                      orderCode ? QStringLiteral("Код заказа успешно изменен.")
                                : QStringLiteral("Серийный номер успешно изменен."),
                      IconInformation);
    return true;
}

bool ProjectEditor::StartConfigurator(const QModelIndex &device)
{
    if (m_tree.kind(device) != KindDevice)
        return false;
    // The configurator is never sent to a file that is not there.
    const QString file = settingsFileOf(device);
    // A missing file is reported before any attempt to start the program.
    if (!QFileInfo::exists(file)) {
        m_dialogs.message(QStringLiteral("Поиск устройства"),
                          QStringLiteral("Файл: ") + QDir::toNativeSeparators(file) + QStringLiteral("\nне найден."),
                          IconError);
        return false;
    }
    // The path is passed in the platform's native separators; a failed start shows a message and
    // returns false.
    if (m_desktop.startProgram(m_configurator, {QDir::toNativeSeparators(file)}))
        return true;
#ifdef Q_OS_WIN
    const QString text = QStringLiteral("Не удалось найти программу VLM.exe");
#else
    const QString text = QStringLiteral("Не удалось найти программу VLM");
#endif
    m_dialogs.message(QStringLiteral("Открытие конфигурации"), text, IconError);
    return false;
}
