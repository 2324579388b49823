#pragma once
// What a device operation asks of whoever started it: the main window's gate,
// vlmctl's terminal line, or a test's recorder.
#include <QString>

class OperationHost
{
public:
    virtual ~OperationHost() = default;

    // Lock or unlock the user's controls during device work.
    virtual void SetControlsEnabled(bool enabled) = 0;
    // The end of every request chain: unlock, then run a queued operation.
    virtual void FinishOperation() = 0;
    // The end of a failed chain (the link's FailChain, and nothing else):
    // whoever started the operation learns here that it failed. It ends the
    // operation as FinishOperation does; the window also stops auto-read.
    virtual void FailOperation() { FinishOperation(); }
    // A status text, cleared after the given count of 500 ms ticks.
    virtual void ShowStatus(const QString &text, int ticks) = 0;
    // The steps of the coming progress; StepProgress with a text advances one
    // step, with an empty text resets the bar.
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void StepProgress(const QString &text) = 0;
    // The operation succeeded: the bar stands full (100 %) until it is reset.
    // A host without a bar has nothing to do.
    virtual void CompleteProgress() {}
    // After an auto-read poll: re-arm the poll timer and run a queued operation.
    virtual void ScheduleAutoRead() = 0;
    // A long chain offers "Отмена" while it runs and reads the user's answer at
    // its next request boundary. The offer ends with the operation.
    virtual void offerCancel() {}
    virtual bool cancelRequested() const { return false; }
};
