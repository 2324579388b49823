// Comparing configurations: each setting type differing, floats in the
// editor's scale, hidden menus, settings on one side only, read-only rows,
// device types, and the texts the comparison is exported as.
#include "compare/asfoundfile.h"
#include "compare/compareexport.h"
#include "compare/settingscompare.h"
#include "demoedits.h"
#include "fixture.h"

#include "common/codec.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using demoedits::demoText;
using demoedits::edited;

namespace {

// Builds a Configuration from the demo description with the edits applied; parseText is used
// because edited returns a QString.
bool loadEdited(Configuration &config, const QStringList &edits)
{
    // The text carries its own declaration already.
    XmlDocument doc;
    return doc.parseText(edited(demoText(), edits)) && fixture::load(config, doc);
}

// "~" differs, "-" only on this side, "+" only on the other, "=" the same.
QString describe(const SettingDifference &item)
{
    // Indexed directly by item.kind, so kind must run 0 to 3 in the order: same, differs, only
    // here, only there.
    static const char marks[] = {'=', '~', '-', '+'};
    // E.g. "~ МТЗ-1 / Iср, А: 6 | 10"; a side without the setting gives empty text, as in "- МТЗ-1
    // / Угол МЧ, град: -45 | ".
    QString line = QString(QLatin1Char(marks[item.kind])) + QLatin1Char(' ') + differencePlace(item) + QStringLiteral(": ") +
                   item.thisValue + QStringLiteral(" | ") + item.otherValue;
    // Flags are appended in a fixed order, [ro] before [hidden], so the expected strings depend on
    // that order.
    if (item.readOnly)
        line += QStringLiteral(" [ro]");
    if (item.hidden)
        line += QStringLiteral(" [hidden]");
    return line;
}

QStringList describeAll(const SettingsComparison &comparison)
{
    QStringList lines;
    for (const SettingDifference &item : comparison.items)
        lines.append(describe(item));
    return lines;
}

} // namespace

class TestCompare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void differences_data();
    void differences();
    void deviceTypes();
    void everySetting();
    void rowsPointBack();
    void texts();
    void asFoundPlace_data();
    void asFoundPlace();
};

