#include "settings/ui/menupages.h"

#include "settings/configuration.h"
#include "settings/ui/menupanel.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

QFont arial(bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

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

// Tabs drawn by the program: captions centred, the selected one bold.
class MenuTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        const QSize base = QTabBar::tabSizeHint(index);
        const int text = QFontMetrics(arial(true)).horizontalAdvance(tabText(index));
        return QSize(text + 24, qMax(base.height(), 24));
    }
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            QStyleOptionTab option;
            initStyleOption(&option, i);
            const QString text = option.text;
            option.text.clear();
            painter.drawControl(QStyle::CE_TabBarTab, option);
            const bool selected = i == currentIndex();
            painter.setFont(arial(selected));
            painter.setPen(isTabEnabled(i) ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
            painter.drawText(option.rect, Qt::AlignCenter, text);
        }
    }
};

MenuPages::MenuPages(Configuration &config, QWidget *parent)
    : QWidget(parent), m_config(config), m_tabs(new MenuTabBar(this)), m_head(new QWidget(this)),
      m_stack(new QStackedWidget(this))
{
    m_tabs->setObjectName(QStringLiteral("Menu"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(true);
    m_tabs->setFont(arial(false));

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
        caption->setFont(arial(true));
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
        if (menu >= 0 && menu < m_pages.size())
            m_stack->setCurrentWidget(m_pages.at(menu).scroll);
        Q_EMIT activeMenuChanged(menu);
    });
    connect(&m_config, &Configuration::pagesChanged, this, &MenuPages::rebuild);
    connect(&m_config, &Configuration::menuLayoutChanged, this, [this](int menu) {
        refreshMenu(menu);
        layoutMenu(menu);
    });
    connect(&m_config, &Configuration::menuVisibilityChanged, this, [this](int menu, bool) { updateTab(menu); });
    connect(&m_config, &Configuration::menuCaptionChanged, this, &MenuPages::updateTab);
    rebuild();
}

void MenuPages::rebuild()
{
    const int keep = activeMenu();
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (Page &page : m_pages) {
        m_stack->removeWidget(page.scroll);
        page.scroll->deleteLater();
    }
    m_pages.clear();

    for (int m = 0; m < m_config.MenuCount(); ++m) {
        Page page;
        page.scroll = new QScrollArea(m_stack);
        page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        page.scroll->setWidgetResizable(true);
        page.scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new PageContent;
        content->relayout = [this, m] { layoutMenu(m); };
        page.content = content;
        const SettingsMenu &menu = m_config.menu(m);
        for (int r = 0; r < menu.rows.size(); ++r) {
            auto *row = new TMenuPanel(m_config, RowRef{m, r}, content);
            row->setDropDownNotification([this](bool open) { Q_EMIT dropDown(open); });
            page.panels.append(row);
        }
        page.scroll->setWidget(content);
        m_stack->addWidget(page.scroll);
        m_pages.append(page);
        const int tab = m_tabs->addTab(menu.caption);
        m_tabs->setTabData(tab, m);
        updateTab(m);
        layoutMenu(m);
    }
    int start = keep >= 0 && keep < m_pages.size() ? keep : -1;
    for (int m = 0; start < 0 && m < m_pages.size(); ++m) {
        if (m_config.menu(m).visible)
            start = m;
    }
    if (start >= 0)
        setActiveMenu(start);
    Q_EMIT activeMenuChanged(activeMenu());
}

int MenuPages::tabOfMenu(int menu) const
{
    for (int tab = 0; tab < m_tabs->count(); ++tab) {
        if (m_tabs->tabData(tab).toInt() == menu)
            return tab;
    }
    return -1;
}

void MenuPages::updateTab(int menu)
{
    const int tab = tabOfMenu(menu);
    if (tab < 0)
        return;
    const SettingsMenu &data = m_config.menu(menu);
    m_tabs->setTabText(tab, data.caption);
    m_tabs->setTabToolTip(tab, data.hint);
    m_tabs->setTabVisible(tab, data.visible);
    if (menu == activeMenu())
        Q_EMIT activeMenuChanged(menu);
}

void MenuPages::refreshMenu(int menu)
{
    if (menu < 0 || menu >= m_pages.size())
        return;
    for (TMenuPanel *row : std::as_const(m_pages[menu].panels))
        row->refresh();
}

void MenuPages::layoutMenu(int menu)
{
    if (menu < 0 || menu >= m_pages.size())
        return;
    const Page &page = m_pages.at(menu);
    const int width = qMax(page.content->width(), page.scroll->viewport()->width());
    int top = 3;
    for (int r = 0; r < page.panels.size(); ++r) {
        TMenuPanel *row = page.panels.at(r);
        const bool visible = m_config.row(menu, r).visible;
        row->setVisible(visible);
        if (!visible)
            continue;
        row->setGeometry(3, top, width - 8, row->rowHeight());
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
    if (tab >= 0) {
        m_tabs->setCurrentIndex(tab);
        m_stack->setCurrentWidget(m_pages.at(menu).scroll);
    }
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

TMenuPanel *MenuPages::panel(RowRef ref) const
{
    if (ref.menu < 0 || ref.menu >= m_pages.size() || ref.row < 0 || ref.row >= m_pages.at(ref.menu).panels.size())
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
