#pragma once
// The configuration: the open device's menus and settings, built from a
// settings description and written back to one. It holds every row's data
// and the rules that tie rows together; the windows only mirror it and
// forward the user's edits. One configuration is open at a time.
#include "settings/discsel.h"
#include "settings/settingrow.h"

#include <QObject>
#include <QStringList>

class DialogService;
class XmlDocument;
class XmlNode;
struct TXMLdata;

// MenuKind values.
enum MenuKindValue : int { MenuUnset = 0, MenuConfiguration = 1, MenuOrdinary = 2, MenuService = 100 };

struct TIndexStage
{
    int MenuKind = MenuUnset;
    quint16 index = 0;
    quint16 stage = 0;
    quint32 maxStageStngID = 0;
    quint16 menuID = 0;
    QList<RowRef> LinkedRows;
};

// One menu: its record and its page (caption, hint, tag, visibility) with rows.
struct SettingsMenu
{
    TIndexStage is;
    bool hasPage = false;
    QString name;    // "name" of the description
    QString caption; // number + ". " + name; the number changes as tabs hide
    QString hint;    // "note"
    int tag = 0;     // the number in the caption
    bool visible = true;
    QList<SettingRow> rows;
};

// FindSetting's answer: line type Fvoid when no row has the id.
struct SettingRef
{
    TLineType lineType = Fvoid;
    RowRef ref;
};

class Configuration : public QObject
{
    Q_OBJECT
public:
    enum LoadMode { Reread = 0, DeviceMenu = 1, File = 2 };

    explicit Configuration(QObject *parent = nullptr);
    ~Configuration() override;

    // ---- The menus and rows.
    int MenuCount() const { return int(m_menus.size()); }
    bool isOpen() const { return !m_menus.isEmpty(); }
    const SettingsMenu &menu(int m) const { return m_menus.at(m); }
    const SettingRow &row(RowRef r) const { return m_menus.at(r.menu).rows.at(r.row); }
    const SettingRow &row(int m, int r) const { return m_menus.at(m).rows.at(r); }
    bool contains(RowRef r) const;
    int settingCount() const;
    SettingRef FindSetting(quint32 id) const;

    const QStringList &AnalogSel() const { return m_analogSel; }
    const DiscSelList &DiscSel() const { return m_discSel; }

    // ---- State of the open configuration.
    QString DeviceName() const { return m_deviceName; }
    void setDeviceName(const QString &name) { m_deviceName = name; }
    bool AdminMode() const { return m_adminMode; }
    void setAdminMode(bool on);
    // Whether any row carries the changed mark (closing asks to save then).
    bool ConfigModified() const { return m_changedRows > 0; }
    bool ReadNotSaved() const { return m_readNotSaved; }
    void setReadNotSaved(bool on) { m_readNotSaved = on; }
    QString SettingsFileName() const { return m_settingsFileName; }
    void setSettingsFileName(const QString &path) { m_settingsFileName = path; }
    // A whole configuration is open: loaded from a file, or read from the
    // device to its end. False while there is none, and while a load or a
    // device read is building it.
    bool isComplete() const { return m_complete; }
    // The file the settings were loaded from or last written to; empty for
    // settings read from the device.
    QString sourceFile() const { return m_sourceFile; }
    // A load or a device read ended: the configuration is whole, from
    // sourceFile (empty: from the device).
    void setComplete(const QString &sourceFile);
    // Menu being read (1-based counter of ParseMenu; the device read steers it).
    int CurrentMenu() const { return m_currentMenu; }
    void setCurrentMenu(int menu) { m_currentMenu = menu; }

    // ---- The description.
    // Builds (File, DeviceMenu) or refreshes (Reread) menus and rows. Does not
    // compute the interdependencies. False on a document that cannot stand;
    // the caller clears the configuration then.
    bool LoadDescription(const XmlDocument &document, LoadMode mode);
    // Why the last LoadDescription failed (for logs and vlmctl; not for users).
    QString loadError() const { return m_loadError; }
    // The configuration as a settings description document.
    XmlDocument SettingsDocument() const;
    // Stores the document (container or indented XML by the extension). Only a
    // written file clears the changed marks and ReadNotSaved.
    bool WriteSettingsFile(const QString &path);
    void ClearConfiguration();

    // ---- The full device read: replies before the menus.
    bool ReadDescSel(const QString &reply);
    bool ReadAnalogSel(const QString &reply);
    bool ReadMain(const QString &reply); // appends one empty menu per pair
    // After ReadMain; false when a signal's code would not fit its bit
    // fields (the list then stays empty).
    bool BuildDiscSel();

