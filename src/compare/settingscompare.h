#pragma once
// Two configurations side by side: the settings matched by their id, each
// difference with its menu and row names and the value on each side as the
// editor shows it. "This" is the configuration the user has open (or the
// first file); "other" the one it is compared with (a file, the device).
#include "settings/settingtypes.h"

#include <QList>
#include <QString>

class Configuration;

struct SettingDifference
{
    enum Kind { Same, Changed, OnlyThis, OnlyOther };
    Kind kind = Same;
    quint32 id = 0;
    QString menu;      // the menu's name (without its number, which changes as tabs hide)
    QString row;       // the row's name
    QString part;      // "бит 3", "фаза 2"; empty for the whole value
    QString thisValue; // as shown; empty on the side without the setting
    QString otherValue;
    bool readOnly = false; // identity, order code: listed apart
    bool hidden = false;   // on a hidden menu or row of this side (the one a write carries): a write does not carry it
    RowRef thisRow;        // invalid on the side without the setting
    RowRef otherRow;
    bool differs() const { return kind != Same; }
};

struct CompareOptions
{
    bool includeSame = false;    // every setting, not only the differences
    bool anyDeviceType = false;  // compare configurations of different device types too
};

struct SettingsComparison
{
    bool ok = false;
    QString error;          // why there is no comparison
    QString thisDevice;     // the device type names
    QString otherDevice;
    QList<SettingDifference> items; // in this side's menu and row order, then the other's own settings
    int differenceCount() const;
    // Settings a write of this side would change on the other: differing,
    // writable and shown (one count per setting, however many bits or phases).
    int writeChangeCount() const;
};

SettingsComparison CompareConfigurations(const Configuration &thisSide, const Configuration &otherSide,
                                         const CompareOptions &options = {});

