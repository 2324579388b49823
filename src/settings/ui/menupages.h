#pragma once
// The page control of the main window: one page per device menu with its
// rows, the program-drawn tabs, and the header strip with the column captions.
// A tab knows its menu by position in the configuration, never by the
// number in its caption, which changes as pages are hidden. A hidden page has
// no tab: the strip holds the shown pages only.
//
// A page's rows are built when the page is shown (or a row of it is asked
// for), and then updated in place as values change. A change of the menus
// themselves (pagesChanged) only marks the pages stale: the active page is
// built again when the pages are shown, the others when they are opened.
#include "settings/settingtypes.h"

#include <QHash>
#include <QList>
#include <QWidget>

class Configuration;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class TMenuPanel;
class MenuTabBar;

// A row that differs from another configuration, and what the other holds.
struct RowMark
{
    RowRef row;
    QString tip;
};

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
    // The row widget; builds its page when it is stale.
    TMenuPanel *panel(RowRef ref);
    // The row whose editor has the keyboard focus.
    TMenuPanel *focusedPanel() const;
    // The active page's caption, a blank and its hint.
    QString activeTitle() const;
    QTabBar *tabBar() const;
    // How many times page rows have been built since the control was made.
    int pageBuilds() const { return m_builds; }

    // The rows that differ from a configuration compared with: a colour and
    // the other value in their tooltip; their tabs marked too. Empty: none.
    // The marks go when the menus are built anew.
    void setMarks(const QList<RowMark> &marks);
    QString rowMark(RowRef row) const; // empty when not marked
    bool tabMarked(int menu) const;

Q_SIGNALS:
    void activeMenuChanged(int menu);
    void dropDown(bool open); // a row's list opened (true) or closed

private:
    void rebuild();
    void showActive();
    bool build(int menu);
    void layoutMenu(int menu);
    void refreshMenu(int menu);
    void updateTab(int menu);
    int tabOfMenu(int menu) const;
    int tabPlace(int menu) const;
    void applyMark(TMenuPanel *panel) const;

    Configuration &m_config;
    MenuTabBar *m_tabs;
    QWidget *m_head;
    QStackedWidget *m_stack;
    struct Page
    {
        QScrollArea *scroll = nullptr; // none while the page is stale
        QWidget *content = nullptr;
        QList<TMenuPanel *> panels;
    };
    QList<Page> m_pages;
    int m_builds = 0;
    QHash<QPair<int, int>, QString> m_marks; // (menu, row) -> tip

};
