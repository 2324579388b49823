// vlmctl records against vdevice: the list as the window shows it, downloads
// in both forms, and the device-changing commands that need --yes.
#include "support/vlmctlrun.h"
#include "devicerig.h"
#include "recorder/ui/recordplot.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// list and badArguments run once per row of their _data slot, and each device test starts its own
// vdevice.
class TestVlmctlRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void list_data();
    void list();
    void downloadBothForms();
    void changingNeedsYes();
    void plotDownloadedRecord();
    void badArguments_data();
    void badArguments();
};

void TestVlmctlRecords::list_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("usb") << "usb";
    QTest::newRow("modbus") << "modbus";
}

void TestVlmctlRecords::list()
{
    QFETCH(QString, link);
    VDevice device;
    QVERIFY(device.start(link));
    // Over either link the output must be the same three rows.
    const VlmctlRun r = runVlmctl({"records", "list", "--port", device.linkPath, "--link", link});
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    // Rows are tab-separated: number, time, then two text fields. The trailing tab leaves an empty
    // last field.
    QCOMPARE(lines.first(), QStringLiteral("1\t09.12.2026  10:15:42.125\tМТЗ-1\tНовая\t"));
    QVERIFY(lines.at(2).startsWith(QStringLiteral("3\t11.12.2026  14:02:33.907\tВнешний пуск\t")));
}

void TestVlmctlRecords::downloadBothForms()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    QTemporaryDir dir;
    // Downloads record 2 in revision 2013 with ASCII data. The single printed line is the path of
    // the .CFG file.
    VlmctlRun r = runVlmctl({"records", "download", "2", dir.path(), "--port", device.linkPath, "--format", "2013",
                             "--data", "ascii"});
    QCOMPARE(r.code, 0);
    // Files are named from the record's time. Record 1 at 09.12.2026 10:15:42.125 becomes
    // 09122026_101542125.CFG, as the next download shows.
    QCOMPARE(r.out.trimmed(), dir.path() + QStringLiteral("/10122026_032705480.CFG"));
    ComtradeRecord rec;
    QString error;
    QVERIFY2(readComtradeRecord(dir.path() + QStringLiteral("/10122026_032705480.CFG"), &rec, &error), qPrintable(error));
    QCOMPARE(rec.revision, 2013);
    QCOMPARE(rec.dataKind, ComtradeRecord::Ascii);
    QCOMPARE(rec.samples(), 101);

    // N is the device's numbering, whatever the folder holds already.
    r = runVlmctl({"records", "download", "1", dir.path(), "--port", device.linkPath});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), dir.path() + QStringLiteral("/09122026_101542125.CFG"));

    // "all" takes the records not yet in the folder.
    r = runVlmctl({"records", "download", "all", dir.path(), "--port", device.linkPath});
    QCOMPARE(r.code, 0);
    // Records 1 and 2 are already in the folder, so "all" downloads only record 3 and prints one
    // path. The folder then holds three CFG files.
    QCOMPARE(r.out.trimmed().split('\n').size(), 1);
    QCOMPARE(QDir(dir.path()).entryList({"*.CFG"}).size(), 3);
    QVERIFY2(readComtradeRecord(dir.path() + "/11122026_140233907.CFG", &rec, &error), qPrintable(error));
    // Record 3 was downloaded without --format or --data and reads back as revision 1991.
    QCOMPARE(rec.revision, 1991);
    QCOMPARE(rec.samples(), 5000);
}

void TestVlmctlRecords::changingNeedsYes()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    // The password is given but --yes is not, so the command is refused with exit 1 and the
    // message names --yes.
    VlmctlRun r = runVlmctl({"records", "delete-all", "--port", device.linkPath, "--password", "1234"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("--yes")));
    // The reverse, --yes without --password, is also refused, and the message names --password.
    r = runVlmctl({"records", "start", "--port", device.linkPath, "--yes"});
    QCOMPARE(r.code, 1);
    QVERIFY(r.err.contains(QStringLiteral("--password")));
    // Both refusals come before anything is sent: neither REGCLEARALL nor REGSTART appears in the
    // log.
    QVERIFY(!device.log().contains(QStringLiteral("REGCLEARALL")));
    QVERIFY(!device.log().contains(QStringLiteral("REGSTART")));
    r = runVlmctl({"records", "delete-all", "--port", device.linkPath, "--password", "1234", "--yes"});
    QCOMPARE(r.code, 0);
    // Success is reported on stderr, not stdout.
    QVERIFY(r.err.contains(QStringLiteral("Сигналы удалены")));
    r = runVlmctl({"records", "list", "--port", device.linkPath});
    QCOMPARE(r.code, 0);
    // After deleting, list prints no rows and reports the empty list on stderr, still exiting with
    // 0.
    QVERIFY(r.out.trimmed().isEmpty());
    QVERIFY(r.err.contains(QStringLiteral("Список сигналов пуст")));
}

