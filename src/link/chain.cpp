#include "link/chain.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/link.h"

namespace chain {

void Start(Link &link)
{
    link.host().SetControlsEnabled(false);
    link.trace().begin();
}

void Finish(Link &link, const QString &caption, const QString &text, int icon)
{
    // While the closing message is read the bar tells how it ended: full
    // after a success, empty after anything else.
    if (icon == IconInformation)
        link.host().CompleteProgress();
    else
        link.host().StepProgress(QString());
    if (!text.isEmpty())
        link.dialogs().message(caption, text, icon);
    // After the message, so that the trace ends with what the user was told.
    if (link.trace().TraceActive)
        link.trace().FlushTrace();
    link.host().StepProgress(QString());
    link.host().FinishOperation();
}

void FinishPoll(Link &link)
{
    if (link.trace().TraceActive)
        link.trace().FlushTrace();
    link.host().ScheduleAutoRead();
}

} // namespace chain
