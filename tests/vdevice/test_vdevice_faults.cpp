// The fault options, pacing and unplugging of vdevice, seen from the line.
#include "vdeviceclient.h"

#include "common/codec.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The expected GETID answer. cp1251 is one byte per character, so this is 8 bytes.
const QByteArray kName = cp1251::encode(QStringLiteral("ТЗР-7<0>"));

QStringList modbus(QStringList args)
{
    return args << QStringLiteral("--link") << QStringLiteral("modbus");
}

} // namespace

class TestVDeviceFaults : public QObject
{
    Q_OBJECT

    void start(const QStringList &args) { QVERIFY(m_dev.start(args)); }
    // Sends one text command ended by a line feed; an empty result is what the data rows below
    // expect when no reply came.
    QByteArray ask(const QByteArray &line, int quietMs = 200)
    {
        m_dev.send(line + '\n');
        return m_dev.readQuiet(quietMs);
    }

private Q_SLOTS:
    void cleanup() { m_dev.stop(); }

    void replyContentFaults_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<QByteArray>>("replies"); // to GETID, request after request
        const QByteArray ok = kName + '\n';
        // --drop 2: the first two requests get nothing and the third is answered.
        QTest::newRow("drop") << QStringList{QStringLiteral("--drop"), QStringLiteral("2")}
                              << QList<QByteArray>{"", "", ok};
        // --silent-after 1: one answer, then silence.
        QTest::newRow("silent after") << QStringList{QStringLiteral("--silent-after"), QStringLiteral("1")}
                                      << QList<QByteArray>{ok, "", ""};
        // --no-lf 1: the first reply lacks its line feed.
        QTest::newRow("no line feed") << QStringList{QStringLiteral("--no-lf"), QStringLiteral("1")}
                                      << QList<QByteArray>{kName, ok};
        // Replies 1 and 3 are ERROR and reply 2 is a NUL byte plus a line feed; reply 4 is normal
        // again.
        QTest::newRow("error and nul") << QStringList{QStringLiteral("--error-reply"), QStringLiteral("1,3"),
                                                      QStringLiteral("--nul-reply"), QStringLiteral("2")}
                                       << QList<QByteArray>{"ERROR\n", QByteArray("\0\n", 2), "ERROR\n", ok};
        // From the second reply on, a line feed sits in the middle of the name: the 8 bytes split
        // after the fourth.
        QTest::newRow("line feed inside") << QStringList{QStringLiteral("--lf-inside"), QStringLiteral("2+")}
                                          << QList<QByteArray>{ok, kName.left(kName.size() / 2) + '\n' + kName.mid(kName.size() / 2)};
    }
    void replyContentFaults()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<QByteArray>, replies);
        start(args);
        // Each expected entry is matched against one request in order, so the row's list length is
        // the number of GETIDs sent.
        for (const QByteArray &expected : replies)
            QCOMPARE(ask("GETID"), expected);
    }

    void splitRepliesArriveInPieces()
    {
        // --split 3:80 must deliver the reply in separate pieces; the loop collects them until the
        // line feed or 3 s.
        start({QStringLiteral("--split"), QStringLiteral("3:80")});
        m_dev.send("GETID\n");
        QByteArray all;
        int bursts = 0; // runs of bytes with at least 40 ms of quiet between them
        QElapsedTimer t;
        t.start();
        while (!all.endsWith('\n') && t.elapsed() < 3000) {
            const QByteArray piece = m_dev.readQuiet(40, 2000);
            all += piece;
            bursts += piece.isEmpty() ? 0 : 1;
        }
        QCOMPARE(all, kName + '\n');
        // Two or more non-empty pieces show the reply did not arrive in one burst.
        QVERIFY(bursts >= 2);
    }

    void modbusFaults()
    {
        // --bad-crc 1 spoils the first reply's checksum; --exception 2:2-3 turns replies 2 and 3
        // into exception code 2.
        start(modbus({QStringLiteral("--bad-crc"), QStringLiteral("1"), QStringLiteral("--exception"),
                      QStringLiteral("2:2-3")}));
        const QByteArray request = VDeviceClient::readRequest(1, 3, 0, 8);
        // 21 bytes for 8 registers: station, function, byte count, 16 data bytes, 2 CRC bytes.
        const QByteArray bad = m_dev.modbus(request, 21);
        QCOMPARE(bad.size(), 21);
        // Recomputing the CRC over all but the last two bytes gives a different frame, so the
        // checksum is wrong.
        QVERIFY(VDeviceClient::withCrc(bad.chopped(2)) != bad);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(m_dev.modbus(request, 21), VDeviceClient::withCrc(QByteArray("\x01\x83\x02", 3)));
        const QByteArray good = m_dev.modbus(request, 21);
        QCOMPARE(VDeviceClient::withCrc(good.chopped(2)), good);
    }

    // Lower bounds only: the device cannot answer before its delay is over.
    void lateIdentificationAndTurnaround()
    {
        start({QStringLiteral("--late-id"), QStringLiteral("150"), QStringLiteral("--turnaround"), QStringLiteral("30")});
        QElapsedTimer t;
        t.start();
        m_dev.send("GETID\n");
        // The first read must stay empty for the whole 100 ms before the reply shows up.
        QCOMPARE(m_dev.readQuiet(100, 100), QByteArray()); // the configurator has given up by now
        QCOMPARE(m_dev.readBytes(kName.size() + 1), kName + '\n');
        QVERIFY(t.elapsed() >= 170);
        t.restart();
        // --turnaround applies to every reply, so the next command also takes at least 30 ms.
        QVERIFY(m_dev.command("GETINFO").contains("VariantOKS"));
        QVERIFY(t.elapsed() >= 30);
    }

    void pacingFollowsTheLineRate()
    {
        start({QStringLiteral("--pace"), QStringLiteral("2400")});
        QElapsedTimer t;
        t.start();
        const QByteArray info = m_dev.command("GETINFO", 5000);
        QVERIFY(info.contains("</INFO>"));
        // At 10 bits per byte, a 500-byte reply plus its line feed needs 501 × 10 × 1000 / 2400 =
        // 2087 ms.
        const qint64 lineMs = (info.size() + 1) * 10 * 1000 / 2400;
        // 10% slack below the line time; the elapsed time is printed on failure.
        QVERIFY2(t.elapsed() >= lineMs * 9 / 10, qPrintable(QString::number(t.elapsed())));
    }

    void strayBytesWhileIdle()
    {
        start({QStringLiteral("--stray"), QStringLiteral("50")});
        const QByteArray noise = m_dev.readQuiet(300, 1000);
        QVERIFY(noise.contains(QByteArray("\xFF\x00", 2)));
        // endsWith rather than equality allows for noise bytes ahead of the name.
        QVERIFY(m_dev.command("GETID").endsWith(kName));
    }

    void busyRecorder()
    {
        // --busy 2: two Busy answers, then the real list.
        start({QStringLiteral("--busy"), QStringLiteral("2")});
        QCOMPARE(m_dev.command("GETRECLIST"), QByteArray("Busy"));
        QCOMPARE(m_dev.command("GETRECLIST"), QByteArray("Busy"));
        QVERIFY(m_dev.command("GETRECLIST").startsWith("<RECLIST>"));
        m_dev.stop();
        start(modbus({QStringLiteral("--busy"), QStringLiteral("1")}));
        // Function 16 writes four registers from 0xFF80: byte count 8, values 0, 0, 0, 1.
        const QByteArray list = QByteArray::fromHex("01 10 FF 80 00 04 08 00 00 00 00 00 00 00 01");
        // A write answer is 8 bytes: station, function, start, quantity, CRC.
        QCOMPARE(m_dev.modbus(list, 8).size(), 8);
        // Seven bytes hold one register; mid(3, 2) is its value, 1 while the recorder is busy and
        // 0 once it answers.
        QCOMPARE(m_dev.modbus(VDeviceClient::readRequest(1, 4, 0xFE2A, 1), 7).mid(3, 2), QByteArray("\x00\x01", 2));
        QCOMPARE(m_dev.modbus(list, 8).size(), 8);
        QCOMPARE(m_dev.modbus(VDeviceClient::readRequest(1, 4, 0xFE2A, 1), 7).mid(3, 2), QByteArray("\x00\x00", 2));
    }

    void recordDownloadEndsInError()
    {
        start({QStringLiteral("--record-error"), QStringLiteral("1")});
        const QByteArray list = m_dev.command("GETRECLIST");
        // Takes the text between <T> and the next '<'; the next line does the same for <M>.
        const QByteArray sec = list.mid(list.indexOf("<T>") + 3).split('<').first();
        const QByteArray ms = list.mid(list.indexOf("<M>") + 3).split('<').first();
        QVERIFY(m_dev.command("GETRECCFG " + sec + ' ' + ms).contains("smplQTY"));
        m_dev.send("GETSMPLS 0 17\n");
        // 17 samples at 18 bytes each plus 3 more: exactly 309 bytes.
        QCOMPARE(m_dev.readBytes(17 * 18 + 3).size(), 17 * 18 + 3);
        // --record-error 1: the next sample request answers Error.
        QCOMPARE(ask("GETSMPLS 17 17"), QByteArray("Error\n"));
    }

    void unplugAndReplug()
    {
        start({QStringLiteral("--unplug"), QStringLiteral("3:300")});
        // With the password argument GETID ends in <1> instead of the <0> of kName.
        QVERIFY(m_dev.command("GETID \"1234\"").endsWith("<1>"));
        QCOMPARE(m_dev.command("SETSVAL 5 1 327683 3.5"), QByteArray("OK")); // never stored
        QCOMPARE(m_dev.command("GETSUBITEMS 7 0 0").left(7), QByteArray("<SMENU ")); // the last reply still arrives
        const QString oldPath = m_dev.slavePath();
        // The unplug happens after the third reply; the client must pick up the line the device
        // prints next.
        QVERIFY(m_dev.attachNextLine());
        QVERIFY(m_dev.slavePath() != oldPath || !oldPath.isEmpty());
        // After the power cycle: no access, and the unsaved change is gone.
        QCOMPARE(m_dev.command("SETSVAL 5 1 327683 3.5"), QByteArray("ERROR ACCESS DENIED"));
        QVERIFY(m_dev.command("GETSUBITEMS 5 0 0").contains("V=\"1.2\""));
    }

    void unpluggedLineStaysSilent()
    {
        // --unplug 1: only the first reply comes, then the line goes quiet.
        start({QStringLiteral("--unplug"), QStringLiteral("1")});
        QCOMPARE(m_dev.command("GETID"), kName);
        // A 600 ms wait with no answer; the result ends with <timeout>.
        QVERIFY(m_dev.command("GETID", 600).endsWith("<timeout>"));
        // An unplugged line is silent, but the process keeps running.
        QCOMPARE(m_dev.process().state(), QProcess::Running);
    }

    // SIGUSR1 pulls the cable and plugs it in again; SIGTERM ends the device
    // and takes its symbolic link away.
    void signalsUnplugAndStop()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("port"));
        start({QStringLiteral("--symlink"), link});
        QCOMPARE(QFileInfo(link).symLinkTarget(), m_dev.slavePath());
        QCOMPARE(m_dev.command("GETID"), kName);
        const pid_t pid = pid_t(m_dev.process().processId());
        ::kill(pid, SIGUSR1);
        QTest::qWait(200);
        ::kill(pid, SIGUSR1);
        // The replug prints a new pseudo-terminal path, which attachNextLine must pick up.
        QVERIFY(m_dev.attachNextLine());
        QCOMPARE(m_dev.command("GETID"), kName);
        QCOMPARE(QFileInfo(link).symLinkTarget(), m_dev.slavePath());
        ::kill(pid, SIGTERM);
        QVERIFY(m_dev.process().waitForFinished(3000));
        QCOMPARE(m_dev.process().exitCode(), 0);
        // SIGTERM ends the device with code 0 and removes the symbolic link.
        QVERIFY(!QFileInfo(link).isSymLink());
    }

private:
    VDeviceClient m_dev;
};

QTEST_GUILESS_MAIN(TestVDeviceFaults)
#include "test_vdevice_faults.moc"
