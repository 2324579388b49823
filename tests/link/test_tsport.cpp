/*
 * Exercises the TSPort port settings window against a Connection and a ScriptedDialogService. Each
 * test fills the port lists with FillPortLists, then sets controls found by object name and clicks
 * ButOk or ButNo. On ButOk the typed timeout and Modbus address are checked. A refused value shows
 * a message captioned with the window title and leaves c.settings as it was, while values that all
 * pass are written to the settings and confirmed is emitted with true. ButNo puts the controls
 * back to the stored settings, and the copyToConfiguration callback can refuse the confirmation.
 */
#include "common/dialogservice.h"
#include "link/connection.h"
#include "link/ui/tsport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

class TestTSPort : public QObject
{
    Q_OBJECT

    template <typename T>
    static T *control(TSPort &w, const char *name)
    {
        // qFatal ends the whole run when a control is not found, so a renamed object name fails at
        // once instead of through a null pointer.
        T *c = w.findChild<T *>(name);
        if (!c)
            qFatal("no control %s", name);
        return c;
    }

private Q_SLOTS:
    void fillsAndSelects()
    {
        Connection c;
        // The stored name "com3" selects "COM3", so the match ignores case.
        c.settings.usbPortName = "com3";
        c.settings.modbusPortName = "COM9"; // not there: the first port is selected
        ScriptedDialogService dialogs;
        TSPort w(c, dialogs);
        // The list keeps the given order rather than sorting it, which is why COM10 becomes the
        // first port and the Modbus fallback.
        w.FillPortLists({"COM10", "COM2", "COM3"});
        QCOMPARE(w.windowTitle(), "Настройка порта");
        QCOMPARE(control<QComboBox>(w, "USBnameBox")->currentText(), "COM3");
        QCOMPARE(control<QComboBox>(w, "ModBusNameBox")->currentText(), "COM10");
        // With a default Connection, the window shows 115200 out of 16 rates, parity "Нет" and a
        // timeout of 750.
        QCOMPARE(control<QComboBox>(w, "USBbaudBox")->currentText(), "115200");
        QCOMPARE(control<QComboBox>(w, "USBbaudBox")->count(), 16);
        QCOMPARE(control<QComboBox>(w, "ModBusParityBox")->currentText(), "Нет");
        QCOMPARE(control<QLineEdit>(w, "TimeOutEdit")->text(), "750");
        QVERIFY(control<QRadioButton>(w, "USBmode")->isChecked());
        // USB: the lists follow "Автопоиск порта"; Modbus controls are off.
        QVERIFY(!control<QComboBox>(w, "USBnameBox")->isEnabled());
        control<QCheckBox>(w, "AutoPort")->setChecked(false);
        QVERIFY(control<QComboBox>(w, "USBnameBox")->isEnabled());
        QVERIFY(!control<QLineEdit>(w, "ModBusAddress")->isEnabled());
        // Switching to Modbus enables the address and turns off the USB controls, AutoPort and the
        // USB rate among them.
        control<QRadioButton>(w, "ModBusmode")->setChecked(true);
        QVERIFY(control<QLineEdit>(w, "ModBusAddress")->isEnabled());
        QVERIFY(!control<QCheckBox>(w, "AutoPort")->isEnabled());
        QVERIFY(!control<QComboBox>(w, "USBbaudBox")->isEnabled());
    }

    void noPorts()
    {
        Connection c;
        ScriptedDialogService dialogs;
        TSPort w(c, dialogs);
        // With no ports, the status text is "---", both modes' controls are off, and ButOk neither
        // closes the window nor shows a message.
        w.FillPortLists({});
        QCOMPARE(c.LinkStatusText(), "---");
        QVERIFY(!control<QRadioButton>(w, "USBmode")->isEnabled());
        QVERIFY(!control<QCheckBox>(w, "AutoPort")->isEnabled());
        control<QPushButton>(w, "ButOk")->click();
        QCOMPARE(w.result(), 0); // "Да" does nothing
        QVERIFY(dialogs.shown().isEmpty());
    }

