// The main window's "Считать"/"Записать" and the information window, through
// the operation gate, against vdevice; the password typed into its window.
#include "windowrig.h"

#include "common/codec.h"
#include "info/ui/tinfo.h"
#include "link/connection.h"
#include "link/ui/passworddialog.h"
#include "link/ui/tsport.h"
#include "shell/programfolders.h"
#include "settings/ui/menupages.h"
#include "settings/ui/menupanel.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTimer>
#include <QtTest>

class TestDeviceWindow : public QObject, private WindowRig
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readThenWriteThroughMenus();
    void informationWindow();
    void lostConnectionFreesTheGate();
    void pagesBuiltOncePerShow();
    void adminModeFromALaterStartTraces();
    void failureMessageEndsItsTrace();
    void missingConfiguredPortOpensPortWindow();

private:
    void readFromADeviceThatFallsSilent();
};

// "Считать" from a device that falls silent after three replies: the read
// ends with "Ошибка соединения".
void TestDeviceWindow::readFromADeviceThatFallsSilent()
{
    device.stop();
    QVERIFY(device.start("usb", {"--silent-after", "3"}));
    dialogs.answers = {DialogResult::YesAll};
    trigger("ReadM");
    waitIdle();
    QCOMPARE(dialogs.shown.last().caption, QStringLiteral("Ошибка соединения"));
}

void TestDeviceWindow::init()
{
    QVERIFY(device.start("usb"));
    openWindow();
}

void TestDeviceWindow::cleanup()
{
    closeWindow();
}

// Config.ini names a port that is not there: the user is told and the port
// window comes up; nothing switches to another port behind the user's back.
void TestDeviceWindow::missingConfiguredPortOpensPortWindow()
{
    QTemporaryDir other;
    const QString missing = other.filePath("gone");
    IniFile ini;
    ini.setValue("USB", "PortName", missing);
    QVERIFY(ini.save(configIniPath(other.path() + '/')));
    TestDialogs otherDialogs;
    TMainSetup setup;
    setup.WorkFolder = other.path() + '/';
    setup.programFolder = other.path();
    setup.dialogs = &otherDialogs;
    setup.chooser = &chooser;
    setup.desktop = &desktop;
    TMain window(setup);
    int portWindows = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<TSPort *>(QApplication::activeModalWidget())) {
            ++portWindows;
            w->reject();
        }
    });
    closer.start(20);
    auto *windows = new DeviceWindows(window, otherDialogs);
    QTRY_COMPARE_WITH_TIMEOUT(portWindows, 1, 10000);
    QCOMPARE(otherDialogs.shown.size(), 1);
    QCOMPARE(otherDialogs.shown.first().caption, QStringLiteral("Настройка порта"));
    QVERIFY(otherDialogs.shown.first().text.contains(missing));
    QCOMPARE(windows->connection().portParams().name, missing); // the device's port is listed, yet not taken
    QVERIFY(windows->connection().ports().contains(device.linkPath));
    // The configured port of the main rig is there: no word about it.
    QVERIFY(dialogs.shown.isEmpty());
}

void TestDeviceWindow::readThenWriteThroughMenus()
{
    dialogs.answers = {DialogResult::YesAll};
    trigger("ReadM");
    waitIdle();
    QCOMPARE(dialogs.lastText(), QStringLiteral("Данные успешно считаны"));
    QVERIFY(main->config().isOpen());
    QCOMPARE(main->windowTitle(), QStringLiteral("ТЗР-7"));

    // The password window comes up: a wrong password first, then the right one.
    QStringList typed{"0000", "1234"};
    int windows = 0;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<PasswordDialog *>(QApplication::activeModalWidget());
        if (!dialog || typed.isEmpty())
            return;
        ++windows;
        dialog->edit()->setText(typed.takeFirst());
        dialog->ButOkClick();
    });
    typist.start(20);
    dialogs.answers = {DialogResult::YesAll};
    trigger("WriteM");
    waitIdle();
    QCOMPARE(windows, 2);
    QCOMPARE(dialogs.lastText(), QStringLiteral("Данные успешно записаны"));
    QVERIFY(device.log().contains("GETID \"1234\""));
    QVERIFY(device.log().lastIndexOf("GETSUBITEMS") > device.log().lastIndexOf("SAVE"));
}

