#pragma once
// The event recorder description: where the device's event command block and
// event record lie in its Modbus registers, the command codes, and the texts
// of the state and priority codes. Read from the device ("GETEVENTLOGDSCR")
// or from "VLM.sme" / "VLM_sme.xml" in the work folder, and written back there.
#include <QList>
#include <QString>

class XmlDocument;

// One entry of an enumeration list. Events are decoded by the entry's
// position in the list; the code only serves to write the list back.
struct TWordStr
{
    quint16 code = 0;
    QString text;

    bool operator==(const TWordStr &) const = default;
};

struct TLogMask
{
    // MBCOMMANDS: the command block (holding registers).
    quint16 CmdFunc = 0;
    quint16 CmdBase = 0;
    quint16 TimeFromOffset = 0;
    quint16 TimeToOffset = 0;
    quint16 CommandOffset = 0;
    quint16 ReadEventCode = 0;
    quint16 DeleteDateCode = 0;
    quint16 DeleteAllCode = 0;
    // MBEVENTDATA: the event record (input registers).
    quint16 DataFunc = 0;
    quint16 DataBase = 0;
    quint16 CountOffset = 0;
    quint16 TimeOffset = 0;
    quint16 ActOffset = 0;
    QList<TWordStr> ActList;
    quint16 LvlOffset = 0;
    QList<TWordStr> LvlList;
    quint16 NameOffset = 0, NameLength = 0;
    quint16 Prm1Offset = 0, Prm1Length = 0;
    quint16 Prm2Offset = 0, Prm2Length = 0;

    bool operator==(const TLogMask &) const = default;

    // The registers of one event record, read from DataBase to the end of prm2.
    int recordQuantity() const { return Prm2Offset + (Prm2Length + 1) / 2; }
    // The registers of the command block write: the window and the command word.
    int commandQuantity() const { return CommandOffset + 1; }
};

// The largest record and command block the Modbus chains can use.
constexpr int kEventRecordRegisters = 33;
constexpr int kEventCommandRegisters = 123;

void ClearEventDescription(TLogMask &mask);

// Fills mask from an EVENTLOG document (clear it first). False when the
// document is not a complete, consistent description; error then says why.
bool ParseEventDescription(const XmlDocument &document, TLogMask &mask, QString *error = nullptr);

// The EVENTLOG document of a description, attributes in their written order.
XmlDocument BuildEventDescription(const TLogMask &mask);

// The description files in the work folder (ends in "/").
QString eventDescriptionPath(const QString &workFolder, bool asXml); // "VLM.sme" / "VLM_sme.xml"

// Clears mask, then reads "VLM.sme" (or, in administrator mode and without
// it, "VLM_sme.xml"). False when no file is found or it does not hold a
// valid description; error says which (empty when there was no file).
bool LoadEventDescription(TLogMask &mask, const QString &workFolder, bool adminMode, QString *error = nullptr);

// Writes the description into the work folder, as plain XML or as the container.
bool SaveEventDescription(const TLogMask &mask, const QString &workFolder, bool asXml);
