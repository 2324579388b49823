// Identification, the password loop and the information query against vdevice.
#include "devicerig.h"

#include "common/codec.h"
#include "common/insidefolder.h"
#include "link/chain.h"
#include "settings/projectplaces.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The demo profile copied into dir with a text of one of its files replaced
// (settings.xml is Windows-1251, the others UTF-8).
QString profileWith(const QTemporaryDir &dir, const QString &from, const QString &to,
                    const QString &file = QStringLiteral("device.xml"))
{
    const QString other = dir.filePath("profile");
    QDir().mkpath(other);
    for (const QString &file : QDir(VDevice::demoProfile()).entryList(QDir::Files))
        QFile::copy(VDevice::demoProfile() + '/' + file, other + '/' + file);
    QFile xml(other + '/' + file);
    const bool cp1251 = file == QLatin1String("settings.xml");
    auto bytes = [cp1251](const QString &text) { return cp1251 ? cp1251::encode(text) : text.toUtf8(); };
    if (xml.open(QIODevice::ReadWrite)) {
        const QByteArray text = xml.readAll().replace(bytes(from), bytes(to));
        xml.resize(0);
        xml.write(text);
    }
    return other;
}

// At the first retry (the port released) the device behind the link is
// replaced by one of profile; *swapped tells whether it happened.
void swapOnFirstRetry(DeviceRig &rig, VDevice &first, VDevice &second, const QString &profile, bool *swapped)
{
    QObject::connect(&rig.session->link, &Link::portReleased, [&first, &second, profile, swapped] {
        if (*swapped)
            return;
        *swapped = true;
        first.stop();
        if (!second.start("usb", {}, profile))
            qWarning("the second device did not start");
    });
}

} // namespace

class TestDeviceIdentification : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void info_data();
    void info();
    void passwordLoop_data();
    void passwordLoop();
    void cancelledPassword();
    void noDeviceDropsPendingFeature();
    void entryRunsFeatureOnce_data();
    void entryRunsFeatureOnce();
    void cancelledConfirmationRunsNothing();
    void retryRecoversIncompleteReply();
    void modbusExceptionShowsDashes();
    void infoWithoutFamilyDropsFeature();
    void silenceEndsInConnectionError();
    void swappedDeviceEndsChain();
    void otherUnitOfTheTypeGetsNoWrite();
    void placeFromDeviceStaysInside();
};

void TestDeviceIdentification::info_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("usb") << "usb";
    QTest::newRow("modbus") << "modbus";
}

void TestDeviceIdentification::info()
{
    QFETCH(QString, link);
    VDevice device;
    QVERIFY(device.start(link));
    DeviceRig rig(device, link == "modbus");
    QVERIFY(rig.run([&] { rig.session->ShowDeviceInfo(); }));
    const DeviceInfo &info = rig.session->info;
    QCOMPARE(info.deviceRow(1), QStringLiteral("ТЗР-7"));
    QCOMPARE(info.deviceRow(2), QStringLiteral("7-5-1"));
    QCOMPARE(info.deviceRow(3), QStringLiteral("26110042"));
    QCOMPARE(info.deviceRow(5), QStringLiteral("Демо-объект"));
    QCOMPARE(info.deviceRow(7), QStringLiteral("Ввод Т1 10кВ"));
    QCOMPARE(info.deviceRow(8), QStringLiteral("1"));
    QCOMPARE(info.fileRow(1), QStringLiteral("---")); // no configuration open
    QVERIFY(rig.dialogs.shown.isEmpty());
    QCOMPARE(rig.host.finishes, 1);
    QVERIFY(rig.host.enabled);
}

void TestDeviceIdentification::passwordLoop_data()
{
    info_data();
}

// A wrong password brings the window back; the right one gives access. The
// trace never holds the password, as text or as Modbus bytes.
void TestDeviceIdentification::passwordLoop()
{
    QFETCH(QString, link);
    VDevice device;
    QVERIFY(device.start(link));
    DeviceRig rig(device, link == "modbus");
    rig.session->link.setAdminMode(true, QDir::tempPath() + '/');
    QStringList typed{"0000", "1234"};
    int asked = 0;
    rig.session->identification.AskPassword = [&] {
        ++asked;
        return typed.isEmpty() ? QString() : typed.takeFirst();
    };
    const QString name = rig.session->identification.identifyWithAccess(true);
    QCOMPARE(name, QStringLiteral("ТЗР-7"));
    QCOMPARE(asked, 2);
    QVERIFY(rig.session->identification.WriteAccess != 0);
    // The refused password was named as such before the window came back.
    QCOMPARE(rig.dialogs.shown.size(), 1);
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Неверный пароль"));
    const QString trace = rig.session->link.trace().text();
    QVERIFY(!trace.contains("1234"));
    QVERIFY(!trace.contains("31 32 33 34"));
    QVERIFY(!trace.contains("30 30 30 30"));
    QVERIFY(trace.contains("GETID") || trace.contains("01 10 00 8B"));
    QVERIFY(device.log().contains(link == "usb" ? "GETID \"1234\"" : "01 10 00 8B 00 02 04 31 32 33 34"));
}