    // Typed values are checked on "Да"; the stored ones change only when all pass.
    void confirm_data()
    {
        QTest::addColumn<QString>("timeOut");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        // Timeout must be a whole number from 500 to 10000, and the address one from 1 to 247;
        // text that only starts with digits, such as "7a", is refused as a typing error.
        QTest::newRow("timeout 300") << "300" << "1" << "Диапазон Timeout 500 .. 10000";
        QTest::newRow("timeout half typed") << "7a" << "1" << "Ошибка ввода Timeout";
        QTest::newRow("address 0") << "900" << "0" << "Диапазон MODBUS адреса 1 .. 247";
        QTest::newRow("address text") << "900" << "x" << "Ошибка ввода MODBUS адреса";
        // Leading zeros are accepted and dropped: "0900" is stored as "900" and "007" as "7".
        QTest::newRow("good") << "0900" << "007" << "";
    }
    void confirm()
    {
        QFETCH(QString, timeOut);
        QFETCH(QString, address);
        QFETCH(QString, message);
        Connection c;
        ScriptedDialogService dialogs;
        TSPort w(c, dialogs);
        QSignalSpy confirmed(&w, &TSPort::confirmed);
        w.FillPortLists({"COM1", "COM2"});
        control<QRadioButton>(w, "ModBusmode")->setChecked(true);
        control<QLineEdit>(w, "TimeOutEdit")->setText(timeOut);
        control<QLineEdit>(w, "ModBusAddress")->setText(address);
        control<QComboBox>(w, "ModBusNameBox")->setCurrentText("COM2");
        // Parity index 2 is stored as "Чет", as the check below shows.
        control<QComboBox>(w, "ModBusParityBox")->setCurrentIndex(2);
        control<QPushButton>(w, "ButOk")->click();
        if (message.isEmpty()) {
            QVERIFY(dialogs.shown().isEmpty());
            QCOMPARE(c.settings.TimeOut, "900");
            QCOMPARE(c.settings.modbusAddress, "7");
            QCOMPARE(c.settings.modbusParity, "Чет");
            // The status text joins mode, port and address with two spaces after each comma.
            QCOMPARE(c.LinkStatusText(), "MODBUS,  COM2,  Addr: 7");
            QCOMPARE(confirmed.size(), 1);
            QCOMPARE(confirmed.first().first().toBool(), true);
        } else {
            QCOMPARE(dialogs.texts(), QStringList{message});
            QCOMPARE(dialogs.last().caption, "Настройка порта");
            QCOMPARE(c.settings.TimeOut, "750"); // the link never sees half-typed text
            QCOMPARE(c.settings.modbusAddress, "1");
            // On a refusal even the radio choice is not stored, so the link stays in USB mode.
            QCOMPARE(c.settings.ModbusMode, false);
            QCOMPARE(confirmed.size(), 0);
        }
    }

    void cancelRestores()
    {
        Connection c;
        ScriptedDialogService dialogs;
        TSPort w(c, dialogs);
        w.FillPortLists({"COM1", "COM2"});
        control<QRadioButton>(w, "ModBusmode")->setChecked(true);
        control<QLineEdit>(w, "TimeOutEdit")->setText("12");
        control<QCheckBox>(w, "AutoPort")->setChecked(false);
        control<QPushButton>(w, "ButNo")->click();
        // ButNo restores every changed control from c.settings: timeout 750, USB mode and AutoPort
        // checked.
        QCOMPARE(control<QLineEdit>(w, "TimeOutEdit")->text(), "750");
        QVERIFY(control<QRadioButton>(w, "USBmode")->isChecked());
        QVERIFY(control<QCheckBox>(w, "AutoPort")->isChecked());
        QCOMPARE(c.settings.ModbusMode, false);
        QVERIFY(dialogs.shown().isEmpty());
    }

    // The open configuration refuses the chosen rate: the window stays open.
    void configurationRefuses()
    {
        Connection c;
        ScriptedDialogService dialogs;
        TSPort w(c, dialogs);
        QStringList copied;
        w.copyToConfiguration = [&](const QString &address, const QString &rate, const QString &parity) {
            copied << address << rate << parity;
            return false;
        };
        w.FillPortLists({"COM1"});
        control<QRadioButton>(w, "ModBusmode")->setChecked(true);
        control<QPushButton>(w, "ButOk")->click();
        // The callback gets the Modbus address, rate and parity exactly as they stand in the
        // controls, here the defaults "1", "9600" and "Нет".
        QCOMPARE(copied, (QStringList{"1", "9600", "Нет"}));
        // Because the callback returned false, none of the settings are written.
        QCOMPARE(c.settings.ModbusMode, false);
    }
};

// QTEST_MAIN, not the GUI-less form, because these tests create widgets.
QTEST_MAIN(TestTSPort)
#include "test_tsport.moc"
