#pragma once
// The control panel ("УПРАВЛЕНИЕ"): the breaker's picture of its state, the
// command buttons of select-before-operate with the select countdown, the
// latch resets, and the SWITCH rows (choices, indicators, headings).
#include <QHash>
#include <QWidget>

class ControlPanel;
class MeasurementDevice;
class QLabel;
class QPushButton;

// The pictures "SWFON" (89 × 239) and "SWNONE", "SWON", "SW2ON", "SWOFF",
// "SW2OFF" (51 × 51), drawn in code.
QImage breakerImage(const QString &name);

class ControlView : public QWidget
{
    Q_OBJECT
public:
    explicit ControlView(MeasurementDevice &device, QWidget *parent = nullptr);

    // The user's commands go to the gate (select and choices start operation 13).
    std::function<void(int code)> startOperation;

public Q_SLOTS:
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildRows();
    QPushButton *commandButton(const char *name, const QString &text, int top);

    MeasurementDevice &m_device;
    ControlPanel &m_panel;
    QPushButton *m_on, *m_off, *m_select, *m_relays, *m_leds;
    QLabel *m_delay;
    QHash<int, QWidget *> m_rowWidgets; // by SWITCH index
};
