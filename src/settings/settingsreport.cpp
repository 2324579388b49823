/*
 * Builds the settings report, or with map set the ModBus memory map, as lines joined with CRLF and
 * encoded in cp1251. SettingsText starts from the shared report header and adds a caption per
 * visible menu that has a page, then a line per visible row. In map mode it also adds the fixed
 * header tables, the logical-signal register list and the format descriptions filled from the
 * configuration's selection lists. rowLine and rowValue give the two modes different columns: the
 * report shows each row's value, the map its register address and format.
 */
#include "settings/settingsreport.h"

#include "settings/configuration.h"
#include "settings/configurationinfo.h"
#include "settings/reporttext.h"
#include "settings/valuecodec.h"

#include "common/codec.h"
#include "common/numbers.h"

#include <cmath>

namespace {

using reporttext::hex4;
using reporttext::pad;

// Fixed texts are kept as UTF-8 literals; append converts each line, and the cp1251 encoding
// happens only once at the end.
const char *const kMapHeader[] = {
    "Карта памяти и описание форматов чтения и записи уставок по протоколу ModBus RTU",
    "Чтение данных - функция 3",
    "Запись данных - функция 6",
    "Запись данных в устройство может быть защищена паролем.",
    "Текущее состояние (разрешено/запрещено) вычитывается по адресу 0х0088",
    "0 - запись запрещена",
    "1 - запись разрешена",
    "Для разрешения записи необходимо по адресу 0х008B записать текущий пароль для даного устройства",
    "Пароль - 4 символа в формате ASCII (2 регистра)",
    "_________________________________________________________",
    "№\t    Параметр              Адрес     Формат   Диапазон",
};

const char *const kSignalsHeader[] = {
    "Адреса регистров состояния внутренних логических сигналов функции защиты автоматики:",
    "\t0 - сигнал неактивный",
    "\t1 - сигнал активирован",
    "___________________________________",
    "№       Параметр              Адрес",
    "",
};

const char *const kFormatsAsciiF1[] = {
    "",
    "Описание форматов",
    "ASCII:\tВ одном регистре хранится два ASCII символа",
    "\t\tМладший байт: Символ 1",
    "\t\tСтарший байт: Символ 2",
    "",
    "F1\t\tЗнаковое 16-битное число. Значения со знаком плюс соответствуют диапазону 0-7FFF,",
    "\t\tа значения со знаком минус диапазону 8000-FFFF и определяются разницей вычитаного",
    "\t\tзначения и FFFF, к полученому значению прибавляем \"-1\".",
    "",
    "F2\t\tВыбор фаз измерительных каналов",
};

const char *const kFormatsF2[] = {
    "\t\tБеззнаковое 16-битное число, сумма значений трех фаз, по 5 бит на каждую фазу, первая,",
    "\t\tвторая и третья (справа налево). Значение первой фазы соответствует списку фаз измерительных",
    "\t\tканалов, значение второй фазы умноженное на 32, значение третьей фазы умноженное на 1024.",
    "\t\tПример:",
    "\t\tЗначение 0x2507 в двоичном коде 01001 01000 00111 что соответствует Ic2 Ib2 Ia2",
};

const char *const kFormatsF3[] = {
    "",
    "F3\t\tВыбор внутреннего логического сигнала, дискретного входа или выходного реле для регистрации",
    "\t\tБеззнаковое 16-битное число, где три младших бита определяют тип сигнала:",
    "\t\t0xXXX0 - Внутренний логический сигнал",
    "\t\t0xXXX1 - Дискретный вход",
    "\t\t0xXXX2 - Выходное реле",
    "\t\tДля внутренних логических сигналов биты с 4-го по 11 определяют сигнал из списка:",
};

const char *const kFormatsF4[] = {
    "",
    "F4\t\tБитовое поле, 6-битное значение суммы инвертированных выходных реле/дискретных входов",
    "\t\t0x0001 - RL1/DI1",
    "\t\t0x0002 - RL2/DI2",
    "\t\t0x0004 - RL3/DI3",
    "\t\t0x0008 - RL4/DI4",
    "\t\t0x0010 - RL5/DI5",
    "\t\t0x0020 - RL6/DI6",
};

// N is taken from the array reference, so the whole table is appended in order without a separate
// count.
template <size_t N>
void append(QStringList &lines, const char *const (&fixed)[N])
{
    for (const char *line : fixed)
        lines.append(QString::fromUtf8(line));
}

QString rowValue(const SettingRow &row, bool map)
{
    // In report mode every row type except ForderCode shows its valueText.
    if (!map)
        return row.lineType == ForderCode ? QString() : row.valueText();
    switch (row.lineType) {
    // Lists the entries of the first list as index-label pairs, so entries "Выкл" and "Вкл" give
    // "F1       0-Выкл;1-Вкл;".
    case Fsel: {
        QString out = QStringLiteral("F1       ");
        for (int e = 0; e < row.lists[0].count(); ++e)
            out += QString::number(e) + QLatin1Char('-') + row.lists[0].entryLabel(e) + QLatin1Char(';');
        return out;
    }
    case Ffloat:
        // The range the register carries: the shown limits x 10^pr.
        return QStringLiteral("F1       ") + numbers::format(floatRegisterNumber(row, row.min)) +
               QStringLiteral("..") + numbers::format(floatRegisterNumber(row, row.max));
    case Fstring: return QStringLiteral("ASCII");
    case Fbitfield: return QStringLiteral("F4");
    case Fphases: return QStringLiteral("F2");
    case Fdiscrete: return QStringLiteral("F3");
    case FmsrInp:
    case FlistSel: return QStringLiteral("F2");
    // ForderCode and Fvoid have no format and leave the column empty.
    case ForderCode:
    case Fvoid: break;
    }
    return QString();
}

QString rowLine(const SettingRow &row, bool map)
{
    QString number = QString::number(row.shownNumber);
    // Single-digit numbers get a leading space so "5." and "15." line up.
    if (number.size() == 1)
        number.prepend(QLatin1Char(' '));
    QString line = QLatin1Char('\t') + number + QStringLiteral(". ") + row.name;
    // In map mode a non-blank step label is appended as " x<label>", the multiplier of the
    // register value.
    if (map && !row.stepLabel().trimmed().isEmpty())
        line += QStringLiteral(" x") + row.stepLabel().trimmed();
    // Name and colon are padded to column 27; in map mode the address in hex4 form is then padded
    // to column 37, before the value or format.
    line = pad(line + QLatin1Char(':'), 27);
    if (map)
        line = pad(line + hex4(row.mbaddr), 37);
    return line + rowValue(row, map);
}

void appendFormats(QStringList &lines, const Configuration &config)
{
    append(lines, kFormatsAsciiF1);
    // The analog selection list goes under the F1/F2 text, indexed from 0 in hex4.
    for (int i = 0; i < config.AnalogSel().size(); ++i)
        lines.append(QStringLiteral("\t\t") + hex4(i) + QStringLiteral(" - ") + config.AnalogSel().at(i));
    append(lines, kFormatsF2);
    const DiscSelList &disc = config.DiscSel();
    // The F3 description appears only when there is a discrete selection list.
    if (!disc.isEmpty()) {
        append(lines, kFormatsF3);
        // firstIoEntry may exceed the list's size; capping it keeps every at() below in range.
        const int tab0 = qMin(disc.firstIoEntry(), disc.size());
        // Entries before the first input or relay are listed by their index.
        for (int i = 0; i < tab0; ++i)
            lines.append(QStringLiteral("\t\t") + hex4(i) + QStringLiteral(" - ") + disc.entries.at(i).label);
        lines.append(QStringLiteral("\t\tДля дискретных входов или выходных реле номер входа/реле определяют биты с 8-го по 13"));
        // Inputs and relays are listed by their M code rather than by index.
        for (int i = tab0; i < disc.size(); ++i)
            lines.append(QStringLiteral("\t\t") + hex4(disc.entries.at(i).M) + QStringLiteral(" - ") +
                         disc.entries.at(i).label);
    }
    append(lines, kFormatsF4);
}

} // namespace

