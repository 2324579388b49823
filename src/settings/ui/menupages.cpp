#include "settings/ui/menupages.h"

#include "settings/configuration.h"
#include "settings/ui/menupanel.h"

#include "common/ui/fonts.h"

#include <QApplication>
#include <QHash>
#include <QPaintEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The rows of a page keep the width of the visible area.
class PageContent : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void()> relayout;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (relayout)
            relayout();
    }
};

} // namespace

// Tabs drawn by the program: captions centred, the selected one bold. The bar
// lays out every tab whenever one is added, removed or changed, so a tab's
// size is measured once per caption, not once per layout, and found again by
// its place without hashing its caption: with hundreds of menus, each added
// one by one, anything more would grow with the square of their number.
class MenuTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        if (m_height < 0)
            m_height = qMax(QTabBar::tabSizeHint(index).height(), 24);
        const QString text = tabText(index);
        // The tab's own caption as last measured: its text shares the same
        // characters until it changes, so one pointer says it still holds.
        if (index < m_byIndex.size() && m_byIndex.at(index).first.constData() == text.constData())
            return QSize(m_byIndex.at(index).second, m_height);
        auto width = m_widths.constFind(text);
        if (width == m_widths.constEnd())
            width = m_widths.insert(text, QFontMetrics(m_bold).horizontalAdvance(text) + 24);
        if (index >= m_byIndex.size())
            m_byIndex.resize(index + 1);
        m_byIndex[index] = {text, *width};
        return QSize(*width, m_height);
    }
    // The captions are never elided: the bar scrolls instead.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            m_height = -1;
            m_widths.clear();
            m_byIndex.clear();
        }
        QTabBar::changeEvent(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            if (!tabRect(i).intersects(event->rect()))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            const QString text = option.text;
            option.text.clear();
            painter.drawControl(QStyle::CE_TabBarTab, option);
            const bool selected = i == currentIndex();
            painter.setFont(selected ? m_bold : m_plain);
            // A tab holding rows marked by a comparison carries its own colour.
            const QColor marked = tabTextColor(i);
            painter.setPen(!isTabEnabled(i) ? QColor(0x80, 0x80, 0x80) : marked.isValid() ? marked : QColor(Qt::black));
            painter.drawText(option.rect, Qt::AlignCenter, text);
        }
    }

private:
    const QFont m_plain = fonts::pixels(fonts::Family::Arial, 13);
    const QFont m_bold = fonts::pixels(fonts::Family::Arial, 13, true);
    mutable int m_height = -1;
    mutable QHash<QString, int> m_widths;
    mutable QList<QPair<QString, int>> m_byIndex;
};

