/*
 * Builds the port settings dialog with its USB and Modbus groups and fills the controls from
 * Connection's stored settings and port list. On OK it checks the timeout and the address, then
 * stores a changed copy through Connection::store. loadControls is the only path from stored
 * values into the widgets. It runs after the lists are filled and on No, Escape and the close box,
 * so typed text is kept only when OK succeeds. updateEnabled follows the mode buttons and the
 * auto-port box. The two optional callbacks let an open configuration supply the Modbus values and
 * receive them.
 */
#include "link/ui/tsport.h"

#include "common/dialogservice.h"
#include "link/bitrates.h"
#include "link/connection.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same widget, so creating and naming fit in one expression.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A named line edit whose tooltip shows the expected range. The value itself is checked only in
// ButOkClick.
QLineEdit *edit(const char *name, int maxLength, const QString &hint)
{
    QLineEdit *e = named(new QLineEdit, name);
    e->setMaxLength(maxLength);
    e->setToolTip(hint);
    return e;
}

// The first item equal to text without regard to case, else the first item.
void select(QComboBox *box, const QString &text)
{
    int index = 0;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    // An empty list gives index -1, so nothing is selected. A stored name that is not in the list,
    // such as a port no longer present, falls back to item 0.
    box->setCurrentIndex(box->count() > 0 ? index : -1);
}

void fill(QComboBox *box, const QStringList &items, const QString &selected)
{
    box->clear();
    box->addItems(items);
    select(box, selected);
}

} // namespace

TSPort::TSPort(Connection &connection, DialogService &dialogs, QWidget *parent)
    : QDialog(parent), m_connection(connection), m_dialogs(dialogs)
{
    setObjectName("TSPort");
    setWindowTitle(QStringLiteral("Настройка порта"));
    setFixedSize(224, 422);

    m_usbMode = named(new QRadioButton("USB"), "USBmode");
    m_modbusMode = named(new QRadioButton("MODBUS"), "ModBusmode");
    m_timeOut = edit("TimeOutEdit", 5, "1 .. 10000");
    m_autoPort = named(new QCheckBox(QStringLiteral("Автопоиск порта")), "AutoPort");
    m_usbName = named(new QComboBox, "USBnameBox");
    m_usbBaud = named(new QComboBox, "USBbaudBox");
    m_address = edit("ModBusAddress", 3, "1 .. 247");
    m_modbusName = named(new QComboBox, "ModBusNameBox");
    m_modbusBaud = named(new QComboBox, "ModBusBaudBox");
    m_modbusParity = named(new QComboBox, "ModBusParityBox");
    m_ok = named(new QPushButton(QStringLiteral("Да")), "ButOk");
    m_no = named(new QPushButton(QStringLiteral("Нет")), "ButNo");
    m_ok->setDefault(true);

    auto *modeGroup = new QGroupBox(QStringLiteral("Тип подключения"));
    auto *modeLayout = new QVBoxLayout(modeGroup);
    auto *radios = new QHBoxLayout;
    radios->addWidget(m_usbMode);
    radios->addWidget(m_modbusMode);
    modeLayout->addLayout(radios);
    auto *timeOutRow = new QHBoxLayout;
    timeOutRow->addWidget(new QLabel("Timeout:"));
    timeOutRow->addWidget(m_timeOut);
    timeOutRow->addWidget(new QLabel("msec"));
    modeLayout->addLayout(timeOutRow);

    auto *usbGroup = new QGroupBox("USB");
    auto *usbLayout = new QFormLayout(usbGroup);
    usbLayout->addRow(m_autoPort);
    usbLayout->addRow(QStringLiteral("Порт:"), m_usbName);
    usbLayout->addRow(QStringLiteral("Битрейт:"), m_usbBaud);

    auto *modbusGroup = new QGroupBox("MODBUS");
    auto *modbusLayout = new QFormLayout(modbusGroup);
    modbusLayout->addRow(QStringLiteral("Адрес:"), m_address);
    modbusLayout->addRow(QStringLiteral("Порт:"), m_modbusName);
    modbusLayout->addRow(QStringLiteral("Битрейт:"), m_modbusBaud);
    modbusLayout->addRow(QStringLiteral("Четность:"), m_modbusParity);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_no);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(modeGroup);
    layout->addWidget(usbGroup);
    layout->addWidget(modbusGroup);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_usbMode, &QRadioButton::toggled, this, &TSPort::updateEnabled);
    connect(m_autoPort, &QCheckBox::toggled, this, &TSPort::updateEnabled);
    connect(m_ok, &QPushButton::clicked, this, &TSPort::ButOkClick);
    connect(m_no, &QPushButton::clicked, this, &TSPort::ButNoClick);
}

