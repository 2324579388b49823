// Reading and writing settings with vdevice, over both channels.
#include "devicerig.h"

#include "common/xmldocument.h"
#include "link/modbusframe.h"
#include "link/modbusrequest.h"
#include "settings/configuration.h"
#include "settings/valuecodec.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

const QString kDemoSettings = QStringLiteral(DEVICE_PROFILES "/demo/settings.xml");
const quint32 kInputDelay = 196611; // "Tсраб. входов, мс", float 1..100, register 274

RowRef rowOf(const Configuration &config, quint32 id)
{
    return config.FindSetting(id).ref;
}

// Every setting that travels over Modbus, by id, with the value it carries.
QMap<quint32, QString> travellingValues(const Configuration &config)
{
    QMap<quint32, QString> out;
    for (int m = 0; m < config.MenuCount(); ++m) {
        for (int r = 0; r < config.menu(m).rows.size(); ++r) {
            const SettingRow &row = config.row(m, r);
            if (row.mbaddr != 65535 && row.lineType != ForderCode)
                out.insert(row.id, textWriteCommand(config, RowRef{m, r}).argument);
        }
    }
    return out;
}

// The register writes in a vdevice log: address -> value, for function 6 and
// the first register of function 16.
QMap<int, quint16> registerWrites(const QString &log)
{
    QMap<int, quint16> out;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        const QStringList b = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (b.size() < 6 || b.at(0) != QLatin1String("01") ||
            (b.at(1) != QLatin1String("06") && b.at(1) != QLatin1String("10")))
            continue;
        const int at = b.at(1) == QLatin1String("06") ? 4 : 7;
        out.insert((b.at(2) + b.at(3)).toInt(nullptr, 16), quint16((b.value(at) + b.value(at + 1)).toInt(nullptr, 16)));
    }
    return out;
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
    void bothLinksGiveTheSameValues();
    void unchangedModbusWriteSendsWhatWasRead();
    void outOfRangeRegisterFailsTheRead_data();
    void outOfRangeRegisterFailsTheRead();
    void writeAllWithReadBack_data();
    void writeAllWithReadBack();
    void ignoredModbusErrorIsCounted();
    void modbusReadsInBlocks();
    void lostFullReadDiscards();
    void cancelStopsBetweenRequests_data();
    void cancelStopsBetweenRequests();
    void lostWriteKeepsConfiguration();
    void failedInterdependenciesNeverWritten();
    void retryStaysOnItsDevice_data();
    void retryStaysOnItsDevice();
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
        QVERIFY(device.log().contains("01 03 01 00 00 17")); // the registers of two menus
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

// The demo device read over the text link and over Modbus: every stored value
// the same (a threshold in amperes included).
void TestDeviceTransfer::bothLinksGiveTheSameValues()
{
    QMap<quint32, QString> values[2];
    for (int k = 0; k < 2; ++k) {
        const bool modbus = k == 1;
        VDevice device;
        QVERIFY(device.start(modbus ? "modbus" : "usb"));
        DeviceRig rig(device, modbus);
        if (modbus)
            QVERIFY(rig.load(kDemoSettings));
        rig.dialogs.answers = {DialogResult::YesAll};
        QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
        QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Данные успешно считаны"));
        values[k] = travellingValues(rig.config);
    }
    QCOMPARE(values[1].value(327683), QStringLiteral("1.2"));  // "Iср, А"
    QCOMPARE(values[1].value(589827), QStringLiteral("0.1"));  // "Iуров, А"
    QCOMPARE(values[1].value(524291), QStringLiteral("0.05")); // "I0ср, А"
    QCOMPARE(values[1], values[0]);
}

// Read, then write back unchanged over Modbus: every register written holds
// what the device held (read again on the side, before the write).
void TestDeviceTransfer::unchangedModbusWriteSendsWhatWasRead()
{
    VDevice device;
    QVERIFY(device.start("modbus"));
    DeviceRig rig(device, true);
    QVERIFY(rig.load(kDemoSettings));
    rig.dialogs.answers = {DialogResult::YesAll};
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Данные успешно считаны"));
    QMap<int, quint16> held;
    QVERIFY(rig.session->link.port().isOpen() || rig.session->link.OpenPort());
    for (int m = 0; m < rig.config.MenuCount(); ++m) {
        for (const SettingRow &row : rig.config.menu(m).rows) {
            if (row.mbaddr == 65535 || row.lineType == ForderCode)
                continue;
            const Link::SyncReply r = rig.session->link.ExchangeModbusSync(withModbusCrc(modbus::readHolding(1, row.mbaddr, 1)), 7);
            QVERIFY(r.valid);
            held.insert(row.mbaddr, quint16(quint8(r.bytes.at(3)) << 8 | quint8(r.bytes.at(4))));
        }
    }
    rig.session->identification.DevicePassword = "1234";
    rig.dialogs.answers = {DialogResult::YesAll};
    QVERIFY(rig.run([&] { rig.session->transfer.WriteSettings(); }));
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Данные успешно записаны"));
    const QMap<int, quint16> written = registerWrites(device.log());
    QVERIFY(written.contains(322) && written.contains(386)); // the thresholds in amperes
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        if (it.key() == 0x89 || it.key() == 139)
            continue; // the store command, the password
        QVERIFY2(held.contains(it.key()), qPrintable(QString::number(it.key())));
        QCOMPARE(it.value(), held.value(it.key()));
    }
}

