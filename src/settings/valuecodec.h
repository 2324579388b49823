#pragma once
// How a row's value travels to and from the device: the argument of the text
// write commands and the content of the Modbus holding registers.
#include "settings/settingtypes.h"

#include <QList>
#include <QString>
#include <QStringList>

class Configuration;

struct TextWriteCommand
{
    QString command;  // "SETSVAL ", "SETSSTR " or "SETPHASES "
    QString argument; // the value part
    // The whole line: command + menu index + " 1 " + id + " " + argument.
    QString line;
    bool ok = false;  // false for a row that is never written (orderCode)
};

struct RegisterWrite
{
    QList<quint16> registers; // one, or eight for a "string"
    bool ok = false;
    QString error;            // why the value cannot be written
};

// The text command that writes the row's value.
TextWriteCommand textWriteCommand(const Configuration &config, RowRef r);
// The register(s) that hold the row's value at its mbaddr.
RegisterWrite registerWrite(const Configuration &config, RowRef r);
// Registers to read for a row: 8 for a "string", else 1.
int registerCount(const Configuration &config, RowRef r);

// Phase positions packed 5 bits each (phase 1 in the lowest bits) and back.
quint16 packPhases(const QList<int> &positions);
QList<int> unpackPhases(quint16 reg, int phaseCount);

// A text value in 16 bytes (two per register, first character high), and back
// (up to the first zero byte, blanks trimmed).
QList<quint16> stringRegisters(const QString &text);
QString stringFromBytes(const QByteArray &bytes);

// A float's register: round(shown x 10^pr); ok is false when it does not fit
// 16 bits (signed when the row's minimum is negative, else unsigned).
quint16 floatRegister(double shown, int pr, bool signedRegister, bool *ok);
struct SettingRow;
// A float's stored value as shown (scaled, rounded to pr decimals), and the
// number its register carries for it: the shown value x 10^pr.
double floatShown(const SettingRow &row, double stored);
double floatRegisterNumber(const SettingRow &row, double stored);
// And back: signed when the row's minimum is negative.
double floatFromRegister(quint16 reg, int pr, bool signedRegister);

// The AnalogSel position a phase's choice stands for: the described position,
// so that two inputs of the same name stay apart; 0 for "Нет".
int phasePosition(const SettingRow &row, int phase, const QStringList &analogSel);
