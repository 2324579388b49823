/*
 * Simulated time for tests. Timers made by createTimer() and actions queued by schedule() wait in
 * two lists. fireNext() runs the single earliest item due by a target time, and breaks ties with
 * one shared sequence counter, so items due at the same moment run in the order they were started
 * or scheduled. advance() repeats this with timers included, while advanceBlocked() leaves timers
 * out and stops once its predicate holds. A timer adds itself to the clock when built and removes
 * itself when destroyed, and the clock's destructor clears each timer's back pointer.
 */
#include "support/fakeclock.h"

class FakeClock::Timer : public LinkTimer
{
public:
    explicit Timer(FakeClock *clock) : m_clock(clock) { m_clock->m_timers.append(this); }
    ~Timer() override
    {
        if (m_clock)
            m_clock->m_timers.removeOne(this);
    }
    void start(int ms) override
    {
        m_active = true;
        m_due = m_clock->m_now + ms;
        // The counter is shared with schedule(), so a restarted timer sorts after everything
        // queued earlier for the same due time.
        m_order = ++m_clock->m_order;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    FakeClock *m_clock;
    bool m_active = false;
    qint64 m_due = 0;
    quint64 m_order = 0;
};

FakeClock::~FakeClock()
{
    for (Timer *t : m_timers)
        t->m_clock = nullptr;
}

std::unique_ptr<LinkTimer> FakeClock::createTimer()
{
    return std::make_unique<Timer>(this);
}

void FakeClock::schedule(qint64 delay, std::function<void()> action)
{
    // A negative delay is clamped to zero, so an action is never due before now.
    m_actions.append(Action{m_now + qMax<qint64>(0, delay), ++m_order, std::move(action)});
}

bool FakeClock::fireNext(qint64 target, bool timers)
{
    int action = -1;
    for (int i = 0; i < m_actions.size(); ++i) {
        const Action &a = m_actions.at(i);
        if (a.at <= target && (action < 0 || a.at < m_actions.at(action).at
                               || (a.at == m_actions.at(action).at && a.order < m_actions.at(action).order)))
            action = i;
    }
    Timer *timer = nullptr;
    if (timers) {
        for (Timer *t : m_timers)
            if (t->m_active && t->m_due <= target
                && (!timer || t->m_due < timer->m_due || (t->m_due == timer->m_due && t->m_order < timer->m_order)))
                timer = t;
    }
    const bool takeTimer = timer && (action < 0 || timer->m_due < m_actions.at(action).at
                                     || (timer->m_due == m_actions.at(action).at
                                         && timer->m_order < m_actions.at(action).order));
    if (takeTimer) {
        // qMax stops time from running backwards when a nested advance has already passed this
        // item's due time.
        m_now = qMax(m_now, timer->m_due);
        // The timer is cleared before the callback runs, so a callback that restarts it keeps the
        // new start.
        timer->m_active = false;
        if (timer->onTimeout)
            timer->onTimeout();
        return true;
    }
    if (action >= 0) {
        // The action is removed before it runs, so an action that schedules or advances cannot
        // pick itself again.
        Action a = m_actions.takeAt(action);
        m_now = qMax(m_now, a.at);
        a.run();
        return true;
    }
    return false;
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_now + qMax<qint64>(0, ms);
    while (fireNext(target, true)) {
    }
    m_now = qMax(m_now, target); // a nested advance may have gone further
}

bool FakeClock::advanceBlocked(qint64 ms, const std::function<bool()> &done)
{
    const qint64 target = m_now + qMax<qint64>(0, ms);
    while (!done() && fireNext(target, false)) {
    }
    if (!done())
        m_now = qMax(m_now, target);
    return done();
}
