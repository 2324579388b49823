/*
 * Turns a SettingsComparison into text. csvText builds one header line and one line per item;
 * plainText builds a heading with both sides and the difference count, then sections grouped by
 * kind. ComparisonText chooses between the two, and WriteComparisonFile saves the result;
 * differencePlace and differenceKindText supply words both builders share.
 */
#include "compare/compareexport.h"

#include "common/atomicfile.h"
#include "common/codec.h"

#include <functional>

namespace {

QString csvField(QString field)
{
    // Only fields holding ';', '"' or a newline are quoted, with inner quotes doubled: a"b becomes
    // "a""b"; the rest go out as they are.
    if (field.contains(QLatin1Char(';')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n'))) {
        field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

QString csvText(const SettingsComparison &comparison, const CompareTitles &titles)
{
    // The side titles are column names here and pass through csvField like any field.
    QString text = QStringLiteral("Меню;Уставка;Часть;%1;%2;Отличие;Только чтение\n")
                       .arg(csvField(titles.thisSide), csvField(titles.otherSide));
    for (const SettingDifference &item : comparison.items) {
        // Seven fields per line, matching the seven header columns; the last is "да" for a
        // read-only item and empty otherwise.
        const QStringList fields{item.menu,      item.row,        item.part,
                                 item.thisValue, item.otherValue, differenceKindText(item, titles),
                                 item.readOnly ? QStringLiteral("да") : QString()};
        QStringList quoted;
        for (const QString &f : fields)
            quoted.append(csvField(f));
        text += quoted.join(QLatin1Char(';')) + QLatin1Char('\n');
    }
    return text;
}

// One section of the plain list: its heading and the items that belong to it.
void section(QString &text, const QString &heading, const SettingsComparison &comparison,
             const std::function<bool(const SettingDifference &)> &belongs)
{
    // Lines are gathered apart so that a section with no matching item adds neither its heading
    // nor its blank line.
    QString lines;
    for (const SettingDifference &item : comparison.items) {
        if (!belongs(item))
            continue;
        lines += QStringLiteral("  ") + differencePlace(item) + QStringLiteral(": ");
        switch (item.kind) {
        case SettingDifference::Changed:
        // Items on both sides show both values, this side first; an item on one side shows only
        // its own value.
        case SettingDifference::Same: lines += item.thisValue + QStringLiteral(" | ") + item.otherValue; break;
        case SettingDifference::OnlyThis: lines += item.thisValue; break;
        case SettingDifference::OnlyOther: lines += item.otherValue; break;
        }
        if (item.hidden)
            lines += QStringLiteral("  (скрыта)");
        lines += QLatin1Char('\n');
    }
    if (!lines.isEmpty())
        text += QLatin1Char('\n') + heading + QStringLiteral(":\n") + lines;
}

QString plainText(const SettingsComparison &comparison, const CompareTitles &titles)
{
    using K = SettingDifference;
    // The first arg fills %1 to %4 at once; the second then fills %5, the lowest marker left, with
    // the count.
    QString text = QStringLiteral("Сравнение уставок\n1: %1 (%2)\n2: %3 (%4)\nРазличий: %5\n")
                       .arg(titles.thisSide, comparison.thisDevice, titles.otherSide, comparison.otherDevice)
                       .arg(comparison.differenceCount());
    // Sections come in a fixed order: writable differences, read-only differences, each side's own
    // items, then matching items, which exist only when the comparison was made with includeSame.
    section(text, QStringLiteral("Различаются (1 | 2)"), comparison,
            [](const K &i) { return i.kind == K::Changed && !i.readOnly; });
    section(text, QStringLiteral("Только чтение, различаются (1 | 2)"), comparison,
            [](const K &i) { return i.kind == K::Changed && i.readOnly; });
    section(text, QStringLiteral("Только в 1: ") + titles.thisSide, comparison,
            [](const K &i) { return i.kind == K::OnlyThis; });
    section(text, QStringLiteral("Только в 2: ") + titles.otherSide, comparison,
            [](const K &i) { return i.kind == K::OnlyOther; });
    section(text, QStringLiteral("Совпадают (1 | 2)"), comparison, [](const K &i) { return i.kind == K::Same; });
    return text;
}

} // namespace

QString differencePlace(const SettingDifference &item)
{
    QString place = item.menu + QStringLiteral(" / ") + item.row;
    if (!item.part.isEmpty())
        place += QStringLiteral(" (") + item.part + QLatin1Char(')');
    return place;
}

QString differenceKindText(const SettingDifference &item, const CompareTitles &titles)
{
    switch (item.kind) {
    case SettingDifference::Same: return QStringLiteral("совпадает");
    case SettingDifference::Changed: return QStringLiteral("различается");
    case SettingDifference::OnlyThis: return QStringLiteral("только в ") + titles.thisSide;
    case SettingDifference::OnlyOther: return QStringLiteral("только в ") + titles.otherSide;
    }
    return QString();
}

QString ComparisonText(const SettingsComparison &comparison, const CompareTitles &titles, CompareFormat format)
{
    // Any format other than Csv gives the plain list.
    return format == CompareFormat::Csv ? csvText(comparison, titles) : plainText(comparison, titles);
}

bool WriteComparisonFile(const QString &path, const QString &text, QString *error)
{
    QString crlf = text;
    // Every "\n" becomes "\r\n" before encoding, so the builders work with "\n" alone.
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return atomicfile::write(path, cp1251::encode(crlf), error);
}
