// The operation gate with fake operations and polls: queueing behind a poll,
// every chain end unlocking, progress and status expiry.
#include "shell/operationgate.h"

#include <QSignalSpy>
#include <QTest>

// Each test gets a new gate from init, with three fake operations that only record their start and
// one poll that only counts.
class TestOperationGate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void runsAtOnceWhenIdle();
    void operationDuringPollRunsAfterIt();
    void failedPollStillRunsQueuedOperation();
    void chainEnds_data();
    void chainEnds();
    void secondOperationWaitsForTheFirst();
    void requestOutstandingQueues();
    void settingsLockedWhileAutoRead();
    void firstPollAfterSwitchingOn();
    void abortForgetsEverything();
    void progressSteps();
    void statusExpires();

private:
    // Owned as a Qt child of the test object; init deletes the previous gate, so no timer or queue
    // carries over from one test into the next.
    OperationGate *gate = nullptr;
    // Codes of the operations whose callbacks ran, in the order they ran.
    QList<int> started;
    // Number of times the measurement poll callback ran.
    int polls = 0;
};

void TestOperationGate::init()
{
    delete gate;
    gate = new OperationGate(this);
    started.clear();
    polls = 0;
    // No callback ends its own operation, so every test ends them with FinishOperation or
    // StartOperation(OpNone).
    for (int code : {OpReadSettings, OpWriteSettings, OpDeviceInfo})
        gate->setOperation(code, [this, code] { started.append(code); });
    gate->setPoll(AutoReadKind::Measurements, [this] { ++polls; });
}

void TestOperationGate::runsAtOnceWhenIdle()
{
    QVERIFY(gate->isIdle());
    // An idle gate runs the operation at once and locks the controls until it finishes.
    QVERIFY(gate->StartOperation(OpReadSettings));
    QCOMPARE(started, QList<int>{OpReadSettings});
    QCOMPARE(gate->runningOperation(), int(OpReadSettings));
    QVERIFY(!gate->controlsEnabled());
    gate->FinishOperation();
    QVERIFY(gate->controlsEnabled());
    QVERIFY(gate->isIdle());
}

void TestOperationGate::operationDuringPollRunsAfterIt()
{
    gate->setAutoRead(AutoReadKind::Measurements, true);
    // The retry loop waits for the first poll timer to fire.
    QTRY_COMPARE(polls, 1);
    QVERIFY(gate->pollInFlight());

    // The request is accepted, returning true, but it is parked as the pending operation while the
    // poll is in flight.
    QVERIFY(gate->StartOperation(OpReadSettings));
    QVERIFY(started.isEmpty());
    QCOMPARE(gate->PendingOperation(), int(OpReadSettings));
    QVERIFY(!gate->controlsEnabled());

    // Called as the poll's reply handler would call it: it starts the parked read and does not
    // rearm the poll timer.
    gate->ScheduleAutoRead(); // the poll's reply was handled
    QCOMPARE(started, QList<int>{OpReadSettings});
    QVERIFY(!gate->pollInFlight());
    QVERIFY(!gate->TimerAutoRead().isActive()); // no poll while the read runs

    gate->FinishOperation();
    QVERIFY(gate->controlsEnabled());
    // Only when the read finishes is the poll timer rearmed, with the regular period.
    QVERIFY(gate->TimerAutoRead().isActive());
    QCOMPARE(gate->TimerAutoRead().interval(), OperationGate::kPollPeriodMs);
}

void TestOperationGate::failedPollStillRunsQueuedOperation()
{
    gate->setAutoRead(AutoReadKind::Measurements, true);
    QTRY_COMPARE(polls, 1);
    // Queued behind the running poll.
    gate->StartOperation(OpWriteSettings);
    gate->FinishOperation(); // the poll failed: the link's failure path ends it
    QCOMPARE(started, QList<int>{OpWriteSettings});
    QCOMPARE(gate->PendingOperation(), int(OpNone));
    // The second finish ends the write itself, which then unlocks the controls.
    gate->FinishOperation();
    QVERIFY(gate->controlsEnabled());
    QVERIFY(!gate->pollInFlight());
}

void TestOperationGate::chainEnds_data()
{
    QTest::addColumn<QString>("how");
    // However the chain ends, it ends through FinishOperation or StartOperation(0).
    QTest::newRow("success or connection failed") << "finish";
    QTest::newRow("refused question") << "start0";
}

void TestOperationGate::chainEnds()
{
    QFETCH(QString, how);
    gate->StartOperation(OpReadSettings);
    // Asked for while the read runs: accepted and parked.
    QVERIFY(gate->StartOperation(OpDeviceInfo)); // asked for meanwhile: queued
    if (how == QLatin1String("finish"))
        gate->FinishOperation();
    else
        gate->StartOperation(OpNone);
    // Either way of ending starts the parked operation straight after the first one.
    QCOMPARE(started, (QList<int>{OpReadSettings, OpDeviceInfo}));
    gate->FinishOperation();
    QVERIFY(gate->isIdle());
    QVERIFY(gate->controlsEnabled());
    // The queue was emptied, so a new operation runs at once instead of being parked.
    QVERIFY(gate->StartOperation(OpWriteSettings)); // nothing parked
    QCOMPARE(started.last(), int(OpWriteSettings));
}