void TestDeviceWindow::informationWindow()
{
    TInfo &info = devices->infoWindow();
    Q_EMIT main->deviceInfoRequested();
    waitIdle();
    QTRY_COMPARE(info.deviceText(1), QStringLiteral("ТЗР-7"));
    QCOMPARE(info.deviceText(4), QStringLiteral("1.07"));
    QCOMPARE(info.fileText(1), QStringLiteral("---"));
    QPushButton *yes = info.findChild<QPushButton *>("ButClose");
    QVERIFY(yes);
    yes->click();
    QCOMPARE(info.deviceText(1), QStringLiteral("---"));
    QVERIFY(!info.isVisible());
}

// "kwerd" handed over by a later start reaches the link: the next operation is traced.
void TestDeviceWindow::adminModeFromALaterStartTraces()
{
    const QString trace = work->path() + QStringLiteral("/Debug.txt");
    main->receiveCommandLine({QStringLiteral("kwerd")});
    QVERIFY(main->AdminMode());
    Q_EMIT main->deviceInfoRequested();
    waitIdle();
    QTRY_VERIFY(QFile::exists(trace));
}

// In administrator mode the message a failed read ends with is written into
// that read's trace, after the exchanges that led to it.
void TestDeviceWindow::failureMessageEndsItsTrace()
{
    const QString trace = work->path() + QStringLiteral("/Debug.txt");
    main->receiveCommandLine({QStringLiteral("kwerd")});
    readFromADeviceThatFallsSilent();
    if (QTest::currentTestFailed())
        return;
    QFile file(trace);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = cp1251::decode(file.readAll());
    const qsizetype message = text.lastIndexOf(QStringLiteral("-[MSG]: Ошибка соединения: Устройство не отвечает"));
    QVERIFY2(message > 0, qPrintable(text.right(400)));
    QVERIFY(message > text.lastIndexOf(QStringLiteral("-[TX]: ")));
}

// After "Ошибка соединения" the gate is free: the next operation runs at once.
void TestDeviceWindow::lostConnectionFreesTheGate()
{
    readFromADeviceThatFallsSilent();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(main->gate().runningOperation(), int(OpNone));
    QVERIFY(main->gate().StartOperation(OpDeviceInfo));
    QCOMPARE(main->gate().PendingOperation(), int(OpNone));
    waitIdle();
}

// Reading the device builds no page rows while the pages are hidden, then the
// page on show once; a page opened later is built once, and a re-read of the
// current menu updates its rows in place.
void TestDeviceWindow::pagesBuiltOncePerShow()
{
    main->show();
    MenuPages &pages = *main->pages();
    const int before = pages.pageBuilds();
    dialogs.answers = {DialogResult::YesAll};
    trigger("ReadM");
    waitIdle();
    QCOMPARE(dialogs.lastText(), QStringLiteral("Данные успешно считаны"));
    const int menus = main->config().MenuCount();
    QVERIFY(menus >= 5);
    QCOMPARE(pages.pageBuilds() - before, 1);
    int shown = 0; // a hidden page has no tab and is never opened
    for (int m = 0; m < menus; ++m)
        shown += main->config().menu(m).visible ? 1 : 0;
    for (int round = 0; round < 2; ++round)
        for (int m = 0; m < menus; ++m)
            pages.setActiveMenu(m);
    QCOMPARE(pages.pageBuilds() - before, shown);
    pages.setActiveMenu(1);
    TMenuPanel *row = pages.panel(RowRef{1, 0});
    QVERIFY(row);
    dialogs.answers = {DialogResult::Yes};
    trigger("ReadM");
    waitIdle();
    QCOMPARE(dialogs.lastText(), QStringLiteral("Данные успешно считаны"));
    QCOMPARE(pages.panel(RowRef{1, 0}), row); // the same widget, refreshed
    QCOMPARE(pages.pageBuilds() - before, shown);
}

QTEST_MAIN(TestDeviceWindow)
#include "test_window.moc"
