// The one failure end: a chain that fails on the link ends its operation once
// through the gate, whether the window started it or an auto-read poll did.
#include "common/dialogservice.h"
#include "link/chain.h"
#include "link/connection.h"
#include "support/fakeclock.h"
#include "support/fakeserialport.h"
#include "link/link.h"
#include "link/linkrequests.h"
#include "shell/operationgate.h"

#include <QTest>

namespace {

// Counts the calls to both end methods and then passes each to the base class, so the gate behaves
// as usual while the test sees how often each ran.
class CountingGate : public OperationGate
{
public:
    int finishes = 0, failures = 0;
    void FinishOperation() override
    {
        ++finishes;
        OperationGate::FinishOperation();
    }
    void FailOperation() override
    {
        ++failures;
        OperationGate::FailOperation();
    }
};

} // namespace

class TestFailureEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two cases: an operation that the window started, or an auto-read poll running with an
    // operation queued behind it.
    void failedChainEndsOnce_data()
    {
        QTest::addColumn<bool>("poll");
        QTest::newRow("operation") << false;
        QTest::newRow("auto-read poll") << true;
    }
    void failedChainEndsOnce()
    {
        QFETCH(bool, poll);
        FakeClock clock;
        FakeSerialPort port{clock};
        Connection connection;
        // The connection takes its port list from the fake port; the expected dialog text names
        // that port.
        connection.FillPortLists(port.ports);
        ScriptedDialogService dialogs;
        CountingGate gate;
        // The link gets the fake port and clock, the scripted dialogs and the counting gate, so a
        // failure reaches the gate through the link's own failure path.
        Link link{port, clock, connection, dialogs, gate};
        LinkRequests requests(link);
        int abandoned = 0;
        QObject::connect(&link, &Link::chainAbandoned, [&] { ++abandoned; });
        QList<int> started;
        // The device-info operation starts a chain, opens the port and sends one request that the
        // fake device never answers.
        gate.setOperation(OpDeviceInfo, [&] {
            started.append(OpDeviceInfo);
            chain::Start(link);
            link.OpenPort();
            requests.sendText(QStringLiteral("GETINFO"), 1);
        });
        // The read operation only records that it started, so it stays running until the test
        // finishes it.
        gate.setOperation(OpReadSettings, [&] { started.append(OpReadSettings); });
        gate.setPoll(AutoReadKind::Measurements, [&] {
            link.OpenPort();
            requests.sendText(QStringLiteral("GETMEASUREMENTS"), 2);
        });
        // The gate sees a request as outstanding while the link has one, and its cancel hook
        // cancels the link.
        gate.setLinkHooks([&] { return link.PendingRequest() != 0; }, [&] { link.Cancel(); });

        if (poll) {
            gate.setAutoRead(AutoReadKind::Measurements, true);
            // The retry loop waits for the first poll timer to fire and send the measurement
            // request.
            QTRY_VERIFY(gate.pollInFlight());
            QVERIFY(gate.StartOperation(OpReadSettings)); // queued behind the poll
        } else {
            QVERIFY(gate.StartOperation(OpDeviceInfo));
        }
        QVERIFY(requests.pending());
        // Sixty seconds on the fake clock run out the request and all its retries without real
        // waiting.
        clock.advance(60000); // the device never answers, not even to the retries

        // One dialog, one abandoned chain and one failure: the failure ends its operation once,
        // not once per retry.
        QCOMPARE(dialogs.texts(), QStringList{"Устройство не отвечает\nПорт: COM1"});
        QCOMPARE(abandoned, 1);
        QCOMPARE(gate.failures, 1);
        QVERIFY(!gate.pollInFlight());
        QVERIFY(!gate.autoReadActive()); // no poll against a silent device
        if (poll) {
            // In the poll case the failed poll still frees the gate, and the read queued behind it
            // starts exactly once.
            QCOMPARE(started, QList<int>{OpReadSettings}); // the queued operation runs once
            QCOMPARE(gate.runningOperation(), int(OpReadSettings));
            gate.FinishOperation();
        }
        // The failure end gives one finish; in the poll case the explicit finish of the queued
        // read adds the second.
        QCOMPARE(gate.finishes, poll ? 2 : 1);
        QVERIFY(gate.isIdle());
        QVERIFY(gate.controlsEnabled());
    }
};

QTEST_GUILESS_MAIN(TestFailureEnd)
#include "test_failureend.moc"
