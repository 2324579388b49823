/*
 * Shows the shipped Markdown guide in one help window shared by the whole program. A file-scope
 * guarded pointer holds that window. showPage() creates the window on first use, and because the
 * window deletes itself on close, the pointer turns null and the next call builds a new one. A
 * window names its guide page in a Qt property that helpPageOf() reads from the top-level window.
 * openHelp() prefers an installed help file opened by the desktop over the built-in window.
 */
#include "common/ui/helpwindow.h"

#include "common/desktop.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// QPointer clears itself when the window is deleted on close, so instance() then returns null
// rather than a dangling pointer.
QPointer<HelpWindow> g_window;

} // namespace

HelpWindow::HelpWindow() : m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Справка"));
    m_browser->setOpenExternalLinks(true);
    auto *bar = new QToolBar(this);
    QAction *back = bar->addAction(QStringLiteral("Назад"), m_browser, &QTextBrowser::backward);
    QAction *forward = bar->addAction(QStringLiteral("Вперёд"), m_browser, &QTextBrowser::forward);
    QAction *home = bar->addAction(QStringLiteral("Содержание"), m_browser, [this] {
        // The guide's first page lies beside every chapter.
        const QUrl page = m_browser->source();
        // Resolving against the current source finds the contents page in the same folder as the
        // chapter now shown.
        m_browser->setSource(page.resolved(QUrl(QStringLiteral("user-guide.md"))), QTextDocument::MarkdownResource);
    });
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    // Both stay disabled until the browser reports history in that direction through the two
    // connections below.
    back->setEnabled(false);
    forward->setEnabled(false);
    home->setObjectName(QStringLiteral("HelpHome"));
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        // The title follows the page's document title, and a page without one leaves the plain
        // caption.
        setWindowTitle(title.isEmpty() ? QStringLiteral("Справка") : QStringLiteral("Справка — ") + title);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_browser, 1);
    // Room for the guide's tables and code lines, inside a 1280 × 800 screen.
    QSize size(900, 680);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    resize(size);
}

HelpWindow *HelpWindow::instance()
{
    return g_window;
}

bool HelpWindow::showPage(const QString &path)
{
    // A missing page leaves any open help window as it is and creates none.
    if (!QFileInfo(path).isFile())
        return false;
    if (!g_window)
        g_window = new HelpWindow;
    g_window->m_browser->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return true;
}

void setHelpPage(QWidget *window, const QString &page)
{
    window->setProperty("helpPage", page);
}

QString helpPageOf(const QWidget *window, const QString &programPage)
{
    // The property is read from the top-level window, so a child widget inside a tagged window
    // finds the page too. A null or untagged window gets programPage.
    const QString page = window ? window->window()->property("helpPage").toString() : QString();
    return page.isEmpty() ? programPage : page;
}

bool openHelp(Desktop &desktop, const QString &helpFile, const QString &guidePage)
{
    // An installed help file always wins. When the system fails to open it, the result is false,
    // with no fallback to the help window.
    if (QFileInfo(helpFile).isFile())
        return desktop.openPath(helpFile);
    return HelpWindow::showPage(guidePage);
}