void TSPort::FillPortLists(const QStringList &ports)
{
    // Connection keeps the list, so ports() answers for updateEnabled and ButOkClick later, and
    // loadControls reads it back just below.
    m_connection.FillPortLists(ports);
    loadControls();
}

int TSPort::ShowPortDialog(const QStringList &ports)
{
    // Runs before the lists are filled, so the values the configuration changes are the ones
    // loadControls shows.
    if (readConfigurationInfo)
        readConfigurationInfo(m_connection);
    FillPortLists(ports);
    return exec();
}

void TSPort::loadControls()
{
    const ConnectionSettings &s = m_connection.settings;
    const QStringList &ports = m_connection.ports();
    fill(m_usbName, ports, s.usbPortName);
    fill(m_modbusName, ports, s.modbusPortName);
    fill(m_usbBaud, bitrates::names(), s.usbBitRate);
    fill(m_modbusBaud, bitrates::names(), s.modbusBitRate);
    fill(m_modbusParity, parity::names(), s.modbusParity);
    m_address->setText(s.modbusAddress);
    m_timeOut->setText(s.TimeOut);
    m_autoPort->setChecked(m_connection.AutoPort);
    (s.ModbusMode ? m_modbusMode : m_usbMode)->setChecked(true);
    updateEnabled();
}

void TSPort::updateEnabled()
{
    // With no ports every connection control is disabled. The USB port and rate boxes are also
    // disabled in Modbus mode and while auto-port is checked.
    const bool ports = !m_connection.ports().isEmpty();
    const bool modbus = m_modbusMode->isChecked();
    m_usbMode->setEnabled(ports);
    m_modbusMode->setEnabled(ports);
    m_timeOut->setEnabled(ports);
    m_autoPort->setEnabled(ports && !modbus);
    m_usbName->setEnabled(ports && !modbus && !m_autoPort->isChecked());
    m_usbBaud->setEnabled(ports && !modbus && !m_autoPort->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(m_address), static_cast<QWidget *>(m_modbusName),
                       static_cast<QWidget *>(m_modbusBaud), static_cast<QWidget *>(m_modbusParity)})
        w->setEnabled(ports && modbus);
}

// Shows the error, then selects the field's text and focuses it so it can be retyped at once.
// Always returns false.
bool TSPort::refuse(QLineEdit *field, const InputError &error)
{
    m_dialogs.ShowDialog(error.caption, error.text, error.icon);
    field->selectAll();
    field->setFocus();
    return false;
}

void TSPort::ButOkClick()
{
    // Without ports there is nothing to store, and the window stays open.
    if (m_connection.ports().isEmpty())
        return;
    // If the configuration refuses, nothing below runs and the stored connection settings stay as
    // they were.
    if (copyToConfiguration
        && !copyToConfiguration(m_address->text(), m_modbusBaud->currentText(), m_modbusParity->currentText()))
        return;
    // A copy is edited, so a refused field returns before store and leaves m_connection.settings
    // untouched.
    ConnectionSettings s = m_connection.settings;
    // The copy's field is handed over to receive the checked value. A returned error carries the
    // caption, text and icon that refuse shows.
    if (const auto error = checkTimeOut(m_timeOut->text(), &s.TimeOut)) {
        refuse(m_timeOut, *error);
        return;
    }
    if (const auto error = checkAddress(m_address->text(), &s.modbusAddress)) {
        refuse(m_address, *error);
        return;
    }
    s.ModbusMode = m_modbusMode->isChecked();
    s.usbPortName = m_usbName->currentText();
    s.usbBitRate = m_usbBaud->currentText();
    s.modbusPortName = m_modbusName->currentText();
    s.modbusBitRate = m_modbusBaud->currentText();
    s.modbusParity = m_modbusParity->currentText();
    s.usbPortSaved = s.modbusPortSaved = true; // chosen by the user
    m_connection.AutoPort = m_autoPort->isChecked();
    m_connection.store(s);
    // Emitted before accept, so receivers run while the window is still open and the new settings
    // are already stored.
    Q_EMIT confirmed(s.ModbusMode);
    accept();
}

// Typed text never survives a cancel: the stored values go back into the controls.
void TSPort::ButNoClick()
{
    loadControls();
    reject();
}

// Escape and Enter are handled here rather than by QDialog. Escape restores the stored values, and
// Enter runs the same checks as the OK button.
void TSPort::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        ButNoClick();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ButOkClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSPort::closeEvent(QCloseEvent *event)
{
    loadControls(); // the close box cancels
    QDialog::closeEvent(event);
}
