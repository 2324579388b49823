/*
 * Tests the order-code functions on the fixture configuration. LoadOrderCode reads the code and
 * its cells from raw XML or from a .suz container. serialWithEnding and deviceEntryFromText turn a
 * four-digit entry into serial text. RewriteConfiguration copies a settings file with new place
 * names, serial and order code. All tests share one temporary directory that lives as long as the
 * test object, so each test writes under its own file names.
 */
#include "projectfixture.h"

#include "projects/ordercode.h"

class TestOrderCode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test, so a temporary directory that could not be created fails every test
    // at its first line.
    void init() { QVERIFY(m_dir.isValid()); }
    void loadsCodeAndCellsOfTheServiceMenu();
    void unreadableFileEmptiesOrder();
    void serialEnding_data();
    void serialEnding();
    void rewriteTouchesOnlyItsValues();
    void rewriteWithSameValuesKeepsEveryByte();
    void emptyOrderCodeNeverReplacesOne();
    void rewriteOfEmptyDocumentWritesNothing();
    void entryFromText_data();
    void entryFromText();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestOrderCode::loadsCodeAndCellsOfTheServiceMenu()
{
    TOrderData order;
    QVERIFY(LoadOrderCode(QStringLiteral(VLM_TEST_DATA "/base.xml"), order));
    QCOMPARE(order.code, QStringLiteral("A-1"));
    // The cell without "pos" is dropped; the second order code setting is not read.
    QCOMPARE(order.cells.size(), 3);
    QCOMPARE(order.cells.at(0).pos, 1);
    QCOMPARE(order.cells.at(0).letters, (QList<QChar>{u'A', u'B', u'C'}));
    QCOMPARE(order.cells.at(2).pos, 9);

    // The same through the container.
    QVERIFY(SaveDocumentFile(fixtureDocument(), path(QStringLiteral("a.suz"))));
    TOrderData fromSuz;
    QVERIFY(LoadOrderCode(path(QStringLiteral("a.suz")), fromSuz));
    QCOMPARE(fromSuz.code, order.code);
    QCOMPARE(fromSuz.cells.size(), 3);
}

void TestOrderCode::unreadableFileEmptiesOrder()
{
    // The order starts filled so the checks below can show that a failed load clears both code and
    // cells instead of leaving the old values.
    TOrderData order{QStringLiteral("old"), {TCell{1, {u'x'}}}};
    writeBytes(path(QStringLiteral("bad.suz")), "@@@ not base64 @@@");
    QVERIFY(!LoadOrderCode(path(QStringLiteral("bad.suz")), order));
    QVERIFY(order.code.isEmpty() && order.cells.isEmpty());
    order.code = QStringLiteral("old");
    // A file that does not exist fails as well and again leaves the code empty.
    QVERIFY(!LoadOrderCode(path(QStringLiteral("missing.suz")), order));
    QVERIFY(order.code.isEmpty());
}

void TestOrderCode::serialEnding_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("expected");
    // The last four characters of the serial become the ending, so 261100420001 turns into
    // 261100420042. An empty serial is zero-padded to twelve digits, while one shorter than four
    // characters yields the ending alone.
    QTest::newRow("twelve digits") << "261100420001" << "261100420042";
    QTest::newRow("empty") << "" << "000000000042";
    QTest::newRow("eight digits") << "26110001" << "26110042";
    QTest::newRow("shorter than four") << "12" << "0042";
}

void TestOrderCode::serialEnding()
{
    QFETCH(QString, serial);
    QFETCH(QString, expected);
    QCOMPARE(serialWithEnding(serial, QStringLiteral("0042")), expected);
}

