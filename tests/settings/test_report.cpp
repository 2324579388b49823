// The settings report and the memory map, byte for byte against files derived
// by hand (the derivation stands in report-fixture.xml).
#include "fixture.h"

#include "settings/configurationinfo.h"
#include "settings/settingsreport.h"

#include "common/codec.h"

using namespace fixture;

namespace {

// A missing or unreadable file gives an empty array, which byteForByte checks before comparing.
QByteArray readData(const QString &name)
{
    QFile f(QStringLiteral(VLM_TEST_DATA "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void byteForByte_data();
    void byteForByte();
    void limitedListShowsItsEntries();
    void portWindowChoicesGoIntoTheConfiguration_data();
    void portWindowChoicesGoIntoTheConfiguration();
};

void TestReport::byteForByte_data()
{
    QTest::addColumn<bool>("map");
    QTest::addColumn<QString>("expected");
    // One fixture yields both texts; the bool picks the memory map over the plain report.
    QTest::newRow("report") << false << "expected-report.txt";
    QTest::newRow("memory map") << true << "expected-map.txt";
}

void TestReport::byteForByte()
{
    QFETCH(bool, map);
    QFETCH(QString, expected);
    XmlDocument doc;
    QVERIFY(doc.parse(readData(QStringLiteral("report-fixture.xml"))));
    Configuration config;
    QVERIFY(load(config, doc));
    ConfigurationInfo info;
    ReadConfigurationInfo(config, info);
    // A fixed time stamp keeps the output the same on every run, so it can match the stored file
    // byte for byte.
    const QByteArray text = SettingsText(config, info, map, QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    const QByteArray want = readData(expected);
    QVERIFY(!want.isEmpty());
    // Lines are compared first, decoded from CP1251, so a failure shows the first differing line
    // as readable text; the final QCOMPARE of the raw bytes still catches extra or missing lines,
    // which the loop over the shorter list skips.
    const QList<QByteArray> got = text.split('\n'), exp = want.split('\n');
    for (int i = 0; i < qMin(got.size(), exp.size()); ++i)
        QCOMPARE(cp1251::decode(got.at(i)), cp1251::decode(exp.at(i)));
    QCOMPARE(text, want);
}

void TestReport::limitedListShowsItsEntries()
{
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    ConfigurationInfo info;
    ReadConfigurationInfo(config, info);
    // Rows of the information block are numbered from 1; row 8 holds the Modbus address, as the
    // port test below relies on.
    QCOMPARE(info.row(1), QStringLiteral("ТЗР-7"));
    QCOMPARE(info.row(2), QStringLiteral("7-5-1"));
    QCOMPARE(info.row(3), QStringLiteral("26110042"));
    QCOMPARE(info.row(8), QStringLiteral("1"));
    QCOMPARE(info.modbusBaud, QStringLiteral("9600"));
    QCOMPARE(info.modbusParity, QStringLiteral("Нет"));
    const QString map = cp1251::decode(SettingsText(config, info, true, QDateTime::currentDateTime()));
    // "Активная группа" offers two of its four choices; the hidden stage 3 is left out.
    QVERIFY(map.contains(QStringLiteral("F1       0-1;1-2;\r\n")));
    QVERIFY(!map.contains(QStringLiteral("МТЗ-3 (")));
    QVERIFY(map.contains(QStringLiteral("6. МТЗ-2 (")));
    // Rows are numbered as shown: "Частота сети" (one choice) is hidden.
    QVERIFY(map.contains(QStringLiteral("\t 6. Modbus четн.:")));
    QVERIFY(map.contains(QStringLiteral("\t 7. Ступеней МТЗ:")));
    // A scaled threshold: the range its register carries, 0.05..40 x Iном 5 x 100.
    QVERIFY(map.contains(QStringLiteral("Iср, А x0.01:")));
    // Worked: 0.05 x 5 x 100 = 25 and 40 x 5 x 100 = 20000.
    QVERIFY(map.contains(QStringLiteral("F1       25..20000\r\n")));
    QVERIFY(map.contains(QStringLiteral("F1       50..10000\r\n"))); // "I0ср, А": 0.01..2 x 5 x 1000
}

void TestReport::portWindowChoicesGoIntoTheConfiguration_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("wantRate");
    QTest::addColumn<QString>("wantParity");
    // A rate the device lacks stops the copy: the result is not Done and the parity is not taken
    // even though "Чет" is offered, while a parity the device lacks still counts as Done and
    // leaves "Нет".
    QTest::newRow("all taken") << "19200" << "Чет" << true << "19200" << "Чет";
    QTest::newRow("rate the device lacks") << "1200" << "Чет" << false << "9600" << "Нет";
    QTest::newRow("parity the device lacks") << "19200" << "Пробел" << true << "19200" << "Нет";
}

void TestReport::portWindowChoicesGoIntoTheConfiguration()
{
    QFETCH(QString, rate);
    QFETCH(QString, parity);
    QFETCH(bool, done);
    QFETCH(QString, wantRate);
    QFETCH(QString, wantParity);
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    // The address "17" is passed along with the rate and parity chosen in the port window.
    QCOMPARE(CopyModbusChoices(config, QStringLiteral("17"), rate, parity) == ModbusCopy::Done, done);
    ConfigurationInfo info;
    ReadConfigurationInfo(config, info);
    QCOMPARE(info.row(8), QStringLiteral("17")); // the address row comes first and is always taken
    QCOMPARE(info.modbusAddress, QStringLiteral("1")); // the link keeps the committed value
    // 262149 and 262150 are the demo's setting ids of the rate and parity rows; FindSetting gives
    // their RowRef through .ref.
    QCOMPARE(config.row(config.FindSetting(262149).ref).lists[0].text(), wantRate);
    QCOMPARE(config.row(config.FindSetting(262150).ref).lists[0].text(), wantParity);
    // Every case leaves the configuration modified, since the address is always taken.
    QVERIFY(config.ConfigModified());
}

QTEST_GUILESS_MAIN(TestReport)
#include "test_report.moc"
