#pragma once
// Every message the program shows, kept while it runs: a dialog that closes
// itself after its countdown leaves its text behind, for the status bar, the
// message log window and, in administrator mode, the link trace. It stands in
// front of the service that shows the dialogs and records each one first.
#include "common/dialogservice.h"

#include <QDateTime>
#include <QList>
#include <QObject>

struct LoggedMessage
{
    QDateTime time;
    QString caption;
    QString text;
    int icon = IconNone;

    // "caption: text" on one line, for the status bar and the trace.
    QString oneLine() const;
};

class MessageLog : public QObject, public DialogService
{
    Q_OBJECT
public:
    explicit MessageLog(DialogService &shown, QObject *parent = nullptr);

    DialogResult ShowDialog(const DialogRequest &request) override;
    using DialogService::ShowDialog;

    const QList<LoggedMessage> &entries() const { return m_entries; }
    // Adds a message nobody needs to answer (a refused input, a status the
    // user should be able to read again).
    void add(const QString &caption, const QString &text, int icon = IconInformation);

Q_SIGNALS:
    void added(const LoggedMessage &message);

private:
    DialogService &m_shown;
    QList<LoggedMessage> m_entries;
};
