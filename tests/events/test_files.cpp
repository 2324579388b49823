// Event documents and files: decoding device pages and files, refusing bad
// files, stable round trips, the text export, and the file commands' dialogs.
#include "eventfixture.h"
#include "common/container.h"
#include "common/dialogservice.h"
#include "common/filechooser.h"
#include "common/xmldocument.h"
#include "events/eventdescription.h"
#include "events/eventfilecommands.h"
#include "events/eventfiles.h"
#include "events/eventlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using eventfixture::logEvent;

namespace {

// Three act texts sit under codes 0 to 2 and two level texts under 0 and 1. The decoding rows
// depend on code 2 being the last act entry, so "3" falls outside the list.
TLogMask twoStates()
{
    TLogMask m;
    m.ActList = {{0, QStringLiteral("Сраб.")}, {1, QStringLiteral("Возвр.")}, {2, QStringLiteral("Вкл.")}};
    m.LvlList = {{0, QStringLiteral("Инф.")}, {1, QStringLiteral("Авар.")}};
    return m;
}

// The return of parseText is ignored, so every row, well-formed or not, is judged by
// DecodeEventsDocument alone.
XmlDocument parsed(const QString &text)
{
    XmlDocument d;
    d.parseText(text);
    return d;
}

// An unreadable path gives an empty array, so two missing files would compare equal. The tests
// therefore verify their writes and saves before comparing contents.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the whole buffer was written, so a short write fails the QVERIFY around the call.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Three events on two days, as the expected text export was derived.
void fillTwoDays(EventList &list)
{
    // Times are seconds into the day, with the millisecond part as the last argument. For example,
    // 9*3600+12*60+41 = 33161 s is 09:12:41, with 350 ms.
    const QDate tuesday(2026, 12, 8), wednesday(2026, 12, 9);
    TLogData a = logEvent(tuesday, 9 * 3600 + 12 * 60 + 41, QStringLiteral("Включение выключателя с очень длинным именем"), 350);
    a.prm1 = QStringLiteral("по команде");
    a.act = QStringLiteral("Вкл.");
    // b keeps the act and level logEvent gives it; only c changes its level.
    TLogData b = logEvent(tuesday, 17 * 3600 + 2 * 60 + 11, QStringLiteral("Изменение уставок"), 7);
    b.prm1 = QStringLiteral("МТЗ-2");
    TLogData c = logEvent(wednesday, 10 * 3600 + 15 * 60 + 42, QStringLiteral("МТЗ-1 сраб."), 125);
    c.prm1 = QStringLiteral("Ia=9.97 А");
    c.prm2 = QStringLiteral("Т=2.50 с");
    c.lvl = QStringLiteral("Авар.");
    for (const TLogData &e : {a, b, c})
        list.AppendEvent(e);
    // The name is set after the events, and the round trip expects it back from the file.
    list.setDeviceName(QStringLiteral("ТЗР-7"));
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A device page decodes codes by position; a file keeps its texts.
    void decoding_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<bool>("fromDevice");
        QTest::addColumn<QString>("shown");
        // Code 2 lies within the mask's three acts and shows its text. 3 lies past the end and
        // stays as digits, and a non-numeric value passes through unchanged.
        QTest::newRow("code of the list") << "2" << true << "Вкл.";
        QTest::newRow("code beyond the list") << "3" << true << "3";
        QTest::newRow("not a number") << "Сраб." << true << "Сраб.";
        // Without a mask, as when reading a file, nothing is decoded, digits included.
        QTest::newRow("file keeps a number") << "2" << false << "2";
        QTest::newRow("file keeps a text") << "Возвр." << false << "Возвр.";
    }

    void decoding()
    {
        QFETCH(QString, act);
        QFETCH(bool, fromDevice);
        QFETCH(QString, shown);
        const TLogMask mask = twoStates();
        EventsDocument out;
        // Only act changes between rows. lvl="1" checks that levels follow the same rule: decoded
        // with a mask, kept as text without one.
        QVERIFY(DecodeEventsDocument(
            parsed(QStringLiteral(R"(<EVENTS><E sec="100" msec="5" idx="1" act="%1" lvl="1" name="ERROR" prm1="ERROR"/></EVENTS>)").arg(act)),
            fromDevice ? &mask : nullptr, out));
        QCOMPARE(out.events.size(), 1);
        QCOMPARE(out.events.first().act, shown);
        QCOMPARE(out.events.first().lvl, fromDevice ? QStringLiteral("Авар.") : QStringLiteral("1"));
        QCOMPARE(out.events.first().name, QStringLiteral("ERROR"));
        QCOMPARE(out.events.first().idx, 1);
    }

