// Reading and writing settings with vdevice, over both channels.
#include "devicerig.h"

#include "common/xmldocument.h"
#include "settings/configuration.h"

#include <QtTest>

namespace {

const QString kDemoSettings = QStringLiteral(DEVICE_PROFILES "/demo/settings.xml");
const quint32 kInputDelay = 196611; // "Tсраб. входов, мс", float 1..100, register 274

RowRef rowOf(const Configuration &config, quint32 id)
{
    return config.FindSetting(id).ref;
}

} // namespace

class TestDeviceTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readAll_data();
    void readAll();
    void readCurrent();
    void otherDeviceTypeOffersOnlyAll();
    void garbageMenuKeepsConfiguration();
    void rereadOfAnotherMenuIsRefused();
    void unsavedAddressEditDoesNotSteerLink();
    void modbusNeedsConfiguration();
    void writeAllWithReadBack_data();
    void writeAllWithReadBack();
    void ignoredModbusErrorIsCounted();
    void lostFullReadDiscards();
    void lostWriteKeepsConfiguration();
    void failedInterdependenciesNeverWritten();
};

void TestDeviceTransfer::readAll_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("usb") << "usb";
    QTest::newRow("modbus") << "modbus";
}

void TestDeviceTransfer::readAll()
{
    QFETCH(QString, link);
    VDevice device;
    QVERIFY(device.start(link));
    DeviceRig rig(device, link == "modbus");
    if (link == "modbus")
        QVERIFY(rig.load(kDemoSettings));
    rig.dialogs.answers = {DialogResult::YesAll};
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    QVERIFY(!rig.lost);
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Данные успешно считаны"));
    QVERIFY(rig.session->transfer.outcome().done);
    QVERIFY(rig.config.isOpen());
    QCOMPARE(rig.config.DeviceName(), QStringLiteral("ТЗР-7"));
    QVERIFY(rig.config.ReadNotSaved());
    QVERIFY(rig.host.enabled);
    if (link == "usb") {
        QVERIFY(device.log().contains("GETDESCSEL"));
        QVERIFY(device.log().contains("GETSUBITEMS 50 0 0"));
        QVERIFY(rig.config.SettingsFileName().isEmpty());
    } else {
        QVERIFY(device.log().contains("01 03 01 12 00 01")); // the register of one setting
    }
}

void TestDeviceTransfer::readCurrent()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    DeviceRig rig(device);
    QVERIFY(rig.load(kDemoSettings));
    rig.session->transfer.activeMenu = [] { return 2; };
    rig.dialogs.answers = {DialogResult::Yes};
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    const DialogRequest &question = rig.dialogs.shown.first();
    QVERIFY(question.scopeChoice && question.currentAllowed);
    QCOMPARE(rig.dialogs.shown.last().caption, QStringLiteral("Считывание текущего меню"));
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Данные успешно считаны"));
    QVERIFY(!device.log().contains("GETDESCSEL"));
    QCOMPARE(device.log().count("GETSUBITEMS"), 1);
    QVERIFY(device.log().contains("GETSUBITEMS 2 0 0"));
    QCOMPARE(rig.config.SettingsFileName(), kDemoSettings); // the open configuration stays
}

void TestDeviceTransfer::otherDeviceTypeOffersOnlyAll()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    DeviceRig rig(device);
    QVERIFY(rig.load(kDemoSettings));
    rig.config.setDeviceName("ТЗР-9");
    rig.dialogs.answers = {DialogResult::Cancel};
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    const DialogRequest &question = rig.dialogs.shown.first();
    QCOMPARE(question.text, QStringLiteral("Подключено устройство: ТЗР-7\nСчитать данные?"));
    QVERIFY(question.scopeChoice);
    QVERIFY(!question.currentAllowed);
    QCOMPARE(rig.config.DeviceName(), QStringLiteral("ТЗР-9")); // refused: nothing changed

    // Over Modbus another type is not read at all.
    VDevice modbus;
    QVERIFY(modbus.start("modbus"));
    DeviceRig other(modbus, true);
    QVERIFY(other.load(kDemoSettings));
    other.config.setDeviceName("ТЗР-9");
    QVERIFY(other.run([&] { other.session->transfer.ReadSettings(); }));
    QCOMPARE(other.dialogs.lastText(), QStringLiteral("Открытая конфигурация не совпадает\nс подключенным устройством!"));
    QVERIFY(!modbus.log().contains("01 03 01"));
}

