/*
 * Keeps one running code, one queued code and a polling flag. StartOperation either runs a code or
 * takes the single queue place. Each end, whether FinishOperation, ScheduleAutoRead or a timer
 * tick, starts the queued code. The auto-read timer is stopped at each tick and re-armed only when
 * whatever is in flight ends, so polls and operations never overlap. The status text lasts a count
 * of systemTick calls.
 */
#include "shell/operationgate.h"

#include "common/numbers.h"

OperationGate::OperationGate(QObject *parent) : QObject(parent)
{
    m_autoRead.setSingleShot(false);
    connect(&m_autoRead, &QTimer::timeout, this, &OperationGate::autoReadTick);
}

void OperationGate::setOperation(int code, Runner run)
{
    m_operations.insert(code, std::move(run));
}

void OperationGate::setPoll(AutoReadKind kind, Runner poll)
{
    (kind == AutoReadKind::Events ? m_eventPoll : m_measurementPoll) = std::move(poll);
}

void OperationGate::setLinkHooks(std::function<bool()> requestPending, std::function<void()> cancelRequests)
{
    m_requestPending = std::move(requestPending);
    m_cancelRequests = std::move(cancelRequests);
}

bool OperationGate::requestPending() const
{
    return m_requestPending && m_requestPending();
}

bool OperationGate::isIdle() const
{
    return m_running == OpNone && m_queued == OpNone && !m_polling && !requestPending();
}

bool OperationGate::StartOperation(int code)
{
    // Code 0 counts as "an operation ended", not as a new one.
    if (code == OpNone) {
        FinishOperation();
        return true;
    }
    // While busy there is only one queue place: a second code is refused, and the first is started
    // later by an end or a tick.
    if (m_running != OpNone || m_polling || requestPending()) {
        if (m_queued != OpNone)
            return false;
        m_queued = code;
        SetControlsEnabled(false);
        return true;
    }
    run(code);
    return true;
}

void OperationGate::run(int code)
{
    // No poll may fire during the operation; its end re-arms the timer.
    m_autoRead.stop();
    m_running = code;
    SetControlsEnabled(false);
    const Runner runner = m_operations.value(code);
    // A code with no runner ends at once, so the controls come back and the queue empties.
    if (!runner) {
        FinishOperation();
        return;
    }
    runner();
}

void OperationGate::offerCancel()
{
    m_cancelRequested = false;
    // cancelOfferChanged is emitted only when the offer actually changes.
    if (!m_cancelOffered) {
        m_cancelOffered = true;
        Q_EMIT cancelOfferChanged(true);
    }
}

void OperationGate::requestCancel()
{
    // Only an offered cancel is taken, and only once per offer.
    if (!m_cancelOffered || m_cancelRequested)
        return;
    m_cancelRequested = true;
    ShowStatus(QStringLiteral("Отмена после текущего запроса..."), 10);
}

void OperationGate::FinishOperation()
{
    m_cancelRequested = false;
    if (m_cancelOffered) {
        m_cancelOffered = false;
        Q_EMIT cancelOfferChanged(false);
    }
    m_running = OpNone;
    // Clearing the polling flag lets a failing poll end here too.
    m_polling = false;
    SetControlsEnabled(true);
    // The queued operation runs first, and its own end will re-arm auto-read.
    if (m_queued != OpNone) {
        const int next = std::exchange(m_queued, OpNone);
        StartOperation(next);
        return;
    }
    if (autoReadActive() && !m_autoRead.isActive())
        armAutoRead(kPollPeriodMs);
}

void OperationGate::FailOperation()
{
    // Both switches go off first, so the FinishOperation below does not re-arm the timer.
    setAutoRead(AutoReadKind::Measurements, false);
    setAutoRead(AutoReadKind::Events, false);
    FinishOperation();
}