    // ---- Interdependencies.
    // Builds the links between rows and applies them. Reports the first error
    // through the dialogs and returns false.
    bool ComputeInterdependencies(DialogService &dialogs);
    // The last computation failed: the configuration may be viewed and saved
    // but must not be written to a device.
    bool InterdependenciesFailed() const { return m_linksFailed; }
    // The change handler of every row (1-based numbers).
    void SettingChanged(bool changed, int menuNumber, int rowNumber);
    void ApplyOrderCode(RowRef orderRow, bool clearMarks);
    void ShowMenu(int menu, bool visible);          // 0-based
    void ShowRow(int menu, int row, bool visible);  // 0-based
    double ScaleOf(RowRef floatRow) const;
    double FactorOf(const QString &text, RowRef phasesRow) const;

    // ---- Row state rules (the editor row's operations).
    // count 0: all choices; choice: the position in the choice list to select
    // (one the list does not offer selects its first entry); kKeepSelection
    // selects nothing new, as a call without a label.
    static constexpr int kKeepSelection = -1;
    void SetNumItem(RowRef r, int phase, int count, int choice);
    void SetNumItemLabel(RowRef r, int phase, int count, const QString &label);
    void AddRemItem(RowRef r, int phase, const QString &text);
    void UnChange(RowRef r);
    void MarkChanged(RowRef r);
    void NewVarControl(RowRef r);

    // ---- What the widget forwards from the user.
    void userSelect(RowRef r, int phase, int entry);
    // The accepted text: a text value loses control characters and quotes and
    // is cut to 13 characters.
    QString userEditText(RowRef r, const QString &text);
    void userLeaveEditor(RowRef r); // text: trim, "" -> "---"; float: NewVarControl
    void userToggleBit(RowRef r, int box);

    // The row's value back to the one last read or loaded, or to the
    // description's default ("D"); the changed mark follows (a row at its read
    // value is not marked). False when the row has no such value to go back to.
    enum class RevertTo { Read, Default };
    bool canRevert(RowRef r, RevertTo to) const;
    bool RevertRow(RowRef r, RevertTo to);

    // ---- Values from the device.
    // A value in its description form ("V"), as a GETSUBITEMS reply or a
    // register read brings it; the row's changed mark is cleared.
    void applyValue(RowRef r, const QString &V);
    // A Modbus read reply (address, 3, byte count, data) for the row.
    bool DecodeRegisterValue(RowRef r, const QByteArray &reply);

Q_SIGNALS:
    void pagesChanged();                       // menus added, removed or rebuilt
    void rowChanged(int menu, int row);        // anything a row shows
    void menuLayoutChanged(int menu);          // row visibility or numbers
    void menuVisibilityChanged(int menu, bool visible);
    void menuCaptionChanged(int menu);
    void modifiedChanged(bool modified);
    void completeChanged(bool complete);
    void sourceFileChanged(const QString &path);
    // A typed number could not stand as typed: the message says what it became.
    void inputRefused(RowRef row, const QString &message);

private:
    friend class DescriptionReader;
    friend class Interdependencies;
    SettingRow &rowRef(RowRef r) { return m_menus[r.menu].rows[r.row]; }
    void notifyRow(RowRef r);
    void renumberRows(int menu); // 0-based
    void markChangedQuiet(RowRef r);
    bool setupSetting(RowRef r, const TXMLdata &data, bool firstTime);
    bool setupStatic(RowRef r, const TXMLdata &data);
    bool setupPhases(RowRef r, const TXMLdata &data);
    bool checkValue(const SettingRow &row, const QString &V) const;
    void clearAllMarks();
    void setCompleteState(bool complete);
    void setSourceFile(const QString &path);
    void unmarkRow(RowRef r);
    static bool atReadValue(const SettingRow &row);
    void selChanged(RowRef r);
    void listSelChanged(RowRef r);
    void msrInpChanged(RowRef r);
    void phasesChanged(RowRef r);
    void rescale(const QList<RowRef> &floats);
    // Every item's idx is the stored value of one of these msrInp rows.
    bool enumListComplete(const TEnumList &list, const QList<RowRef> &inputs) const;
    void removeIncompleteLists(RowRef listSel, const QList<RowRef> &inputs);

    QList<SettingsMenu> m_menus;
    QStringList m_analogSel;
    DiscSelList m_discSel;
    QList<TProtect> m_protect;
    QList<TDiscrete> m_discrete;
    QString m_deviceName;
    QString m_settingsFileName;
    QString m_sourceFile;
    bool m_adminMode = false;
    bool m_configModified = false; // as last reported by modifiedChanged
    int m_changedRows = 0;          // rows with the changed mark
    bool m_readNotSaved = false;
    bool m_complete = false;
    bool m_linksFailed = false;
    int m_currentMenu = 0;
    bool m_quiet = false;        // no row signals while a document is read
    LoadMode m_loadMode = File;  // where the values being taken come from
    QList<RowRef> m_propagating; // rows whose change is being propagated
    QString m_loadError;
};

// The configuration's caption for its window: "<device> - <file>" for settings
// from a file, "<device>" for settings read from the device, "VLM" when none
// are open.
QString ConfigurationTitle(const Configuration &config);
