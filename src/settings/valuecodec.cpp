/*
 * Turns a setting row into what goes to the device and back. textWriteCommand builds the text line
 * for the row's type, and registerWrite reuses that line's argument for every one-register type,
 * so both paths send the same list index or bit field. Floats pass through floatShown and then
 * floatRegister, scaled by 10^pr and checked against 16 bits. Text takes eight registers and
 * phases share one register at five bits each.
 */
#include "settings/valuecodec.h"

#include "settings/configuration.h"

#include "common/codec.h"
#include "common/numbers.h"

#include <cmath>

int phasePosition(const SettingRow &row, int phase, const QStringList &analogSel)
{
    // PLI is a flat list with PV entries per phase, and choice 0 is "Нет": phase 1, PV 4, choice 2
    // gives k = 1*4 + 2 - 1 = 5. When choice is 0 or PLI is too short, the list's text is looked
    // up in analogSel instead.
    const int choice = row.lists[phase].selectedChoice();
    const int k = phase * row.PV + choice - 1;
    if (choice > 0 && k < row.PLI.size())
        return row.PLI.at(k);
    return analogPosition(analogSel, row.lists[phase].text());
}

quint16 packPhases(const QList<int> &positions)
{
    quint16 reg = 0;
    // Only the first three positions count, each masked to 0..31: {3, 7} packs to 3 | 7<<5 = 227,
    // and unpackPhases(227, 2) gives {3, 7} back.
    for (int j = 0; j < positions.size() && j < 3; ++j)
        reg |= quint16((positions.at(j) & 31) << (5 * j));
    return reg;
}

QList<int> unpackPhases(quint16 reg, int phaseCount)
{
    QList<int> out;
    for (int j = 0; j < phaseCount && j < 3; ++j)
        out.append((reg >> (5 * j)) & 31);
    return out;
}

QList<quint16> stringRegisters(const QString &text)
{
    // The text is cut to 16 bytes. Empty text is sent as 16 blanks, and shorter text is padded
    // with zero bytes: "AB" gives 0x4142 and then seven zero registers.
    QByteArray bytes = cp1251::encode(text).left(16);
    if (bytes.isEmpty())
        bytes = QByteArray(16, ' ');
    bytes.append(QByteArray(16 - bytes.size(), '\0'));
    QList<quint16> regs;
    for (int i = 0; i < 16; i += 2)
        regs.append(quint16((quint8(bytes.at(i)) << 8) | quint8(bytes.at(i + 1))));
    return regs;
}

QString stringFromBytes(const QByteArray &bytes)
{
    // Reading stops at the first zero byte and blanks are trimmed, so the 16 blanks written for
    // empty text read back as empty.
    const qsizetype zero = bytes.indexOf('\0');
    return cp1251::decode(bytes.left(zero < 0 ? bytes.size() : zero)).trimmed();
}

quint16 floatRegister(double shown, int pr, bool signedRegister, bool *ok)
{
    // Rounding is half to even: 12.25 with pr 1 gives 122.5, which becomes 122. The low 16 bits
    // are returned even when ok is false, and -5 becomes 0xFFFB.
    const double scaled = numbers::roundHalfEven(shown * std::pow(10.0, pr));
    const double lo = signedRegister ? -32768.0 : 0.0;
    const double hi = signedRegister ? 32767.0 : 65535.0;
    if (ok)
        *ok = scaled >= lo && scaled <= hi;
    return quint16(qint64(scaled) & 0xFFFF);
}

double floatShown(const SettingRow &row, double stored)
{
    return numbers::roundHalfEven(stored * row.Scale, row.pr);
}

double floatRegisterNumber(const SettingRow &row, double stored)
{
    return numbers::roundHalfEven(floatShown(row, stored) * std::pow(10.0, row.pr));
}

double floatFromRegister(quint16 reg, int pr, bool signedRegister)
{
    // In signed mode 0xFFFB is read as -5, so with pr 1 it comes back as -0.5.
    const double raw = signedRegister ? double(qint16(reg)) : double(reg);
    return raw / std::pow(10.0, pr);
}

int registerCount(const Configuration &config, RowRef r)
{
    return config.row(r).lineType == Fstring ? 8 : 1;
}

