/*
 * Maps DialogResult to the two programs' result codes and implements the scripted test service,
 * which records every request and answers from a queue.
 */
#include "common/dialogservice.h"

#include <QStringList>

int vlmResultCode(DialogResult result)
{
    switch (result) {
    case DialogResult::YesAll: return 0;
    case DialogResult::Yes: return 1;
    case DialogResult::No: return 2;
    case DialogResult::Cancel: break;
    }
    // Cancel, and any value not matched by the switch, gives 3.
    return 3;
}

int prodexResultCode(DialogResult result)
{
    switch (result) {
    case DialogResult::YesAll:
    case DialogResult::Yes: return 0;
    case DialogResult::No: return 1;
    case DialogResult::Cancel: break;
    }
    return 2;
}

DialogResult ScriptedDialogService::ShowDialog(const DialogRequest &request)
{
    m_shown.append(request);
    // Answers are taken in order; once they run out, every call gets Cancel.
    return m_answers.isEmpty() ? DialogResult::Cancel : m_answers.takeFirst();
}

QStringList ScriptedDialogService::texts() const
{
    QStringList out;
    for (const DialogRequest &r : m_shown)
        out.append(r.text);
    return out;
}

void ScriptedDialogService::clear()
{
    m_answers.clear();
    m_shown.clear();
}