// A record of vdevice drawn into a picture: the trigger line and Ua crossing
// its zero line 10 ms after the trigger (the device's 50 Hz sine starts at
// the first sample, 30 ms before the trigger).
void TestVlmctlRecords::plotDownloadedRecord()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    QTemporaryDir dir;
    QCOMPARE(runVlmctl({"records", "download", "2", dir.path(), "--port", device.linkPath}).code, 0);
    const QString cfg = dir.path() + QStringLiteral("/10122026_032705480.CFG");
    const QString png = dir.path() + QStringLiteral("/plot.png");
    // Draws from 20 ms before to 40 ms after the trigger, with three named channels, into an 800
    // by 400 picture.
    const VlmctlRun r = runVlmctl({"records", "plot", cfg, "-o", png, "--from", "-20", "--to", "40", "--channels",
                                   "Ua,Ia,РПВ", "--width", "800", "--height", "400"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QImage image(png);
    QCOMPARE(image.size(), QSize(800, 400));

    ComtradeRecord record;
    QString error;
    QVERIFY2(readComtradeRecord(cfg, &record, &error), qPrintable(error));
    // The view is rebuilt with the same range and channels so that plot gives the coordinates at
    // which the command drew.
    PlotView view = PlotView::all(record);
    view.fromMs = -20;
    view.toMs = 40;
    view.analog = {4, 0};
    view.digital = {0};
    const RecordPlot plot(record, view, image.rect());
    const QRect ua = plot.analogLane(0);
    // At time 0, the trigger, three pixels below the top of the first analog lane, the pixel must
    // have the trigger colour.
    QCOMPARE(image.pixelColor(int(std::lround(plot.xAt(0))), ua.top() + 3), RecordPlot::triggerColor());
    bool crossing = false;
    // A 3 by 3 neighbourhood around the point at 10 ms and value 0 allows for rounding in where
    // the line was drawn; any one hit is enough.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            crossing |= image.pixelColor(int(std::lround(plot.xAt(10))) + dx, int(std::lround(plot.yAt(0, 0))) + dy) ==
                        RecordPlot::analogColor(0);
    QVERIFY(crossing);

    // A channel the record does not have, and a hostile file, end in a message.
    QCOMPARE(runVlmctl({"records", "plot", cfg, "-o", png, "--channels", "Uz"}).code, 1);
    // Cutting the DAT file to 100 bytes makes it disagree with its CFG, so plotting must end with
    // exit 1 and the format message.
    QFile::resize(dir.path() + QStringLiteral("/10122026_032705480.DAT"), 100);
    const VlmctlRun hostile = runVlmctl({"records", "plot", cfg, "-o", png});
    QCOMPARE(hostile.code, 1);
    QVERIFY2(hostile.err.contains(QStringLiteral("Неверный формат файла")), qPrintable(hostile.err));
}

void TestVlmctlRecords::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    // Exit 2 marks command-line errors: a missing or unknown action, a missing folder or -o, or an
    // unknown option. Exit 1 marks values refused after parsing, such as format 1999 or record 0.
    QTest::newRow("no action") << QStringList{"records"} << 2;
    QTest::newRow("unknown action") << QStringList{"records", "erase", "--port", "/dev/null"} << 2;
    QTest::newRow("download without folder") << QStringList{"records", "download", "1", "--port", "/dev/null"} << 2;
    QTest::newRow("bad format") << QStringList{"records", "download", "1", "x", "--format", "1999", "--port", "/dev/null"}
                                << 1;
    QTest::newRow("record zero") << QStringList{"records", "download", "0", "x", "--port", "/dev/null"} << 1;
    QTest::newRow("plot without -o") << QStringList{"records", "plot", "x.CFG"} << 2;
    QTest::newRow("plot, unknown option") << QStringList{"records", "plot", "x.CFG", "-o", "x.png", "--zoom"} << 2;
}

void TestVlmctlRecords::badArguments()
{
    QFETCH(QStringList, args);
    // QTEST compares the exit code with the row's code column.
    QTEST(runVlmctl(args).code, "code");
}

QTEST_GUILESS_MAIN(TestVlmctlRecords)
#include "test_vlmctl_records.moc"
