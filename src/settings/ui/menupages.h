#pragma once
// The page control of the main window: one page per device menu with its
// rows, the program-drawn tabs, and the header strip with the column captions.
// A tab knows its menu by position in the configuration, never by the
// number in its caption, which changes as tabs are hidden.
#include "settings/settingtypes.h"

#include <QList>
#include <QWidget>

class Configuration;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class TMenuPanel;
class MenuTabBar;

class MenuPages : public QWidget
{
    Q_OBJECT
public:
    explicit MenuPages(Configuration &config, QWidget *parent = nullptr);

    // 0-based menu of the active page, -1 when there is none.
    int activeMenu() const;
    void setActiveMenu(int menu);
    QScrollArea *activeScrollArea() const;
    QWidget *headPanel() const { return m_head; }
    TMenuPanel *panel(RowRef ref) const;
    // The row whose editor has the keyboard focus.
    TMenuPanel *focusedPanel() const;
    // The active page's caption, a blank and its hint.
    QString activeTitle() const;
    QTabBar *tabBar() const;

Q_SIGNALS:
    void activeMenuChanged(int menu);
    void dropDown(bool open); // a row's list opened (true) or closed

private:
    void rebuild();
    void layoutMenu(int menu);
    void refreshMenu(int menu);
    void updateTab(int menu);
    int tabOfMenu(int menu) const;

    Configuration &m_config;
    MenuTabBar *m_tabs;
    QWidget *m_head;
    QStackedWidget *m_stack;
    struct Page
    {
        QScrollArea *scroll = nullptr;
        QWidget *content = nullptr;
        QList<TMenuPanel *> panels;
    };
    QList<Page> m_pages;
};
