/*
 * Builds the text of the Modbus memory map from a measurement description. It writes a report
 * header, one line per measured and calculated quantity with its three registers, one line per
 * check, and the control panel section, followed by tables and format notes that never change.
 * Each line is padded to fixed columns so the values sit under the column headers. The lines are
 * joined with CR LF and encoded as Windows-1251 at the end.
 */
#include "measurements/measurementmap.h"

#include "common/codec.h"
#include "common/numbers.h"
#include "measurements/measurementdescription.h"
#include "settings/configurationinfo.h"
#include "settings/reporttext.h"

#include <cmath>

namespace {

using reporttext::hex4;
using reporttext::pad;

QString scale(int decimals)
{
    // Turns a precision into the multiplier shown; for example, 2 gives 10^-2 = 0.01.
    return numbers::format(std::pow(10.0, -decimals));
}

void append(QStringList &lines, std::initializer_list<const char *> texts)
{
    for (const char *t : texts)
        lines.append(QString::fromUtf8(t));
}

// Each item of a list ended by ";" as "index-item;".
QString indexed(QString list)
{
    // A missing final ';' is added so the last item is not dropped with the empty tail. Example:
    // "Off;On" becomes "Off;On;", splits into Off, On and an empty tail, and gives "0-Off;1-On;".
    if (!list.endsWith(QLatin1Char(';')))
        list += QLatin1Char(';');
    QStringList items = list.split(QLatin1Char(';'));
    items.removeLast();
    QString out;
    for (int i = 0; i < items.size(); ++i)
        out += QString::number(i) + QLatin1Char('-') + items[i] + QLatin1Char(';');
    return out;
}

QString quantityLine(int number, const TMsrMask &e)
{
    // The number is padded to 4 and the name to 15. Then come the primary register with F1 and
    // unit1, the secondary from column 41 with F2 and its scale or unit2, and the angle from
    // column 72 with F2.
    QString line = pad(pad(QString::number(number) + QLatin1Char('.'), 4) + e.name, 15);
    line += hex4(e.mbaddr_kt) + QStringLiteral("  F1");
    if (!e.unit1.isEmpty())
        line += QStringLiteral(" (") + e.unit1 + QLatin1Char(')');
    line = pad(line, 41) + hex4(e.mbaddr) + QStringLiteral("  F2");
    // With precision 2 and unit2 kV the secondary reads " (x0.01 kV)". With no precision only the
    // unit is shown, and with neither nothing is added.
    if (e.prec != 0)
        line += QStringLiteral(" (x") + scale(e.prec) +
                (e.unit2.isEmpty() ? QStringLiteral(")") : QLatin1Char(' ') + e.unit2 + QLatin1Char(')'));
    else if (!e.unit2.isEmpty())
        line += QStringLiteral(" (") + e.unit2 + QLatin1Char(')');
    return pad(line, 72) + hex4(e.mbaddr_angl) + QStringLiteral("  F2");
}

QString checkLine(int number, const TCtrMask &c)
{
    QString line = pad(QString::number(number) + QLatin1Char('.'), 4) + c.name;
    if (c.pr != 0)
        line += QStringLiteral(" x") + scale(c.pr);
    line = pad(pad(line, 24) + hex4(c.mbaddr), 33);
    // The format code follows the type and, for counters, L. A counter with another L, or an
    // unknown type, gets no format text.
    if (c.type == QLatin1String("counter") && c.L == QLatin1String("Int"))
        line += QStringLiteral("F3");
    else if (c.type == QLatin1String("counter") && c.L == QLatin1String("TimeSec"))
        line += QStringLiteral("F4");
    else if (c.type == QLatin1String("sel"))
        line += indexed(c.L);
    else if (c.type == QLatin1String("bitfield"))
        line += QStringLiteral("F5");
    else if (c.type == QLatin1String("float"))
        line += QStringLiteral("F6");
    return line;
}

void switchSection(QStringList &lines, const MeasurementDescription &d)
{
    // With no rows the whole section, including its four fixed address lines, is left out.
    if (d.switches.isEmpty())
        return;
    append(lines, {"Управление и контроль состояния выключателя",
                   "__________________________________________________________",
                   "№   Параметр                    Адрес    Формат   Диапазон", ""});
    lines.append(QStringLiteral("1.  Выключатель \"Включен\"       ") + hex4(d.mrOn) + QStringLiteral("   F7"));
    lines.append(QStringLiteral("2.  Выключатель \"Отключен\"      ") + hex4(d.mrOff) + QStringLiteral("   F7"));
    lines.append(QStringLiteral("3.  Команда \"Включить\"          ") + hex4(d.mwOn) + QStringLiteral("   F8"));
    lines.append(QStringLiteral("4.  Команда \"Отключить\"         ") + hex4(d.mwOff) + QStringLiteral("   F8"));
    // Rows are numbered from 5, after the four fixed lines; str rows are skipped and take no
    // number.
    int number = 5;
    for (const TSWMask &row : d.switches) {
        if (row.type == QLatin1String("str"))
            continue;
        QString line = pad(pad(pad(QString::number(number++) + QLatin1Char('.'), 4) + row.name, 32) + hex4(row.mbr), 41);
        if (row.type == QLatin1String("ind")) {
            line += QStringLiteral("F7");
        } else if (row.type == QLatin1String("sel")) {
            // For sel rows the range column lists each choice by index, as indexed does for
            // checks.
            line = pad(line + QStringLiteral("F9"), 50);
            for (int i = 0; i < row.buttons.size(); ++i)
                line += QString::number(i) + QLatin1Char('-') + row.buttons[i].name + QLatin1Char(';');
        } else {
            line += QStringLiteral("неизвесный тип");
        }
        lines.append(line);
    }
}

void fixedTables(QStringList &lines)
{
    lines.append(QString());
    append(lines, {"Управление выходными реле RL", "____________________________________________________________",
                   "№   Параметр                      Адрес    Формат   Диапазон", "",
                   "1.  Управление выходным реле RL1  0x0101   F8       0xFF00-Включить;0x0000-Отключить"});
    // %1 fills the number, the relay name and the address; for example, 3 gives RL3 at 0x0103.
    for (int i = 2; i <= 6; ++i)
        lines.append(QStringLiteral("%1.  Управление выходным реле RL%1  0x010%1   F8       - // -").arg(i));
    lines.append(QString());
    // The latch resets as the commands write them: coil 16 the output relays, 17 the LEDs.
    append(lines, {"Квитирование LED индикаторов и выходных реле RL",
                   "____________________________________________________________",
                   "№   Параметр                              Адрес    Формат   Диапазон", "",
                   "1.  Квитирование светодиодных индикаторов 0x0011   F8       0x0000-Квитировать",
                   "2.  Квитирование выходных реле            0x0010   F8       - // -", ""});
    append(lines, {"Описание форматов",
                   "F1\t\t32-битное число с плавающей запятой (1 бит для знака, 8 бит для экспоненты,",
                   "\t\tи 23 бит для мантиссы).", "", "F2\t\tЗнаковое 16-битное число.", "",
                   "F3\t\tБеззнаковое 16-битное число.", "",
                   "F4\t\tБеззнаковое 16-битное число обозначающее количество секунд.", "",
                   "F5\t\tБитовое поле, 6-битное значение суммы инвертированных выходных реле/дискретных входов",
                   "\t\t0x0001 - RL1/DI1", "\t\t0x0002 - RL2/DI2", "\t\t0x0004 - RL3/DI3", "\t\t0x0008 - RL4/DI4",
                   "\t\t0x0010 - RL5/DI5", "\t\t0x0020 - RL6/DI6", "", "F6\t\tБеззнаковое 16-битное число:",
                   "\t\t0        - Исправно", "\t\t1..65535 - Код неисправности", "", "F7\t\tЧтение - функция 02", "",
                   "F8\t\tЗапись - функция 05", "", "F9\t\tЧтение - функция 03, Запись - функция 06"});
}

} // namespace

QByteArray MeasurementMapText(const MeasurementDescription &d, const ConfigurationInfo &info, const QDateTime &now)
{
    QStringList lines = reporttext::header(info, now);
    lines.append(QString());
    append(lines, {"Измерение", "_________________ Первичное _______________ Вторичное _____________________ Угол _____",
                   "№   Параметр   Адрес   Формат            Адрес   Формат                 Адрес   Формат", ""});
    int number = 0;
    // Quantities are numbered in one run over measured then calculated ones; checks restart from
    // 1.
    for (const QList<TMsrMask> *group : {&d.msr, &d.calcMsr})
        for (const TMsrMask &e : *group)
            lines.append(quantityLine(++number, e));
    lines.append(QString());
    append(lines, {"Контроль", "_______________________________________", "№   Параметр            Адрес    Формат", ""});
    number = 0;
    for (const TCtrMask &c : d.chk)
        lines.append(checkLine(++number, c));
    lines.append(QString());
    switchSection(lines, d);
    fixedTables(lines);
    // A CR LF follows the last line as well.
    return cp1251::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}
