#pragma once
// The record view ("Просмотр осциллограммы"): a stored record drawn as
// RecordPlot draws it, with two cursors, zoom and pan, and a table of what
// the cursors show: per analog channel the instantaneous value and the RMS
// and angle of the fundamental over the cycle before the cursor, per digital
// channel its state; and the time between the cursors.
//
// Mouse: a left click puts the cursor, a right click the second cursor; a
// drag pans, the wheel zooms around the mouse. Keys: left and right move the
// cursor by a sample (with Shift by ten), "+" and "-" zoom, Home fits. The
// check box of a channel's name in the table shows or hides its trace.
#include "recorder/comtraderecord.h"
#include "recorder/ui/recordplot.h"

#include <QWidget>

class QAction;
class QLabel;
class QTableWidget;

class RecordCanvas : public QWidget
{
    Q_OBJECT
public:
    RecordCanvas(const ComtradeRecord &record, PlotView &view, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(900, 520); }

    // Zooms by factor (below 1: in) around a time in milliseconds from the trigger.
    void zoom(double factor, double aroundMs);
    void fit();
    // Moves the cursor by a count of samples (it starts at the trigger).
    void stepCursor(int samples);
    void setCursorAt(double ms, bool second);

Q_SIGNALS:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    RecordPlot plot() const;
    void setRange(double fromMs, double toMs);
    double snap(double ms) const; // to the nearest sample

    const ComtradeRecord &m_record;
    PlotView &m_view;
    QPoint m_pressAt;
    double m_pressFrom = 0, m_pressTo = 0;
    bool m_dragging = false;
};

class RecordView : public QWidget
{
    Q_OBJECT
public:
    explicit RecordView(QWidget *parent = nullptr);

    // Reads the ".CFG" and its ".DAT" and shows them; false with the reason.
    bool open(const QString &cfgPath, QString *error);
    void display(ComtradeRecord record, const QString &path);

    RecordCanvas *canvas() const { return m_canvas; }
    QTableWidget *values() const { return m_values; }
    const PlotView &view() const { return m_view; }
    QString cursorText() const;

private:
    void fillValues();
    void applyChoice(); // the channels whose names are checked are drawn

    ComtradeRecord m_record;
    PlotView m_view;
    RecordCanvas *m_canvas = nullptr;
    QTableWidget *m_values = nullptr;
    QLabel *m_status = nullptr;
    QAction *m_secondary = nullptr;
};
