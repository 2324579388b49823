// The text protocol of vdevice, driven over its pseudo-terminal.
#include "vdeviceclient.h"

#include "common/codec.h"
#include "common/xmldocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Replies arrive as cp1251 bytes, and decoding them lets the checks compare against Cyrillic
// literals.
QString text(const QByteArray &reply)
{
    return cp1251::decode(reply);
}

// The parse result is not checked here, so a malformed reply shows up later as a null root or
// missing children in the checks that follow.
XmlDocument parse(const QByteArray &reply)
{
    XmlDocument doc;
    doc.parse(reply);
    return doc;
}

// Device time of a "yyyy-MM-dd hh:mm:ss" text (local time without zone).
qint64 deviceSeconds(const char *text)
{
    // The text is parsed as local time. Setting the zone to UTC keeps the wall-clock fields, so
    // the result counts local time as seconds since the epoch, the same scale TIMEGET uses in
    // clock().
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    t.setTimeZone(QTimeZone::utc());
    return t.toSecsSinceEpoch();
}

} // namespace

// Each slot starts a fresh vdevice in init and stops it in cleanup, so no test sees another test's
// settings, events or access level. Tests that need other arguments stop m_dev and start it again
// themselves.
class TestVDeviceText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A device that fails to start fails the test before any command is sent.
        QVERIFY(m_dev.start());
    }
    void cleanup() { m_dev.stop(); }

    void identityAndAccess()
    {
        // With no password, or with "0000", the reply ends in <0>. With "1234" it ends in <1>,
        // which is the level that later allows writes.
        QCOMPARE(text(m_dev.command("GETID")), QStringLiteral("ТЗР-7<0>"));
        QCOMPARE(text(m_dev.command("GETID \"0000\"")), QStringLiteral("ТЗР-7<0>"));
        QCOMPARE(text(m_dev.command("GETID \"1234\"")), QStringLiteral("ТЗР-7<1>"));
        // The port is closed and opened again: the device is still there.
        QVERIFY(m_dev.reopen());
        // After the port is closed and opened again, the same command still gets the same answer.
        QCOMPARE(text(m_dev.command("GETID \"1234\"")), QStringLiteral("ТЗР-7<1>"));
    }

    void information()
    {
        // The expected values are those of the demo profile the device starts with.
        const XmlDocument doc = parse(m_dev.command("GETINFO"));
        const XmlNode root = doc.root();
        QVERIFY(!root.firstChild(QStringLiteral("VariantOKS")).isNull());
        QCOMPARE(root.firstChild(QStringLiteral("OrderCode")).text(), QStringLiteral("7-5-1"));
        QCOMPARE(root.firstChild(QStringLiteral("SerialNmbr")).text(), QStringLiteral("26110042"));
        QCOMPARE(root.firstChild(QStringLiteral("Substation")).text(), QStringLiteral("ПС Северная"));
        QCOMPARE(root.firstChild(QStringLiteral("ModBusAddr")).text(), QStringLiteral("1"));
    }

    void settingsReadWriteRoundTrip()
    {
        // These reads come before any GETID with a password, so reading needs no access.
        QCOMPARE(text(m_dev.command("GETMAIN")), QStringLiteral("<MENU>1 0;2 0;3 0;4 0;5 0;5 1;5 2;6 0;7 0;50 0;</MENU>"));
        QCOMPARE(text(m_dev.command("GETANALOGSEL")), QStringLiteral("<AnalogSel>Нет;Ia;Ib;Ic;3I0;Ua;Ub;Uc;3U0;</AnalogSel>"));
        // Without GETID "1234", both a write and SAVE are refused with a reply containing ERROR.
        QVERIFY(m_dev.command("SETSVAL 5 1 327683 2.5").contains("ERROR")); // no access yet
        QVERIFY(m_dev.command("SAVE").contains("ERROR"));
        // The reply is ignored; the call is made only to raise access.
        m_dev.command("GETID \"1234\"");
        QCOMPARE(m_dev.command("SETSVAL 5 1 327683 2.5"), QByteArray("OK"));
        // The whole command line is encoded as cp1251 because the string value is Cyrillic.
        QCOMPARE(m_dev.command(cp1251::encode(QStringLiteral("SETSSTR 4 1 262145 \"Новый объект\""))), QByteArray("OK"));
        QCOMPARE(m_dev.command("SETPHASES 2 1 131087 5"), QByteArray("OK"));
        QCOMPARE(m_dev.command("SETSVAL 3 1 196610 63"), QByteArray("OK"));
        QCOMPARE(m_dev.command("SETSVAL 5 1 327687 258"), QByteArray("OK")); // relay 2 of slot 0
        QCOMPARE(m_dev.command("SETSVAL 5 1 327687 2064"), QByteArray("OK")); // МТЗ-2 сраб.
        // The reads below show the written values after SAVE.
        QCOMPARE(m_dev.command("SAVE"), QByteArray("OK"));

        const XmlDocument menu = parse(m_dev.command("GETSUBITEMS 5 0 0"));
        QCOMPARE(menu.root().name(), QStringLiteral("SMENU"));
        QCOMPARE(menu.root().attribute(QStringLiteral("name")), QStringLiteral("МТЗ-1"));
        // The third S row of menu 5 carries the 2.5 written above.
        QCOMPARE(menu.root().children(QStringLiteral("S")).value(2).attribute(QStringLiteral("V")), QStringLiteral("2.5"));
        const XmlDocument channels = parse(m_dev.command("GETSUBITEMS 2 0 0"));
        // The fifteenth row of menu 2 lists the phase written by SETPHASES, ended by ';'.
        QCOMPARE(channels.root().children(QStringLiteral("S")).value(14).attribute(QStringLiteral("PLS")), QStringLiteral("5;"));
        // The place name is part of the device information too.
        QVERIFY(text(m_dev.command("GETINFO")).contains(QStringLiteral("<Object>Новый объект</Object>")));
        // A menu number the device does not have is answered with a bare ERROR.
        QCOMPARE(m_dev.command("GETSUBITEMS 9 0 0"), QByteArray("ERROR"));
    }

    // Every row is a write that must be refused even though access is granted; the row label names
    // the rule it breaks.
    void settingsRefused_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("float above max") << QByteArray("SETSVAL 5 1 327683 41");
        QTest::newRow("float not a number") << QByteArray("SETSVAL 5 1 327683 abc");
        QTest::newRow("sel beyond its list") << QByteArray("SETSVAL 5 1 327681 2");
        QTest::newRow("sel with no match") << QByteArray("SETSVAL 5 1 327681 -1");
        QTest::newRow("bitfield too wide") << QByteArray("SETSVAL 3 1 196610 64");
        QTest::newRow("read-only") << QByteArray("SETSVAL 1 1 65538 1");
        QTest::newRow("string too long") << QByteArray("SETSSTR 4 1 262145 \"12345678901234\"");
        QTest::newRow("phase count") << QByteArray("SETPHASES 5 1 327682 1 2");
        QTest::newRow("phase not offered") << QByteArray("SETPHASES 5 1 327682 1 2 5");
        QTest::newRow("string by SETSVAL") << QByteArray("SETSVAL 4 1 262145 5");
        QTest::newRow("unknown id") << QByteArray("SETSVAL 5 1 999 1");
        QTest::newRow("no such signal") << QByteArray("SETSVAL 5 1 327687 17");
        QTest::newRow("missing value") << QByteArray("SETSVAL 5 1 327683");
    }
    void settingsRefused()
    {
        QFETCH(QByteArray, command);
        m_dev.command("GETID \"1234\"");
        // startsWith is used rather than equality, so a refusal may carry text after ERROR.
        QVERIFY(m_dev.command(command).startsWith("ERROR"));
        // Two successive reads of the same menu are compared with each other, not with fixed
        // values.
        QCOMPARE(m_dev.command("GETSUBITEMS 5 0 0"), m_dev.command("GETSUBITEMS 5 0 0")); // still served
    }

    // Without the device's own IO and PROTECT file the reply is rebuilt from
    // the settings description; it must give the same list.
    void descSelRebuiltFromSettings()
    {
        // The reply from the full demo profile serves as the reference.
        const QByteArray own = m_dev.command("GETDESCSEL");
        // The running device is stopped so that a new one can be started with the reduced profile.
        m_dev.stop();
        QTemporaryDir dir;
        // Every demo file except descsel.xml is copied, so the device has no descsel file and must
        // rebuild the reply.
        QVERIFY(VDeviceClient::copyDemoProfile(dir.path(), {QStringLiteral("descsel.xml")}));
        QVERIFY(m_dev.start({QStringLiteral("--profile"), dir.path()}));
        const XmlDocument rebuilt = parse(m_dev.command("GETDESCSEL"));
        const XmlDocument expected = parse(own);
        // Only the IO and PROTECT groups are compared; any other content of the reply may differ.
        for (const char *group : {"IO", "PROTECT"}) {
            const XmlNode a = rebuilt.root().firstChild(QLatin1String(group));
            const XmlNode b = expected.root().firstChild(QLatin1String(group));
            QVERIFY(!a.isNull());
            XmlDocument da, db;
            // Each group is copied under a fresh root, so the rendered text covers that group
            // alone and the two can be compared as strings.
            da.createRoot(QStringLiteral("X")).appendCopy(a);
            db.createRoot(QStringLiteral("X")).appendCopy(b);
            QCOMPARE(da.renderText(), db.renderText());
        }
    }

    void measurementsAndChecks()
    {
        const QByteArray all = m_dev.command("GETALLMSR");
        XmlDocument doc;
        // The reply is wrapped in one root before parsing, since it is parsed only once wrapped.
        QVERIFY(doc.parse("<MSRMASK>" + all + "</MSRMASK>"));
        QCOMPARE(doc.root().firstChild(QStringLiteral("MSR")).children(QStringLiteral("S")).size(), 8);
        QVERIFY(!doc.root().firstChild(QStringLiteral("calcMSR")).isNull());
        QVERIFY(doc.parse("<MSRMASK>" + m_dev.command("GETALLCHECK") + "</MSRMASK>"));
        QVERIFY(!doc.root().firstChild(QStringLiteral("CHK")).isNull());

        const XmlDocument msr = parse(m_dev.command("GETMSR"));
        // 0x1fe has eight bits set and 0x3e has five. The 13 S rows below are their sum.
        QCOMPARE(msr.root().attribute(QStringLiteral("msrBmask")), QStringLiteral("0x1fe"));
        QCOMPARE(msr.root().attribute(QStringLiteral("calcBmask")), QStringLiteral("0x3e"));
        const QList<XmlNode> rows = msr.root().children(QStringLiteral("S"));
        QCOMPARE(rows.size(), 13);
        const QStringList ia = rows[0].attribute(QStringLiteral("L")).split(QLatin1Char(';'));
        // Splitting "a;b;c;d;e;" gives six parts, the last one empty.
        QCOMPARE(ia.size(), 6); // five items, each ended by ";"
        // The tolerances allow for values that vary from one reading to the next.
        QVERIFY(qAbs(ia[0].toDouble() - 152.4) < 2.0);
        QVERIFY(qAbs(ia[1].toDouble() - 1.27) < 0.05);
        // The third field must be within 1 of -25.
        QVERIFY(qAbs(ia[2].toInt() + 25) <= 1);
        QCOMPARE(ia[3], QStringLiteral("А"));
        // Row 8 keeps its place in the list but has an empty third field.
        QCOMPARE(rows[8].attribute(QStringLiteral("L")).split(QLatin1Char(';')).value(2), QString()); // F: no angle

        const XmlDocument chk = parse(m_dev.command("GETCHECK"));
        // The third S row of GETCHECK reads 1.
        QCOMPARE(chk.root().attribute(QStringLiteral("bmask")), QStringLiteral("0xfe"));
        QCOMPARE(chk.root().children(QStringLiteral("S")).value(2).attribute(QStringLiteral("V")), QStringLiteral("1"));
    }

    void clock()
    {
        const QByteArray t = m_dev.command("TIMEGET");
        // The reply has the form <time>N</time>, where N is the device clock in local seconds.
        QVERIFY(t.startsWith("<time>") && t.endsWith("</time>"));
        const QDateTime now = QDateTime::currentDateTime();
        // Adding the UTC offset puts the host clock on the same local-seconds scale as the device.
        const qint64 local = now.toSecsSinceEpoch() + now.offsetFromUtc();
        // mid(6) drops "<time>" and chopped(7) drops "</time>". Two seconds of slack cover the
        // round trip.
        QVERIFY(qAbs(t.mid(6).chopped(7).toLongLong() - local) <= 2);
        // TIMESET needs access, just as writes do.
        QVERIFY(m_dev.command("TIMESET 86400").contains("ERROR"));
        m_dev.command("GETID \"1234\"");
        QCOMPARE(m_dev.command("TIMESET 86400"), QByteArray("OK"));
        const qint64 set = m_dev.command("TIMEGET").mid(6).chopped(7).toLongLong();
        // After setting 86400, a read a moment later must fall between 86400 and 86402.
        QVERIFY(set >= 86400 && set <= 86402);
    }

    void eventsPagesAndDeletes()
    {
        const XmlDocument descr = parse(m_dev.command("GETEVENTLOGDSCR"));
        QCOMPARE(descr.root().name(), QStringLiteral("EVENTLOG"));
        // The same argument string is used to count events before and after the deletes.
        const QByteArray all = "0 0 0 2147483647 999 65535";
        const QByteArray count = m_dev.command("GETEVENTSQTY " + all);
        QVERIFY(count.startsWith("<EVENTS>"));
        // mid(8) drops "<EVENTS>" and chopped(9) drops "</EVENTS>".
        const int total = count.mid(8).chopped(9).toInt();
        QVERIFY(total > 150);

        // Read everything page by page as the configurator does.
        QList<QList<qint64>> keys;
        // Paging starts at key 0 0 0. Each later request starts at the last key read, with idx
        // raised by one.
        QByteArray next = "0 0 0";
        // The loop cannot run forever: a page with no events fails the QVERIFY below, and that
        // returns from the test.
        while (keys.size() < total) {
            const XmlDocument page = parse(m_dev.command("GETEVENTS " + next + " 20"));
            const QList<XmlNode> es = page.root().children(QStringLiteral("E"));
            QVERIFY(!es.isEmpty() && es.size() <= 20);
            for (const XmlNode &e : es)
                keys.append({e.attribute(QStringLiteral("sec")).toLongLong(), e.attribute(QStringLiteral("msec")).toLongLong(),
                             e.attribute(QStringLiteral("idx")).toLongLong()});
            const QList<qint64> &k = keys.last();
            // Keeping sec and msec and adding 1 to idx asks for the first key after the last one
            // read.
            next = QByteArray::number(k[0]) + ' ' + QByteArray::number(k[1]) + ' ' + QByteArray::number(k[2] + 1);
        }
        QCOMPARE(keys.size(), total);
        // QList compares element by element, so strict order over (sec, msec, idx) shows there are
        // no repeats or reordering across pages.
        for (int i = 1; i < keys.size(); ++i)
            QVERIFY(keys[i - 1] < keys[i]);
        // Dividing local seconds by 86400 gives a day number, which is compared with each key's
        // sec divided the same way.
        const qint64 busyDay = deviceSeconds("2026-12-09 12:00:00") / 86400;
        const auto onBusyDay = std::count_if(keys.begin(), keys.end(), [&](const QList<qint64> &k) { return k[0] / 86400 == busyDay; });
        QVERIFY(onBusyDay > 99);
        // Two events of one time stamp are told apart by idx.
        const qint64 stamp = deviceSeconds("2026-12-08 09:40:03");
        QVERIFY(keys.contains(QList<qint64>{stamp, 12, 0}) && keys.contains(QList<qint64>{stamp, 12, 1}));

        const QByteArray day = QByteArray::number(deviceSeconds("2026-12-09 20:00:00"));
        QVERIFY(m_dev.command("DELDATEEVENTS " + day).contains("ERROR"));
        m_dev.command("GETID \"1234\"");
        // The argument is a time within the busy day. The count below drops by exactly that day's
        // events, so the whole day is deleted.
        QCOMPARE(m_dev.command("DELDATEEVENTS " + day), QByteArray("OK"));
        QCOMPARE(m_dev.command("GETEVENTSQTY " + all), "<EVENTS>" + QByteArray::number(total - onBusyDay) + "</EVENTS>");
        // A second delete of the same day finds nothing and answers NONE rather than OK.
        QCOMPARE(m_dev.command("DELDATEEVENTS " + day), QByteArray("NONE"));
        QCOMPARE(m_dev.command("DELALLEVENTS"), QByteArray("OK"));
        QCOMPARE(m_dev.command("GETEVENTSQTY " + all), QByteArray("<EVENTS>0</EVENTS>"));
    }

    void recorderListAndBlocks()
    {
        // The helper is first checked against the published CRC-16/CCITT-FALSE check value, so a
        // wrong helper fails here rather than on the block.
        QCOMPARE(VDeviceClient::crcCcitt("123456789"), uint16_t(0x29B1));
        const XmlDocument list = parse(m_dev.command("GETRECLIST"));
        const QList<XmlItem> items = list.root().items();
        QCOMPARE(items.size(), 9); // T, M, L for three records
        QCOMPARE(items[2].node.text(), QStringLiteral("МТЗ-1"));
        // The T and M texts of the first record name it in GETRECCFG.
        const QByteArray sec = items[0].node.text().toLatin1(), ms = items[1].node.text().toLatin1();

        const XmlDocument cfg = parse(m_dev.command("GETRECCFG " + sec + ' ' + ms));
        QCOMPARE(cfg.root().attributes().size(), 10);
        QCOMPARE(cfg.root().attribute(QStringLiteral("smplQTY")), QStringLiteral("100"));
        QCOMPARE(cfg.root().attribute(QStringLiteral("channelsQTY")), QStringLiteral("11"));
        QCOMPARE(cfg.root().attribute(QStringLiteral("discBitmask")), QStringLiteral("3"));
        const XmlDocument ch = parse(m_dev.command("GETCHANNELINFO 0"));
        QCOMPARE(ch.root().attribute(QStringLiteral("Type")), QStringLiteral("1"));
        QCOMPARE(ch.root().attribute(QStringLiteral("Desc")), QStringLiteral("Ia"));
        // Index 10 is the last of the 11 channels.
        QCOMPARE(parse(m_dev.command("GETCHANNELINFO 10")).root().attribute(QStringLiteral("Type")), QStringLiteral("3"));

        // 7 analog channels, a discrete and a protection word: 18 bytes a sample.
        m_dev.send("GETSMPLS 0 100\n");
        // 100 samples of 18 bytes are followed by two CRC bytes and a line feed: 1803 bytes.
        const QByteArray block = m_dev.readBytes(100 * 18 + 3);
        QCOMPARE(block.size(), 100 * 18 + 3);
        QCOMPARE(block.back(), '\n');
        const QByteArray data = block.left(100 * 18);
        // The CRC is sent low byte first.
        const uint16_t crc = uint16_t(uint8_t(block[1800]) | uint8_t(block[1801]) << 8);
        QCOMPARE(crc, VDeviceClient::crcCcitt(data));
        int16_t peak = 0;
        // Bytes 8 and 9 of each sample are read as a little-endian int16, and the highest value
        // among the first 20 samples is kept.
        for (int n = 0; n < 20; ++n) // the first cycle of Ua, before the fault
            peak = qMax(peak, int16_t(uint8_t(data[n * 18 + 8]) | uint8_t(data[n * 18 + 9]) << 8));
        QVERIFY(peak > 7500 && peak < 8500); // 57.7 V RMS at 0.01 V a count

        // The record of 101 samples: the last, shorter block.
        const XmlNode r2 = list.root().children(QStringLiteral("T")).value(1);
        // The second record is picked by the second T and M entries.
        const QByteArray sec2 = r2.text().toLatin1();
        const QByteArray ms2 = list.root().children(QStringLiteral("M")).value(1).text().toLatin1();
        QVERIFY(m_dev.command("GETRECCFG " + sec2 + ' ' + ms2).contains("smplQTY=\"101\""));
        // Asking for 17 samples from index 85 of a 101-sample record leaves only 16, so the reply
        // holds 16*18 data bytes plus the CRC and the line feed.
        m_dev.send("GETSMPLS 85 17\n");
        // readQuiet is used because the length is checked after the read, not requested in
        // advance.
        const QByteArray last = m_dev.readQuiet();
        QCOMPARE(last.size(), 16 * 18 + 3);
        // A record time that does not exist is answered with NONE.
        QCOMPARE(m_dev.command("GETRECCFG 1 2"), QByteArray("NONE"));
    }

    void recorderStartAndClear()
    {
        QVERIFY(m_dev.command("REGSTART").contains("ERROR"));
        m_dev.command("GETID \"1234\"");
        QCOMPARE(m_dev.command("REGSTART"), QByteArray("OK"));
        // After REGSTART, GETRECLIST holds four L entries, one more than the three checked in
        // recorderListAndBlocks.
        QCOMPARE(parse(m_dev.command("GETRECLIST")).root().children(QStringLiteral("L")).size(), 4);
        QCOMPARE(m_dev.command("REGCLEARALL"), QByteArray("OK"));
        // An empty list comes back as a self-closing root.
        QCOMPARE(m_dev.command("GETRECLIST"), QByteArray("<RECLIST/>"));
    }

    void badInputNeverStopsTheDevice()
    {
        // An unknown word, an empty line and non-numeric arguments each get ERROR.
        QCOMPARE(m_dev.command("HELLO"), QByteArray("ERROR"));
        QCOMPARE(m_dev.command(""), QByteArray("ERROR"));
        QCOMPARE(m_dev.command("GETEVENTS x y"), QByteArray("ERROR"));
        m_dev.send(QByteArray(10000, 'A') + '\n'); // oversize: dropped without a reply
        QCOMPARE(m_dev.readQuiet(200), QByteArray());
        // NUL and 0xFF bytes are sent with CR LF, and whatever comes back is thrown away.
        m_dev.send(QByteArray("\x00\xFF\x01\r\n", 5));
        m_dev.readQuiet(100);
        // The device still answers normally, and access is still at level 0.
        QCOMPARE(text(m_dev.command("GETID")), QStringLiteral("ТЗР-7<0>"));
    }

    // Commands with arguments of every sort, sent in bursts: the device must
    // still answer afterwards.
    void randomCommandsNeverStopTheDevice()
    {
        // The fixed seed makes the bursts the same on every run.
        QRandomGenerator rng(2026);
        const QList<QByteArray> words = {"GETID", "GETSUBITEMS", "SETSVAL", "SETSSTR", "SETPHASES", "SAVE",
                                         "GETEVENTS", "GETEVENTSQTY", "DELDATEEVENTS", "GETRECCFG", "GETCHANNELINFO",
                                         "GETSMPLS", "TIMESET", "REGSTART", "GETMSR", "X"};
        // The arguments include out-of-range integers, lone quotes and bytes above 0x7F.
        const QList<QByteArray> args = {"0", "-1", "1", "5", "327683", "65536", "4294967296", "99999999999999999999",
                                        "\"", "\"\"", "abc", "1.5", "-0", "\"1234\"", "\xFF\xFE", "2147483647"};
        // Access is granted so that writes, deletes and REGSTART are actually carried out.
        m_dev.command("GETID \"1234\"");
        for (int burst = 0; burst < 20; ++burst) {
            QByteArray lines;
            for (int i = 0; i < 50; ++i) {
                QByteArray line = words[rng.bounded(int(words.size()))];
                for (int n = rng.bounded(7); n > 0; --n)
                    line += ' ' + args[rng.bounded(int(args.size()))];
                lines += line + '\n';
            }
            m_dev.send(lines);
            // Replies are drained between bursts without being read.
            m_dev.readQuiet(30);
        }
        m_dev.readQuiet(300);
        // A running process rules out a crash, and the GETID reply shows that commands are still
        // parsed.
        QCOMPARE(m_dev.process().state(), QProcess::Running);
        QVERIFY(text(m_dev.command("GETID")).startsWith(QStringLiteral("ТЗР-7<")));
    }

    void logRecordsEveryCommand()
    {
        m_dev.stop();
        QTemporaryDir dir;
        // The log lives in the temporary folder, which is removed when the test ends.
        const QString log = dir.filePath(QStringLiteral("link.log"));
        QVERIFY(m_dev.start({QStringLiteral("--log"), log}));
        m_dev.command("GETID \"1234\"");
        m_dev.command("GETINFO");
        m_dev.stop();
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each received line appears once, as sent and with its line feed, and replies do not
        // appear.
        QCOMPARE(f.readAll(), QByteArray("GETID \"1234\"\nGETINFO\n"));
    }

    void argumentsAndProfileChecked_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Each row's message must appear in the error output, and every row expects exit code 1.
        QTest::newRow("no profile") << QStringList{} << QStringLiteral("--profile");
        QTest::newRow("missing folder") << QStringList{QStringLiteral("--profile"), QStringLiteral("/nonexistent")}
                                        << QStringLiteral("does not exist");
        QTest::newRow("bad link") << QStringList{QStringLiteral("--profile"), VDeviceClient::demoProfile(),
                                                 QStringLiteral("--link"), QStringLiteral("rs232")}
                                  << QStringLiteral("--link");
        QTest::newRow("bad set") << QStringList{QStringLiteral("--profile"), VDeviceClient::demoProfile(),
                                                QStringLiteral("--no-lf"), QStringLiteral("0")}
                                 << QStringLiteral("--no-lf");
        QTest::newRow("address") << QStringList{QStringLiteral("--profile"), VDeviceClient::demoProfile(),
                                                QStringLiteral("--address"), QStringLiteral("300")}
                                 << QStringLiteral("--address");
    }
    void argumentsAndProfileChecked()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // VDeviceProcess is used directly because no port is opened; the device must exit by
        // itself.
        VDeviceProcess device;
        device.launch(args);
        QProcess &p = device.process();
        // A device that is still running after 5 s fails here.
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(QString::fromLocal8Bit(p.readAllStandardError()).contains(message), qPrintable(message));
    }

    // A profile file that cannot stand ends vdevice with a message, never a crash.
    void brokenProfileIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("from"); // replaced in the demo file ...
        QTest::addColumn<QByteArray>("to");   // ... by this (the whole file when from is empty)
        QTest::addColumn<QString>("message");
        // With from empty, device.xml is replaced as a whole.
        QTest::newRow("event time") << "device.xml" << QByteArray()
                                    << QByteArray("<device name=\"X\"><events><E time=\"yesterday\"/></events></device>")
                                    << "device.xml";
        QTest::newRow("negative window offset") << "events.xml" << QByteArray("name=\"time_from\" type=\"time1\" offset=\"0\"")
                                                << QByteArray("name=\"time_from\" type=\"time1\" offset=\"-4\"")
                                                << "record layout";
        QTest::newRow("negative text length") << "events.xml" << QByteArray("length=\"26\"") << QByteArray("length=\"-30\"")
                                              << "record layout";
        QTest::newRow("text past the record") << "events.xml" << QByteArray("length=\"26\"") << QByteArray("length=\"60\"")
                                              << "record layout";
        QTest::newRow("series of 2e9 events")
            << "device.xml" << QByteArray("<events>")
            << QByteArray("<events><series from=\"2026-01-01 00:00:00\" count=\"2000000000\" name=\"x\"/>")
            << "65535";
        QTest::newRow("series past 2106") << "device.xml" << QByteArray("<events>")
                                          << QByteArray("<events><series from=\"2100-01-01 00:00:00\" count=\"1000\" "
                                                        "step=\"86400000\" name=\"x\"/>")
                                          << "2106";
        QTest::newRow("series running back from past 2106")
            << "device.xml" << QByteArray("<events>")
            << QByteArray("<events><series from=\"2150-01-01 00:00:00\" count=\"2\" step=\"-2000000000\" name=\"x\"/>")
            << "2106";
        QTest::newRow("record of 2e9 samples")
            << "device.xml" << QByteArray("samples=\"100\"") << QByteArray("samples=\"2000000000\"") << "samples";
        // Ten thousand levels of nesting.
        QTest::newRow("nested deeper than any format")
            << "settings.xml" << QByteArray() << QByteArray("<a>").repeated(10000) + QByteArray("</a>").repeated(10000)
            << "32";
        // 17 << 20 is 17 MiB of spaces, just over 16 MiB.
        QTest::newRow("larger than 16 MB") << "measurements.xml" << QByteArray() << QByteArray(17 << 20, ' ')
                                           << "larger than";
    }
    void brokenProfileIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Every demo file except the one under test is copied; the broken version is then written
        // from the demo contents.
        QVERIFY(VDeviceClient::copyDemoProfile(dir.path(), {file}));
        QFile demo(VDeviceClient::demoProfile() + QLatin1Char('/') + file);
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QByteArray bytes = demo.readAll();
        if (from.isEmpty()) {
            bytes = to;
        } else {
            // If the demo file no longer holds the text, the row fails instead of running with an
            // unchanged profile.
            QVERIFY(bytes.contains(from));
            bytes.replace(from, to);
        }
        QFile bad(dir.filePath(file));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(bytes);
        bad.close();
        VDeviceProcess device;
        device.launch({QStringLiteral("--profile"), dir.path()});
        QProcess &p = device.process();
        // The wait is longer than the 5 s used for the argument checks.
        QVERIFY(p.waitForFinished(30000));
        // NormalExit together with exit code 1 tells a refusal apart from a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(message), qPrintable(err));
    }

    void helpNamesEveryFault()
    {
        VDeviceProcess device;
        device.launch({QStringLiteral("--help")});
        QProcess &p = device.process();
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray help = p.readAllStandardOutput();
        // Each fault option must appear in the --help output.
        for (const char *o : {"--drop", "--silent-after", "--split", "--lf-inside", "--no-lf", "--error-reply",
                              "--nul-reply", "--bad-crc", "--exception", "--late-id", "--stray", "--busy",
                              "--record-error", "--unplug", "--pace", "--turnaround"})
            QVERIFY2(help.contains(o), o);
    }

private:
    // Holds the device process and the open port for the current test.
    VDeviceClient m_dev;
};

QTEST_GUILESS_MAIN(TestVDeviceText)
#include "test_vdevice_text.moc"