void TestDeviceIdentification::cancelledPassword()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    DeviceRig rig(device);
    rig.session->identification.DevicePassword = "9999";
    rig.session->identification.AskPassword = [] { return QString(); };
    QCOMPARE(rig.session->identification.identifyWithAccess(true), QStringLiteral("ТЗР-7"));
    QCOMPARE(rig.session->identification.WriteAccess, quint16(0));
    QVERIFY(rig.session->identification.DevicePassword.isEmpty());
    rig.session->identification.IdentifyDevice();
    QVERIFY(device.log().endsWith("GETID")); // the next identification goes without a password
}

void TestDeviceIdentification::noDeviceDropsPendingFeature()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    DeviceRig rig(device);
    device.stop();
    bool ran = false;
    QVERIFY(rig.run([&] { rig.session->enterDevice([&](const DeviceFacts &) { ran = true; }); }));
    QCOMPARE(rig.session->info.deviceRow(1), QStringLiteral("Не подключено"));
    // The message says what became of the port.
    QVERIFY2(rig.dialogs.lastText().startsWith(QStringLiteral("Устройство не подключено\nПорт ") + device.linkPath),
             qPrintable(rig.dialogs.lastText()));
    QVERIFY(!ran); // the feature is dropped
    QVERIFY(rig.lost);
    QCOMPARE(rig.host.finishes, 1);
    // The next information query has no feature waiting.
    QVERIFY(rig.run([&] { rig.session->ShowDeviceInfo(); }));
    QVERIFY(!ran);
    QVERIFY(rig.host.enabled);
}

void TestDeviceIdentification::entryRunsFeatureOnce_data()
{
    info_data();
}

// A feature enters through the one entry: identification and the information
// query first, then its continuation once, with what the device said.
void TestDeviceIdentification::entryRunsFeatureOnce()
{
    QFETCH(QString, link);
    VDevice device;
    QVERIFY(device.start(link));
    DeviceRig rig(device, link == "modbus");
    QList<DeviceFacts> entered;
    QVERIFY(rig.run([&] {
        rig.session->enterDevice([&](const DeviceFacts &facts) {
            entered.append(facts);
            chain::Finish(rig.session->link);
        });
    }));
    QCOMPARE(entered.size(), 1);
    QCOMPARE(entered.first().name, QStringLiteral("ТЗР-7"));
    QCOMPARE(entered.first().orderCode, QStringLiteral("7-5-1"));
    QCOMPARE(entered.first().serial, QStringLiteral("26110042"));
    QCOMPARE(entered.first().connection, QStringLiteral("Ввод Т1 10кВ"));
    QVERIFY(!rig.lost);
    QCOMPARE(rig.host.finishes, 1);
    const QString log = device.log();
    QVERIFY(log.indexOf(link == "usb" ? "GETINFO" : "01 03 00 08") > log.indexOf(link == "usb" ? "GETID" : "01 03 00 00"));
    // A later plain query runs no feature.
    QVERIFY(rig.run([&] { rig.session->ShowDeviceInfo(); }));
    QCOMPARE(entered.size(), 1);
}

// The user refuses the write access: the settings chain never starts, and the
// operation ends once, not as a failure.
void TestDeviceIdentification::cancelledConfirmationRunsNothing()
{
    VDevice device;
    QVERIFY(device.start("usb"));
    DeviceRig rig(device);
    QVERIFY(rig.load(QStringLiteral(DEVICE_PROFILES "/demo/settings.xml")));
    rig.session->identification.AskPassword = [] { return QString(); };
    QVERIFY(rig.run([&] { rig.session->transfer.WriteSettings(); }));
    QVERIFY(!rig.session->transfer.outcome().done);
    QCOMPARE(rig.host.finishes, 1);
    QVERIFY(!rig.lost);
    QVERIFY(!device.log().contains("SETSVAL"));
    QVERIFY(!device.log().contains("SAVE"));
}

// The information reply never completes: the retry reopens the port,
// identifies again and gets it; the user sees nothing of it.
void TestDeviceIdentification::retryRecoversIncompleteReply()
{
    VDevice device;
    QVERIFY(device.start("usb", {"--no-lf", "2"}));
    DeviceRig rig(device);
    QVERIFY(rig.run([&] { rig.session->ShowDeviceInfo(); }));
    QVERIFY(!rig.lost);
    QVERIFY(rig.dialogs.shown.isEmpty());
    QCOMPARE(rig.session->info.deviceRow(2), QStringLiteral("7-5-1"));
    QCOMPARE(device.log().count("GETINFO"), 2);
}

// The serial number read is refused on every try: its row shows "---" and
// the rest still arrives.
void TestDeviceIdentification::modbusExceptionShowsDashes()
{
    VDevice device;
    QVERIFY(device.start("modbus", {"--exception", "2:4-6"}));
    DeviceRig rig(device, true);
    QVERIFY(rig.run([&] { rig.session->ShowDeviceInfo(); }));
    QVERIFY(!rig.lost);
    QCOMPARE(rig.session->info.deviceRow(2), QStringLiteral("7-5-1"));
    QCOMPARE(rig.session->info.deviceRow(3), QStringLiteral("---"));
    QCOMPARE(rig.session->info.deviceRow(4), QStringLiteral("1.07"));
    QCOMPARE(rig.session->info.deviceRow(8), QStringLiteral("1"));
}