QByteArray SettingsText(const Configuration &config, const ConfigurationInfo &info, bool map, const QDateTime &now)
{
    QStringList lines = reporttext::header(info, now);
    if (map) {
        lines.append(QString());
        append(lines, kMapHeader);
    }
    for (int m = 0; m < config.MenuCount(); ++m) {
        const SettingsMenu &menu = config.menu(m);
        if (!menu.visible || !menu.hasPage)
            continue;
        lines.append(QString());
        lines.append(menu.caption + QStringLiteral(" (") + menu.hint + QLatin1Char(')'));
        for (const SettingRow &row : menu.rows) {
            if (row.visible)
                lines.append(rowLine(row, map));
        }
    }
    const DiscSelList &disc = config.DiscSel();
    if (map && !disc.isEmpty()) {
        lines.append(QString());
        append(lines, kSignalsHeader);
        // Lists the logical signals from index 1 up to firstIoEntry, bounded by size, each with
        // its mbus register; entry 0 is not listed.
        for (int i = 1; i < disc.firstIoEntry() && i < disc.size(); ++i)
            lines.append(pad(pad(QString::number(i) + QLatin1Char('.'), 8) + disc.entries.at(i).label, 30) +
                         hex4(disc.entries.at(i).mbus));
    }
    if (map)
        appendFormats(lines, config);
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // Every line, the last included, ends in "\r\n" before the text is encoded.
    return cp1251::encode(text);
}
