// The command line at start and handed over by a later start; the folders.
#include "common/inifile.h"
#include "shell/commandline.h"
#include "shell/programfolders.h"
#include "common/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <future>

// Tests of the start command line, the command line handed over by a later start, file paths made
// absolute before the handover, the handover between two instances, the data folder kept in
// Config.ini and the manuals folder.
class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startArguments_data();
    void startArguments();
    void forwarded_data();
    void forwarded();
    void forwardedFilesBecomeAbsolute_data();
    void forwardedFilesBecomeAbsolute();
    void handOverFromAnotherFolder();
    void dataFolder();
    void manualsKeepTheirPaths();
};

// Each row gives the arguments, whether admin mode is expected, the expected start action as an
// int and the expected file, which is empty when nothing is to be opened.
void TestCommandLine::startArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");

    QTest::newRow("nothing") << QStringList{} << false << int(StartNothing) << QString();
    QTest::newRow("settings") << QStringList{"/p/a.suz"} << false << int(StartOpenSettings) << "/p/a.suz";
    // Arguments split at a space are joined with one space into one path, so a path the shell cut
    // apart still opens.
    QTest::newRow("split path joined") << QStringList{"/home/My", "files/a.suz"} << false
                                       << int(StartOpenSettings) << "/home/My files/a.suz";
    QTest::newRow("events") << QStringList{"e.slg"} << false << int(StartOpenEvents) << "e.slg";
    QTest::newRow("service smr") << QStringList{"VLM.smr"} << false << int(StartRefuseSmr) << "VLM.smr";
    QTest::newRow("service sme") << QStringList{"VLM.sme"} << false << int(StartRefuseSme) << "VLM.sme";
    // The extension is matched by case: "A.SUZ" is not taken as a settings file, and nothing is
    // started.
    QTest::newRow("upper case is no settings file") << QStringList{"A.SUZ"} << false << int(StartNothing)
                                                    << QString();
    // The word "kwerd" as a whole argument turns admin mode on and is not taken as a file.
    QTest::newRow("admin word") << QStringList{"kwerd"} << true << int(StartNothing) << QString();
    QTest::newRow("admin word, then a file") << QStringList{"kwerd", "/p/a.suz"} << true
                                             << int(StartOpenSettings) << "/p/a.suz";
    // After the word, the remaining arguments are joined into one path, just as without it.
    QTest::newRow("admin word, then a split file") << QStringList{"kwerd", "/p/My", "b.suz"} << true
                                                   << int(StartOpenSettings) << "/p/My b.suz";
    // A longer argument that only begins with the word turns nothing on.
    QTest::newRow("the word inside a name is no word") << QStringList{"kwerdy"} << false << int(StartNothing)
                                                       << QString();
}

void TestCommandLine::startArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, admin);
    QFETCH(int, action);
    QFETCH(QString, file);
    // The parse result is compared field by field: the admin flag, then the start action and file
    // that sit in the start part.
    const CommandLine line = ParseCommandLine(arguments);
    QCOMPARE(line.AdminMode, admin);
    QCOMPARE(line.start.StartAction, action);
    QCOMPARE(line.start.StartFile, file);
}

