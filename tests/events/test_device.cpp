// Reading and deleting events end to end against vdevice, over USB and
// Modbus: what the list holds afterwards, what the device received, and how
// every chain ends.
#include "devicerig.h"
#include "common/container.h"
#include "common/xmldocument.h"
#include "events/eventdescription.h"
#include "events/device/eventrecorder.h"
#include "link/modbusframe.h"
#include "link/modbusrequest.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDate kBusyDay(2026, 12, 9);
const int kDemoEvents = 164; // 5 + 132 + 25 + 2 on four days

// The rig with an event recorder, the demo device's description in its work
// folder when asked for, and the device's password at hand.
struct EventRig
{
    EventRig(VDevice &device, bool modbus, bool withDescription = true)
        : rig(device, modbus), recorder(&rig.session->events), list(rig.session->events.list())
    {
        recorder->WorkFolder = work.path() + QLatin1Char('/');
        rig.session->identification.AskPassword = [] { return QStringLiteral("1234"); };
        if (withDescription) {
            XmlDocument d;
            TLogMask mask;
            QFile f(VDevice::demoProfile() + QStringLiteral("/events.xml"));
            if (f.open(QIODevice::ReadOnly) && d.parse(f.readAll()) && ParseEventDescription(d, mask))
                SaveEventDescription(mask, recorder->WorkFolder, false);
        }
    }

    bool run(const std::function<void()> &start) { return rig.run(start, 60000); }
    QString message() const { return rig.dialogs.lastText(); }

    // The device logs an event of its own ("Изменение уставок").
    bool deviceAddsEvent()
    {
        Identification &id = rig.session->identification;
        id.DevicePassword = QStringLiteral("1234");
        if (id.IdentifyDevice().isEmpty())
            return false;
        Link &link = rig.session->link;
        if (!rig.connection.ModbusMode())
            return link.ExchangeTextSync(QStringLiteral("SAVE")) == QLatin1String("OK");
        const QByteArray store = modbus::bytes({1, 6}) + modbus::word(0x89) + modbus::word(0x54FC);
        return link.ExchangeModbusSync(withModbusCrc(store), 8).valid;
    }

    QTemporaryDir work;
    DeviceRig rig;
    EventRecorder *recorder;
    EventList &list;
};

int count(const QString &log, const QString &pattern)
{
    return int(log.split(QLatin1Char('\n')).filter(QRegularExpression(pattern)).size());
}

void addLinks()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("usb") << "usb";
    QTest::newRow("modbus") << "modbus";
}

// The Modbus frame that writes the command window with this command code.
QString windowWith(int code)
{
    return QStringLiteral("^01 10 07 D0 00 09 12( [0-9A-F]{2}){16} 00 0%1 ").arg(code);
}

} // namespace

