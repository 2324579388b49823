/*
 * Shows a message log as a read-only table with three columns: time, caption and text. The
 * constructor first copies the entries already logged, then follows the log's added signal. Each
 * later message becomes a new bottom row that is scrolled into view. showFor() keeps one such
 * window per owner by looking for a direct child of this type, and creates one only when none
 * exists.
 */
#include "common/ui/messagelogwindow.h"

#include "common/messagelog.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

MessageLogWindow::MessageLogWindow(const MessageLog &log, QWidget *parent)
    : QWidget(parent, Qt::Window), m_table(new QTableWidget(0, 3, this))
{
    setObjectName(QStringLiteral("MessageLogWindow"));
    setWindowTitle(QStringLiteral("Журнал сообщений"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Заголовок"), QStringLiteral("Текст")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(true);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    for (const LoggedMessage &message : log.entries())
        append(message);
    // Messages logged from here on arrive through the signal, and Qt drops the connection when
    // either object is destroyed.
    connect(&log, &MessageLog::added, this, &MessageLogWindow::append);
    resize(760, 360);
}

void MessageLogWindow::append(const LoggedMessage &message)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, 0, new QTableWidgetItem(message.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))));
    m_table->setItem(row, 1, new QTableWidgetItem(message.caption));
    m_table->setItem(row, 2, new QTableWidgetItem(message.text));
    // With word wrap on, the row grows to the wrapped height of its longest cell, usually the
    // stretched text column.
    m_table->resizeRowToContents(row);
    m_table->scrollToBottom();
}

MessageLogWindow *MessageLogWindow::showFor(const MessageLog &log, QWidget *owner)
{
    // Only direct children are searched, so a log window that belongs to a child window of the
    // owner is not reused here.
    auto *window = owner->findChild<MessageLogWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new MessageLogWindow(log, owner);
        // The window deletes itself when closed, so the next call builds a new one, which copies
        // the whole log again.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
