#pragma once
// The measurement window "ИЗМЕРЕНИЕ И КОНТРОЛЬ": the measured and calculated
// quantities with their limit alarms, the vector diagram or the control
// panel, the checks with the device clock. It shows the measurement model
// and forwards the user's commands; the chains are MeasurementDevice's.
#include <QMainWindow>
#include <functional>

class ControlView;
class DialogService;
class MeasurementDevice;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class VectorView;

class TMsr : public QMainWindow
{
    Q_OBJECT
public:
    TMsr(MeasurementDevice &device, DialogService &dialogs, QWidget *parent = nullptr);

    // Filled by the shell: the gate's measurement auto-read and operations,
    // the sound seam, and whether the link is Modbus.
    std::function<void(bool on)> setAutoRead;
    std::function<bool()> autoReadOn;
    std::function<void(int code)> startOperation;
    std::function<void(const QString &alias)> playSound;
    std::function<bool()> modbusMode;
    // "Сохр. карту памяти" (the shell's file dialog and folders).
    std::function<void()> saveMap;

    // One tick of the system timer: the select countdown and the alarms.
    void systemTick();
    // Auto-read was switched on or off (by the user, a failure, the gate).
    void autoReadChanged(bool on);
    // The read commands follow the gate's controls.
    void setControlsEnabled(bool enabled);

    void ToggleMeasurementAutoRead();
    void showVector(bool on);
    void showControl(bool on);
    void showChecks(bool on);

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void rebuildRows();
    void refreshRows();
    void rebuildChecks();
    void refreshChecks();
    void rowMenu(int row, bool onPrimary, const QPoint &at);
    void EditAlarms(int row);
    void SelectChannels();
    void fitWidth();

    MeasurementDevice &m_device;
    DialogService &m_dialogs;
    QToolButton *m_getMsr, *m_startMsr, *m_arrow, *m_swich, *m_ctr;
    QPushButton *m_soundOff;
    QLabel *m_led;
    QAction *m_readM, *m_autoReadM, *m_readFileM, *m_saveRepM, *m_vektorM, *m_swichM, *m_controlM, *m_clearM, *m_onTopM;
    QCheckBox *m_all;
    QScrollArea *m_msrScroll, *m_ctrScroll;
    QWidget *m_msrRows, *m_ctrRows, *m_arrowPanel, *m_ctrPanel;
    QLabel *m_arrowCaption;
    QStackedWidget *m_stack;
    VectorView *m_vector;
    ControlView *m_control;
    QList<QWidget *> m_rowWidgets;
    QList<QLineEdit *> m_checkFields;
    QLineEdit *m_date = nullptr, *m_time = nullptr;
    bool m_remembered = false; // auto-read was on when the window closed
    bool m_controls = true;
};