void TestCompare::differences_data()
{
    QTest::addColumn<QStringList>("thisEdits");
    QTest::addColumn<QStringList>("otherEdits");
    QTest::addColumn<QStringList>("expected");
    // How many differences would be written to a device; read-only, hidden and one-sided rows do
    // not count.
    QTest::addColumn<int>("writeChanges");

    QTest::newRow("identical") << QStringList{} << QStringList{} << QStringList{} << 0;
    // "327685 V 1" sets attribute V of the setting with id 327685; a selection is compared by its
    // shown label.
    QTest::newRow("sel by label") << QStringList{} << QStringList{"327685 V 1"}
                                  << QStringList{"~ МТЗ-1 / Направленность: Нет | Вперед"} << 1;
    // Iном ТТ 5 A: the editor shows the stored value times five.
    QTest::newRow("float scaled") << QStringList{} << QStringList{"327683 V 2"}
                                  << QStringList{"~ МТЗ-1 / Iср, А: 6 | 10"} << 1;
    // Both values show as 2.5 at the editor's decimals, so the stored values are added in
    // parentheses to tell them apart.
    QTest::newRow("float beyond its decimals")
        << QStringList{} << QStringList{"327684 V 2.501"} << QStringList{"~ МТЗ-1 / Tср, с: 2.5 (2.5) | 2.5 (2.501)"} << 1;
    QTest::newRow("negative float") << QStringList{"327686 V -30"} << QStringList{}
                                    << QStringList{"~ МТЗ-1 / Угол МЧ, град: -30 | -45"} << 1;
    QTest::newRow("string") << QStringList{} << QStringList{"262145 V Другой"}
                            << QStringList{"~ КОНФИГУРАЦИЯ   УСТРОЙСТВА / Объект: Демо-объект | Другой"} << 1;
    QTest::newRow("bit field, one bit") << QStringList{} << QStringList{"196610 V 5"}
                                        << QStringList{"~ ВХОДЫ И РЕЛЕ / Инверсия реле (бит 1): 0 | 1"} << 1;
    // 0x21 sets bits 0 and 5; they are reported as bits 1 and 6, one row for each bit that
    // differs.
    QTest::newRow("bit field, bit by bit")
        << QStringList{} << QStringList{"196609 V 0x21"}
        << QStringList{"~ ВХОДЫ И РЕЛЕ / Инверсия входов (бит 1): 0 | 1", "~ ВХОДЫ И РЕЛЕ / Инверсия входов (бит 6): 0 | 1"}
        << 1;
    // 512 is bit 9, reported as bit 10 although the editor shows only eight bits.
    QTest::newRow("bit beyond the shown eight")
        << QStringList{} << QStringList{"196609 V 512"} << QStringList{"~ ВХОДЫ И РЕЛЕ / Инверсия входов (бит 10): 0 | 1"} << 1;
    // Only the second entry of the list changes, so only phase 2 is reported.
    QTest::newRow("phases, phase by phase")
        << QStringList{} << QStringList{"327682 PLS 1;0;3;"} << QStringList{"~ МТЗ-1 / Фазы МТЗ (фаза 2): Ib | Нет"} << 1;
    QTest::newRow("discrete by signal") << QStringList{} << QStringList{"196612 V 2064"}
                                        << QStringList{"~ ВХОДЫ И РЕЛЕ / Реле РВ3 от: МТЗ-1 сраб. | МТЗ-2 сраб."} << 1;
    // Two edited settings give two rows, both writable, so writeChanges is 2.
    QTest::newRow("list and its inputs")
        << QStringList{} << QStringList{"131076 V 2", "131077 V 1"}
        << QStringList{"~ ИЗМЕРИТЕЛЬНЫЕ КАНАЛЫ / Канал I1: Ia | Ib", "~ ИЗМЕРИТЕЛЬНЫЕ КАНАЛЫ / Канал I2: Ib | Ia"} << 2;
    // A read-only setting that differs is reported, but it is not written.
    QTest::newRow("read-only apart") << QStringList{} << QStringList{"65539 V 26110099"}
                                     << QStringList{"~ ИНФОРМАЦИЯ ОБ   УСТРОЙСТВЕ / Серийн.номер: 26110042 | 26110099 [ro]"}
                                     << 0;
    // Two stages of three: МТЗ-3 is hidden, still compared, not written.
    QTest::newRow("hidden menu") << QStringList{} << QStringList{"458756 V 0.2"}
                                 << QStringList{"~ МТЗ-3 / Tср, с: 0.1 | 0.2 [hidden]"} << 0;
    // Removing the setting from the other side gives a "-" row with empty other text.
    QTest::newRow("only on this side") << QStringList{} << QStringList{"327686 -"}
                                       << QStringList{"- МТЗ-1 / Угол МЧ, град: -45 | "} << 0;
    // Removing it from this side gives "+"; this setting lies in a hidden menu.
    QTest::newRow("only on the other side") << QStringList{"589832 -"} << QStringList{}
                                            << QStringList{"+ УРОВ / Пуск от АЧР:  | Нет [hidden]"} << 0;
}