class TestEventsDevice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readAll_data() { addLinks(); }
    void readAll()
    {
        QFETCH(QString, link);
        VDevice device;
        QVERIFY(device.start(link));
        EventRig r(device, link == QLatin1String("modbus"));
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        QCOMPARE(r.message(), QStringLiteral("События успешно считаны"));
        QVERIFY(r.recorder->outcome().done);
        QCOMPARE(r.list.eventCount(), kDemoEvents);
        QCOMPARE(r.list.dayCount(), 4);
        QCOMPARE(r.list.dayLine(2), QStringLiteral("10.12.2026 (25)"));
        QCOMPARE(r.list.dayLine(1), QStringLiteral("09.12.2026 (132)"));
        QCOMPARE(r.list.deviceName(), QStringLiteral("ТЗР-7"));
        QVERIFY(r.list.Unsaved);
        QVERIFY(r.rig.host.enabled);
        const TLogData &first = r.list.day(0).events.first();
        QCOMPARE(first.name, QStringLiteral("Включение выключателя"));
        QCOMPARE(first.act, QStringLiteral("Вкл."));
        QCOMPARE(first.prm1, QStringLiteral("по команде"));
        QCOMPARE(first.msec, 350);
        QCOMPARE(r.list.day(0).events.at(2).idx, 1); // the second event of one time stamp
    }

    // Without "VLM.sme" USB fetches the description and keeps it; Modbus
    // reports the missing file and sends nothing.
    void descriptionFromTheDevice_data() { addLinks(); }
    void descriptionFromTheDevice()
    {
        QFETCH(QString, link);
        const bool modbus = link == QLatin1String("modbus");
        VDevice device;
        QVERIFY(device.start(link));
        EventRig r(device, modbus, false);
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        if (modbus) {
            QVERIFY(r.message().startsWith(QStringLiteral("Не найден файл конфигурации регистратора событий: VLM.sme")));
            QCOMPARE(count(device.log(), QStringLiteral("^01 (10|04|06)")), 0);
            return;
        }
        QCOMPARE(r.list.eventCount(), kDemoEvents);
        QVERIFY(QFile::exists(r.recorder->WorkFolder + QStringLiteral("VLM.sme")));
        QCOMPARE(count(device.log(), QStringLiteral("^GETEVENTLOGDSCR$")), 1);
    }

    // Nothing new, then one event that the device adds, read by automatic
    // reading as a poll.
    void readNewAndAutoRead_data() { addLinks(); }
    void readNewAndAutoRead()
    {
        QFETCH(QString, link);
        VDevice device;
        QVERIFY(device.start(link));
        EventRig r(device, link == QLatin1String("modbus"));
        QVERIFY(r.run([&] { r.recorder->ReadNewEvents(); })); // an empty list reads everything
        QCOMPARE(r.list.eventCount(), kDemoEvents);
        QVERIFY(r.run([&] { r.recorder->ReadNewEvents(); }));
        QCOMPARE(r.message(), QStringLiteral("Новых событий нет"));
        QCOMPARE(r.list.eventCount(), kDemoEvents);

        QVERIFY(r.deviceAddsEvent());
        const int shown = int(r.rig.dialogs.shown.size());
        r.recorder->AutoRead = true;
        QVERIFY(r.run([&] { r.recorder->ReadNewEvents(); }));
        QCOMPARE(r.rig.dialogs.shown.size(), shown); // a poll ends without a word
        QCOMPARE(r.list.eventCount(), kDemoEvents + 1);
        QCOMPARE(r.list.newest().name, QStringLiteral("Изменение уставок"));
        QVERIFY(r.recorder->AutoRead);
    }

    // A day is deleted by its date: only that day goes, on the device and in
    // the list. The question names the day; the password is asked for.
    void deleteDay_data() { addLinks(); }
    void deleteDay()
    {
        QFETCH(QString, link);
        VDevice device;
        QVERIFY(device.start(link));
        EventRig r(device, link == QLatin1String("modbus"));
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        r.list.Unsaved = false;
        r.rig.dialogs.answers = {DialogResult::Yes};
        QVERIFY(r.run([&] { r.recorder->DeleteDay(kBusyDay); }));
        QVERIFY(r.rig.dialogs.showed(QStringLiteral("Удалить события за текущий день (09.12.2026)?")));
        QCOMPARE(r.message(), QStringLiteral("События за текущий день успешно удалены"));
        QCOMPARE(r.list.eventCount(), kDemoEvents - 132);
        QCOMPARE(r.list.dayCount(), 3);

        const QList<TLogData> left = r.list.events();
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        QCOMPARE(r.list.events(), left);
    }

    void deleteAll_data() { addLinks(); }
    void deleteAll()
    {
        QFETCH(QString, link);
        VDevice device;
        QVERIFY(device.start(link));
        EventRig r(device, link == QLatin1String("modbus"));
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        // Unsaved events: "Нет" drops them, then "Да" deletes.
        r.rig.dialogs.answers = {DialogResult::No, DialogResult::Yes};
        QVERIFY(r.run([&] { r.recorder->DeleteAllEvents(); }));
        QCOMPARE(r.message(), QStringLiteral("Все события успешно удалены"));
        QVERIFY(r.list.isEmpty());
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        QCOMPARE(r.message(), QStringLiteral("Новых событий нет"));
    }

    // A wrong password, cancelled: nothing is sent and the recorder says
    // nothing; the right one then deletes.
    void passwordLoop()
    {
        VDevice device;
        QVERIFY(device.start(QStringLiteral("usb")));
        EventRig r(device, false);
        QStringList typed{QStringLiteral("0000"), QString()};
        r.rig.session->identification.AskPassword = [&typed] { return typed.isEmpty() ? QString() : typed.takeFirst(); };
        r.rig.dialogs.answers = {DialogResult::Yes};
        QVERIFY(r.run([&] { r.recorder->DeleteAllEvents(); }));
        QCOMPARE(r.message(), QStringLiteral("Неверный пароль")); // the identification's; the recorder says nothing
        QVERIFY(!r.recorder->outcome().done);
        QCOMPARE(count(device.log(), QStringLiteral("^DELALLEVENTS")), 0);
        r.rig.session->identification.AskPassword = [] { return QStringLiteral("1234"); };
        r.rig.dialogs.answers = {DialogResult::Yes};
        QVERIFY(r.run([&] { r.recorder->DeleteAllEvents(); }));
        QCOMPARE(r.message(), QStringLiteral("Все события успешно удалены"));
        QCOMPARE(count(device.log(), QStringLiteral("^DELALLEVENTS")), 1);
    }

    // A lost reply to a read is recovered by the link's retry.
    void lostReadReplyIsRetried_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("lose");
        QTest::newRow("usb page") << "usb" << "^GETEVENTS 1796\\d+ \\d+ \\d+ 20$";
        QTest::newRow("modbus record") << "modbus" << "^01 04 08 34 00 21";
    }

    void lostReadReplyIsRetried()
    {
        QFETCH(QString, link);
        QFETCH(QString, lose);
        VDevice device;
        QVERIFY(device.start(link, {QStringLiteral("--lose-reply"), lose}));
        EventRig r(device, link == QLatin1String("modbus"));
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        QCOMPARE(r.message(), QStringLiteral("События успешно считаны"));
        QCOMPARE(r.list.eventCount(), kDemoEvents);
    }

    // A delete whose reply is lost is not sent again: the chain ends with
    // the link's message, the device saw exactly one delete.
    void lostDeleteReplyIsNotResent_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("lose");
        QTest::addColumn<QString>("deletes");
        QTest::newRow("usb") << "usb" << "^DELDATEEVENTS" << "^DELDATEEVENTS";
        QTest::newRow("modbus") << "modbus" << windowWith(2) << windowWith(2);
    }

    void lostDeleteReplyIsNotResent()
    {
        QFETCH(QString, link);
        QFETCH(QString, lose);
        QFETCH(QString, deletes);
        VDevice device;
        QVERIFY(device.start(link, {QStringLiteral("--lose-reply"), lose}));
        EventRig r(device, link == QLatin1String("modbus"));
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        r.list.Unsaved = false;
        r.rig.dialogs.answers = {DialogResult::Yes};
        QVERIFY(r.run([&] { r.recorder->DeleteDay(kBusyDay); }));
        QVERIFY(r.rig.lost);
        QCOMPARE(count(device.log(), deletes), 1);
        QCOMPARE(r.list.eventCount(), kDemoEvents); // the list is not changed by a delete not confirmed
        QVERIFY(!r.recorder->busy());
    }

    // Over Modbus the command word alone steps the device to its next event:
    // a lost reply must not send it again (an event would be skipped). The
    // read ends; what was read stays.
    void modbusStepIsNotResent()
    {
        VDevice device;
        QVERIFY(device.start(QStringLiteral("modbus"), {QStringLiteral("--lose-reply"), QStringLiteral("^01 06 07 D8")}));
        EventRig r(device, true);
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        QVERIFY(r.rig.lost);
        QCOMPARE(count(device.log(), QStringLiteral("^01 06 07 D8")), 1);
        QCOMPARE(r.list.eventCount(), 1);
        QVERIFY(!r.recorder->busy());
    }

    // Replies that are not what was asked end the read with the message;
    // earlier events stay, nothing hangs.
    void badReplies_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("usb error count") << "usb" << QStringList{"--error-reply", "4"} << "Ошибка считывания количества событий";
        QTest::newRow("usb error page") << "usb" << QStringList{"--error-reply", "6"} << "Ошибка считывания событий";
    }

    void badReplies()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, fault);
        QFETCH(QString, message);
        VDevice device;
        QVERIFY(device.start(link, fault));
        EventRig r(device, link == QLatin1String("modbus"));
        QVERIFY(r.run([&] { r.recorder->ReadAllEvents(); }));
        QCOMPARE(r.message(), message);
        QVERIFY(!r.recorder->outcome().done);
        QVERIFY(r.rig.host.enabled);
    }
};

QTEST_GUILESS_MAIN(TestEventsDevice)
#include "test_device.moc"
