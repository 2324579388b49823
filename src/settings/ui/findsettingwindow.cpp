/*
 * A tool window for finding a setting: each change of the search text runs findSettings over the
 * configuration and lists every match with its page, number, name and current value. Each item
 * keeps its match's menu and row, so choose can emit rowChosen without searching again. Enter in
 * the box and activating an item both go to choose, which acts on the current item. Refresh
 * selects the first match, so Enter right after typing picks it. The event filter hands arrow and
 * page keys from the box to the list.
 */
#include "settings/ui/findsettingwindow.h"

#include "settings/configuration.h"
#include "settings/settingsearch.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

FindSettingWindow::FindSettingWindow(const Configuration &config, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_config(config), m_search(new QLineEdit(this)), m_matches(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FindSettingWindow"));
    setWindowTitle(QStringLiteral("Найти настройку"));
    m_search->setPlaceholderText(QStringLiteral("Часть названия или адрес Modbus"));
    m_search->setClearButtonEnabled(true);
    // Without this filter, eventFilter never sees the box's key presses.
    m_search->installEventFilter(this);
    m_matches->setColumnCount(4);
    m_matches->setHeaderLabels(
        {QStringLiteral("Страница"), QStringLiteral("№"), QStringLiteral("Название"), QStringLiteral("Текущее значение")});
    m_matches->setRootIsDecorated(false);
    m_matches->setAllColumnsShowFocus(true);
    m_matches->header()->setStretchLastSection(true);
    // The first three columns fit their text, and the value column takes the rest.
    for (int column = 0; column < 3; ++column)
        m_matches->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_matches, 1);
    connect(m_search, &QLineEdit::textChanged, this, &FindSettingWindow::refresh);
    connect(m_search, &QLineEdit::returnPressed, this, &FindSettingWindow::choose);
    connect(m_matches, &QTreeWidget::itemActivated, this, &FindSettingWindow::choose);
    resize(720, 360);
}

void FindSettingWindow::refresh()
{
    m_matches->clear();
    for (const SettingMatch &match : findSettings(m_config, m_search->text())) {
        auto *item = new QTreeWidgetItem(
            m_matches, {match.page, QString::number(match.number), match.name, match.value});
        // The menu goes under UserRole and the row under UserRole + 1, where choose reads them
        // back.
        item->setData(0, Qt::UserRole, match.ref.menu);
        item->setData(0, Qt::UserRole + 1, match.ref.row);
    }
    // A current item lets Enter choose at once; with no matches there is none, and choose does
    // nothing.
    if (m_matches->topLevelItemCount() > 0)
        m_matches->setCurrentItem(m_matches->topLevelItem(0));
}

void FindSettingWindow::choose()
{
    const QTreeWidgetItem *item = m_matches->currentItem();
    if (!item)
        return;
    Q_EMIT rowChosen(RowRef{item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toInt()});
}

// Up and down in the search box walk the matches, so the hands stay on the keyboard.
bool FindSettingWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            // Returning true keeps the key from the line edit, so only the list moves.
            QCoreApplication::sendEvent(m_matches, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