void TestCompare::differences()
{
    QFETCH(QStringList, thisEdits);
    QFETCH(QStringList, otherEdits);
    QFETCH(QStringList, expected);
    QFETCH(int, writeChanges);
    Configuration a, b;
    QVERIFY(loadEdited(a, thisEdits));
    QVERIFY(loadEdited(b, otherEdits));
    const SettingsComparison comparison = CompareConfigurations(a, b);
    QVERIFY(comparison.ok);
    // Joining the lines checks their order too, and a failure prints both lists whole.
    QCOMPARE(describeAll(comparison).join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    // With same rows left out, every item is a difference.
    QCOMPARE(comparison.differenceCount(), expected.size());
    QCOMPARE(comparison.writeChangeCount(), writeChanges);
}

void TestCompare::deviceTypes()
{
    Configuration a, b;
    QVERIFY(loadEdited(a, {}));
    QVERIFY(loadEdited(b, {"name ТЗР-9"}));
    SettingsComparison comparison = CompareConfigurations(a, b);
    QVERIFY(!comparison.ok);
    // Different device types refuse the comparison with an error naming both types and produce no
    // items.
    QCOMPARE(comparison.error, QStringLiteral("Конфигурации разных типов устройств: «ТЗР-7» и «ТЗР-9»"));
    QVERIFY(comparison.items.isEmpty());
    CompareOptions any;
    any.anyDeviceType = true;
    comparison = CompareConfigurations(a, b, any);
    QVERIFY(comparison.ok);
    // With anyDeviceType set, the device type itself is not counted as a setting difference.
    QCOMPARE(comparison.differenceCount(), 0);
}

// With every setting listed, each row appears once, the same ones marked so.
void TestCompare::everySetting()
{
    Configuration a, b;
    QVERIFY(loadEdited(a, {}));
    QVERIFY(loadEdited(b, {"327685 V 1"}));
    CompareOptions all;
    all.includeSame = true;
    const SettingsComparison comparison = CompareConfigurations(a, b, all);
    // includeSame lists one item per setting, with both sides holding the same settings here;
    // still only one is a difference.
    QCOMPARE(comparison.items.size(), a.settingCount());
    QCOMPARE(comparison.differenceCount(), 1);
    const QStringList lines = describeAll(comparison);
    // Same rows show bit fields and phase lists whole, where differing rows are split bit by bit
    // or phase by phase.
    QVERIFY(lines.contains(QStringLiteral("= ВХОДЫ И РЕЛЕ / Инверсия реле: 000100 | 000100")));
    QVERIFY(lines.contains(QStringLiteral("= МТЗ-1 / Фазы МТЗ: Ia; Ib; Ic | Ia; Ib; Ic")));
}

// Settings are matched by id, not by position: rows in another order on one
// side still pair each with its own, and the refs name the row on each side.
void TestCompare::rowsPointBack()
{
    Configuration a, b;
    QVERIFY(loadEdited(a, {}));
    QString swapped = edited(demoText(), {"589828 V 0.5"});
    const QRegularExpression two(QStringLiteral("(<S name=\"Iуров[^>]*/>)(\\s*)(<S name=\"Tуров[^>]*/>)"));
    QVERIFY(two.match(swapped).hasMatch());
    swapped.replace(two, QStringLiteral("\\3\\2\\1"));
    XmlDocument doc;
    QVERIFY(doc.parseText(swapped));
    QVERIFY(fixture::load(b, doc));
    const SettingsComparison comparison = CompareConfigurations(a, b);
    QCOMPARE(describeAll(comparison).join(QLatin1Char('\n')), QStringLiteral("~ УРОВ / Tуров, с: 0.25 | 0.5"));
    const SettingDifference &item = comparison.items.first();
    // Both refs resolve through row() to the moved setting's id.
    QCOMPARE(a.row(item.thisRow).id, 589828u);
    QCOMPARE(b.row(item.otherRow).id, 589828u);
    // Tуров now comes one place earlier on the other side.
    QCOMPARE(item.otherRow.row, item.thisRow.row - 1);
}

void TestCompare::texts()
{
    Configuration a, b;
    QVERIFY(loadEdited(a, {"262145 V Объект;1"}));
    // Three differences: a changed string, a changed read-only serial number and a setting taken
    // out.
    QVERIFY(loadEdited(b, {"262145 V Объект 2", "65539 V 1", "327686 -"}));
    const SettingsComparison comparison = CompareConfigurations(a, b);
    const CompareTitles titles{QStringLiteral("a.suz"), QStringLiteral("устройство")};
    const QString csv = ComparisonText(comparison, titles, CompareFormat::Csv);
    // The two value columns are headed with the titles given.
    QCOMPARE(csv.split(QLatin1Char('\n')).first(),
             QStringLiteral("Меню;Уставка;Часть;a.suz;устройство;Отличие;Только чтение"));
    QVERIFY2(csv.contains(QStringLiteral("КОНФИГУРАЦИЯ   УСТРОЙСТВА;Объект;;\"Объект;1\";Объект 2;различается;\n")), qPrintable(csv));
    QVERIFY(csv.contains(QStringLiteral("МТЗ-1;Угол МЧ, град;;-45;;только в a.suz;\n")));
    // The read-only row ends with "да"; the Часть column stays empty for whole settings.
    QVERIFY(csv.contains(QStringLiteral(";26110042;1;различается;да\n")));

    const QString text = ComparisonText(comparison, titles, CompareFormat::Text);
    // The text form opens with a title, the two sides numbered with their device types, and the
    // count of differences.
    QVERIFY2(text.startsWith(QStringLiteral("Сравнение уставок\n1: a.suz (ТЗР-7)\n2: устройство (ТЗР-7)\nРазличий: 3\n")),
             qPrintable(text));
    const int changed = text.indexOf(QStringLiteral("\nРазличаются (1 | 2):\n  КОНФИГУРАЦИЯ   УСТРОЙСТВА / Объект: Объект;1 | Объект 2\n"));
    const int readOnly = text.indexOf(QStringLiteral("\nТолько чтение, различаются (1 | 2):\n  ИНФОРМАЦИЯ ОБ   УСТРОЙСТВЕ / Серийн.номер: 26110042 | 1\n"));
    const int alone = text.indexOf(QStringLiteral("\nТолько в 1: a.suz:\n  МТЗ-1 / Угол МЧ, град: -45\n"));
    // The groups must appear in the order: changed, read-only changed, only on side 1; each match
    // starts at a newline, so a found index is above 0.
    QVERIFY2(changed > 0 && readOnly > changed && alone > readOnly, qPrintable(text));

    QTemporaryDir dir;
    QString error;
    QVERIFY(WriteComparisonFile(dir.filePath("c.csv"), csv, &error));
    QFile file(dir.filePath("c.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // On disk the file is Windows-1251 with CRLF line ends, though csv itself uses '\n'.
    QVERIFY(bytes.startsWith(cp1251::encode(QStringLiteral("Меню;Уставка;Часть;a.suz;устройство;Отличие;Только чтение\r\n"))));
}

void TestCompare::asFoundPlace_data()
{
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<QString>("folder");
    const QString device = QStringLiteral("/data/Проекты/Объект/ПС/Ввод/ТЗР-7-0042/");
    QTest::newRow("in a project tree") << device + "Уставки/ТЗР-7.suz" << device;
    // A file inside the tree but outside a device's settings folder falls back to the given
    // folder, with a trailing '/' added.
    QTest::newRow("tree, not its settings folder") << "/data/Проекты/ТЗР-7.suz" << "/work/";
    QTest::newRow("outside a tree") << "/home/engineer/ТЗР-7.suz" << "/work/";
    // Settings read from the device have no file, so the given folder is used.
    QTest::newRow("read from the device") << "" << "/work/";
}

// Beside the settings in the device's folder, else in the folder given; the
// name carries the device and the time, made safe for the disk.
void TestCompare::asFoundPlace()
{
    QFETCH(QString, settingsFile);
    QFETCH(QString, folder);
    QCOMPARE(asFoundFolder(settingsFile, QStringLiteral("/work")), folder);
    // The '/' in the device name becomes '_', and the time is written with '-' instead of ':'.
    QCOMPARE(asFoundFileName(QStringLiteral("ТЗР/7"), QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9))),
             QStringLiteral("Как найдено ТЗР_7 2026-12-13 08-05-09.suz"));
}

QTEST_GUILESS_MAIN(TestCompare)
#include "test_compare.moc"
