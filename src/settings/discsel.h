#pragma once
// The selectable discrete signals (DiscSel) and the analog inputs (AnalogSel),
// and the device replies they are built from.
#include "settings/settingtypes.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TDiscSel
{
    QString label;
    quint16 M = 0, S = 0, mbus = 0, Tab = 0;
    bool operator==(const TDiscSel &) const = default;
};

struct TProtect
{
    QString L;
    quint16 M = 0, mbus = 0;
};

struct TSlot
{
    QString name;
    quint16 index = 0;
    quint16 type = 0; // 1 input, 2 relay
};

struct TDiscrete
{
    quint16 slot = 0;
    QList<TSlot> items;
};

// Menus and analog names a device may announce.
constexpr int kMaxDeviceMenus = 254;
constexpr int kMaxAnalogNames = 254;

class DiscSelList
{
public:
    QList<TDiscSel> entries;

    bool isEmpty() const { return entries.isEmpty(); }
    int size() const { return int(entries.size()); }
    // Entry 0's Tab: the first entry that is not an internal logic signal.
    int firstIoEntry() const { return entries.isEmpty() ? 0 : entries.first().Tab; }

    QString SignalLabel(quint16 code) const;
    // The position of the entry a code names; 0 (the none entry) when none does.
    int signalEntry(quint16 code) const;
    quint16 SignalCode(const QString &label) const;
    quint16 codeOfEntry(int position) const;

    // Entries whose code would not fit its bit fields, or whose Tab of entry 0
    // points outside the list: such a list cannot stand.
    bool isValid(QString *why = nullptr) const;
};

// Position of a name in the AnalogSel list: from the last entry down to
// entry 1; 0 when absent.
int analogPosition(const QStringList &analogSel, const QString &name);

// The device replies (each one text line). Each returns false on a reply
// that cannot be read, leaving its outputs empty.
bool ReadDescSelReply(const QString &reply, QList<TProtect> &protect, QList<TDiscrete> &discrete);
bool ReadAnalogSelReply(const QString &reply, QStringList &analogSel);
struct MenuAddress
{
    quint16 index = 0, stage = 0;
};
bool ReadMainReply(const QString &reply, QList<MenuAddress> &menus);

// The DiscSel list from the GETDESCSEL lists and the menus' index and stage.
DiscSelList BuildDiscSel(const QList<TProtect> &protect, const QList<TDiscrete> &discrete,
                         const QList<MenuAddress> &menus);