// The menu reply is garbage: the read ends with its message, the open
// configuration stays and is still marked as read and not saved.
void TestDeviceTransfer::garbageMenuKeepsConfiguration()
{
    VDevice device;
    QVERIFY(device.start("usb", {"--nul-reply", "4"}));
    DeviceRig rig(device);
    QVERIFY(rig.load(kDemoSettings));
    const int menus = rig.config.MenuCount();
    rig.session->transfer.activeMenu = [] { return 2; };
    rig.dialogs.answers = {DialogResult::Yes};
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Ошибка считывания данных"));
    QCOMPARE(rig.config.MenuCount(), menus);
    QVERIFY(rig.config.ReadNotSaved());
    QVERIFY(rig.host.enabled);
}

// The open page's settings are not the ones the device sends for that menu
// (another id): nothing is applied to them.
void TestDeviceTransfer::rereadOfAnotherMenuIsRefused()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    DeviceRig rig(device);
    QVERIFY(rig.load(kDemoSettings));
    XmlDocument document = rig.config.SettingsDocument();
    XmlNode second = document.root().children("SMENU").at(1);
    XmlNode first = second.children("S").first();
    first.setAttribute("id", "131999");
    rig.config.ClearConfiguration();
    QVERIFY(rig.config.LoadDescription(document, Configuration::File));
    rig.config.ComputeInterdependencies(rig.dialogs);
    const QString before = rig.config.row(1, 1).currentValue[0];
    rig.session->transfer.activeMenu = [] { return 2; };
    rig.dialogs.answers = {DialogResult::Yes};
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Ошибка считывания данных"));
    QCOMPARE(rig.config.row(1, 1).currentValue[0], before);
}

// An edit of "Modbus адрес" that was not saved does not decide where the
// requests go: the device at the stored address still answers.
void TestDeviceTransfer::unsavedAddressEditDoesNotSteerLink()
{
    VDevice device;
    QVERIFY(device.start("modbus"));
    DeviceRig rig(device, true);
    rig.session->info.takeLinkParameters = true;
    QVERIFY(rig.load(kDemoSettings));
    const RowRef address = rowOf(rig.config, 262148);
    rig.config.userEditText(address, "5");
    rig.config.userLeaveEditor(address);
    QVERIFY(rig.config.row(address).changed);
    QVERIFY(rig.run([&] { rig.session->ShowDeviceInfo(); }));
    QCOMPARE(rig.connection.settings.modbusAddress, QStringLiteral("1"));
    QCOMPARE(rig.session->info.deviceRow(1), QStringLiteral("ТЗР-7"));
    QCOMPARE(rig.session->info.fileRow(8), QStringLiteral("5")); // the file column shows the edit
}

void TestDeviceTransfer::modbusNeedsConfiguration()
{
    VDevice device;
    QVERIFY(device.start("modbus"));
    DeviceRig rig(device, true);
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    QCOMPARE(rig.dialogs.lastText(),
             QStringLiteral("Для подключения через MODBUS нужно открыть соответсвующую конфигурацию"));
    QVERIFY(!device.log().contains("01 03 01"));
}

void TestDeviceTransfer::writeAllWithReadBack_data()
{
    readAll_data();
}

// An edited value reaches the device, the menus are stored and read back.
void TestDeviceTransfer::writeAllWithReadBack()
{
    QFETCH(QString, link);
    VDevice device;
    QVERIFY(device.start(link));
    DeviceRig rig(device, link == "modbus");
    QVERIFY(rig.load(kDemoSettings));
    const RowRef delay = rowOf(rig.config, kInputDelay);
    QVERIFY(delay.isValid());
    rig.config.userEditText(delay, "25");
    rig.config.userLeaveEditor(delay);
    rig.session->identification.DevicePassword = "1234";
    rig.dialogs.answers = {DialogResult::YesAll};
    int barAtMessage = -1;
    rig.dialogs.onShow = [&](const DialogRequest &r) {
        if (r.text == QStringLiteral("Данные успешно записаны"))
            barAtMessage = rig.host.maximum > 0 ? 100 * rig.host.position / rig.host.maximum : 0;
    };
    QVERIFY(rig.run([&] { rig.session->transfer.WriteSettings(); }));
    QVERIFY(!rig.lost);
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Данные успешно записаны"));
    QCOMPARE(rig.session->transfer.outcome().failedCount, 0);
    // The bar is full while the success is reported, every announced step made.
    QCOMPARE(barAtMessage, 100);
    QCOMPARE(rig.host.stepsSkipped, 0);
    QCOMPARE(rig.host.position, 0);
    const QString log = device.log();
    if (link == "usb") {
        QVERIFY(log.contains("SETSVAL 3 1 196611 25"));
        QVERIFY(log.indexOf("GETSUBITEMS") > log.lastIndexOf("SAVE"));
    } else {
        QVERIFY(log.contains("01 06 01 12 00 19"));
        QVERIFY(log.contains("01 06 00 89 54 FC"));
        QVERIFY(log.lastIndexOf("01 03 01 12 00 01") > log.indexOf("01 06 00 89 54 FC"));
    }
    QCOMPARE(rig.config.row(delay).editorText, QStringLiteral("25"));
    QVERIFY(!rig.config.row(delay).changed); // the read-back brought the device's value
}

