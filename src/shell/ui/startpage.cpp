/*
 * Builds the page the main window shows while no configuration is complete: an open button, a read
 * button with the port text beside it, and a list of recent files. Button clicks and the
 * activation of an enabled list item become the three signals. The owner fills the list and the
 * port text through setRecentFiles and setPortText, and it can reach the widgets through the
 * getters. Each list item shows its path with native separators and keeps the path as given in its
 * item data, which is what recentChosen carries.
 */
#include "shell/ui/startpage.h"

#include "common/ui/fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

StartPage::StartPage(QWidget *parent)
    : QWidget(parent), m_open(new QPushButton(QStringLiteral("Открыть файл…"), this)),
      m_read(new QPushButton(QStringLiteral("Считать с устройства"), this)), m_port(new QLabel(this)),
      m_recent(new QListWidget(this))
{
    setObjectName(QStringLiteral("StartPage"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    m_open->setObjectName(QStringLiteral("StartOpen"));
    m_read->setObjectName(QStringLiteral("StartRead"));
    m_port->setObjectName(QStringLiteral("StartPort"));
    m_recent->setObjectName(QStringLiteral("StartRecent"));
    // Neither button is narrower than its own text hint plus 24 pixels.
    for (QPushButton *button : {m_open, m_read})
        button->setMinimumWidth(button->sizeHint().width() + 24);
    auto *title = new QLabel(QStringLiteral("Конфигурация не открыта"), this);
    // The title is 4 pixels larger than the label's font when that size is in pixels; for a
    // point-sized font pixelSize is -1, so a fixed 17 is used.
    title->setFont(fonts::bold(title->font(), title->font().pixelSize() > 0 ? title->font().pixelSize() + 4 : 17));
    auto *recentCaption = new QLabel(QStringLiteral("Последние файлы:"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(m_open, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Файл уставок (*.suz, *.xml)"), this), 0, 1);
    grid->addWidget(m_read, 1, 0);
    grid->addWidget(m_port, 1, 1);
    grid->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(title);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(recentCaption);
    layout->addWidget(m_recent, 1);

    connect(m_open, &QPushButton::clicked, this, &StartPage::openRequested);
    connect(m_read, &QPushButton::clicked, this, &StartPage::readRequested);
    connect(m_recent, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // Items that setRecentFiles disabled are ignored, so a missing file never produces
        // recentChosen.
        if (item->flags() & Qt::ItemIsEnabled)
            Q_EMIT recentChosen(item->data(Qt::UserRole).toString());
    });
}

void StartPage::setRecentFiles(const QStringList &files)
{
    // The whole list is rebuilt on each call, and existence is checked only now, so a file removed
    // later stays enabled until the next call.
    m_recent->clear();
    for (const QString &path : files) {
        auto *item = new QListWidgetItem(QDir::toNativeSeparators(path), m_recent);
        item->setData(Qt::UserRole, path);
        // isFile is false both for a missing path and for a directory, so both are greyed out.
        if (!QFileInfo(path).isFile()) {
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            item->setToolTip(QStringLiteral("Файл не найден"));
        }
    }
}

void StartPage::setPortText(const QString &text)
{
    m_port->setText(QStringLiteral("Порт: ") + text);
}
