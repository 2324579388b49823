/*
 * Tests SingleInstance, which lets the first copy started under a name own a local socket. A later
 * start with that name hands its command line over, the running copy emits it as received, and the
 * later start returns false. ask sends a question instead, and the running copy answers it through
 * the callback given to setAnswer without emitting received. startOrExit reports a failed
 * hand-over through its callback and returns exit code 1. The last tests check the size-prefixed
 * message framing against kMaxMessage. Calls that block run on std::async threads while this
 * thread processes events, so the running copy's server can serve them.
 */
#include "common/singleinstance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <future>

class TestSingleInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartHandsOverItsCommandLine();
    void questionsAreAnsweredNotOpened();
    void failedHandOverKeepsTheRunningCopysSocket_data();
    void failedHandOverKeepsTheRunningCopysSocket();
    void leftoverSocketIsReplaced();
    void messageIsBounded_data();
    void messageIsBounded();

private:
    // Each test gets a fresh name: Id128 gives the UUID as bare hex, without braces or dashes, so
    // runs never share a socket.
    static QString uniqueName() { return QStringLiteral("vlm-test-") + QUuid::createUuid().toString(QUuid::Id128); }
};

void TestSingleInstance::secondStartHandsOverItsCommandLine()
{
    const QString name = uniqueName();
    SingleInstance first(name);
    // The first start with a name owns it and returns true.
    QVERIFY(first.start({QStringLiteral("VLM")}));
    QSignalSpy spy(&first, &SingleInstance::received);

    // The second start blocks until the first has taken its command line, so it
    // runs on another thread while this one serves.
    const QStringList args{QStringLiteral("VLM"), QStringLiteral("/tmp/Уставки/ТЗ-1.suz")};
    // The second SingleInstance is created and destroyed on the worker thread; the by-reference
    // captures stay valid because get() is called before the test returns.
    std::future<bool> second = std::async(std::launch::async, [&] { return SingleInstance(name).start(args); });
    // QTRY_COMPARE keeps processing events until the signal arrives or its timeout ends.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), args);
    QVERIFY(!second.get()); // the later start ends
}

// Another program asks the running copy (Prodex asks VLM about a file): the
// answer comes back and the question never arrives as a command line.
void TestSingleInstance::questionsAreAnsweredNotOpened()
{
    const QString name = uniqueName();
    // With no server on the name, ask gives up within 500 ms and returns no value.
    QVERIFY(!SingleInstance::ask(name, {QStringLiteral("unsaved")}, 500).has_value()); // nobody runs
    SingleInstance running(name);
    QVERIFY(running.start({QStringLiteral("VLM")}));
    QSignalSpy spy(&running, &SingleInstance::received);
    QStringList asked;
    // The callback receives the question and its return value is sent back; asked is read only
    // after answer.get() has joined the worker.
    running.setAnswer([&asked](const QStringList &question) {
        asked = question;
        return QStringLiteral("да");
    });
    const QStringList question{QStringLiteral("unsaved"), QStringLiteral("/tmp/Уставки/ТЗ-1.suz")};
    std::future<std::optional<QString>> answer =
        std::async(std::launch::async, [&] { return SingleInstance::ask(name, question, 10000); });
    // The server lives on this thread, so events are processed here in 10 ms steps until the
    // worker's ask returns.
    while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    const std::optional<QString> got = answer.get();
    QVERIFY(got.has_value());
    QCOMPARE(*got, QStringLiteral("да"));
    QCOMPARE(asked, question);
    // received never fired, so the question was not handled as a command line.
    QCOMPARE(spy.count(), 0);
}

void TestSingleInstance::failedHandOverKeepsTheRunningCopysSocket_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("argumentBytes");
    QTest::newRow("running copy does not answer") << false << 10;
    // An argument of 1 << 20 characters is more than a message may carry.
    QTest::newRow("command line longer than 1 MB") << true << (1 << 20);
}