    void refusedDocuments_data()
    {
        QTest::addColumn<QString>("text");
        // A root with a name but no E children is refused, so a document must hold at least one
        // event.
        QTest::newRow("no events") << R"(<EVENTS name="ТЗР-7"/>)";
        // One foreign child after a valid event is enough to refuse the whole document.
        QTest::newRow("last item not an event") << R"(<EVENTS><E sec="1"/><X/></EVENTS>)";
        QTest::newRow("other root") << R"(<EVENTLOG><E sec="1"/></EVENTLOG>)";
        QTest::newRow("seconds with letters") << R"(<EVENTS><E sec="12a"/></EVENTS>)";
        QTest::newRow("seconds missing") << R"(<EVENTS><E msec="1"/></EVENTS>)";
        // &#10; becomes a newline when parsed, so the seconds value carries a second line. The
        // list tests refuse the same text through isEventSeconds.
        QTest::newRow("command in seconds") << "<EVENTS><E sec=\"1&#10;DELALLEVENTS\"/></EVENTS>";
        // 70000 is above 65535, the largest value 16 bits hold.
        QTest::newRow("msec beyond 16 bits") << R"(<EVENTS><E sec="1" msec="70000"/></EVENTS>)";
    }

    void refusedDocuments()
    {
        QFETCH(QString, text);
        EventsDocument out;
        QString error;
        QVERIFY(!DecodeEventsDocument(parsed(text), nullptr, out, &error));
        // Every refusal must also come with a non-empty reason.
        QVERIFY(!error.isEmpty());
    }

    void nameOfTheDevice()
    {
        EventsDocument out;
        QVERIFY(DecodeEventsDocument(parsed(R"(<EVENTS name="ТЗР-7"><E sec="1"/></EVENTS>)"), nullptr, out));
        QVERIFY(out.hasName);
        QCOMPARE(out.deviceName, QStringLiteral("ТЗР-7"));
        // The same out is reused, so hasName must be cleared when the second root has no name, not
        // left over from the first decode.
        QVERIFY(DecodeEventsDocument(parsed(R"(<EVENTS><E sec="1"/></EVENTS>)"), nullptr, out));
        QVERIFY(!out.hasName);
    }

