// vlmctl compare on files: the exit code as diff gives it, the list, the
// exported table, and the refusals.
#include "support/vlmctlrun.h"
#include "demoedits.h"

#include <QTemporaryDir>
#include <QtTest>

class TestVlmctlCompare : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void exportCsv();

private:
    // Every file name resolves inside the one temporary directory owned by the test object, so the
    // files written in initTestCase stay available to every later test.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestVlmctlCompare::initTestCase()
{
    // a.xml is the unedited demo and b.xml carries two edits; the "different" row and exportCsv
    // expect exactly three differing lines between them.
    QVERIFY(demoedits::writeEdited(path("a.xml"), {}));
    QVERIFY(demoedits::writeEdited(path("b.xml"), {"327684 V 3", "196610 V 7"}));
    QVERIFY(demoedits::writeEdited(path("other-type.xml"), {"name ТЗР-9"}));
}

void TestVlmctlCompare::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said"); // in the output (exit 0, 1) or on stderr (2)

    QTest::newRow("same") << QStringList{"a.xml", "a.xml"} << 0 << "Различий: 0";
    QTest::newRow("different") << QStringList{"a.xml", "b.xml"} << 1
                               << "Различаются (1 | 2):\n"
                                  "  ВХОДЫ И РЕЛЕ / Инверсия реле (бит 1): 0 | 1\n"
                                  "  ВХОДЫ И РЕЛЕ / Инверсия реле (бит 2): 0 | 1\n"
                                  "  МТЗ-1 / Tср, с: 2.5 | 3\n";
    // With --all the list also holds the equal settings, so the row looks for the "Совпадают"
    // section rather than the differences.
    QTest::newRow("every setting") << QStringList{"a.xml", "b.xml", "--all"} << 1
                                   << "Совпадают (1 | 2):\n  ИНФОРМАЦИЯ ОБ   УСТРОЙСТВЕ / Модификация: ТЗР-7 | ТЗР-7\n";
    // A changed device name alone makes compare refuse with exit 2; --any-type in the next row
    // lifts that refusal.
    QTest::newRow("other device type") << QStringList{"a.xml", "other-type.xml"} << 2
                                       << "Конфигурации разных типов устройств: «ТЗР-7» и «ТЗР-9»";
    QTest::newRow("other type, asked for") << QStringList{"a.xml", "other-type.xml", "--any-type"} << 0 << "Различий: 0";
    QTest::newRow("file that does not load") << QStringList{"a.xml", "none.xml"} << 2 << "Не удалось открыть файл";
    // Each of these argument errors is expected to print the usage text on stderr with exit 2,
    // before any file is compared.
    QTest::newRow("one file") << QStringList{"a.xml"} << 2 << "usage: vlmctl compare";
    QTest::newRow("unknown format") << QStringList{"a.xml", "b.xml", "--format", "xls"} << 2 << "usage: vlmctl compare";
    QTest::newRow("port without the device") << QStringList{"a.xml", "b.xml", "--port", "/dev/null"} << 2
                                             << "usage: vlmctl compare";
    QTest::newRow("device twice") << QStringList{"device", "device", "--port", "/dev/null"} << 2
                                  << "usage: vlmctl compare";
}

void TestVlmctlCompare::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, said);
    // Only arguments ending in .xml become paths in the temporary directory; "device" and
    // "/dev/null" stay as given, and none.xml points at a file that was never written.
    for (QString &a : args) {
        if (a.endsWith(QLatin1String(".xml")))
            a = path(a);
    }
    const VlmctlRun r = runVlmctl(QStringList{"compare"} + args);
    QCOMPARE(r.code, code);
    // Exit 2 is checked on stderr and exits 0 and 1 on stdout; a failure prints both streams
    // together.
    QVERIFY2((code == 2 ? r.err : r.out).contains(said), qPrintable(r.out + r.err));
}

void TestVlmctlCompare::exportCsv()
{
    // With -o the table goes to the file and stdout keeps only the count, while the exit code
    // still reports that the files differ.
    const VlmctlRun r = runVlmctl({"compare", path("a.xml"), path("b.xml"), "-o", path("diff.csv")});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QStringLiteral("differences: 3\n"));
    QFile f(path("diff.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The table is Windows-1251 with CRLF line ends, its value columns are headed by the file
    // names, and a setting without parts leaves Часть empty.
    QCOMPARE(cp1251::decode(f.readAll()),
             QStringLiteral("Меню;Уставка;Часть;a.xml;b.xml;Отличие;Только чтение\r\n"
                            "ВХОДЫ И РЕЛЕ;Инверсия реле;бит 1;0;1;различается;\r\n"
                            "ВХОДЫ И РЕЛЕ;Инверсия реле;бит 2;0;1;различается;\r\n"
                            "МТЗ-1;Tср, с;;2.5;3;различается;\r\n"));
}

QTEST_GUILESS_MAIN(TestVlmctlCompare)
#include "test_vlmctl_compare.moc"
