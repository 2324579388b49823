// Folder names and places of the project tree.
#include "settings/projectplaces.h"
#include "common/insidefolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Each *_data slot pairs with the slot of the same name, and QTest runs that slot once per newRow,
// reading the columns through QFETCH.
class TestPlaces : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deviceFolderNames_data();
    void deviceFolderNames();
    void sanitising_data();
    void sanitising();
    void deviceFolderStaysInside();
    void movedDataFolder_data();
    void movedDataFolder();
};

void TestPlaces::deviceFolderNames_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    // The name is the device type, a hyphen and the last four characters of the serial, so
    // "AB123456" gives "3456" and "12/34" gives "2/34" with its slash made "_"; a serial of fewer
    // than four characters gives "0000".
    QTest::newRow("eight characters") << "AB123456" << "ТЗР-7-3456";
    QTest::newRow("four") << "0042" << "ТЗР-7-0042";
    QTest::newRow("three") << "123" << "ТЗР-7-0000";
    QTest::newRow("two") << "12" << "ТЗР-7-0000";
    QTest::newRow("not known") << "---" << "ТЗР-7-0000";
    QTest::newRow("slash in serial") << "12/34" << "ТЗР-7-2_34";
}

void TestPlaces::deviceFolderNames()
{
    QFETCH(QString, serial);
    QFETCH(QString, name);
    QCOMPARE(deviceFolderName(QStringLiteral("ТЗР-7"), serial), name);
}

void TestPlaces::sanitising_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "ПС Северная" << "ПС Северная";
    // Each path separator, colon, wildcard, quote, angle bracket, pipe and control character
    // becomes one "_", so the length is kept: "a/b\\c:d" gives "a_b_c_d".
    QTest::newRow("separators") << "a/b\\c:d" << "a_b_c_d";
    QTest::newRow("wildcards and quotes") << "*?\"<>|" << "______";
    QTest::newRow("control") << QStringLiteral("a\tb\nc") << "a_b_c";
    // Trailing dots and blanks are stripped, and a name of only dots or blanks comes out empty, so
    // "." and ".." can never name a folder.
    QTest::newRow("trailing dots and blanks") << "name. . " << "name";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("only blanks") << "   " << "";
}

void TestPlaces::sanitising()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(sanitizeFolderName(in), out);
}

void TestPlaces::deviceFolderStaysInside()
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/Проекты/");
    QVERIFY(QDir().mkpath(base));
    // EnsureFolder refuses a name that would climb out of base, whether the ".." stands alone or
    // follows a normal component.
    QVERIFY(!EnsureFolder(base, QStringLiteral("..")));
    QVERIFY(!EnsureFolder(base, QStringLiteral("a/../../x")));
    DevicePlace place;
    place.object = QStringLiteral("..");
    place.substation = QStringLiteral("../../etc");
    place.connection = QStringLiteral("---");
    place.serial = QStringLiteral("26110042");
    // The object ".." sanitises to empty and, like the connection "---", adds no level; the
    // substation's slashes become "_", and the serial "26110042" gives "ТЗР-7-0042", so the folder
    // stays under base.
    const QString folder = DeviceFolder(base, place, QStringLiteral("ТЗР-7"));
    QVERIFY(isInsideFolder(folder, base));
    QCOMPARE(folder, base + QStringLiteral(".._.._etc/ТЗР-7-0042/"));
    // DeviceFolder creates the folder on disk as well as naming it.
    QVERIFY(QFileInfo(folder).isDir());
    // Not given: left out, "0000" for a short serial number.
    DevicePlace none;
    none.serial = QStringLiteral("7");
    // Only the serial is set, and "7" has fewer than four characters, so the device folder sits
    // right under base with "0000".
    QCOMPARE(DeviceFolder(base, none, QStringLiteral("ТЗР-7")), base + QStringLiteral("ТЗР-7-0000/"));
    // standardSettingsFolder takes the data folder rather than base: it adds "Проекты/" itself,
    // then "Уставки/" under the device folder.
    QCOMPARE(standardSettingsFolder(dir.path() + QLatin1Char('/'), none, QStringLiteral("ТЗР-7")),
             base + QStringLiteral("ТЗР-7-0000/Уставки/"));
}

void TestPlaces::movedDataFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("moved");
    // movedDataFolder returns everything before a whole "/Проекты/" component, with its trailing
    // slash; a component that only contains or extends that name, or a path that ends in it
    // without a slash, gives an empty string.
    QTest::newRow("inside") << "/home/u/Data/Проекты/a/b.suz" << "/home/u/Data/";
    QTest::newRow("part of a name") << "/home/u/МоиПроекты/b.suz" << "";
    QTest::newRow("longer name") << "/home/u/Проекты2/b.suz" << "";
    QTest::newRow("file named so") << "/home/u/Проекты" << "";
    QTest::newRow("outside") << "/tmp/b.suz" << "";
}

void TestPlaces::movedDataFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, moved);
    QCOMPARE(::movedDataFolder(path), moved);
}

QTEST_GUILESS_MAIN(TestPlaces)
#include "test_places.moc"