void TestOrderCode::rewriteTouchesOnlyItsValues()
{
    const QString source = path(QStringLiteral("base.suz")), target = path(QStringLiteral("dev.suz"));
    QVERIFY(SaveDocumentFile(fixtureDocument(), source));
    DevicePlaceNames place{QStringLiteral("Объект А"), QStringLiteral("---"), QStringLiteral("Ввод 1"),
                           QStringLiteral("РЗ-1-0042")};
    TOrderData order;
    order.code = QStringLiteral("B-1");
    // Place names, the ending 0042 and order code B-1 go into a copy at target; source is only
    // read.
    QVERIFY(RewriteConfiguration(source, target, place, QStringLiteral("0042"), order));

    // The expected text is the fixture's own rendering with just these substitutions. swap first
    // checks that the old text is present, so a changed fixture fails with the missing text named.
    QString expected = cp1251::decode(fixtureDocument().render());
    const auto swap = [&expected](const QString &from, const QString &to) {
        QVERIFY2(expected.contains(from), qPrintable(from));
        expected.replace(from, to);
    };
    swap(QStringLiteral("D=\"A-1\" V=\"A-1\""), QStringLiteral("D=\"B-1\" V=\"B-1\""));
    // Both the serial's default D and its value V take the twelve-digit serial built from the old
    // value and the ending.
    swap(QStringLiteral("D=\"000000000000\" V=\"261100420001\""),
         QStringLiteral("D=\"261100420042\" V=\"261100420042\""));
    swap(QStringLiteral("D=\"---\" V=\"Старый\""), QStringLiteral("D=\"Объект А\" V=\"Объект А\""));
    swap(QStringLiteral("mbaddr=\"48\" V=\"---\" linkedMenuIdx=\"0\" ro=\"0\" D=\"---\""),
         QStringLiteral("mbaddr=\"48\" V=\"Ввод 1\" linkedMenuIdx=\"0\" ro=\"0\" D=\"Ввод 1\""));
    // The setting that holds Q in both attributes also receives the new order code.
    swap(QStringLiteral("D=\"Q\" V=\"Q\""), QStringLiteral("D=\"B-1\" V=\"B-1\""));
    // Left alone: the same name in another menu and a setting whose first item
    // is not its name.
    QVERIFY(expected.contains(QStringLiteral("V=\"не трогать\"")));
    QVERIFY(expected.contains(QStringLiteral("<S V=\"---\" name=\"Подстанция\"")));
    // Comparing the whole decoded file, not single values, shows that no other attribute, order or
    // spacing changed.
    QCOMPARE(settingsText(target), expected);
}

void TestOrderCode::rewriteWithSameValuesKeepsEveryByte()
{
    const QString file = path(QStringLiteral("same.suz"));
    QVERIFY(SaveDocumentFile(fixtureDocument(), file));
    const QString target = path(QStringLiteral("once.suz"));
    TOrderData order;
    // The order comes from the file itself, so the rewrite writes back its current code.
    LoadOrderCode(file, order);
    DevicePlaceNames place{QStringLiteral("О"), QStringLiteral("П"), QStringLiteral("С"), QStringLiteral("РЗ-1-0001")};
    QVERIFY(RewriteConfiguration(file, target, place, QStringLiteral("0001"), order));
    const QByteArray once = readBytes(target);
    // Source and target are the same file here; a second rewrite with equal values must leave
    // every byte as the first one wrote it.
    QVERIFY(RewriteConfiguration(target, target, place, QStringLiteral("0001"), order));
    QCOMPARE(readBytes(target), once);
}

void TestOrderCode::emptyOrderCodeNeverReplacesOne()
{
    const QString file = path(QStringLiteral("keep.suz"));
    QVERIFY(SaveDocumentFile(fixtureDocument(), file));
    // Empty place names and an empty TOrderData: the rewrite still succeeds, and the stored code
    // A-1 must survive it.
    QVERIFY(RewriteConfiguration(file, file, DevicePlaceNames{}, QStringLiteral("0001"), TOrderData{}));
    TOrderData order;
    QVERIFY(LoadOrderCode(file, order));
    QCOMPARE(order.code, QStringLiteral("A-1"));
}

void TestOrderCode::rewriteOfEmptyDocumentWritesNothing()
{
    // A valid document whose MENU root has no children: the rewrite reports failure and must not
    // create the target.
    writeBytes(path(QStringLiteral("empty.xml")), "<?xml version=\"1.0\" encoding=\"Windows-1251\" ?><MENU/>");
    const QString target = path(QStringLiteral("never.suz"));
    QVERIFY(!RewriteConfiguration(path(QStringLiteral("empty.xml")), target, DevicePlaceNames{},
                                  QStringLiteral("0001"), TOrderData{}));
    QVERIFY(!QFileInfo::exists(target));
}

void TestOrderCode::entryFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("entry");
    // One to four digits are left-padded to four. Anything else, including a negative or
    // five-digit entry, gives 11111.
    QTest::newRow("seven") << "7" << "0007";
    QTest::newRow("four digits") << "0042" << "0042";
    QTest::newRow("letters") << "ab" << "11111";
    QTest::newRow("empty") << "" << "11111";
    QTest::newRow("negative") << "-1" << "11111";
    QTest::newRow("five digits") << "12345" << "11111";
}

void TestOrderCode::entryFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, entry);
    QCOMPARE(deviceEntryFromText(text), entry);
}

QTEST_GUILESS_MAIN(TestOrderCode)
#include "test_ordercode.moc"