MenuPages::MenuPages(Configuration &config, QWidget *parent)
    : QWidget(parent), m_config(config), m_tabs(new MenuTabBar(this)), m_head(new QWidget(this)),
      m_stack(new QStackedWidget(this))
{
    m_tabs->setObjectName(QStringLiteral("Menu"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(true);
    m_tabs->setFont(fonts::pixels(fonts::Family::Arial, 13));

    m_head->setObjectName(QStringLiteral("HeadPanel"));
    m_head->setFixedHeight(22);
    static const struct
    {
        const char *text;
        int left;
    } columns[] = {{"№", 20}, {"Описание", 80}, {"Текущее значение", 270}, {"Новое значение", 450},
                   {"Диапазон", 620}, {"Шаг", 740}};
    for (const auto &column : columns) {
        auto *caption = new QLabel(QString::fromUtf8(column.text), m_head);
        caption->setFont(fonts::pixels(fonts::Family::Arial, 13, true));
        caption->move(column.left, 3);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_head);
    layout->addWidget(m_stack, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        const int menu = tab < 0 ? -1 : m_tabs->tabData(tab).toInt();
        if (build(menu))
            m_stack->setCurrentWidget(m_pages.at(menu).scroll);
        Q_EMIT activeMenuChanged(menu);
    });
    connect(&m_config, &Configuration::pagesChanged, this, &MenuPages::rebuild);
    connect(&m_config, &Configuration::completeChanged, this, [this](bool shown) {
        if (shown)
            showActive();
    });
    // One connection for all rows: a value change reaches its row's widget only.
    connect(&m_config, &Configuration::rowChanged, this, [this](int menu, int row) {
        if (menu >= 0 && menu < m_pages.size() && m_pages.at(menu).scroll && row >= 0 &&
            row < m_pages.at(menu).panels.size())
            m_pages.at(menu).panels.at(row)->refresh();
    });
    connect(&m_config, &Configuration::menuLayoutChanged, this, [this](int menu) {
        refreshMenu(menu);
        layoutMenu(menu);
    });
    connect(&m_config, &Configuration::menuVisibilityChanged, this, [this](int menu, bool) { updateTab(menu); });
    connect(&m_config, &Configuration::menuCaptionChanged, this, &MenuPages::updateTab);
    rebuild();
}

// The menus changed: the tabs anew, every page stale (its rows go), and the
// active page built again if the pages are shown.
void MenuPages::rebuild()
{
    const int keep = activeMenu();
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (Page &page : m_pages) {
        if (!page.scroll)
            continue;
        m_stack->removeWidget(page.scroll);
        page.scroll->hide();
        page.scroll->deleteLater(); // a row may be the one whose edit led here
    }
    m_pages = QList<Page>(m_config.MenuCount());
    m_marks.clear(); // they name rows of the menus that were
    for (int m = 0; m < m_config.MenuCount(); ++m)
        updateTab(m);
    int start = keep >= 0 && keep < m_pages.size() ? keep : -1;
    for (int m = 0; start < 0 && m < m_pages.size(); ++m) {
        if (m_config.menu(m).visible)
            start = m;
    }
    const int tab = tabOfMenu(start);
    if (tab >= 0)
        m_tabs->setCurrentIndex(tab);
    showActive();
    Q_EMIT activeMenuChanged(activeMenu());
}

// The page on show is built: the active one, once the pages are shown.
void MenuPages::showActive()
{
    const int menu = activeMenu();
    if (m_config.isComplete() && build(menu))
        m_stack->setCurrentWidget(m_pages.at(menu).scroll);
}

// Builds the rows of a stale page; false when there is no such menu.
bool MenuPages::build(int menu)
{
    if (menu < 0 || menu >= m_pages.size() || menu >= m_config.MenuCount())
        return false;
    Page &page = m_pages[menu];
    if (page.scroll)
        return true;
    ++m_builds;
    page.scroll = new QScrollArea(m_stack);
    page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.scroll->setWidgetResizable(true);
    page.scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new PageContent;
    content->relayout = [this, menu] { layoutMenu(menu); };
    page.content = content;
    const SettingsMenu &data = m_config.menu(menu);
    for (int r = 0; r < data.rows.size(); ++r) {
        auto *row = new TMenuPanel(m_config, RowRef{menu, r}, content, false);
        row->setDropDownNotification([this](bool open) { Q_EMIT dropDown(open); });
        applyMark(row);
        page.panels.append(row);
    }
    page.scroll->setWidget(content);
    m_stack->addWidget(page.scroll);
    layoutMenu(menu);
    return true;
}

// The tabs keep the menus' order: the first tab whose menu is not before menu.
int MenuPages::tabPlace(int menu) const
{
    int low = 0, high = m_tabs->count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (m_tabs->tabData(middle).toInt() < menu)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int MenuPages::tabOfMenu(int menu) const
{
    const int tab = tabPlace(menu);
    return tab < m_tabs->count() && m_tabs->tabData(tab).toInt() == menu ? tab : -1;
}

// A hidden page has no tab at all: QTabBar would count a hidden tab's old
// place when it scrolls, leaving the strip half empty and tabs out of reach.
void MenuPages::updateTab(int menu)
{
    const SettingsMenu &data = m_config.menu(menu);
    int tab = tabOfMenu(menu);
    if (!data.visible) {
        if (tab >= 0)
            m_tabs->removeTab(tab);
        return;
    }
    if (tab < 0) {
        tab = m_tabs->insertTab(tabPlace(menu), data.caption);
        m_tabs->setTabData(tab, menu);
    }
    int marks = 0;
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it)
        marks += it.key().first == menu ? 1 : 0;
    m_tabs->setTabText(tab, marks > 0 ? data.caption + QStringLiteral(" ≠") : data.caption);
    m_tabs->setTabToolTip(tab, marks > 0 ? data.hint + QStringLiteral("\nОтличается уставок: %1").arg(marks) : data.hint);
    m_tabs->setTabTextColor(tab, marks > 0 ? QColor(0xb0, 0x40, 0x00) : QColor());
    if (menu == activeMenu())
        Q_EMIT activeMenuChanged(menu);
}

void MenuPages::refreshMenu(int menu)
{
    if (menu < 0 || menu >= m_pages.size() || !m_pages.at(menu).scroll)
        return;
    for (TMenuPanel *row : std::as_const(m_pages[menu].panels))
        row->refresh();
}

void MenuPages::layoutMenu(int menu)
{
    if (menu < 0 || menu >= m_pages.size() || !m_pages.at(menu).scroll)
        return;
    const Page &page = m_pages.at(menu);
    const int width = qMax(page.content->width(), page.scroll->viewport()->width());
    int valueWidth = 0;
    for (int r = 0; r < page.panels.size(); ++r) {
        if (m_config.row(menu, r).visible)
            valueWidth = qMax(valueWidth, page.panels.at(r)->valueWidthNeeded());
    }
    int top = 3;
    for (int r = 0; r < page.panels.size(); ++r) {
        TMenuPanel *row = page.panels.at(r);
        const bool visible = m_config.row(menu, r).visible;
        row->setVisible(visible);
        if (!visible)
            continue;
        row->setGeometry(3, top, width - 8, row->rowHeight());
        row->setValueWidth(valueWidth);
        top += row->rowHeight() + 2;
    }
    page.content->setMinimumHeight(top + 3);
}

int MenuPages::activeMenu() const
{
    const int tab = m_tabs->currentIndex();
    return tab < 0 ? -1 : m_tabs->tabData(tab).toInt();
}

void MenuPages::setActiveMenu(int menu)
{
    const int tab = tabOfMenu(menu);
    if (tab < 0)
        return;
    m_tabs->setCurrentIndex(tab);
    if (build(menu))
        m_stack->setCurrentWidget(m_pages.at(menu).scroll);
}

QTabBar *MenuPages::tabBar() const
{
    return m_tabs;
}

QScrollArea *MenuPages::activeScrollArea() const
{
    const int menu = activeMenu();
    return menu >= 0 && menu < m_pages.size() ? m_pages.at(menu).scroll : nullptr;
}

TMenuPanel *MenuPages::panel(RowRef ref)
{
    if (!build(ref.menu) || ref.row < 0 || ref.row >= m_pages.at(ref.menu).panels.size())
        return nullptr;
    return m_pages.at(ref.menu).panels.at(ref.row);
}

TMenuPanel *MenuPages::focusedPanel() const
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *row = qobject_cast<TMenuPanel *>(w))
            return isAncestorOf(row) ? row : nullptr;
    }
    return nullptr;
}