void TestDeviceTransfer::outOfRangeRegisterFailsTheRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("V");
    QTest::addColumn<QString>("place");
    // Register 9 in a list of seven speeds; 0.02 A below the 0.05 A minimum.
    QTest::newRow("choice past the list") << "Modbus бод/с" << "9" << "Пункт: 5 Modbus бод/с";
    QTest::newRow("threshold below its minimum") << "Iуров, А" << "0.02" << "Пункт: 3 Iуров, А";
}

// A device value the row cannot hold stops the read at that setting; nothing
// is clamped, and the row keeps what it showed.
void TestDeviceTransfer::outOfRangeRegisterFailsTheRead()
{
    QFETCH(QString, name);
    QFETCH(QString, V);
    QFETCH(QString, place);
    QTemporaryDir profile;
    QVERIFY(QFile::copy(VDevice::demoProfile() + "/device.xml", profile.filePath("device.xml")));
    for (const char *file : {"descsel.xml", "events.xml", "measurements.xml"})
        QFile::copy(VDevice::demoProfile() + "/" + file, profile.filePath(file));
    XmlDocument document;
    QFile demo(kDemoSettings);
    QVERIFY(demo.open(QIODevice::ReadOnly));
    QVERIFY(document.parse(demo.readAll()));
    for (XmlNode menu : document.root().children("SMENU"))
        for (XmlNode s : menu.children("S"))
            if (s.attribute("name") == name)
                s.setAttribute("V", V);
    QFile out(profile.filePath("settings.xml"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(document.render(XmlDocument::Form::Indented));
    out.close();
    VDevice device;
    QVERIFY(device.start("modbus", {}, profile.path()));
    DeviceRig rig(device, true);
    QVERIFY(rig.load(kDemoSettings));
    RowRef row;
    for (int m = 0; m < rig.config.MenuCount() && !row.isValid(); ++m)
        for (int r = 0; r < rig.config.menu(m).rows.size(); ++r)
            if (rig.config.row(m, r).name == name)
                row = RowRef{m, r};
    const QString before = textWriteCommand(rig.config, row).line;
    rig.dialogs.answers = {DialogResult::YesAll};
    QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
    QVERIFY2(rig.dialogs.lastText().startsWith(QStringLiteral("Ошибка считывания данных:\nМеню: ")) &&
                 rig.dialogs.lastText().endsWith(place),
             qPrintable(rig.dialogs.lastText()));
    QVERIFY(!rig.session->transfer.outcome().done);
    QCOMPARE(textWriteCommand(rig.config, row).line, before);
    QVERIFY(rig.host.enabled);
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
        QVERIFY(log.lastIndexOf("01 03 01 00 00 17") > log.indexOf("01 06 00 89 54 FC")); // read back in blocks
    }
    QCOMPARE(rig.config.row(delay).editorText, QStringLiteral("25"));
    QVERIFY(!rig.config.row(delay).changed); // the read-back brought the device's value
}

// "Да" with "Текущее" passes one refused register; the summary counts it.
void TestDeviceTransfer::ignoredModbusErrorIsCounted()
{
    VDevice device;
    // name, access, seven information reads, name and access again: the 12th
    // request is the first block of settings; refused on every try (three), it
    // goes row by row, and the first row is refused on every try again.
    QVERIFY(device.start("modbus", {"--exception", "2:12-17"}));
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

// A Modbus read asks for blocks of registers; a block the device refuses is
// read row by row, and not asked for again while the link stays open.
void TestDeviceTransfer::modbusReadsInBlocks()
{
    VDevice device;
    // The 12th request is the first block: refused on each of its three tries.
    QVERIFY(device.start("modbus", {"--exception", "2:12-14"}));
    DeviceRig rig(device, true);
    QVERIFY(rig.load(kDemoSettings));
    for (int k = 0; k < 2; ++k) {
        rig.dialogs.answers = {DialogResult::YesAll};
        QVERIFY(rig.run([&] { rig.session->transfer.ReadSettings(); }));
        QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Данные успешно считаны"));
    }
    const QString log = device.log();
    QCOMPARE(log.count("01 03 00 20 00 18"), 3); // "Объект" to "Присоединение": the tries of the first read
    QCOMPARE(log.count("01 03 0F 44 00 03"), 2); // "Modbus адрес" to "Modbus четн." in each read
    // The thresholds of the overcurrent stages in one request (320..342, gaps passed over).
    QCOMPARE(log.count("01 03 01 40 00 17"), 2);
    QVERIFY(!log.contains("01 03 01 42 00 01"));
    QCOMPARE(rig.config.row(rowOf(rig.config, 327683)).editorText, QStringLiteral("6"));
}

void TestDeviceTransfer::cancelStopsBetweenRequests_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("writing");
    QTest::newRow("usb read") << "usb" << false;
    QTest::newRow("usb write") << "usb" << true;
    QTest::newRow("modbus read") << "modbus" << false;
    QTest::newRow("modbus write") << "modbus" << true;
}

// "Отмена" pressed at the third step: the chain stops when the next reply is
// in. A full read keeps no half-read configuration; a write has the device
// store what it took, sends nothing after that and names what was written.
void TestDeviceTransfer::cancelStopsBetweenRequests()
{
    QFETCH(QString, link);
    QFETCH(bool, writing);
    VDevice device;
    QVERIFY(device.start(link));
    DeviceRig rig(device, link == "modbus");
    QVERIFY(rig.load(kDemoSettings));
    rig.session->identification.DevicePassword = "1234";
    rig.dialogs.answers = {DialogResult::YesAll};
    int steps = 0;
    rig.host.onStep = [&] {
        if (++steps == 3)
            rig.host.cancel = true;
    };
    SettingsTransfer &transfer = rig.session->transfer;
    QVERIFY(rig.run([&] { writing ? transfer.WriteSettings() : transfer.ReadSettings(); }));
    QVERIFY(!rig.lost);
    QVERIFY(transfer.outcome().cancelled);
    QVERIFY(!transfer.outcome().done);
    QCOMPARE(rig.host.cancelOffers, 1);
    QVERIFY(rig.host.enabled);
    QCOMPARE(rig.dialogs.shown.last().icon, int(IconWarning));
    const QStringList log = device.log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!writing) {
        QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Считывание отменено"));
        QCOMPARE(rig.config.isOpen(), link == "modbus"); // a full read (text) is dropped
        if (link == "usb") // three menus read, the fourth asked for meanwhile: nothing after it
            QCOMPARE(log.filter(QStringLiteral("GETSUBITEMS")).size(), 4);
        return;
    }
    const QStringList &written = transfer.outcome().written;
    QVERIFY(!written.isEmpty());
    QVERIFY2(rig.dialogs.lastText().startsWith(QStringLiteral("Запись отменена\nЗаписано уставок: %1\n").arg(written.size()) +
                                                written.first()),
             qPrintable(rig.dialogs.lastText()));
    const QString store = link == "usb" ? QStringLiteral("SAVE") : QStringLiteral("01 06 00 89 54 FC");
    QVERIFY2(log.last().startsWith(store), qPrintable(log.last())); // nothing after the store: no further row, no read-back
    // The settings written: after the access (the password, register 0x8B), before the store.
    int writes = 0;
    for (const QString &line : log.mid(log.lastIndexOf(QRegularExpression(QStringLiteral("^01 10 00 8B .*"))) + 1)) {
        writes += link == "usb" ? line.startsWith(QStringLiteral("SETS")) || line.startsWith(QStringLiteral("SETPHASES"))
                                : (line.startsWith(QStringLiteral("01 06")) || line.startsWith(QStringLiteral("01 10"))) &&
                                      !line.startsWith(store);
    }
    QCOMPARE(writes, written.size());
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
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Устройство не отвечает\nПорт: ") + device.linkPath);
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

void TestDeviceTransfer::retryStaysOnItsDevice_data()
{
    QTest::addColumn<QStringList>("faults"); // of the device the write begins with
    QTest::addColumn<bool>("succeeds");
    // GETID, GETINFO, GETID of the confirmation, then the settings: the 7th
    // request is in the middle of the write.
    QTest::newRow("falls silent mid-write") << QStringList{"--silent-after", "6"} << false;
    QTest::newRow("one reply cut short") << QStringList{"--no-lf", "7"} << true;
}

// Two devices of one type on two ports, the automatic port search on: whatever
// befalls the first in the middle of "Записать", the retries ask its port
// only, and the second device never hears a word.
void TestDeviceTransfer::retryStaysOnItsDevice()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, succeeds);
    VDevice first, second;
    QVERIFY(first.start("usb", faults));
    QVERIFY(second.start("usb"));
    DeviceRig rig(first);
    qputenv("VLM_EXTRA_PORTS", (first.linkPath + ':' + second.linkPath).toLocal8Bit());
    rig.connection.AutoPort = true;
    QVERIFY(rig.load(kDemoSettings));
    rig.session->identification.DevicePassword = "1234";
    rig.dialogs.answers = {DialogResult::YesAll};
    QVERIFY(rig.run([&] { rig.session->transfer.WriteSettings(); }, 60000));
    QCOMPARE(second.log(), QString());
    QCOMPARE(rig.connection.settings.usbPortName, first.linkPath);
    if (succeeds) {
        QVERIFY(!rig.lost);
        QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Данные успешно записаны"));
        QVERIFY(first.log().count("GETID") >= 3); // the retry asked the same port again
    } else {
        QVERIFY(rig.lost);
        QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Устройство не отвечает\nПорт: ") + first.linkPath);
        QVERIFY(!first.log().contains("SAVE"));
    }
}

QTEST_GUILESS_MAIN(TestDeviceTransfer)
#include "test_transfer.moc"