void TestOperationGate::secondOperationWaitsForTheFirst()
{
    gate->StartOperation(OpReadSettings);
    QVERIFY(gate->StartOperation(OpWriteSettings));
    // The queue holds one operation: a third request is refused with false and dropped.
    QVERIFY(!gate->StartOperation(OpDeviceInfo)); // one place in the queue
    QCOMPARE(started, QList<int>{OpReadSettings});
    gate->FinishOperation();
    // After the finish the parked write runs; device info never starts.
    QCOMPARE(started, (QList<int>{OpReadSettings, OpWriteSettings}));
}

void TestOperationGate::requestOutstandingQueues()
{
    // The first hook tells whether the link has a request outstanding, and the second cancels it.
    bool pending = true;
    bool cancelled = false;
    gate->setLinkHooks([&] { return pending; }, [&] { cancelled = true; pending = false; });
    // An outstanding request makes the gate busy even when no operation runs.
    QVERIFY(!gate->isIdle());
    // The operation waits for the outstanding request instead of cutting it.
    gate->StartOperation(OpReadSettings);
    QVERIFY(started.isEmpty());
    pending = false;
    // Once the request is gone, a finish lets the parked read start, and the cancel hook was never
    // called.
    gate->FinishOperation();
    QCOMPARE(started, QList<int>{OpReadSettings});
    QVERIFY(!cancelled);
    // The hooks capture locals of this function; clearing them keeps the gate from calling into a
    // dead frame before the next init deletes it.
    gate->setLinkHooks({}, {});
}

void TestOperationGate::settingsLockedWhileAutoRead()
{
    // The signal's second argument carries whether the settings are enabled.
    QSignalSpy spy(gate, &OperationGate::controlsEnabledChanged);
    gate->setAutoRead(AutoReadKind::Measurements, true);
    // Enabling the controls while auto-read is on still keeps the settings locked.
    gate->SetControlsEnabled(true);
    QVERIFY(gate->controlsEnabled());
    QVERIFY(!gate->settingsEnabled());
    QCOMPARE(spy.last().at(1).toBool(), false);
    gate->setAutoRead(AutoReadKind::Measurements, false);
    QVERIFY(gate->settingsEnabled());
    // Switching auto-read off unlocks the settings and stops the poll timer.
    QVERIFY(!gate->TimerAutoRead().isActive());
}

void TestOperationGate::firstPollAfterSwitchingOn()
{
    gate->setAutoRead(AutoReadKind::Measurements, true);
    // The first poll after switching on uses the short kFirstPollMs interval; later ones use
    // kPollPeriodMs.
    QCOMPARE(gate->TimerAutoRead().interval(), OperationGate::kFirstPollMs);
    QTRY_COMPARE(polls, 1);
    QVERIFY(!gate->TimerAutoRead().isActive()); // one poll at a time
    // Called as a poll's reply handler would call it: it rearms the timer with the regular period.
    gate->ScheduleAutoRead();
    QCOMPARE(gate->TimerAutoRead().interval(), OperationGate::kPollPeriodMs);
    // Switching off during the wait: the next tick starts nothing.
    gate->setAutoRead(AutoReadKind::Measurements, false);
    QVERIFY(!gate->TimerAutoRead().isActive());
}

void TestOperationGate::abortForgetsEverything()
{
    bool cancelled = false;
    // No request is reported outstanding, yet abortAll is expected to call the cancel hook anyway.
    gate->setLinkHooks([] { return false; }, [&] { cancelled = true; });
    gate->StartOperation(OpReadSettings);
    gate->StartOperation(OpWriteSettings);
    gate->abortAll();
    QVERIFY(cancelled);
    QVERIFY(gate->isIdle());
    QVERIFY(gate->controlsEnabled());
    // The queued write is forgotten and never starts.
    QCOMPARE(started, QList<int>{OpReadSettings});
}

void TestOperationGate::progressSteps()
{
    QSignalSpy status(gate, &OperationGate::statusChanged);
    // With a maximum of 3, steps show 1/3 = 33%, 2/3 = 67% and 3/3 = 100%; a fourth step stays at
    // 100%.
    gate->SetProgressMaximum(3);
    const QString text = QStringLiteral("Считывание данных...        ");
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        gate->StepProgress(text);
        shown.append(gate->status());
    }
    QCOMPARE(shown, (QStringList{text + "33%", text + "67%", text + "100%", text + "100%"}));
    QCOMPARE(gate->progress(), 3);
    // The status signal fires only when the text changes, so the fourth step adds no emission.
    QCOMPARE(status.size(), 3); // the fourth step changed nothing
    // A step with empty text resets the progress to 0.
    gate->StepProgress(QString());
    QCOMPARE(gate->progress(), 0);

    // A success fills the bar whatever steps were skipped; an operation that
    // showed no progress leaves it alone.
    gate->CompleteProgress();
    QCOMPARE(gate->progress(), 0);
    gate->SetProgressMaximum(10);
    gate->StepProgress(text);
    // After one step of ten, completing jumps straight to 10 and shows 100%.
    gate->CompleteProgress();
    QCOMPARE(gate->progress(), 10);
    QCOMPARE(gate->status(), text + "100%");
}

void TestOperationGate::statusExpires()
{
    // Ten ticks of 500 ms hold the text; the eleventh clears it (5 to 5.5 s).
    gate->ShowStatus(QStringLiteral("Файл успешно загружен"), 10);
    for (int tick = 0; tick < 10; ++tick) {
        gate->systemTick();
        QVERIFY2(!gate->status().isEmpty(), qPrintable(QString::number(tick)));
    }
    gate->systemTick();
    QVERIFY(gate->status().isEmpty());
}

QTEST_GUILESS_MAIN(TestOperationGate)
#include "test_operationgate.moc"