namespace {

// The text a text-mode row carries to the device: trimmed, "---" for nothing,
// never a quote or a control character that could end the command.
QString textValue(const SettingRow &row)
{
    const QString text = cleanTextValue(row.editorText).trimmed();
    return text.isEmpty() ? QStringLiteral("---") : text;
}

QString selectedIdx(const SettingRow &row)
{
    // Sends the device index of the chosen entry, not its place in the list. With nothing chosen
    // it sends "-1".
    const int choice = row.lists[0].selectedChoice();
    return QString::number(choice >= 0 ? row.lists[0].choices.at(choice).idx : -1);
}

} // namespace

TextWriteCommand textWriteCommand(const Configuration &config, RowRef r)
{
    TextWriteCommand out;
    // A row that is not in the configuration gives ok false and an empty line.
    if (!config.contains(r))
        return out;
    const SettingRow &row = config.row(r);
    out.command = QStringLiteral("SETSVAL ");
    switch (row.lineType) {
    case Fsel: out.argument = selectedIdx(row); break;
    case Ffloat: out.argument = numbers::format(row.value); break;
    case Fstring:
        out.command = QStringLiteral("SETSSTR ");
        out.argument = QLatin1Char('"') + textValue(row) + QLatin1Char('"');
        break;
    case Fbitfield: out.argument = row.SaveBits(); break;
    case Fphases: {
        out.command = QStringLiteral("SETPHASES ");
        QStringList positions;
        for (int j = 0; j < row.phaseCount; ++j)
            positions.append(QString::number(phasePosition(row, j, config.AnalogSel())));
        out.argument = positions.join(QLatin1Char(' '));
        break;
    }
    case Fdiscrete: {
        const int choice = row.lists[0].selectedChoice();
        // A discrete row with no choices sends its value cut to 16 bits, unsigned. Otherwise the
        // DiscSel code of the chosen entry is sent.
        out.argument = QString::number(row.lists[0].choices.isEmpty() ? quint16(row.value)
                                                                      : config.DiscSel().codeOfEntry(choice));
        break;
    }
    case FmsrInp:
    case FlistSel: out.argument = QString::number(qint64(row.value)); break;
    case ForderCode:
    case Fvoid: return out;
    }
    // For example, a selection with device index 4 in menu index 3 and row id 7 gives "SETSVAL 3 1
    // 7 4".
    out.line = out.command + QString::number(config.menu(r.menu).is.index) + QStringLiteral(" 1 ") +
               QString::number(row.id) + QLatin1Char(' ') + out.argument;
    out.ok = true;
    return out;
}

RegisterWrite registerWrite(const Configuration &config, RowRef r)
{
    RegisterWrite out;
    if (!config.contains(r))
        return out;
    const SettingRow &row = config.row(r);
    const TextWriteCommand text = textWriteCommand(config, r);
    switch (row.lineType) {
    case Fsel:
    case Fbitfield:
    case Fdiscrete:
    case FmsrInp:
    case FlistSel:
        // The text argument is parsed and cut to 16 bits, so a selection of nothing ("-1") is
        // written as 65535.
        out.registers = {quint16(text.argument.toLongLong() & 0xFFFF)};
        break;
    case Ffloat: {
        bool fits = false;
        const double shown = floatShown(row, row.value);
        out.registers = {floatRegister(shown, row.pr, row.min < 0, &fits)};
        if (!fits) {
            out.registers.clear();
            out.error = QStringLiteral("Значение %1 уставки \"%2\" не помещается в регистр ModBus")
                            .arg(RoundVal(row.pr, shown), row.name);
            return out;
        }
        break;
    }
    case Fstring:
        out.registers = stringRegisters(textValue(row));
        break;
    case Fphases: {
        QList<int> positions;
        for (int j = 0; j < row.phaseCount; ++j) {
            positions.append(phasePosition(row, j, config.AnalogSel()));
            // Five bits hold at most 31, so a higher position refuses the whole write and names
            // that phase's input.
            if (positions.last() > 31) {
                out.error = QStringLiteral("Вход \"%1\" уставки \"%2\" не передается по ModBus")
                                .arg(row.lists[j].text(), row.name);
                return out;
            }
        }
        out.registers = {packPhases(positions)};
        break;
    }
    case ForderCode:
    case Fvoid:
        out.error = QStringLiteral("Уставка \"%1\" только для чтения").arg(row.name);
        return out;
    }
    out.ok = true;
    return out;
}
