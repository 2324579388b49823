/*
 * A fixed-size dialog shows the DeviceInfo rows in a three-column grid: captions, device values
 * and file values under two bold headings, with the close button spanning the last row. It rereads
 * every label whenever DeviceInfo emits changed, and it starts the query when shown.
 */
#include "info/ui/tinfo.h"

#include "common/ui/helpwindow.h"
#include "info/deviceinfo.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TInfo::TInfo(DeviceInfo &info, QWidget *parent) : QDialog(parent), m_info(info)
{
    setWindowTitle(QStringLiteral("Информация"));
    setHelpPage(this, QStringLiteral("guide-device.md"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    auto *grid = new QGridLayout(this);
    auto bold = [](const QString &text) {
        auto *label = new QLabel(text);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        return label;
    };
    grid->addWidget(bold(QStringLiteral("Устройство")), 0, 1);
    grid->addWidget(bold(QStringLiteral("Файл")), 0, 2);
    for (int row = 1; row <= DeviceInfo::kRows; ++row) {
        grid->addWidget(new QLabel(DeviceInfo::caption(row)), row, 0);
        m_device.append(new QLabel);
        m_file.append(new QLabel);
        grid->addWidget(m_device.last(), row, 1);
        grid->addWidget(m_file.last(), row, 2);
    }
    auto *close = new QPushButton(QStringLiteral("Да"));
    close->setObjectName(QStringLiteral("ButClose"));
    connect(close, &QPushButton::clicked, this, &TInfo::ButCloseClick);
    grid->addWidget(close, DeviceInfo::kRows + 1, 0, 1, 3, Qt::AlignCenter);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(&m_info, &DeviceInfo::changed, this, &TInfo::refresh);
    // Also run once at construction, so the labels show the current values before any change
    // signal arrives.
    refresh();
}

QString TInfo::deviceText(int row) const
{
    // Rows are 1-based, matching DeviceInfo::caption.
    return m_device.at(row - 1)->text();
}

QString TInfo::fileText(int row) const
{
    return m_file.at(row - 1)->text();
}

void TInfo::refresh()
{
    for (int row = 1; row <= DeviceInfo::kRows; ++row) {
        m_device[row - 1]->setText(m_info.deviceRow(row));
        m_file[row - 1]->setText(m_info.fileRow(row));
    }
}

void TInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for starts the query; a spontaneous one from the window system,
    // such as restoring from minimized, does not.
    if (!event->spontaneous() && startQuery)
        startQuery();
}

void TInfo::ButCloseClick()
{
    m_info.ClearInfo();
    close();
}
