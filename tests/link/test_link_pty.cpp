// Both channels over a real pseudo-terminal, against a small scripted device
// that runs in its own thread on the master side.
#include "linkfixture.h"

#include "link/modbusframe.h"
#include "link/qtserialport.h"

#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Spaces are stripped so frames can be written as spaced hex byte pairs.
QByteArray bytes(const char *hexText)
{
    return QByteArray::fromHex(QByteArray(hexText).replace(' ', ""));
}

// The device: answers text lines or Modbus frames from the master side of the pty.
class Peer
{
public:
    Peer()
    {
        // On any failure path stays empty, which initTestCase checks, and no thread is started.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        path = QString::fromLocal8Bit(ptsname(m_master));
        // Raw before anyone opens it, and kept open so the port can close and reopen.
        m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(m_slave, &t);
        // Raw mode passes bytes unchanged, without line editing or echo, so the binary block and
        // '\n' framing reach the link intact.
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
        // Started last, once m_master and path are set, because run reads them from the new
        // thread.
        m_thread = std::thread([this] { run(); });
    }
    ~Peer()
    {
        // run checks m_stop after each poll of at most 20 ms, so the join waits for that plus any
        // answer still being sent.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_slave);
        ::close(m_master);
    }

    QString path;
    // modbus and silent are set by the test thread while run reads them; requests counts every
    // request parsed, answered or not.
    std::atomic<bool> modbus{false};
    std::atomic<bool> silent{false};
    std::atomic<int> requests{0};

private:
    // The write result is ignored and short writes are not retried.
    void send(const QByteArray &data) { (void)::write(m_master, data.constData(), size_t(data.size())); }
    void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    void answerLine(const QByteArray &line)
    {
        if (line == "GETID") {
            send("TZR-7<1>\n");
        } else if (line == "GETINFO") {
            // Sent in three pieces 30 ms apart, so the link has to join a line across several
            // reads; it ends in CR LF, which the link strips before handing it on.
            send("<INFO Object=\"");
            pause(30);
            send("PS-1\" Serial=\"123");
            pause(30);
            send("4\"/>\r\n");
        } else if (line == "GETSMPLS 1 0") {
            // 1003 bytes, byte i holding char(i * 7), sent as 500 and then 503 after 20 ms; with
            // no terminator the link must count bytes, and the test checks byte 1002.
            QByteArray block(1003, '\0');
            for (int i = 0; i < block.size(); ++i)
                block[i] = char(i * 7);
            send(block.left(500));
            pause(20);
            send(block.mid(500));
        } else if (line == "BAD") {
            send("ERROR\n");
        }
    }

    // Requests of 8 bytes (functions 3, 4, 5, 6) are enough for this device.
    void answerFrame(const QByteArray &frame)
    {
        // Bytes 1 and 3 are the function code and the low byte of the start register: "01 03 00 00
        // 00 08" gets the 21-byte name reply, "01 03 00 88 00 01" the one-register reply, and any
        // other function an exception with 0x80 set and code 2, e.g. 0x86 for function 6.
        if (frame.at(1) == 3 && frame.at(3) == 0)
            send(withModbusCrc(bytes("01 03 10 54 5A 52 2D 37 00 00 00 00 00 00 00 00 00 00 00")));
        else if (frame.at(1) == 3)
            send(withModbusCrc(bytes("01 03 02 00 01")));
        else
            send(withModbusCrc(QByteArray(frame.left(1)) + char(frame.at(1) | 0x80) + char(2)));
    }