// adminBefore is the running copy's admin mode; switchOn is expected only when the word arrives
// while that mode is off; alreadyRunning is expected when the line gives nothing to open and
// nothing to switch on.
void TestCommandLine::forwarded_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("adminBefore");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("alreadyRunning");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");

    // The action is given here as a bare number; the settings rows use 1, and
    // handOverFromAnotherFolder checks that a forwarded .suz gives StartOpenSettings.
    QTest::newRow("no arguments") << QStringList{} << false << false << true << 0 << QString();
    QTest::newRow("garbage") << QStringList{"\x01zz", "??"} << false << false << true << 0 << QString();
    QTest::newRow("settings") << QStringList{"/p/a b.suz"} << false << false << false << 1 << "/p/a b.suz";
    // Surrounding double quotes are removed from the forwarded path.
    QTest::newRow("quoted settings") << QStringList{"\"/p/a.suz\""} << false << false << false << 1
                                     << "/p/a.suz";
    // An extension with no name before it is not a file, so only the "already running" notice is
    // left.
    QTest::newRow("bare extension") << QStringList{".suz"} << false << false << true << 0 << QString();
    QTest::newRow("events") << QStringList{"/p/e.slg"} << false << false << false << 2 << "/p/e.slg";
    QTest::newRow("smr") << QStringList{"x.smr"} << false << false << false << 3 << "x.smr";
    QTest::newRow("sme") << QStringList{"x.sme"} << false << false << false << 4 << "x.sme";
    QTest::newRow("admin word") << QStringList{"kwerd"} << false << true << false << 0 << QString();
    // The word arrives while the mode is already on: nothing is switched on, so it counts as a
    // plain repeated start.
    QTest::newRow("admin word again") << QStringList{"kwerd"} << true << false << true << 0 << QString();
    QTest::newRow("admin word and file") << QStringList{"kwerd", "/p/a.suz"} << false << true << false << 1
                                         << "/p/a.suz";
    // With the mode already on, the word and a file together open the file without switching
    // anything on.
    QTest::newRow("admin word and file, mode on") << QStringList{"kwerd", "/p/a.suz"} << true << false << false
                                                  << 1 << "/p/a.suz";
}

void TestCommandLine::forwarded()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, adminBefore);
    // The running copy's current admin mode is passed in, because whether the word switches
    // anything on depends on it.
    const ForwardedCommand command = ParseForwarded(arguments, adminBefore);
    QTEST(command.switchAdminOn, "switchOn");
    QTEST(command.alreadyRunning, "alreadyRunning");
    QTEST(command.start.StartAction, "action");
    QTEST(command.start.StartFile, "file");
}

// Each row pairs the arguments a later start got with the list it hands over, when the files are
// resolved against the folder "/b".
void TestCommandLine::forwardedFilesBecomeAbsolute_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("forwarded");
    QTest::newRow("relative file") << QStringList{"rel.suz"} << QStringList{"/b/rel.suz"};
    // Relative parts are resolved and cleaned: "/b" + "../x/./e.slg" gives "/x/e.slg".
    QTest::newRow("relative with folders") << QStringList{"../x/./e.slg"} << QStringList{"/x/e.slg"};
    // The split pieces are joined first and then made absolute, and they come out as one argument.
    QTest::newRow("split relative path") << QStringList{"My", "files/a.suz"} << QStringList{"/b/My files/a.suz"};
    QTest::newRow("absolute stays") << QStringList{"/p/a.suz"} << QStringList{"/p/a.suz"};
    // The admin word is handed over unchanged, ahead of the resolved file.
    QTest::newRow("admin word kept") << QStringList{"kwerd", "a.suz"} << QStringList{"kwerd", "/b/a.suz"};
    QTest::newRow("no file: as given") << QStringList{"kwerd"} << QStringList{"kwerd"};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
}

void TestCommandLine::forwardedFilesBecomeAbsolute()
{
    QFETCH(QStringList, arguments);
    // ForwardedArguments is given the folder explicitly, so the rows do not depend on the test's
    // current folder.
    QTEST(ForwardedArguments(arguments, QStringLiteral("/b")), "forwarded");
}

