#pragma once
// A clock that moves only when a test says so: timers and scheduled actions
// fire in time order inside advance(), so retries and timeouts take no real time.
#include "link/linkclock.h"

#include <QList>

class FakeClock : public LinkClock
{
public:
    ~FakeClock() override;

    qint64 now() const override { return m_now; }
    std::unique_ptr<LinkTimer> createTimer() override;

    // Moves time forward by ms, firing every timer and action that falls due.
    void advance(qint64 ms);
    // Runs an action (a peer's bytes on the line) delay ms from now.
    void schedule(qint64 delay, std::function<void()> action);
    // What a blocking wait sees: time moves by at most ms and only scheduled
    // actions fire (timers wait for the event loop, as QTimer does); stops
    // early once done() holds. Returns done().
    bool advanceBlocked(qint64 ms, const std::function<bool()> &done);
    // Scheduled actions not yet run.
    int pendingActions() const { return int(m_actions.size()); }

private:
    class Timer;
    struct Action
    {
        qint64 at;
        quint64 order;
        std::function<void()> run;
    };
    // Fires the earliest item due by target; false when none is.
    bool fireNext(qint64 target, bool timers);

    qint64 m_now = 0;
    quint64 m_order = 0;
    QList<Timer *> m_timers;
    QList<Action> m_actions;
};
