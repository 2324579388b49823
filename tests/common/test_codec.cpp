/*
 * Checks the cp1251 codec in two ways. Each byte 0x80–0xFF must decode to one character, encode
 * back to itself and match Qt's own windows-1251 decoder. Text the code page cannot hold must come
 * out with one '?' for each unencodable character.
 */
#include "common/codec.h"

#include <QStringDecoder>
#include <QTest>

class TestCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyHighByteMatchesTheSystemCodec();
    void unencodableBecomesQuestionMark_data();
    void unencodableBecomesQuestionMark();
};

void TestCodec::everyHighByteMatchesTheSystemCodec()
{
    QStringDecoder system("windows-1251");
    QVERIFY(system.isValid());
    // Only the high half is walked here; the ascii row of the table test covers a few low bytes.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray byte(1, char(b));
        const QString ours = cp1251::decode(byte);
        QCOMPARE(ours.size(), 1);
        QCOMPARE(cp1251::encode(ours), byte); // every byte survives a round trip
        if (b == 0x98)
            continue; // no character in the code page; the system codec differs on it
        const QString theirs = system.decode(byte);
        QVERIFY2(!system.hasError(), qPrintable(QString::number(b, 16)));
        QCOMPARE(ours, theirs);
    }
}

void TestCodec::unencodableBecomesQuestionMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QStringLiteral("GETID 1") << QByteArray("GETID 1");
    QTest::newRow("cyrillic") << QStringLiteral("Уставки Ёё№") << QByteArray("\xD3\xF1\xF2\xE0\xE2\xEA\xE8 \xA8\xB8\xB9");
    QTest::newRow("greater-equal") << QStringLiteral("I ≥ 5") << QByteArray("I ? 5");
    // A character outside the basic plane is a surrogate pair of two QChars, yet it yields a
    // single '?'.
    QTest::newRow("emoji is one character") << QStringLiteral("a😀b") << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
}

void TestCodec::unencodableBecomesQuestionMark()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp1251::encode(text), bytes);
    // canEncode is checked against whether the expected bytes contain '?', which only works
    // because no row's text itself contains a '?'.
    QCOMPARE(cp1251::canEncode(text), !bytes.contains('?'));
}

QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"
