/*
 * Drives the link's text channel through LinkFixture, whose simulated port and clock let a test
 * schedule reply bytes at chosen times and then advance time so that deliveries and timers fire in
 * order. The tests cover the reply filter, joining a reply line from pieces, the per-piece timer,
 * an oversized flood, binary blocks of an expected length, the blocking ExchangeTextSync, and the
 * administrator-mode trace with its Debug.txt file. Each test that needs a link builds its own
 * fixture, so nothing carries over between tests. Outcomes are read from the fixture's texts list,
 * where each text reply is recorded as "kind:text", its binaries list, its dialogs and its port
 * records.
 */
#include "linkfixture.h"

#include "common/codec.h"
#include "link/textreply.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestTextChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows show which replies FilterReply blanks: a standalone upper-case ERROR word and a
    // lone NUL. Lower-case error, a NUL followed by more text, and ERROR inside a quoted XML
    // attribute come back unchanged.
    void filter_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("filtered");
        QTest::newRow("OK") << "OK" << "OK";
        QTest::newRow("error word") << "SETSVAL ERROR 3" << "";
        QTest::newRow("error in lower case") << "error" << "error";
        QTest::newRow("single NUL") << QString(QChar(0)) << "";
        QTest::newRow("NUL and more") << QString(QChar(0)) + "A" << QString(QChar(0)) + "A";
        QTest::newRow("XML naming an ERROR event") << "<EVENTS><E n=\"ERROR\"/></EVENTS>"
                                                   << "<EVENTS><E n=\"ERROR\"/></EVENTS>";
    }
    void filter()
    {
        QFETCH(QString, reply);
        QTEST(FilterReply(reply), "filtered");
    }

    // The reply line as the device sends it, in pieces, and what reaches the feature.
    void assembly_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("OK") << QList<QByteArray>{"OK\n"} << QStringList{"4:OK"};
        // The "4:" prefix is the kind passed to SendTextCommand below; a carriage return before
        // the closing line feed is stripped from the text.
        QTest::newRow("carriage return dropped") << QList<QByteArray>{"OK\r\n"} << QStringList{"4:OK"};
        QTest::newRow("three pieces") << QList<QByteArray>{"<ME", "NU a=\"1\"/", ">\n"}
                                      << QStringList{"4:<MENU a=\"1\"/>"};
        // An ERROR line still ends the request and reaches the handler, filtered to empty text, so
        // the entry is "4:" rather than no entry at all.
        QTest::newRow("ERROR") << QList<QByteArray>{"ERROR\n"} << QStringList{"4:"};
        // cp1251::encode produces the bytes the device sends, so this row passes only if the reply
        // is decoded as Windows-1251.
        QTest::newRow("Windows-1251") << QList<QByteArray>{cp1251::encode(QStringLiteral("Нет событий\n"))}
                                      << QStringList{QStringLiteral("4:Нет событий")};
        // A line feed that is not the last byte of its piece does not end the reply.
        QTest::newRow("line feed inside a piece") << QList<QByteArray>{"OK\nX"} << QStringList{};
    }
    void assembly()
    {
        QFETCH(QList<QByteArray>, pieces);
        // The second argument sets TimeOut to 1000 ms; the 900 ms gaps and the 2000 ms advance
        // below are measured against it.
        LinkFixture f(false, 1000);
        f.link.SendTextCommand("GETSUBITEMS 1 0 0", 4);
        // value(0) yields an empty array instead of failing when nothing was written, so a missing
        // write shows up as a plain mismatch.
        QCOMPARE(f.port.written.value(0), QByteArray("GETSUBITEMS 1 0 0\n"));
        for (const QByteArray &piece : pieces) {
            f.port.deliver(piece, 900); // each piece well inside its 2 x TimeOut
            // Delivery times are relative to the current clock, so advancing by the same 900 ms
            // spaces the pieces 900 ms apart.
            f.clock.advance(900);
        }
        QTEST(f.texts, "texts");
        if (f.texts.isEmpty()) {
            QVERIFY(f.link.PendingRequest() != 0);
            // The last piece arrived at the current time, so 2000 ms more is exactly 2 x TimeOut
            // and the piece timer runs out.
            f.clock.advance(2000);
            QCOMPARE(f.sent(), 2); // the timer ran out: a resend
        } else {
            QCOMPARE(f.link.PendingRequest(), 0);
        }
    }

    // The first byte has TimeOut, each further piece 2 x TimeOut.
    void pieceTimer()
    {
        LinkFixture f(false, 1000);
        f.link.SendTextCommand("GETINFO", 20);
        // Traced: "<INFO" arrives at 999 ms, inside the first TimeOut of 1000; the rest arrives at
        // 2998 ms, 1999 ms after it and inside 2 x TimeOut of 2000.
        f.port.deliver("<INFO", 999);
        f.port.deliver(" a=\"1\"/>\n", 999 + 1999);
        f.clock.advance(999 + 1999);
        QCOMPARE(f.texts, QStringList{"20:<INFO a=\"1\"/>"});
        QCOMPARE(f.sent(), 1);

        f.link.SendTextCommand("GETINFO", 20);
        f.port.deliver("<INFO", 500);
        // Here the first piece arrives at 500 ms and nothing follows it; at 2501 ms the gap is
        // 2001 ms, one past 2 x TimeOut, so the command is sent again and the total reaches 3.
        f.clock.advance(500 + 2001);
        QCOMPARE(f.sent(), 3); // the gap was too long: resent
    }

    void flood()
    {
        LinkFixture f;
        f.link.SendTextCommand("GETEVENTS 1", 9);
        // Five 1 MiB chunks arrive 10 ms apart with no line feed anywhere, so only the collected
        // size can end the exchange; the link drops the request, reports a data error and closes
        // the port.
        const QByteArray chunk(1024 * 1024, 'x');
        for (int i = 0; i < 5; ++i)
            f.port.deliver(chunk, 10 * (i + 1));
        f.clock.advance(100);
        QCOMPARE(f.link.PendingRequest(), 0);
        QCOMPARE(f.dialogs.texts(), QStringList{"Ошибка данных\nПорт: COM1"});
        QVERIFY(f.texts.isEmpty());
        QVERIFY(!f.port.isOpen());
    }

    // The 1003-byte block: complete at its expected length, exactly those bytes.
    void binaryBlocks_data()
    {
        // expected is the length passed as the last argument of SendTextCommand; once that many
        // bytes are in, the block goes to f.binaries.
        QTest::addColumn<int>("expected");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("block");
        const QByteArray big(1003, '\x5A');
        // 600 + 403 bytes join into one 1003-byte block, and any bytes past the expected length
        // are cut off, as ABCDEF becomes ABCD.
        QTest::newRow("1003 bytes in pieces") << 1003 << QList<QByteArray>{big.left(600), big.mid(600)} << big;
        QTest::newRow("more than expected") << 4 << QList<QByteArray>{"ABCDEF"} << QByteArray("ABCD");
        QTest::newRow("short last block") << 10 << QList<QByteArray>{"0123456789"} << QByteArray("0123456789");
        QTest::newRow("no length: cap") << 0 << QList<QByteArray>{QByteArray(1001, 'c')} << QByteArray(1001, 'c');
    }
    void binaryBlocks()
    {
        QFETCH(int, expected);
        QFETCH(QList<QByteArray>, pieces);
        LinkFixture f;
        f.link.SendTextCommand("GETSMPLS 1 0", 19, false, Link::NoFlags, expected);
        for (const QByteArray &piece : pieces)
            f.port.deliver(piece, 10);
        f.clock.advance(10);
        QCOMPARE(f.binaries.size(), 1);
        QTEST(f.binaries.first(), "block");
        QVERIFY(f.texts.isEmpty());
    }

    // A binary request answered by a short text line: taken as the reply when the timer runs out.
    void binaryAnsweredByText()
    {
        LinkFixture f;
        f.link.SendTextCommand("GETSMPLS 9 0", 19, false, Link::NoFlags, 500);
        f.port.deliver("ERROR\n", 10);
        f.clock.advance(10);
        // Six bytes are far short of the expected 500, so nothing is handed over while the timer
        // still runs.
        QVERIFY(f.binaries.isEmpty());
        f.clock.advance(2000);
        // When the timer runs out, the collected bytes, line feed included, are handed over as the
        // block instead of the command being resent.
        QCOMPARE(f.binaries, QList<QByteArray>{"ERROR\n"});
        QCOMPARE(f.sent(), 1);
    }

    void exchangeSync_data()
    {
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("result");
        // TimeOut is 1000 ms, and answer's second argument delays the reply. A reply at 1100 ms is
        // lost and gives empty text, a reply without a line feed is returned as it came, and an
        // endless reply is cut to 64 characters.
        QTest::newRow("at once") << qint64(5) << QByteArray("TZR-7<1>\n") << "TZR-7<1>";
        QTest::newRow("late, within TimeOut") << qint64(150) << QByteArray("TZR-7\n") << "TZR-7";
        QTest::newRow("after TimeOut") << qint64(1100) << QByteArray("TZR-7\n") << "";
        QTest::newRow("no line feed") << qint64(5) << QByteArray("TZR") << "TZR";
        QTest::newRow("endless") << qint64(5) << QByteArray(5000, 'n') << QString(64, 'n');
    }
    void exchangeSync()
    {
        QFETCH(qint64, delay);
        QFETCH(QByteArray, reply);
        LinkFixture f(false, 1000);
        f.answer({reply}, delay);
        // start is read from the simulated clock, so the check below bounds virtual time spent
        // inside the blocking call.
        const qint64 start = f.clock.now();
        QTEST(f.link.ExchangeTextSync("GETID"), "result");
        QCOMPARE(f.port.written.value(0), QByteArray("GETID\n"));
        QVERIFY(f.clock.now() - start <= 1000 + 500); // bounded by its budget, not by the device
    }

    // The async handler stays out of a blocking exchange even when the port announces bytes inside it.
    void exchangeSyncKeepsRoutingOut()
    {
        LinkFixture f;
        f.link.SendTextCommand("GETINFO", 20);
        f.answer({"TZR-7\n"}, 5);
        // GETINFO for kind 20 is still pending when the blocking exchange runs; its reply is
        // returned here, and the kind 20 handler gets nothing.
        QCOMPARE(f.link.ExchangeTextSync("GETID"), "TZR-7");
        QVERIFY(f.texts.isEmpty());
    }

    void debugFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        LinkFixture f;
        // A fixed time text makes the trace lines, and so the file contents, predictable.
        f.link.trace().timeText = [] { return QString("12:00:00:000"); };
        // In administrator mode with a folder, FlushTrace writes the collected trace to Debug.txt
        // in that folder.
        f.link.setAdminMode(true, folder);
        f.answer({"OK\n", "<MENU/>\n"});
        for (const char *command : {"TIMESET 1", "GETMAIN"}) {
            f.link.trace().begin();
            f.link.SendTextCommand(command, 3);
            f.clock.advance(10);
            f.link.trace().FlushTrace();
        }
        QFile file(folder + "Debug.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only the second exchange is in the file, so each FlushTrace replaces Debug.txt rather
        // than appending to it.
        QCOMPARE(file.readAll(), QByteArray("12:00:00:000-[TX]: GETMAIN\n12:00:00:000-[RX]: <MENU/>\n"));

        f.link.setAdminMode(false, folder);
        QVERIFY(QFile::remove(folder + "Debug.txt"));
        f.link.trace().TraceActive = true; // set by an operation, but not in administrator mode
        f.link.trace().FlushTrace();
        // Outside administrator mode, a flush with TraceActive set still writes no file.
        QVERIFY(!QFile::exists(folder + "Debug.txt"));
    }

    // Each piece is dumped once, not the whole buffer again.
    void traceOfPieces()
    {
        LinkFixture f;
        f.link.trace().timeText = [] { return QString("T"); };
        f.link.setAdminMode(true, QString());
        f.link.trace().begin();
        f.link.SendTextCommand("GETSMPLS 1 0", 19, false, Link::NoFlags, 4);
        f.port.deliver("\x01\x02", 5);
        f.port.deliver("\x03\x04", 10);
        f.clock.advance(10);
        // Both pieces appear on one RX line as hex bytes, each followed by a space; with 4 bytes
        // expected, the block completes on the second piece.
        QCOMPARE(f.link.trace().text(), "T-[TX]: GETSMPLS 1 0\nT-[RX]: 01 02 03 04 \n");
    }
};

// The channel tests build no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestTextChannel)
#include "test_textchannel.moc"
