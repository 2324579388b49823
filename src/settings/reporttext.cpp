/*
 * Builds the parts shared by the text reports: a label column padded with blanks, a 16-bit
 * register address in hexadecimal, and a header holding the time, a blank line and eight labelled
 * identity rows from the configuration's information.
 */
#include "settings/reporttext.h"

#include "settings/configurationinfo.h"

namespace reporttext {

QString pad(const QString &line, int n)
{
    return line.size() >= n ? line : line + QString(n - line.size(), QLatin1Char(' '));
}

QString hex4(int value)
{
    // The value is masked to 16 bits first, so -1 prints as 0xFFFF.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

QStringList header(const ConfigurationInfo &info, const QDateTime &now)
{
    QStringList lines;
    lines.append(now.toString(QStringLiteral("dd.MM.yyyy  hh:mm:ss ")));
    lines.append(QString());
    const struct { const char *label; int row; } rows[] = {
        {"Объект:", 5}, {"Подстанция:", 6},  {"Присоединение:", 7}, {"Modbus адрес:", 8},
        {"Модификация:", 1}, {"Код заказа:", 2}, {"Серийн.номер:", 3}, {"Версия ПО:", 4},
    };
    for (const auto &r : rows)
        lines.append(pad(QString::fromUtf8(r.label), 17) + info.row(r.row));
    return lines;
}

} // namespace reporttext
