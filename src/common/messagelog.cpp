#include "common/messagelog.h"

QString LoggedMessage::oneLine() const
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return caption.isEmpty() ? line.simplified() : caption + QStringLiteral(": ") + line.simplified();
}

MessageLog::MessageLog(DialogService &shown, QObject *parent) : QObject(parent), m_shown(shown)
{
}

DialogResult MessageLog::ShowDialog(const DialogRequest &request)
{
    // Recorded before it is shown: the dialog runs a nested event loop and may
    // close itself unread.
    add(request.caption, request.text, request.icon);
    return m_shown.ShowDialog(request);
}

void MessageLog::add(const QString &caption, const QString &text, int icon)
{
    m_entries.append(LoggedMessage{QDateTime::currentDateTime(), caption, text, icon});
    Q_EMIT added(m_entries.last());
}
