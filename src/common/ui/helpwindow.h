#pragma once
// The user guide in a window of its own: the shipped Markdown pages rendered
// by QTextBrowser, links between the pages followed inside it. One window per
// program, reused and raised by every "Справка".
#include <QWidget>

class Desktop;
class QTextBrowser;

// "Справка": the help file beside the program where one is installed (a
// Windows install opens it with the system), else the guide's page in the
// help window. False when neither is there or the system could not open it.
bool openHelp(Desktop &desktop, const QString &helpFile, const QString &guidePage);

// The guide page (a file name such as "guide-events.md") that help called
// from this window opens; a window that names none gets the program's page.
void setHelpPage(QWidget *window, const QString &page);
QString helpPageOf(const QWidget *window, const QString &programPage);

class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // Shows the page (a file of the guide) in the program's help window,
    // creating the window when there is none. False when the page is missing.
    static bool showPage(const QString &path);
    // The program's help window, when one has been shown.
    static HelpWindow *instance();

    QTextBrowser *browser() const { return m_browser; }

private:
    HelpWindow();

    QTextBrowser *m_browser;
};
