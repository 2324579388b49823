// vlmctl check, report and map on the demo profile and on a bad file.
#include "support/vlmctlrun.h"
#include "fixture.h"

#include "settings/configurationinfo.h"
#include "settings/settingsreport.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace fixture;

namespace {

// The text after its first line (the time it was made).
QByteArray withoutTime(const QByteArray &text)
{
    // Keeps the newline that ends the first line, so two texts compare equal when only their first
    // line, the time they were made, differs.
    return text.mid(text.indexOf('\n'));
}

} // namespace

class TestVlmctl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void checkDemo();
    void checkBadFile();
    void reportAndMap();
};

void TestVlmctl::checkDemo()
{
    // The check command on the demo profile must exit with 0 and print exactly one summary line,
    // which starts with the file's path.
    const VlmctlRun r = runVlmctl({QStringLiteral("check"), demoPath()});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, demoPath() + QStringLiteral(": \"ТЗР-7\", меню 10 (показано 8), уставок 74, взаимосвязи вычислены\n"));
}

void TestVlmctl::checkBadFile()
{
    // The temporary folder and the file in it are removed when the test returns, including on an
    // early return from a failed check.
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.suz"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a container of a settings description");
    f.close();
    // Plain text is not a container of a settings description, so the check must fail with exit
    // code 1 and report on standard error.
    const VlmctlRun r = runVlmctl({QStringLiteral("check"), bad});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.startsWith(QStringLiteral("vlmctl: Неверный формат файла:\n") + bad + QLatin1Char('\n')),
             qPrintable(r.err));
    // Three newlines in all: the header line, the path line, and the line with the reason that
    // follows them.
    QCOMPARE(r.err.count(QLatin1Char('\n')), 3); // and one line with the reason
    // With no file given, check exits with 2, which keeps a usage error apart from the format
    // error's 1.
    QCOMPARE(runVlmctl({QStringLiteral("check")}).code, 2);
}

void TestVlmctl::reportAndMap()
{
    QTemporaryDir dir;
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    ConfigurationInfo info;
    // The expected text is built in this process from the same loaded configuration and its
    // information, so it needs no stored reference file.
    ReadConfigurationInfo(config, info);
    // One pass per command: false runs report into report.txt, true runs map into map.txt, each
    // written through the -o option.
    for (const bool map : {false, true}) {
        const QString out = dir.filePath(map ? QStringLiteral("map.txt") : QStringLiteral("report.txt"));
        const VlmctlRun r = runVlmctl({map ? QStringLiteral("map") : QStringLiteral("report"), demoPath(), QStringLiteral("-o"), out});
        QCOMPARE(r.code, 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Both sides lose their first line, because the time it holds differs between the tool's
        // run and this call.
        QCOMPARE(withoutTime(f.readAll()), withoutTime(SettingsText(config, info, map, QDateTime::currentDateTime())));
    }
    // An output path whose folder does not exist makes the map command fail with exit code 1.
    QCOMPARE(runVlmctl({QStringLiteral("map"), demoPath(), QStringLiteral("-o"), dir.filePath(QStringLiteral("no/dir/m.txt"))}).code, 1);
}

QTEST_GUILESS_MAIN(TestVlmctl)
#include "test_vlmctl.moc"