    void run()
    {
        QByteArray in;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            // The 20 ms poll timeout keeps the loop returning to m_stop even when nothing arrives.
            if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            in.append(buffer, n);
            if (modbus) {
                // Each request is taken as 8 bytes, 6 plus the CRC; a frame failing CheckModbusCrc
                // goes unanswered but is still counted.
                while (in.size() >= 8) {
                    const QByteArray frame = in.left(8);
                    in.remove(0, 8);
                    ++requests;
                    if (!silent && CheckModbusCrc(frame, 7))
                        answerFrame(frame);
                }
            } else {
                qsizetype end;
                // A partial line stays in the buffer until a later read brings its '\n'.
                while ((end = in.indexOf('\n')) >= 0) {
                    const QByteArray line = in.left(end);
                    in.remove(0, end + 1);
                    ++requests;
                    if (!silent)
                        answerLine(line);
                }
            }
        }
    }

    int m_master = -1;
    int m_slave = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class TestLinkPty : public QObject
{
    Q_OBJECT

    Peer *peer = nullptr;
    QtSerialPort *port = nullptr;
    SystemClock clock;
    Connection connection;
    ScriptedDialogService dialogs;
    RecordingHost host;
    Link *link = nullptr;
    QStringList texts;
    QList<QByteArray> binaries;

private Q_SLOTS:
    void initTestCase()
    {
        peer = new Peer;
        QVERIFY2(!peer->path.isEmpty(), "no pseudo-terminal");
        // The extra names are joined by ':'; /dev/vlm-none does not exist, which
        // listsTheExtraPorts uses to check a failing open.
        qputenv("VLM_EXTRA_PORTS", (peer->path + ":/dev/vlm-none").toLocal8Bit());
        port = new QtSerialPort;
        link = new Link(*port, clock, connection, dialogs, host);
        // Replies reach a handler by the kind number passed with each request: 20 and 6 for text,
        // 19 and 33 for binary.
        link->onTextReply(20, [this](const QString &r) { texts << r; });
        link->onTextReply(6, [this](const QString &r) { texts << r; });
        link->onBinaryReply(19, [this](const QByteArray &r) { binaries << r; });
        link->onBinaryReply(33, [this](const QByteArray &r) { binaries << r; });
        connection.settings.TimeOut = "1500"; // generous: the machine may be loaded
        connection.settings.usbPortName = peer->path;
        connection.settings.modbusPortName = peer->path;
    }
    void cleanupTestCase()
    {
        // The link goes first because it holds references to the port.
        delete link;
        delete port;
        delete peer;
    }

    void listsTheExtraPorts()
    {
        const QStringList ports = port->ListPorts();
        QVERIFY(ports.contains(peer->path));
        QVERIFY(ports.contains("/dev/vlm-none"));
        connection.FillPortLists(ports);
        // The saved USB name is the pty path, which is listed, so it is used as it is.
        QCOMPARE(connection.usbPort(), peer->path);
        QVERIFY(!port->OpenPort("/dev/vlm-none", 7, Parity::None));
    }

    void textChannel()
    {
        QVERIFY(link->OpenPort());
        QCOMPARE(link->ExchangeTextSync("GETID"), "TZR-7<1>");

        link->SendTextCommand("GETINFO", 20);
        QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 1, 5000);
        QCOMPARE(texts.first(), "<INFO Object=\"PS-1\" Serial=\"1234\"/>");

        link->SendTextCommand("BAD", 6);
        QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 2, 5000);
        QCOMPARE(texts.last(), ""); // an error reply reaches the feature empty

        // The last argument asks for a fixed 1003-byte binary reply, which goes to the binary
        // handler for kind 19.
        link->SendTextCommand("GETSMPLS 1 0", 19, false, Link::NoFlags, 1003);
        QTRY_COMPARE_WITH_TIMEOUT(binaries.size(), 1, 5000);
        QCOMPARE(binaries.first().size(), 1003);
        QCOMPARE(binaries.first().at(1002), char(1002 * 7));
        // All three replies were dispatched, so nothing is left waiting.
        QCOMPARE(link->PendingRequest(), 0);
    }

    void modbusChannel()
    {
        peer->modbus = true;
        connection.settings.ModbusMode = true;
        connection.settings.modbusParity = QStringLiteral("Чет");
        QVERIFY(link->OpenPort()); // parity changed in place

        // The request already carries its CRC; 21 is the reply length, 3 header bytes, 16 data
        // bytes and 2 CRC bytes.
        const Link::SyncReply name = link->ExchangeModbusSync(withModbusCrc(bytes("01 03 00 00 00 08")), 21);
        QVERIFY(name.valid);
        QCOMPARE(name.bytes.mid(3, 5), QByteArray("TZR-7"));

        binaries.clear();
        // Passed without a CRC: the link appends it before sending.
        link->SendModbusRequest(bytes("01 03 00 88 00 01"), 33);
        QTRY_COMPARE_WITH_TIMEOUT(binaries.size(), 1, 5000);
        // The dispatched reply keeps its CRC bytes.
        QCOMPARE(binaries.first(), withModbusCrc(bytes("01 03 02 00 01")));

        // An exception: resent twice over the open port, then handed on.
        const int before = peer->requests;
        link->SendModbusRequest(bytes("01 06 00 10 00 01"), 33);
        QTRY_COMPARE_WITH_TIMEOUT(binaries.size(), 2, 5000);
        QCOMPARE(binaries.last(), withModbusCrc(bytes("01 86 02")));
        // Counted at the peer, so the difference is the number of transmissions: the first one
        // plus two resends.
        QCOMPARE(peer->requests - before, 3);
    }

    void silentDevice()
    {
        peer->silent = true;
        connection.settings.TimeOut = "500";
        link->SendModbusRequest(bytes("01 03 00 88 00 01"), 33);
        // With no answer the link gives up after its retries, shows the no-reply message, clears
        // the request and closes the port.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.shown().size(), 1, 15000);
        QVERIFY(dialogs.last().text.startsWith("Устройство не отвечает\nПорт: "));
        QCOMPARE(link->PendingRequest(), 0);
        QVERIFY(!port->isOpen());
        peer->silent = false;
    }
};

QTEST_GUILESS_MAIN(TestLinkPty)
#include "test_link_pty.moc"
