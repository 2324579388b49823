#pragma once
// The measurement description: what the device measures (MSR), calculates
// (calcMSR), checks (CHK) and offers on its control panel (SWITCH), with the
// Modbus addresses and display formats of each. It comes from the device
// ("GETALLMSR", "GETALLCHECK") or from "VLM.smr" / "VLM_smr.xml".
#include "common/xmldocument.h"

#include <QList>
#include <QString>

// One measured or calculated quantity.
struct TMsrMask
{
    QString name;
    quint16 mfunc = 0;
    quint16 mbaddr_kt = 0;   // two registers: the primary value, IEEE single, high word first
    quint16 mbaddr = 0;      // the secondary value × 10^prec, signed
    quint16 mbaddr_angl = 0; // the angle in degrees, signed; -1000 and 1000 are marks
    quint16 prec = 0;
    QString unit1, unit2;
};

// One check value.
struct TCtrMask
{
    QString name;
    quint32 id = 0;
    quint16 mfunc = 0;
    QString type; // "bitfield", "sel", "float", "counter"
    quint16 mbaddr = 0;
    quint16 bits = 0;
    quint16 LSBFirst = 0;
    quint16 pr = 0;
    QString L;
};

// One choice of a "sel" row of the control panel.
struct TBlock
{
    QString name;
    quint16 but = 0;    // the button governed while this choice is active: 1 on, 2 off, 3 select
    quint16 invert = 0; // 1: that button is disabled while this choice is active
    quint16 turnOn = 0; // 1: the indicators do not govern the on and off buttons
};

// One row of the control panel.
struct TSWMask
{
    QString name;
    QString type; // "sel", "ind", "str"
    quint16 status = 0; // "ind": 0 green, 1 yellow, 2 red
    quint16 mbr = 0;
    quint16 turn = 0;
    quint16 mbw = 0;    // "sel": the register written; "ind": the button governed (items mbw and but)
    quint16 invert = 0;
    QList<TBlock> buttons;
};

class MeasurementDescription
{
public:
    QList<TMsrMask> msr, calcMsr;
    QList<TCtrMask> chk;
    QList<TSWMask> switches;
    quint16 msrMaddr = 0, calcMaddr = 0, chkMaddr = 0, timeaddr = 0;
    quint16 mrOn = 0, mrOff = 0, mwOn = 0, mwOff = 0;

    void ClearMeasurementDescription();
    // Reads the groups of document's root into the lists (adding to them).
    // False with the reason for the first group that is not valid.
    bool ParseMeasurementDescription(const XmlDocument &document, QString *error = nullptr);
    // A device reply: its groups inside a MSRMASK root.
    bool parseReply(const QString &reply, QString *error = nullptr);

    // The document as stored: the SWITCH group as it was read, or the fixed
    // panel when none was read.
    XmlDocument toDocument() const;

    bool hasEntries() const { return !msr.isEmpty() || !calcMsr.isEmpty() || !chk.isEmpty(); }
    // What a stored file must hold to be used.
    bool isComplete() const { return !msr.isEmpty() && !calcMsr.isEmpty() && !chk.isEmpty(); }

    // The fixed control panel written when the device described none.
    static XmlDocument fixedSwitchGroup();

    // The message of a SWITCH group or choice that is too long.
    static QString tooLongMessage();

private:
    XmlDocument m_switchGroup; // the last SWITCH group read, as it came
};

// "VLM.smr" (and "VLM_smr.xml" in administrator mode) in the work folder.
namespace measurementfiles {
QString containerPath(const QString &workFolder);
QString xmlPath(const QString &workFolder);
// LoadMeasurementDescription: clears, reads the first file that exists, and
// succeeds when it parses and has measured, calculated and check entries.
bool LoadMeasurementDescription(MeasurementDescription &description, const QString &workFolder, bool adminMode,
                                QString *error = nullptr);
// SaveMeasurementDescription to the given path (by its extension).
bool SaveMeasurementDescription(const MeasurementDescription &description, const QString &path);
} // namespace measurementfiles