    // Saved, opened and saved again: the same bytes, the same texts.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("slg") << "events.slg";
        QTest::newRow("xml") << "events.xml";
    }

    void roundTrip()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        EventList list;
        fillTwoDays(list);
        // This event, on a later day, has act "7". Files are read without a mask, so the digit
        // must come back as the same text.
        TLogData numeric = logEvent(QDate(2026, 12, 10), 5, QStringLiteral("ERROR"));
        numeric.act = QStringLiteral("7");
        list.AppendEvent(numeric);
        // second becomes "again.slg" or "again.xml", keeping the row's extension. Both saves
        // therefore go through the same format.
        const QString first = dir.filePath(file), second = dir.filePath(QStringLiteral("again.") + file.right(3));
        QVERIFY(SaveEventsXml(list, first));
        EventsDocument read;
        QString error;
        QVERIFY2(ReadEventsFile(first, read, &error), qPrintable(error));
        // The events read back must equal the list's events field by field.
        QCOMPARE(read.events, list.events());
        QCOMPARE(read.deviceName, QStringLiteral("ТЗР-7"));
        EventList again;
        again.replaceEvents(read.events);
        again.setDeviceName(read.deviceName);
        QVERIFY(SaveEventsXml(again, second));
        // A second save of what was read must match the first byte for byte, and its text export
        // must match as well.
        QCOMPARE(readAll(second), readAll(first));
        QCOMPARE(EventsText(again), EventsText(list));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        // This is a small valid file with two events; each row below damages it in one way.
        const QByteArray good = R"(<?xml version="1.0" encoding="Windows-1251" ?><EVENTS name="T"><E sec="1"/><E sec="2"/></EVENTS>)";
        // The file ends with 21 bytes: 12 for the last E element and 9 for the closing tag.
        // Cutting 20 of them leaves only the "<" that opens the second event.
        QTest::newRow("truncated xml") << "t.xml" << good.left(good.size() - 20);
        // The slg form is the container encoding of the same bytes, cut to its first 60 bytes.
        QTest::newRow("truncated slg") << "t.slg" << container::encode(good).left(60);
        QTest::newRow("not Base64") << "t.slg" << QByteArray("#### ???? !!!!");
        // A DOCTYPE with an entity declaration is refused, though the XML is otherwise well
        // formed.
        QTest::newRow("doctype") << "t.xml"
                                 << QByteArray(R"(<?xml version="1.0"?><!DOCTYPE EVENTS [<!ENTITY x "y">]><EVENTS><E sec="1" name="&x;"/></EVENTS>)");
        // Valid content under a .txt name is refused for its extension alone.
        QTest::newRow("other extension") << "t.txt" << good;
        // Far beyond the fullest device's file: refused before it is read.
        QTest::newRow("huge") << "t.xml" << good.left(good.size() - 9) + QByteArray(65 << 20, ' ') + "</EVENTS>";
    }

    void refusedFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        // The write is verified so that a refusal cannot come from a file that is absent.
        QVERIFY(writeAll(dir.filePath(file), bytes));
        EventsDocument out;
        QVERIFY(!ReadEventsFile(dir.filePath(file), out));
    }

    void textExportAsDerived()
    {
        EventList list;
        fillTwoDays(list);
        // The expected export is read from the test data folder and must match byte for byte.
        QCOMPARE(EventsText(list), readAll(QStringLiteral(VLM_TEST_DATA "/two-days.txt")));
    }

    void largestFileOpens()
    {
        QTemporaryDir dir;
        QList<TLogData> events;
        // There are 65535 events at 400 a day. Offsets (i % 400) * 200 run from 0 to 79800 s, all
        // within one day, so there are 163 full days and a last day of 335.
        for (int i = 0; i < 65535; ++i)
            events.append(logEvent(QDate(2026, 1, 1).addDays(i / 400), (i % 400) * 200, QStringLiteral("Пуск")));
        // The file is written through BuildEventsDocument and SaveDocumentFile, so the reader
        // meets the builder's output directly.
        QVERIFY(SaveDocumentFile(BuildEventsDocument(events, QStringLiteral("ТЗР-7")), dir.filePath("big.slg")));
        EventsDocument read;
        QVERIFY(ReadEventsFile(dir.filePath("big.slg"), read));
        QCOMPARE(read.events.size(), 65535);
        EventList list;
        list.replaceEvents(read.events);
        QCOMPARE(list.eventCount(), 65535);
        // The expected line names the first date with its full count of 400; the last day would
        // show 335.
        QCOMPARE(list.dayLine(0), QStringLiteral("01.01.2026 (400)"));
    }

    void savedNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("saved");
        // Filter 1 adds .slg when the name has no extension.
        QTest::newRow("no extension") << "/a/b" << 1 << "/a/b.slg";
        QTest::newRow("slg kept") << "/a/b.slg" << 1 << "/a/b.slg";
        // The extension check is case-sensitive: ".SLG" does not count, so ".slg" is appended
        // after it.
        QTest::newRow("SLG gets slg") << "/a/b.SLG" << 1 << "/a/b.SLG.slg";
        // Filter 2 expects .txt, so an existing .slg simply becomes part of the name.
        QTest::newRow("slg as text") << "/a/b.slg" << 2 << "/a/b.slg.txt";
        QTest::newRow("xml kept") << "/a/b.xml" << 3 << "/a/b.xml";
    }

    void savedNames()
    {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, saved);
        QCOMPARE(EventFileCommands::withExtension(chosen, filter), saved);
    }

    // "Нет" to the overwrite question asks for another name; saving inside the
    // project tree moves the data folder there and clears Unsaved.
    void saveCommand()
    {
        QTemporaryDir dir;
        const QString data = dir.path() + QStringLiteral("/data/");
        const QString other = dir.path() + QStringLiteral("/tree/Проекты/П1/events");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/tree/Проекты/П1")));
        // A file already stands at the first name the chooser will return.
        QVERIFY(writeAll(other + QStringLiteral(".slg"), "old"));
        EventList list;
        fillTwoDays(list);
        list.Unsaved = true;
        ScriptedDialogService dialogs;
        ScriptedFileChooser chooser;
        // The first name meets the existing file and the scripted No declines the overwrite. The
        // chooser is then asked again and its second name is used.
        chooser.answer(other, 1);
        chooser.answer(other + QStringLiteral("2"), 1);
        dialogs.answer(DialogResult::No);
        EventFileCommands commands(list, dialogs, chooser);
        DevicePlace place;
        place.object = QStringLiteral("Объект");
        place.serial = QStringLiteral("26110042");
        // SettingsFolders carries the data folder; DevicePlace supplies the object and serial used
        // to build the proposed folder.
        const FlowResult result = commands.SaveEventFile(SettingsFolders{data, false}, place);
        QVERIFY(result.done);
        QCOMPARE(result.path, other + QStringLiteral("2.slg"));
        // The file was saved under tree/Проекты, so the data folder becomes tree/, the folder that
        // holds Проекты.
        QCOMPARE(result.movedDataFolder, dir.path() + QStringLiteral("/tree/"));
        QVERIFY(!list.Unsaved);
        // The declined file keeps its old bytes.
        QCOMPARE(readAll(other + QStringLiteral(".slg")), QByteArray("old"));
        // The proposed folder is built from the data folder, Проекты and the object. Then comes
        // the device name joined with the serial's last four digits (0042 from 26110042), and
        // finally События.
        QCOMPARE(chooser.requests().first().startFolder, data + QStringLiteral("Проекты/Объект/ТЗР-7-0042/События/"));
        QCOMPARE(chooser.requests().first().proposedName, QStringLiteral("ТЗР-7"));
        QCOMPARE(chooser.requests().first().filter.count(QLatin1Char('|')), 3);
        QVERIFY(dialogs.last().text.contains(QStringLiteral("успешно сохранен")));
    }

    // A file that cannot be read leaves the open list alone.
    void openCommand()
    {
        QTemporaryDir dir;
        EventList list;
        fillTwoDays(list);
        const QString good = dir.filePath("good.slg"), bad = dir.filePath("bad.slg");
        QVERIFY(SaveEventsXml(list, good));
        // bad.slg is a well-formed container whose document is refused because its seconds are
        // "x".
        QVERIFY(writeAll(bad, container::encode(R"(<EVENTS><E sec="x"/></EVENTS>)")));
        // The list now holds four events, so an open that cleared or replaced it would change the
        // count.
        list.AppendEvent(logEvent(QDate(2027, 1, 1), 1));
        ScriptedDialogService dialogs;
        ScriptedFileChooser chooser;
        EventFileCommands commands(list, dialogs, chooser);
        QVERIFY(!commands.OpenEventFile(SettingsFolders{dir.path() + QLatin1Char('/'), false}, bad).done);
        QVERIFY2(dialogs.last().text.startsWith(QStringLiteral("Неверный формат файла:\n") + bad + QLatin1Char('\n')),
                 qPrintable(dialogs.last().text)); // and the reason on the next line
        QCOMPARE(list.eventCount(), 4);
        QVERIFY(commands.OpenEventFile(SettingsFolders{dir.path() + QLatin1Char('/'), false}, good).done);
        // A successful open replaces the four events with the three saved ones and takes the
        // device name from the file.
        QCOMPARE(list.eventCount(), 3);
        QCOMPARE(list.deviceName(), QStringLiteral("ТЗР-7"));
        chooser.cancel();
        // With no path given, the chooser is asked; cancelling it is reported as cancelled rather
        // than as a failure.
        QVERIFY(commands.OpenEventFile(SettingsFolders{dir.path() + QLatin1Char('/'), false}).cancelled);
        // The open dialog offers .slg files only.
        QCOMPARE(chooser.last().filter, QStringLiteral("Файл событий (*.slg)|*.slg"));
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
