/*
 * Tests IniFile, which loads INI text from bytes, reads and writes values by section and key, and
 * renders the result back to bytes. Editing must leave untouched lines as they were: comments,
 * unknown sections, blank lines and lines with no key. Lookups ignore case, but a key keeps the
 * spelling it was first stored with. A new key goes at the end of its section, and save followed
 * by load gives back the same bytes.
 */
#include "common/codec.h"
#include "common/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepsWhatItDoesNotKnow();
    void keysAndSectionsIgnoreCase();
    void newSectionsAndKeys();
    void missingFileIsEmpty();
    void oddLinesStayAsTheyAre();
};

void TestIniFile::keepsWhatItDoesNotKnow()
{
    const QByteArray text = "; comment\r\n[Dirs]\r\nObject = Подстанция\r\nOther=keep me\r\n\r\n"
                            "[Unknown]\r\nx=1\r\n";
    IniFile ini;
    ini.loadText(cp1251::encode(QString::fromUtf8(text)));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Object")), QStringLiteral("Подстанция"));
    ini.setValue(QStringLiteral("Dirs"), QStringLiteral("Object"), QStringLiteral("ПС 110"));
    // Device is a new key: the expected output puts it after Other and before the blank line that
    // ends [Dirs], not at the end of the file.
    ini.setValue(QStringLiteral("Dirs"), QStringLiteral("Device"), QStringLiteral("RZA-0042"));
    const QString out = cp1251::decode(ini.toBytes());
    // Only the rewritten Object line loses the spaces around "="; Other comes back untouched.
    QCOMPARE(out, QStringLiteral("; comment\r\n[Dirs]\r\nObject=ПС 110\r\nOther=keep me\r\nDevice=RZA-0042\r\n\r\n"
                                 "[Unknown]\r\nx=1\r\n"));
}

void TestIniFile::keysAndSectionsIgnoreCase()
{
    IniFile ini;
    // LF-only endings and a padded value: value() returns it trimmed, and intValue parses the
    // trimmed text.
    ini.loadText("[COMPORT]\nBaudRate=  9600  \n");
    QCOMPARE(ini.value(QStringLiteral("ComPort"), QStringLiteral("baudrate")), QStringLiteral("9600"));
    QCOMPARE(ini.intValue(QStringLiteral("comport"), QStringLiteral("BAUDRATE"), 0), 9600);
    // The third argument is returned for a key that is absent.
    QCOMPARE(ini.intValue(QStringLiteral("comport"), QStringLiteral("missing"), 7), 7);
    ini.setValue(QStringLiteral("comport"), QStringLiteral("BAUDRATE"), 115200);
    QCOMPARE(ini.keys(QStringLiteral("ComPort")), QStringList{QStringLiteral("BaudRate")});
    QVERIFY(ini.toBytes().contains("BaudRate=115200\r\n"));
}

void TestIniFile::newSectionsAndKeys()
{
    IniFile ini;
    ini.setValue(QStringLiteral("Dirs"), QStringLiteral("Object"), QStringLiteral("---"));
    ini.setValue(QStringLiteral("Dirs"), QStringLiteral("Substation"), QStringLiteral("---"));
    // An empty IniFile creates the section header and writes keys in the order they were set.
    QCOMPARE(ini.toBytes(), QByteArray("[Dirs]\r\nObject=---\r\nSubstation=---\r\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Path.ini"));
    // The save and reload round trip goes through a temporary directory that is removed when dir
    // goes out of scope.
    QVERIFY(ini.save(path));
    IniFile back;
    QVERIFY(back.load(path));
    QCOMPARE(back.sections(), QStringList{QStringLiteral("Dirs")});
    QCOMPARE(back.toBytes(), ini.toBytes());
}

void TestIniFile::missingFileIsEmpty()
{
    IniFile ini;
    // A missing file loads as success and leaves the object empty.
    QVERIFY(ini.load(QStringLiteral("/nonexistent/Config.ini")));
    QVERIFY(ini.sections().isEmpty());
    QCOMPARE(ini.value(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("d"));
}

void TestIniFile::oddLinesStayAsTheyAre()
{
    // A line without a key is kept whole: it must not come back as a section or a key.
    const QByteArray text = "[Dirs]\r\n =[C]\r\n=x\r\nno equals sign\r\n";
    IniFile ini;
    ini.loadText(text);
    ini.setValue(QStringLiteral("Dirs"), QStringLiteral("Object"), QStringLiteral("a"));
    // " =[C]" must not become a section [C], and "=x" must not become a key with an empty name.
    QCOMPARE(ini.sections(), QStringList{QStringLiteral("Dirs")});
    QCOMPARE(ini.keys(QStringLiteral("Dirs")), QStringList{QStringLiteral("Object")});
    // The new key is appended after the kept odd lines, still inside [Dirs].
    QCOMPARE(ini.toBytes(), QByteArray("[Dirs]\r\n =[C]\r\n=x\r\nno equals sign\r\nObject=a\r\n"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
