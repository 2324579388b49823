#pragma once
// The skeleton every feature's request chain follows: lock and trace at the
// start, then one request per reply, and one way to end.
#include <QString>

class Link;

namespace chain {

// Locks the interface and, in administrator mode, traces the operation.
void Start(Link &link);
// Ends a chain on success or on a failed check: writes the trace, fills the
// progress bar (a success, icon 1) or empties it, shows the message (none
// when text is empty), resets the bar and passes control back to the gate.
void Finish(Link &link, const QString &caption = QString(), const QString &text = QString(), int icon = 0);
// Ends a chain of an auto-read poll: the poll timer is armed again.
void FinishPoll(Link &link);

} // namespace chain
