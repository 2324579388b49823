#pragma once
// "Журнал сообщений": the messages shown since the program started, newest
// last, with their time, caption and text.
#include <QWidget>

class MessageLog;
class QTableWidget;
struct LoggedMessage;

class MessageLogWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MessageLogWindow(const MessageLog &log, QWidget *parent = nullptr);
    // The owner's log window, made on first use, shown and raised.
    static MessageLogWindow *showFor(const MessageLog &log, QWidget *owner);

    QTableWidget *table() const { return m_table; }

private:
    void append(const LoggedMessage &message);

    QTableWidget *m_table;
};