// "Да" with "Текущее" passes one refused register; the summary counts it.
void TestDeviceTransfer::ignoredModbusErrorIsCounted()
{
    VDevice device;
    // name, access, seven information reads, name and access again: the 12th
    // request is the first setting, refused on every try.
    QVERIFY(device.start("modbus", {"--exception", "2:12-14"}));
    DeviceRig rig(device, true);
    QVERIFY(rig.load(kDemoSettings));
    rig.dialogs.answers = {DialogResult::YesAll, DialogResult::Yes};
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    QVERIFY(rig.dialogs.showed(QStringLiteral("Данные считаны с ошибками\nКоличество ошибок: 1")));
    QCOMPARE(rig.session->transfer.outcome().failedCount, 1);
    bool asked = false;
    for (const DialogRequest &r : rig.dialogs.shown)
        asked = asked || r.text.startsWith(QStringLiteral("Ошибка считывания (код 2)"));
    QVERIFY(asked);
}

// A full read that loses the device leaves no half-built configuration.
void TestDeviceTransfer::lostFullReadDiscards()
{
    VDevice device;
    QVERIFY(device.start("usb", {"--silent-after", "6"}));
    DeviceRig rig(device);
    rig.dialogs.answers = {DialogResult::YesAll};
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    QVERIFY(rig.lost);
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Устройство не отвечает"));
    QVERIFY(!rig.config.isOpen());
    QVERIFY(rig.host.enabled);
}

void TestDeviceTransfer::lostWriteKeepsConfiguration()
{
    VDevice device;
    QVERIFY(device.start("usb", {"--silent-after", "6"}));
    DeviceRig rig(device);
    QVERIFY(rig.load(kDemoSettings));
    const int menus = rig.config.MenuCount();
    rig.session->identification.DevicePassword = "1234";
    rig.dialogs.answers = {DialogResult::YesAll};
    int barAtMessage = -1;
    rig.dialogs.onShow = [&](const DialogRequest &r) {
        if (r.caption == QStringLiteral("Ошибка соединения"))
            barAtMessage = rig.host.position;
    };
    QVERIFY(rig.run([&] { rig.session->transfer.WriteSettings(); }));
    QVERIFY(rig.lost);
    QCOMPARE(barAtMessage, 0); // no half-full bar behind the error
    QCOMPARE(rig.host.completions, 0);
    QCOMPARE(rig.config.MenuCount(), menus);
    QCOMPARE(rig.config.SettingsFileName(), kDemoSettings);
}

void TestDeviceTransfer::failedInterdependenciesNeverWritten()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    DeviceRig rig(device);
    QVERIFY(rig.load(kDemoSettings));
    // A provider id that no row has makes the links fail.
    XmlDocument document = rig.config.SettingsDocument();
    for (XmlNode menu : document.root().children("SMENU"))
        for (XmlNode s : menu.children("S"))
            if (s.attribute("type") == "msrInp")
                s.setAttribute("paseSelStngID", "999999;");
    rig.config.ClearConfiguration();
    QVERIFY(rig.config.LoadDescription(document, Configuration::File));
    QVERIFY(!rig.config.ComputeInterdependencies(rig.dialogs));
    rig.dialogs.answers = {DialogResult::YesAll};
    QVERIFY(rig.run([&] { rig.session->transfer.WriteSettings(); }));
    QVERIFY(!device.log().contains("SET"));
    QVERIFY(!device.log().contains("GETID"));
    QVERIFY(rig.host.enabled);
}

QTEST_GUILESS_MAIN(TestDeviceTransfer)
#include "test_transfer.moc"
