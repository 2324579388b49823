#pragma once
// "Найти настройку" (Ctrl+F): the user types part of a name or a Modbus
// address and sees the matches across all pages; Enter or a double click
// asks the main window to show the row.
#include "settings/settingtypes.h"

#include <QWidget>

class Configuration;
class QLineEdit;
class QTreeWidget;

class FindSettingWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FindSettingWindow(const Configuration &config, QWidget *parent = nullptr);

    QLineEdit *searchBox() const { return m_search; }
    QTreeWidget *matches() const { return m_matches; }
    // Searches again (the configuration changed, or the window is shown anew).
    void refresh();

Q_SIGNALS:
    void rowChosen(RowRef row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose();

    const Configuration &m_config;
    QLineEdit *m_search;
    QTreeWidget *m_matches;
};
