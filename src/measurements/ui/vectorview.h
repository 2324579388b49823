#pragma once
// The vector diagram panel: a square picture as wide as the panel, drawn
// from the measurement rows, with the current and voltage scales above it and
// the background colour on its pop-up menu.
#include <QColor>
#include <QWidget>

class MeasurementBoard;
class QLabel;

class VectorView : public QWidget
{
    Q_OBJECT
public:
    explicit VectorView(MeasurementBoard &board, QWidget *parent = nullptr);

    QColor background() const { return m_background; }
    static QColor defaultBackground();

public Q_SLOTS:
    void DrawVectorDiagram();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int side() const;

    MeasurementBoard &m_board;
    QColor m_background;
    QLabel *m_current;
    QLabel *m_voltage;
};
