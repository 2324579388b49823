/*
 * Drives the Modbus side of Link against LinkFixture's scripted port and manual clock, with no
 * real device. A request goes in through SendModbusRequest or ExchangeModbusSync, and f.answer
 * queues one reply per transmission in turn. Advancing f.clock lets the link's waits and resends
 * run. The tests then read what reached the feature (f.binaries), how many transmissions were made
 * (f.sent()) and which dialogs appeared. Cases cover echoed, noisy, split, corrupt and foreign
 * replies, device exceptions, the checksum question, NotRepeatable writes and the reply budget at
 * slow bit rates.
 */
#include "linkfixture.h"

#include "link/modbusframe.h"

#include <QTest>

namespace {

QByteArray bytes(const char *hexText)
{
    return QByteArray::fromHex(QByteArray(hexText).replace(' ', ""));
}

// Sent without CRC; the link appends it, and the reply is 3 + 4 + 2 = 9 bytes.
const QByteArray kRead2 = bytes("01 03 00 00 00 02");     // two holding registers
const QByteArray kReply = withModbusCrc(bytes("01 03 04 00 0A 00 0B"));
// Function 0x83 is 3 with 0x80 set, so this exception answers kRead2's function.
const QByteArray kException = withModbusCrc(bytes("01 83 02"));

// XOR with 0x55 changes the last CRC byte, so the length stays right and only the checksum fails.
QByteArray corrupt(QByteArray frame)
{
    frame[frame.size() - 1] = char(frame.back() ^ 0x55);
    return frame;
}

} // namespace

class TestModbusChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void request()
    {
        LinkFixture f(true);
        f.link.SendModbusRequest(bytes("01 03 00 00 00 08"), 1);
        // The link appends CRC 0x0C44 low byte first, as Modbus RTU sends it.
        QCOMPARE(f.port.written.value(0), bytes("01 03 00 00 00 08 44 0C"));
    }

    // What the device sends for a read of two registers, and what the feature gets.
    void replies_data()
    {
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QList<QByteArray>>("dispatched");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("whole") << QList<QByteArray>{kReply} << QList<QByteArray>{kReply} << 1 << QStringList{};
        // The request echoed back ahead of the reply is skipped.
        QTest::newRow("echo first") << QList<QByteArray>{withModbusCrc(kRead2) + kReply}
                                    << QList<QByteArray>{kReply} << 1 << QStringList{};
        QTest::newRow("noise first") << QList<QByteArray>{bytes("00 FF 01") + kReply}
                                     << QList<QByteArray>{kReply} << 1 << QStringList{};
        QTest::newRow("exception: resent twice, then handed on")
            << QList<QByteArray>{kException, kException, kException} << QList<QByteArray>{kException} << 3
            << QStringList{};
        QTest::newRow("exception, then the reply")
            << QList<QByteArray>{kException, kReply} << QList<QByteArray>{kReply} << 2 << QStringList{};
        QTest::newRow("bad checksum once") << QList<QByteArray>{corrupt(kReply), kReply}
                                           << QList<QByteArray>{kReply} << 2 << QStringList{};
        // Bytes arrive but never form this station's reply, so after three transmissions the
        // data-error text is shown, not the no-reply one.
        QTest::newRow("another station: never a reply")
            << QList<QByteArray>{withModbusCrc(bytes("02 03 04 00 0A 00 0B"))} << QList<QByteArray>{} << 3
            << QStringList{"Ошибка данных\nПорт: COM1"};
        // Six of nine bytes: the frame never completes.
        QTest::newRow("short") << QList<QByteArray>{kReply.left(6)} << QList<QByteArray>{} << 3
                               << QStringList{"Ошибка данных\nПорт: COM1"};
        // 2000 bytes exceed any frame, so scanReply reports Framing.
        QTest::newRow("flood: framing error")
            << QList<QByteArray>{QByteArray(2000, '\x01')} << QList<QByteArray>{} << 3
            << QStringList{"Ошибка данных\nПорт: COM1"};
    }
    void replies()
    {
        QFETCH(QList<QByteArray>, replies);
        LinkFixture f(true);
        f.answer(replies);
        f.link.SendModbusRequest(kRead2, 33);
        // 20 s of simulated time lets every wait and resend finish within the test.
        f.clock.advance(20000);
        QTEST(f.binaries, "dispatched");
        QTEST(f.sent(), "sent");
        QTEST(f.dialogs.texts(), "messages");
    }

    void pieces()
    {
        LinkFixture f(true);
        f.link.SendModbusRequest(kRead2, 33);
        // The reply arrives in three pieces at increasing times; the link joins them into one
        // frame with no resend.
        f.port.deliver(kReply.left(3), 100);
        f.port.deliver(kReply.mid(3, 3), 1500);
        f.port.deliver(kReply.mid(6), 3000);
        f.clock.advance(3000);
        QCOMPARE(f.binaries, QList<QByteArray>{kReply});
        QCOMPARE(f.sent(), 1);
    }

    void checksumQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("dispatched");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("yes: handed on") << int(DialogResult::Yes) << 1 << QStringList{};
        QTest::newRow("no: abandoned") << int(DialogResult::No) << 0 << QStringList{"step ", "finish"};
        // A dialog that timed out (Cancel) is handled like No.
        QTest::newRow("timed out: abandoned") << int(DialogResult::Cancel) << 0 << QStringList{"step ", "finish"};
    }
    void checksumQuestion()
    {
        QFETCH(int, answer);
        LinkFixture f(true);
        f.dialogs.answer(DialogResult(answer));
        f.link.trace().TraceActive = true;
        // Only three transmissions are made, so the fourth, valid reply is never used; the
        // question comes after the third corrupt one.
        f.answer({corrupt(kReply), corrupt(kReply), corrupt(kReply), kReply});
        f.link.SendModbusRequest(kRead2, 34);
        f.clock.advance(20000);
        QCOMPARE(f.sent(), 3);
        QCOMPARE(f.dialogs.texts(), QStringList{"Ошибка CRC\nИгнорировать ошибку и продолжить?"});
        QCOMPARE(f.dialogs.last().caption, "Считывание даных");
        QCOMPARE(f.dialogs.last().buttons, int(ButtonsYesNo));
        QTEST(int(f.binaries.size()), "dispatched");
        // On abandonment the host gets "step " and then "finish"; a request handed on makes no
        // host call.
        QTEST(f.host.calls, "calls");
        QCOMPARE(f.link.PendingRequest(), 0);
        QCOMPARE(f.abandoned, f.binaries.isEmpty() ? 1 : 0);
        // Abandoning turns tracing off; handing on leaves it on.
        QCOMPARE(f.link.trace().TraceActive, !f.binaries.isEmpty());
    }

    // A write that changes the device: no resend after a checksum error or an exception.
    void notRepeatable()
    {
        LinkFixture f(true);
        f.answer({kException});
        f.link.SendModbusRequest(bytes("01 05 00 10 FF 00"), 46, Link::NotRepeatable);
        f.clock.advance(100);
        QCOMPARE(f.sent(), 1);
        QCOMPARE(f.binaries.size(), 0); // another function: not this request's exception

        LinkFixture g(true);
        const QByteArray coilException = withModbusCrc(bytes("01 85 03"));
        g.answer({coilException});
        g.link.SendModbusRequest(bytes("01 05 00 10 FF 00"), 46, Link::NotRepeatable);
        g.clock.advance(100);
        QCOMPARE(g.sent(), 1);
        // A matching 0x85 exception is handed on at once, with no resend.
        QCOMPARE(g.binaries, QList<QByteArray>{coilException});

        LinkFixture h(true);
        h.dialogs.answer(DialogResult::No);
        // A corrupt reply still brings the checksum question once, and No ends it without a
        // resend.
        h.answer({corrupt(withModbusCrc(bytes("01 05 00 10 FF 00")))});
        h.link.SendModbusRequest(bytes("01 05 00 10 FF 00"), 46, Link::NotRepeatable);
        h.clock.advance(20000);
        QCOMPARE(h.sent(), 1);
        QCOMPARE(h.dialogs.shown().size(), 1);

        // No answer at all: the chain ends after the one transmission.
        LinkFixture k(true);
        k.link.SendModbusRequest(bytes("01 05 00 10 FF 00"), 46, Link::NotRepeatable);
        k.clock.advance(20000);
        QCOMPARE(k.sent(), 1);
        QCOMPARE(k.binaries.size(), 0);
        QCOMPARE(k.dialogs.texts(), QStringList{"Устройство не отвечает\nПорт: COM1"});
        QCOMPARE(k.link.PendingRequest(), 0);
        QCOMPARE(k.abandoned, 1);
    }

    // Identification at slow rates: the budget follows the line time.
    void exchangeSync_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("valid");
        QTest::newRow("115200") << "115200" << true;
        QTest::newRow("1200") << "1200" << true;
        QTest::newRow("300") << "300" << true;
        QTest::newRow("110") << "110" << true;
    }
    void exchangeSync()
    {
        QFETCH(QString, rate);
        LinkFixture f(true, 750);
        f.connection.settings.modbusBitRate = rate;
        QVERIFY(f.link.OpenPort());
        // Milliseconds per character at 10 bits, rounded up: 1 at 115200, 9 at 1200, 34 at 300, 91
        // at 110.
        const int charMs = (10000 + f.port.bitRate() - 1) / f.port.bitRate();
        const QByteArray name = withModbusCrc(bytes("01 03 10 54 5A 52 2D 37 00 00 00 00 00 00 00 00 00 00 00"));
        // Called with each written request; it schedules one byte per character time after 40 ms,
        // so the last of the 21 bytes lands at 61 ms at 115200 and at 1951 ms at 110.
        f.port.peer = [&](const QByteArray &) {
            for (int i = 0; i < name.size(); ++i) // paced at the line rate, after a turnaround
                f.port.deliver(name.mid(i, 1), 40 + (i + 1) * charMs);
        };
        const Link::SyncReply reply = f.link.ExchangeModbusSync(withModbusCrc(bytes("01 03 00 00 00 08")), 21);
        QTEST(reply.valid, "valid");
        QCOMPARE(reply.bytes, name);
    }

    void exchangeSyncFailures()
    {
        LinkFixture f(true);
        f.answer({kException});
        // 9 is the expected reply length.
        Link::SyncReply reply = f.link.ExchangeModbusSync(withModbusCrc(kRead2), 9);
        QVERIFY(!reply.valid);
        // The 5-byte exception comes back padded with zeros to the 9 expected bytes and marked
        // invalid.
        QCOMPARE(reply.bytes, kException + QByteArray(4, '\0'));
        f.answer({});
        reply = f.link.ExchangeModbusSync(withModbusCrc(kRead2), 9);
        QVERIFY(!reply.valid);
        // With no answer the result is 9 zero bytes.
        QCOMPARE(reply.bytes, QByteArray(9, '\0'));
        f.port.ReleasePort();
        // With the port released the exchange fails without sending.
        QVERIFY(!f.link.ExchangeModbusSync(withModbusCrc(kRead2), 9).valid);
    }
};

QTEST_GUILESS_MAIN(TestModbusChannel)
#include "test_modbuschannel.moc"