void OperationGate::ScheduleAutoRead()
{
    m_polling = false;
    // start() restarts the timer, so the next poll comes one full period after this one ended.
    if (autoReadActive())
        armAutoRead(kPollPeriodMs);
    if (m_queued != OpNone) {
        const int next = std::exchange(m_queued, OpNone);
        StartOperation(next);
    }
}

void OperationGate::autoReadTick()
{
    // An operation queued behind a pending link request is started here.
    if (m_queued != OpNone) {
        const int next = std::exchange(m_queued, OpNone);
        StartOperation(next);
        return;
    }
    m_autoRead.stop();
    if (!autoReadActive() || m_running != OpNone || m_polling || requestPending())
        return; // the end of what is in flight re-arms the timer
    // When both switches are on, events are polled.
    const Runner &poll = m_eventAutoRead ? m_eventPoll : m_measurementPoll;
    if (!poll)
        return;
    m_polling = true;
    poll();
}

void OperationGate::armAutoRead(int ms)
{
    m_autoRead.start(ms);
}

void OperationGate::setAutoRead(AutoReadKind kind, bool on)
{
    bool &flag = kind == AutoReadKind::Events ? m_eventAutoRead : m_measurementAutoRead;
    const bool other = kind == AutoReadKind::Events ? m_measurementAutoRead : m_eventAutoRead;
    if (flag == on)
        return;
    flag = on;
    // The 100 ms first poll happens only when this is the first switch turned on and nothing is in
    // flight. Otherwise the end of the current work arms the 2000 ms period.
    if (on && !other && m_queued == OpNone && m_running == OpNone && !m_polling)
        armAutoRead(kFirstPollMs);
    if (!autoReadActive())
        m_autoRead.stop();
    // Emitted even when controls did not change, because settingsEnabled depends on auto-read.
    Q_EMIT controlsEnabledChanged(m_controls, settingsEnabled());
}

void OperationGate::abortAll()
{
    if (m_cancelRequests)
        m_cancelRequests();
    m_queued = OpNone;
    m_running = OpNone;
    m_polling = false;
    m_autoRead.stop();
    SetControlsEnabled(true);
}

void OperationGate::SetControlsEnabled(bool enabled)
{
    m_controls = enabled;
    Q_EMIT controlsEnabledChanged(m_controls, settingsEnabled());
}

void OperationGate::ShowStatus(const QString &text, int ticks)
{
    m_status = text;
    m_statusHold = ticks;
    Q_EMIT statusChanged(m_status);
}

void OperationGate::SetProgressMaximum(int maximum)
{
    // A negative maximum becomes 0.
    m_maximum = qMax(0, maximum);
    Q_EMIT progressChanged(m_progress, m_maximum);
}

void OperationGate::StepProgress(const QString &text)
{
    // Empty text resets the bar without touching the status.
    if (text.isEmpty()) {
        m_progress = 0;
    } else {
        // This check also covers a maximum of 0. With maximum 8 and step 3, 37.5 rounds half-even
        // to 38%.
        if (m_progress >= m_maximum)
            return;
        ++m_progress;
        m_stepText = text;
        const int percent = int(numbers::roundHalfEven(m_progress * 100.0 / m_maximum));
        ShowStatus(text + QString::number(percent) + QLatin1Char('%'), 10);
    }
    Q_EMIT progressChanged(m_progress, m_maximum);
}

// Steps the chain skipped (rows it did not send) never hold the bar short of
// the end of a success.
void OperationGate::CompleteProgress()
{
    if (m_maximum <= 0 || m_progress == 0)
        return; // this operation showed no progress
    m_progress = m_maximum;
    ShowStatus(m_stepText + QStringLiteral("100%"), 10);
    Q_EMIT progressChanged(m_progress, m_maximum);
}

void OperationGate::systemTick()
{
    // With 10 ticks the text stays ten ticks and is cleared on the eleventh.
    if (m_statusHold > 0) {
        --m_statusHold;
    } else if (!m_status.isEmpty()) {
        m_status.clear();
        Q_EMIT statusChanged(m_status);
    }
}