// A device whose information is not of the family while a feature waits:
// the feature is dropped with a message, not silently.
void TestDeviceIdentification::infoWithoutFamilyDropsFeature()
{
    VDevice device;
    QVERIFY(device.start("usb", {"--error-reply", "2"}));
    DeviceRig rig(device);
    bool ran = false;
    QVERIFY(rig.run([&] { rig.session->enterDevice([&](const DeviceFacts &) { ran = true; }); }));
    QCOMPARE(rig.session->info.deviceRow(1), QStringLiteral("Не подключено"));
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Устройство не подключено"));
    QVERIFY(!ran); // the feature is dropped
    QVERIFY(rig.lost);
    QVERIFY(rig.host.enabled);
}

void TestDeviceIdentification::silenceEndsInConnectionError()
{
    VDevice device;
    QVERIFY(device.start("modbus", {"--silent-after", "3"}));
    DeviceRig rig(device, true);
    QVERIFY(rig.run([&] { rig.session->ShowDeviceInfo(); }));
    QVERIFY(rig.lost);
    QCOMPARE(rig.dialogs.shown.size(), 1);
    QCOMPARE(rig.dialogs.shown.first().caption, QStringLiteral("Ошибка соединения"));
    QVERIFY(rig.host.enabled);
}

// Another device answers the identification inside the retry: the request
// is not sent to it, the chain ends.
void TestDeviceIdentification::swappedDeviceEndsChain()
{
    QTemporaryDir dir;
    const QString other = profileWith(dir, "name=\"ТЗР-7\"", "name=\"ТЗР-9\"");

    VDevice first, second;
    QVERIFY(first.start("usb", {"--silent-after", "1"}));
    second.linkPath = first.linkPath;
    DeviceRig rig(first);
    bool swapped = false;
    swapOnFirstRetry(rig, first, second, other, &swapped);
    QVERIFY(rig.run([&] { rig.session->ShowDeviceInfo(); }));
    QVERIFY(swapped);
    QVERIFY(rig.lost);
    QCOMPARE(rig.dialogs.shown.last().caption, QStringLiteral("Ошибка соединения"));
    QCOMPARE(second.log(), QStringLiteral("GETID"));
}

// Another unit of the same type (same name, another serial number) behind
// the same port in the middle of "Записать": the retry asks who it is and
// writes nothing to it.
void TestDeviceIdentification::otherUnitOfTheTypeGetsNoWrite()
{
    QTemporaryDir dir;
    const QString other = profileWith(dir, "V=\"26110042\"", "V=\"26119999\"", "settings.xml");
    VDevice first, second;
    // GETID, GETINFO, GETID of the confirmation, three settings; then silence.
    QVERIFY(first.start("usb", {"--silent-after", "6"}));
    second.linkPath = first.linkPath;
    DeviceRig rig(first);
    QVERIFY(rig.load(DEVICE_PROFILES "/demo/settings.xml"));
    rig.session->identification.DevicePassword = "1234";
    rig.dialogs.answers = {DialogResult::YesAll};
    bool swapped = false;
    swapOnFirstRetry(rig, first, second, other, &swapped);
    QVERIFY(rig.run([&] { rig.session->transfer.WriteSettings(); }, 60000));
    QVERIFY(swapped);
    const QString log = second.log();
    QVERIFY(rig.lost);
    QVERIFY2(log.contains("GETINFO"), qPrintable(log));
    QVERIFY2(!log.contains("SETS") && !log.contains("SAVE"), qPrintable(log));
}

// The place names a device reports name folders only after sanitising: a
// hostile object name cannot lead out of the archive root.
void TestDeviceIdentification::placeFromDeviceStaysInside()
{
    QTemporaryDir dir, root;
    VDevice device;
    QVERIFY(device.start("usb", {}, profileWith(dir, "V=\"Демо-объект\"", "V=\"../../escape\"", "settings.xml")));
    DeviceRig rig(device);
    bool started = false;
    QVERIFY(rig.run([&] {
        rig.session->enterDevice([&](const DeviceFacts &device) {
            started = true;
            QCOMPARE(device.object, QStringLiteral("../../escape"));
            rig.host.FinishOperation();
        });
    }));
    QVERIFY(started);
    QCOMPARE(rig.session->info.place().object, QStringLiteral("../../escape"));
    const QString base = root.path() + '/';
    const QString folder = DeviceFolder(base, rig.session->info.place(), "ТЗР-7");
    QVERIFY2(isInsideFolder(folder, base), qPrintable(folder));
    QVERIFY(folder.endsWith(QStringLiteral("ТЗР-7-0042/")));
    QVERIFY(!QFileInfo::exists(root.path() + "/../escape"));
}

QTEST_GUILESS_MAIN(TestDeviceIdentification)
#include "test_identification.moc"
