#pragma once
// The project editor's commands on the tree and on disk: scanning the
// "Path.ini" files, inserting, renaming and deleting levels and devices, serial
// numbers and order codes, and starting the configurator. No widgets: the
// window forwards the user's commands here and shows the tree.
#include "projects/ordercode.h"
#include "projects/projecttree.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class DialogService;
class Desktop;

enum DeviceDialogMode : int { ModeNewDevice = 0, ModeSerialNumber = 1, ModeOrderCode = 2 };

// The two faces of the device dialog, filled by the window (or a test).
class DeviceChooser
{
public:
    virtual ~DeviceChooser() = default;
    // The chosen type name; empty when nothing was chosen.
    virtual QString chooseType(const QStringList &types) = 0;
    // Empty when cancelled, "11111" when the field held no number, else NNNN.
    // On "Да" order.code takes the order code editor's text.
    virtual QString enterNumber(const QString &type, const QString &number, int mode, TOrderData &order) = 0;
};

class ProjectEditor : public QObject
{
    Q_OBJECT
public:
    ProjectEditor(const QString &workFolder, DialogService &dialogs, Desktop &desktop, DeviceChooser &chooser,
                  QObject *parent = nullptr);

    ProjectTree *tree() { return &m_tree; }
    QString projectRoot() const { return m_root; }    // work folder + "Проекты/"
    QString baseFolder() const { return m_base; }     // work folder + "Конфигурации/"
    QStringList baseTypes() const;                    // the base configurations' type names
    // On the first start in a work folder (no "Конфигурации" there yet), the
    // folder is made with the base configurations shipped in shippedFolder.
    // A folder the user already has is left as it is, even when empty.
    bool seedBaseConfigurations(const QString &shippedFolder);
    void setConfigurator(const QString &program) { m_configurator = program; }
    // Asked before a device's files go: true when its settings file is open
    // with unsaved changes in a running configurator; nothing when a running
    // configurator did not answer.
    using UnsavedCheck = std::function<std::optional<bool>(const QString &settingsFile)>;
    void setUnsavedCheck(UnsavedCheck check) { m_unsaved = std::move(check); }
    const TOrderData &orderData() const { return m_order; }

    void ScanProjects(const QString &folder);
    void reload(); // the root alone, then the scan of the project root
    void RefreshTree();

    QModelIndex InsertNode(const QModelIndex &selected, int kind);
    bool startRename(const QModelIndex &index);
    bool TreeViewEdited(const QModelIndex &index, const QString &oldText, const QString &newText);
    bool DeleteNode(const QModelIndex &index);
    bool OpenFolder(const QModelIndex &index);

    bool InsertDevice(const QModelIndex &selected);
    bool ChangeDeviceNumber(const QModelIndex &device, bool orderCode);
    bool StartConfigurator(const QModelIndex &device);
    bool WritePathIni(const QString &path, const DevicePlaceNames &names);
    // A device marked because its "Path.ini" names other places than its
    // folders: the folders' names go into "Path.ini" and the settings file.
    bool RewritePathIni(const QModelIndex &device);

    QString folderOf(const QModelIndex &index) const;      // root + NodePath
    QString settingsFileOf(const QModelIndex &device) const;
    static bool splitDeviceName(const QString &name, QString *type, QString *number);

Q_SIGNALS:
    void editRequested(const QModelIndex &index);      // start the in-place edit now
    void editAgainRequested(const QModelIndex &index); // start it again a little later
    void expandRequested(const QModelIndex &index);
    void expandAllRequested();

private:
    bool RenameFolder(const QModelIndex &index, const QString &oldText, const QString &newText);
    bool writeDeviceNames(const QString &file, const DevicePlaceNames &names);
    bool applyDeviceChange(const QModelIndex &device, DevicePlaceNames names, const QString &entry, bool orderCode);
    enum class Discarded { Done, Cancelled, Failed };
    QString deletionNote(const QModelIndex &index) const;
    bool askDelete(const QString &caption, const QString &question, const QModelIndex &index);
    Discarded discard(const QStringList &paths, const QString &caption);
    bool deleteAll();
    bool deleteDevice(const QModelIndex &device);
    bool deleteLevel(const QModelIndex &index);
    bool deviceTaken(const QModelIndex &parent, const QString &name) const;
    QString proposeNumber(const QModelIndex &parent, const QString &type) const;
    QString askNumber(const QModelIndex &parent, const QString &type, const QString &proposed, int mode);
    bool refuseName(int kind, const QString &name);
    void scanFolder(const QString &folder, int depth);
    bool addFromPathIni(const QString &path);

    DialogService &m_dialogs;
    Desktop &m_desktop;
    DeviceChooser &m_chooser;
    QString m_root;
    QString m_base;
    QString m_configurator;
    UnsavedCheck m_unsaved;
    ProjectTree m_tree;
    TOrderData m_order;
    bool m_newNode = false;
    QStringList m_skipped; // "Path.ini" files the last scan could not place
};
