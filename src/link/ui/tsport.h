#pragma once
// The port settings window ("Настройка порта"): shows the connection settings,
// checks what was typed and stores it on "Да"; "Нет" puts the stored values back.
#include <QDialog>
#include <functional>

class Connection;
class DialogService;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TSPort : public QDialog
{
    Q_OBJECT
public:
    TSPort(Connection &connection, DialogService &dialogs, QWidget *parent = nullptr);

    // Fills the lists with the ports found and selects the stored values;
    // without ports every connection control is disabled.
    void FillPortLists(const QStringList &ports);
    // The "Настройки" command: fill the lists, then show the window modally.
    int ShowPortDialog(const QStringList &ports);

    // Before the lists are filled: the open configuration may supply the
    // Modbus address, rate and parity (it changes the stored values).
    std::function<void(Connection &)> readConfigurationInfo;
    // On "Да", the Modbus choices go into the open configuration; false keeps
    // the window open (the configuration has said why).
    std::function<bool(const QString &address, const QString &rate, const QString &parity)> copyToConfiguration;

Q_SIGNALS:
    // New settings were stored; modbus tells the mode (switch control is
    // offered only over Modbus).
    void confirmed(bool modbus);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ButOkClick();
    void ButNoClick();
    void loadControls();
    void updateEnabled();
    bool refuse(QLineEdit *edit, const struct InputError &error);

    Connection &m_connection;
    DialogService &m_dialogs;
    QRadioButton *m_usbMode;
    QRadioButton *m_modbusMode;
    QLineEdit *m_timeOut;
    QCheckBox *m_autoPort;
    QComboBox *m_usbName;
    QComboBox *m_usbBaud;
    QLineEdit *m_address;
    QComboBox *m_modbusName;
    QComboBox *m_modbusBaud;
    QComboBox *m_modbusParity;
    QPushButton *m_ok;
    QPushButton *m_no;
};