// A start that cannot hand over reports it and ends: it neither runs as a
// second copy nor removes the socket on which the running copy listens.
void TestSingleInstance::failedHandOverKeepsTheRunningCopysSocket()
{
    QFETCH(bool, answers);
    QFETCH(int, argumentBytes);
    const QString name = uniqueName();
    // In the first row a bare QLocalServer takes the name and never reads; running is then never
    // started, and its spy stays at zero.
    QLocalServer silent;
    SingleInstance running(name);
    if (answers)
        QVERIFY(running.start({QStringLiteral("VLM")}));
    else
        QVERIFY(silent.listen(name)); // accepts connections, never answers
    QSignalSpy spy(&running, &SingleInstance::received);

    const QStringList args{QStringLiteral("VLM"), QString(argumentBytes, QLatin1Char('a'))};
    QString error;
    std::optional<int> exit;
    std::future<void> second = std::async(std::launch::async, [&] {
        SingleInstance later(name);
        // The hand-over is given 1000 ms; any failure message is captured in error and the exit
        // code in exit.
        exit = later.startOrExit(args, [&](const QString &why) { error = why; }, 1000);
    });
    while (second.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    QCOMPARE(exit, std::optional<int>(1)); // not started, not handed over
    QVERIFY2(!error.isEmpty(), "the failure is told");
    QCOMPARE(spy.count(), 0);

    // Later starts still reach the running copy.
    QLocalSocket probe;
    // Connecting proves that the failed start left the listening socket in place.
    probe.connectToServer(name);
    QVERIFY(probe.waitForConnected(5000));
}

void TestSingleInstance::leftoverSocketIsReplaced()
{
#ifdef Q_OS_UNIX
    // A copy that crashed leaves its socket file; nobody listens on it.
    const QString name = uniqueName();
    {
        // Renaming the socket file away keeps close() from deleting it; renaming it back leaves a
        // socket file with no listener, as a crashed copy would.
        QLocalServer crashed;
        QVERIFY(crashed.listen(name));
        const QString path = crashed.fullServerName();
        QFile::rename(path, path + QStringLiteral(".keep"));
        crashed.close();
        QFile::rename(path + QStringLiteral(".keep"), path);
        QVERIFY(QFile::exists(path));
    }
    SingleInstance next(name);
    QString error;
    // start must see that nobody listens and take the name over; on failure error explains why.
    QVERIFY2(next.start({QStringLiteral("VLM")}, &error), qPrintable(error));
#else
    QSKIP("socket files are a Unix matter");
#endif
}

void TestSingleInstance::messageIsBounded_data()
{
    const QStringList args{QStringLiteral("VLM"), QStringLiteral("a.suz")};
    // good is a real two-item message; its first four bytes are the qint32 size that sized writes
    // below.
    const QByteArray good = SingleInstance::encodeMessage(args);
    // Builds a message with a chosen size prefix followed by any body.
    auto sized = [](qint32 size, const QByteArray &rest) {
        QByteArray out;
        QDataStream(&out, QIODevice::WriteOnly) << size;
        return out + rest;
    };
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("decoded");
    QTest::newRow("whole") << good << int(SingleInstance::Decoded::Complete);
    // Three bytes cannot yet hold the size, so the result is Incomplete (wait for more), not Bad.
    QTest::newRow("part of the size") << good.left(3) << int(SingleInstance::Decoded::Incomplete);
    QTest::newRow("part of the list") << good.left(good.size() - 1) << int(SingleInstance::Decoded::Incomplete);
    QTest::newRow("negative size") << sized(-1, "x") << int(SingleInstance::Decoded::Bad);
    QTest::newRow("size over 1 MB") << sized(SingleInstance::kMaxMessage + 1, "x") << int(SingleInstance::Decoded::Bad);
    QTest::newRow("list longer than its size") << sized(4, QByteArray("\0\0\0\x05", 4))
                                               << int(SingleInstance::Decoded::Bad);
    // Counts and lengths that claim gigabytes: refused before anything is reserved.
    QTest::newRow("count beyond the bytes") << sized(8, QByteArray("\x7f\xff\xff\xff\0\0\0\0", 8))
                                            << int(SingleInstance::Decoded::Bad);
    QTest::newRow("length beyond the bytes") << sized(8, QByteArray("\0\0\0\x01\xff\xff\xff\xf0", 8))
                                             << int(SingleInstance::Decoded::Bad);
    // The prefix counts the extra 'x', so the size matches the bytes, but the list ends before
    // them: trailing bytes make a message Bad.
    QTest::newRow("bytes after the list") << sized(good.size() - 4 + 1, good.mid(4) + 'x')
                                          << int(SingleInstance::Decoded::Bad);
}

void TestSingleInstance::messageIsBounded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, decoded);
    QStringList args;
    // The expected result is stored as int, so the enum is cast to int to compare.
    QCOMPARE(int(SingleInstance::decodeMessage(bytes, &args)), decoded);
    if (decoded == int(SingleInstance::Decoded::Complete))
        QCOMPARE(args, QStringList({QStringLiteral("VLM"), QStringLiteral("a.suz")}));
    // A single argument of kMaxMessage characters cannot fit, so encodeMessage returns an empty
    // array instead of a message.
    QVERIFY(SingleInstance::encodeMessage({QString(SingleInstance::kMaxMessage, QLatin1Char('a'))}).isEmpty());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
