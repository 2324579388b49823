#pragma once
// The operation gate: every device operation starts here, waits while an
// auto-read poll is in flight, and ends with FinishOperation. It also keeps
// the status text and the progress that the request chains report.
//
// Running, queued and polling are kept apart, so that any chain end (success,
// failure, cancel, a refused question) unlocks the controls and lets a queued
// operation run; nothing can stay parked.
#include "common/operationhost.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>

// Operation codes of StartOperation.
enum OperationCode : int {
    OpNone = 0,
    OpReadSettings = 1,
    OpWriteSettings = 2,
    OpRecordList = 3,
    OpRecordDownload = 4,
    OpRecordsDelete = 5,
    OpRecorderStart = 6,
    OpEventsNew = 7,
    OpEventsAll = 8,
    OpEventsDeleteDay = 9,
    OpEventsDeleteAll = 10,
    OpDeviceInfo = 11,
    OpClockSync = 12,
    OpSwitchControl = 13,
    OpResetRelays = 14,
    OpResetLeds = 15,
    OpCompareDevice = 16,
};

enum class AutoReadKind { Events, Measurements };

class OperationGate : public QObject, public OperationHost
{
    Q_OBJECT
public:
    using Runner = std::function<void()>;

    explicit OperationGate(QObject *parent = nullptr);

    // The starter of an operation code, and of the two auto-read polls. A
    // runner's chain ends with FinishOperation (a poll's with ScheduleAutoRead,
    // or FinishOperation when it fails).
    void setOperation(int code, Runner run);
    void setPoll(AutoReadKind kind, Runner poll);
    // Whether a request is outstanding on the device link, and how to cancel it.
    void setLinkHooks(std::function<bool()> requestPending, std::function<void()> cancelRequests);

    // Runs the operation, or queues it while a poll or another operation is in
    // flight (one place in the queue: a later code while one waits is refused).
    // False when refused. Code 0 is FinishOperation's "an operation has ended".
    bool StartOperation(int code);
    int PendingOperation() const { return m_queued; }
    int runningOperation() const { return m_running; }
    bool pollInFlight() const { return m_polling; }
    bool requestPending() const;
    // Nothing running, queued or polling and no request outstanding.
    bool isIdle() const;
    // Cancels the outstanding request and forgets every operation (closing).
    void abortAll();

    // Auto-read switches of the event and measurement windows.
    void setAutoRead(AutoReadKind kind, bool on);
    bool autoReadActive() const { return m_eventAutoRead || m_measurementAutoRead; }
    bool autoReadOn(AutoReadKind kind) const
    {
        return kind == AutoReadKind::Events ? m_eventAutoRead : m_measurementAutoRead;
    }
    QTimer &TimerAutoRead() { return m_autoRead; }

    // OperationHost.
    void SetControlsEnabled(bool enabled) override;
    void FinishOperation() override;
    // A failed chain (lost connection, no device): automatic reading stops,
    // then the operation or poll in flight ends as any other does.
    void FailOperation() override;
    void ShowStatus(const QString &text, int ticks) override;
    void SetProgressMaximum(int maximum) override;
    void StepProgress(const QString &text) override;
    void CompleteProgress() override;
    void ScheduleAutoRead() override;
    void offerCancel() override;
    bool cancelRequested() const override { return m_cancelRequested; }
    // The user's "Отмена": the chain stops at its next request boundary.
    void requestCancel();
    bool cancelOffered() const { return m_cancelOffered; }

    // One tick of the 500 ms system timer: the status text expires.
    void systemTick();

    bool controlsEnabled() const { return m_controls; }
    // The port settings and the feature windows' commands stay locked while
    // auto-read runs.
    bool settingsEnabled() const { return m_controls && !autoReadActive(); }
    QString status() const { return m_status; }
    int progress() const { return m_progress; }
    int progressMaximum() const { return m_maximum; }

    static constexpr int kFirstPollMs = 100;
    static constexpr int kPollPeriodMs = 2000;

Q_SIGNALS:
    void controlsEnabledChanged(bool controls, bool settings);
    void statusChanged(const QString &text);
    void progressChanged(int position, int maximum);
    void cancelOfferChanged(bool offered);

private:
    void run(int code);
    void autoReadTick();
    void armAutoRead(int ms);

    QHash<int, Runner> m_operations;
    Runner m_eventPoll, m_measurementPoll;
    std::function<bool()> m_requestPending;
    std::function<void()> m_cancelRequests;
    QTimer m_autoRead;
    int m_running = OpNone;
    int m_queued = OpNone;
    bool m_polling = false;
    bool m_eventAutoRead = false;
    bool m_measurementAutoRead = false;
    bool m_controls = true;
    bool m_cancelOffered = false;
    bool m_cancelRequested = false;
    QString m_status;
    int m_statusHold = 0;
    int m_progress = 0;
    int m_maximum = 100;
    QString m_stepText; // of the last step, for the full bar
};