QString MenuPages::activeTitle() const
{
    const int menu = activeMenu();
    if (menu < 0 || menu >= m_config.MenuCount())
        return QString();
    return m_config.menu(menu).caption + QLatin1Char(' ') + m_config.menu(menu).hint;
}

void MenuPages::setMarks(const QList<RowMark> &marks)
{
    QSet<int> menus;
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it)
        menus.insert(it.key().first);
    m_marks.clear();
    for (const RowMark &mark : marks) {
        if (!m_config.contains(mark.row))
            continue;
        m_marks.insert({mark.row.menu, mark.row.row}, mark.tip);
        menus.insert(mark.row.menu);
    }
    for (const int menu : std::as_const(menus)) {
        updateTab(menu);
        if (menu < m_pages.size() && m_pages.at(menu).scroll) {
            for (TMenuPanel *panel : std::as_const(m_pages[menu].panels))
                applyMark(panel);
        }
    }
    m_tabs->update();
}

QString MenuPages::rowMark(RowRef row) const
{
    return m_marks.value({row.menu, row.row});
}

bool MenuPages::tabMarked(int menu) const
{
    const int tab = tabOfMenu(menu);
    return tab >= 0 && m_tabs->tabTextColor(tab).isValid();
}

void MenuPages::applyMark(TMenuPanel *panel) const
{
    const QString tip = rowMark(panel->ref());
    panel->setToolTip(tip);
    // The value boxes too: the eye is on them when it looks for the other value.
    for (int phase = 0; phase < 3; ++phase) {
        if (QLineEdit *box = panel->currentBox(phase))
            box->setToolTip(tip);
    }
    panel->setAutoFillBackground(!tip.isEmpty());
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, tip.isEmpty() ? this->palette().color(QPalette::Window) : QColor(0xff, 0xe4, 0xb5));
    panel->setPalette(palette);
}