// "VLM rel.suz" in folder B while the running copy works in folder A: the
// running copy receives B's file, whatever A holds.
void TestCommandLine::handOverFromAnotherFolder()
{
    // Both folders hold a "rel.suz", so a path resolved in the wrong folder would still exist;
    // only the canonical path at the end tells the two apart.
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/A"), b = dir.path() + QStringLiteral("/B");
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
    for (const QString &folder : {a, b}) {
        QFile file(folder + QStringLiteral("/rel.suz"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString before = QDir::currentPath();
    // A unique name keeps this test from meeting an instance left by another run or test.
    const QString name = QStringLiteral("vlm-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance running(name);
    // The first start with an empty list succeeds and makes this object the running copy that
    // receives later command lines.
    QVERIFY(running.start({}));
    QSignalSpy spy(&running, &SingleInstance::received);

    QVERIFY(QDir::setCurrent(b));
    // The arguments are made absolute while B is current, as a later start does before it sends
    // them.
    const QStringList handed = ForwardedArguments({QStringLiteral("rel.suz")}, QDir::currentPath());
    // The current folder is switched to A before sending, so any resolving on the receiving side
    // would point into A.
    QVERIFY(QDir::setCurrent(a));
    // The later start waits for the running copy to answer, so it runs on another thread while
    // this thread spins the event loop.
    std::future<bool> later = std::async(std::launch::async, [&] { return SingleInstance(name).start(handed); });
    // The retry loop processes events, which lets the running copy receive the handed-over list.
    QTRY_COMPARE(spy.count(), 1);
    // The later start returns false: it handed its command line over instead of becoming the
    // running copy.
    QVERIFY(!later.get());
    const ForwardedCommand command = ParseForwarded(spy.at(0).at(0).toStringList(), false);
    // The current folder is restored before the comparisons, because a failed comparison returns
    // from the test at once.
    QDir::setCurrent(before);
    QCOMPARE(command.start.StartAction, int(StartOpenSettings));
    // Canonical paths on both sides resolve symbolic links in the temporary folder's path, so
    // equal files compare equal.
    QCOMPARE(QFileInfo(command.start.StartFile).canonicalFilePath(),
             QFileInfo(b + QStringLiteral("/rel.suz")).canonicalFilePath());
}

void TestCommandLine::dataFolder()
{
    QTemporaryDir work;
    const QString workFolder = work.path() + QLatin1Char('/');
    // No Config.ini: the work folder.
    QCOMPARE(loadDataFolder(workFolder), workFolder);

    // A folder that is gone falls back too; other lines of the file stay.
    QFile ini(configIniPath(workFolder));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // CRLF line endings, a Port section that must survive, and a Dir entry naming a folder that
    // does not exist.
    ini.write("[Port]\r\nName=ttyUSB0\r\n[Path]\r\nDir=/no/such/folder/\r\n");
    ini.close();
    QCOMPARE(loadDataFolder(workFolder), workFolder);

    QVERIFY(QDir(work.path()).mkdir("data"));
    // The folder is saved without a trailing slash, and loading gives it back with one added.
    QVERIFY(saveDataFolder(workFolder, work.path() + "/data"));
    QCOMPARE(loadDataFolder(workFolder), work.path() + "/data/");
    IniFile back;
    // Reading Config.ini again shows that saving the folder kept the Port line written before.
    QVERIFY(back.load(configIniPath(workFolder)));
    QCOMPARE(back.value("Port", "Name"), QStringLiteral("ttyUSB0"));
}

void TestCommandLine::manualsKeepTheirPaths()
{
    QTemporaryDir work;
    const QString workFolder = work.path() + QLatin1Char('/');
    // With no manuals folder, the list is empty.
    QCOMPARE(FindManuals(workFolder).size(), 0);
    QVERIFY(QDir(work.path()).mkdir(manualsFolderName()));
    // Two PDF files and one text file; only the PDFs are expected to become manuals.
    for (const char *name : {"ТЗР-7 руководство.pdf", "a.pdf", "notes.txt"}) {
        QFile file(workFolder + manualsFolderName() + "/" + QString::fromUtf8(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QList<DeviceManual> manuals = FindManuals(workFolder);
    // The text file is left out; the caption is the file name without ".pdf", and "a" is expected
    // first.
    QCOMPARE(manuals.size(), 2);
    QCOMPARE(manuals.at(0).caption, QStringLiteral("a"));
    QCOMPARE(manuals.at(1).caption, QStringLiteral("ТЗР-7 руководство"));
    // The path keeps the non-ASCII file name as it was written.
    QCOMPARE(manuals.at(1).path, workFolder + manualsFolderName() + QStringLiteral("/ТЗР-7 руководство.pdf"));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
