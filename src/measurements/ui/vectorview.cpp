/*
 * Shows the diagram for the board's rows. The layout is worked out again from the current rows and
 * size on each paint and on each DrawVectorDiagram call. DrawVectorDiagram updates the two scale
 * labels and schedules a repaint, and resizing moves the labels and calls it. The pop-up menu sets
 * the background both here and on the board.
 */
#include "measurements/ui/vectorview.h"

#include "measurements/measurementboard.h"
#include "measurements/ui/vectorpainter.h"
#include "measurements/vectordiagram.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

namespace {

// The strip above the picture that holds the Imax and Umax labels.
constexpr int kLabelsHeight = 20;

} // namespace

QColor VectorView::defaultBackground()
{
    return QColor(0xF0, 0xF0, 0xF0);
}

VectorView::VectorView(MeasurementBoard &board, QWidget *parent)
    : QWidget(parent), m_board(board), m_background(defaultBackground()), m_current(new QLabel(this)),
      m_voltage(new QLabel(this))
{
    setObjectName(QStringLiteral("VectorView"));
    m_current->setObjectName(QStringLiteral("ImaxLab"));
    m_voltage->setObjectName(QStringLiteral("UmaxLab"));
    setMinimumWidth(200);
    DrawVectorDiagram();
}

int VectorView::side() const
{
    // The picture is as large as both the width and the height below the label strip allow, and
    // never less than 20 pixels.
    return qMax(20, qMin(width(), height() - kLabelsHeight));
}

void VectorView::DrawVectorDiagram()
{
    const VectorDiagram d = layoutVectorDiagram(m_board.rows(), side());
    m_current->setText(d.currentLabel());
    m_voltage->setText(d.voltageLabel());
    m_current->adjustSize();
    m_voltage->adjustSize();
    update();
}

void VectorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const VectorDiagram d = layoutVectorDiagram(m_board.rows(), side());
    // The square is centred horizontally and starts below the label strip.
    painter.translate((width() - d.width) / 2, kLabelsHeight);
    paintVectorDiagram(painter, d, m_background);
}

void VectorView::resizeEvent(QResizeEvent *)
{
    m_current->move(5, 2);
    // The voltage label is right-aligned 5 pixels from the edge, using the label's width at this
    // moment.
    m_voltage->move(width() - m_voltage->width() - 5, 2);
    DrawVectorDiagram();
}

void VectorView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Изменить цвет фона"), this, [this] {
        const QColor c = QColorDialog::getColor(m_background, this);
        if (c.isValid()) {
            m_background = c;
            // Masking drops the alpha byte from the QRgb, so the board keeps a plain 24-bit RGB
            // value.
            m_board.background = c.rgb() & 0xFFFFFF;
            update();
        }
    });
    menu.addAction(QStringLiteral("Цвет фона по умолчанию"), this, [this] {
        m_background = defaultBackground();
        m_board.background = m_background.rgb() & 0xFFFFFF;
        update();
    });
    menu.exec(event->globalPos());
}
