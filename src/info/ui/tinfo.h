#pragma once
// The information window ("Информация"): the device's identity beside the
// open configuration's, row by row. Showing it starts the information query
// (through the gate, so that it waits for an auto-read poll); "Да" clears the
// values and closes it, the close box keeps them.
#include <QDialog>
#include <functional>

class DeviceInfo;
class QLabel;

class TInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TInfo(DeviceInfo &info, QWidget *parent = nullptr);

    // Operation 11 through the gate (the main window gives StartOperation).
    std::function<void()> startQuery;

    QString deviceText(int row) const;
    QString fileText(int row) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ButCloseClick();
    void refresh();

    DeviceInfo &m_info;
    QList<QLabel *> m_device;
    QList<QLabel *> m_file;
};
