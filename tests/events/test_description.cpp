// The event recorder description: which documents are descriptions, what the
// record holds, the layout checks of the Modbus blocks, and save/load.
#include "common/xmldocument.h"
#include "events/eventdescription.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Command code 1 reads an event, 2 deletes by date and 3 deletes everything; goodDescription reads
// these back as ReadEventCode, DeleteDateCode and DeleteAllCode, and the command word sits at
// register 8 of the command block.
const QString kCommand = QStringLiteral(R"(<UNIT name="command" type="enum16" offset="8" V="1;2;3;" L="ReadEvent;DeleteDate;DeleteAll;"/>)");
// Each time1 unit spans four registers, since event_time at 1 is followed by act at 5, so the two
// time windows fill registers 0–7, just ahead of the command at 8.
const QString kTimes = QStringLiteral(R"(<UNIT name="time_from" type="time1" offset="0"/><UNIT name="time_to" type="time1" offset="4"/>)");
const QString kCount = QStringLiteral(R"(<UNIT name="events_count" type="uint16" offset="0"/>)");
// String lengths are in bytes, two per register: name 26 bytes at 7 ends at 20, where prm1 starts,
// and prm1's 12 bytes end at 26, where prm2 starts.
const QString kData = QStringLiteral(
    R"(<UNIT name="event_time" type="time1" offset="1"/>)"
    R"(<UNIT name="act" type="enum16" offset="5" V="0;1;2;" L="Сраб.;Возвр.;Вкл.;"/>)"
    R"(<UNIT name="lvl" type="enum16" offset="6" V="0;1;" L="Инф.;Авар.;"/>)"
    R"(<UNIT name="name" type="string" length="26" offset="7"/>)"
    R"(<UNIT name="prm1" type="string" length="12" offset="20"/>)");
// prm2's 14 bytes fill registers 26–32, so the record is 26 + 7 = 33 registers long, the
// recordQuantity() that goodDescription expects.
const QString kPrm2 = QStringLiteral(R"(<UNIT name="prm2" type="string" length="14" offset="26"/>)");

// rootAttr goes inside the EVENTLOG tag and extra comes after the data block, which lets the
// refused rows add a root attribute or a third element.
QString doc(const QString &commands, const QString &data, const QString &rootAttr = QString(),
            const QString &extra = QString())
{
    return QStringLiteral(R"(<EVENTLOG%1><MBCOMMANDS mbfunc="16" base="2000">%2</MBCOMMANDS>)"
                          R"(<MBEVENTDATA mbfunc="4" base="2100">%3</MBEVENTDATA>%4</EVENTLOG>)")
        .arg(rootAttr, commands, data, extra);
}

// The one complete layout that parses; most other cases are this document with a single unit
// changed.
QString good()
{
    return doc(kTimes + kCommand, kCount + kData + kPrm2);
}

// The mask is cleared before each parse, so a result never mixes with fields from an earlier call;
// the outcome of parseText is not checked, so broken XML still reaches ParseEventDescription.
bool parses(const QString &text, TLogMask &mask, QString *error = nullptr)
{
    XmlDocument d;
    d.parseText(text);
    ClearEventDescription(mask);
    return ParseEventDescription(d, mask, error);
}

} // namespace

class TestDescription : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void goodDescription()
    {
        TLogMask m;
        QVERIFY(parses(good(), m));
        QCOMPARE(m.CmdBase, 2000);
        QCOMPARE(m.DataBase, 2100);
        QCOMPARE(m.CommandOffset, 8);
        QCOMPARE(m.ReadEventCode, 1);
        QCOMPARE(m.DeleteDateCode, 2);
        QCOMPARE(m.DeleteAllCode, 3);
        QCOMPARE(m.ActList.size(), 3);
        QCOMPARE(m.ActList.at(2).text, QStringLiteral("Вкл."));
        QCOMPARE(m.LvlList.at(1), (TWordStr{1, QStringLiteral("Авар.")}));
        QCOMPARE(m.recordQuantity(), 33);
        QCOMPARE(m.Prm2Length, 14);
    }

    // Every row is good() or a small variant of it that breaks a single rule, so each refusal
    // comes from that rule alone.
    void refused_data()
    {
        QTest::addColumn<QString>("text");
        const QString noDeleteAll = QStringLiteral(
            R"(<UNIT name="command" type="enum16" offset="8" V="1;2;" L="ReadEvent;DeleteDate;"/>)");
        const QString twoCodes = QStringLiteral(
            R"(<UNIT name="command" type="enum16" offset="8" V="1;2" L="ReadEvent;DeleteDate;DeleteAll"/>)");
        const QString zeroCode = QStringLiteral(
            R"(<UNIT name="command" type="enum16" offset="8" V="1;0;3;" L="ReadEvent;DeleteDate;DeleteAll;"/>)");
        const QString unknown = QStringLiteral(R"(<UNIT name="spare" type="uint16" offset="40"/>)");
        QTest::newRow("not xml") << QStringLiteral("<EVENTLOG><MBCOMMANDS");
        QTest::newRow("other root") << QStringLiteral("<EVENTS/>");
        QTest::newRow("empty root") << QStringLiteral("<EVENTLOG/>");
        // Only a root attribute is added here; without it this is exactly good().
        QTest::newRow("attribute on root") << doc(kTimes + kCommand, kCount + kData + kPrm2, " a=\"1\"");
        QTest::newRow("third element") << doc(kTimes + kCommand, kCount + kData + kPrm2, QString(), "<X/>");
        QTest::newRow("no DeleteAll") << doc(kTimes + noDeleteAll, kCount + kData + kPrm2);
        QTest::newRow("two codes, three labels") << doc(kTimes + twoCodes, kCount + kData + kPrm2);
        QTest::newRow("zero code") << doc(kTimes + zeroCode, kCount + kData + kPrm2);
        QTest::newRow("unknown unit in commands") << doc(kTimes + unknown + kCommand, kCount + kData + kPrm2);
        QTest::newRow("unknown unit last in data") << doc(kTimes + kCommand, kCount + kData + kPrm2 + unknown);
        QTest::newRow("lacks prm2") << doc(kTimes + kCommand, kCount + kData);
        QTest::newRow("lacks units") << QStringLiteral(
            R"(<EVENTLOG><MBCOMMANDS mbfunc="16" base="2000"/><MBEVENTDATA mbfunc="4" base="2100"/></EVENTLOG>)");
        QTest::newRow("code out of range") << doc(
            kTimes + QStringLiteral(R"(<UNIT name="command" type="enum16" offset="8" V="1;2;70000;" L="ReadEvent;DeleteDate;DeleteAll;"/>)"),
            kCount + kData + kPrm2);
        QTest::newRow("act without V") << doc(
            kTimes + kCommand,
            kCount + QString(kData).replace(QStringLiteral("V=\"0;1;2;\" "), QString()) + kPrm2);
        QTest::newRow("overlapping data units") << doc(
            kTimes + kCommand, kCount + QString(kData).replace(QStringLiteral("offset=\"6\""), QStringLiteral("offset=\"5\"")) + kPrm2);
        QTest::newRow("time overlaps the count") << doc(
            kTimes + kCommand, kCount + QString(kData).replace(QStringLiteral("offset=\"1\""), QStringLiteral("offset=\"0\"")) + kPrm2);
        // prm2 grown to 16 bytes needs eight registers, which makes the record end at 34 instead
        // of 33.
        QTest::newRow("record over 33 registers") << doc(
            kTimes + kCommand, kCount + kData + QStringLiteral(R"(<UNIT name="prm2" type="string" length="16" offset="26"/>)"));
        // The name shrinks to 2 bytes and moves to register 32, after prm2's start at 26.
        QTest::newRow("name beyond prm2") << doc(
            kTimes + kCommand, kCount + QString(kData).replace(QStringLiteral("length=\"26\" offset=\"7\""), QStringLiteral("length=\"2\" offset=\"32\"")) + kPrm2);
        // time_to at 2 falls inside time_from's registers 0–3.
        QTest::newRow("windows overlap") << doc(
            QStringLiteral(R"(<UNIT name="time_from" type="time1" offset="0"/><UNIT name="time_to" type="time1" offset="2"/>)") + kCommand,
            kCount + kData + kPrm2);
        QTest::newRow("window after the command") << doc(
            QStringLiteral(R"(<UNIT name="time_from" type="time1" offset="9"/><UNIT name="time_to" type="time1" offset="4"/>)") + kCommand,
            kCount + kData + kPrm2);
        // With the command moved to register 123, the command block takes 124 registers, one more
        // than the limit named in the row.
        QTest::newRow("command block over 123 registers") << doc(
            kTimes + QString(kCommand).replace(QStringLiteral("offset=\"8\""), QStringLiteral("offset=\"123\"")),
            kCount + kData + kPrm2);
    }

    void refused()
    {
        QFETCH(QString, text);
        TLogMask m;
        QString error;
        QVERIFY(!parses(text, m, &error));
        // A reason is required only when the root is a real EVENTLOG element with content or
        // attributes; "<EVENTS/>" and "<EVENTLOG/>" may be refused with an empty error.
        if (text.startsWith(QLatin1String("<EVENTLOG>")) || text.startsWith(QLatin1String("<EVENTLOG ")))
            QVERIFY2(!error.isEmpty(), "a refused description says why");
    }

    void lists_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("labels");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("three and three") << "0;1;2;" << "a;b;c;" << QStringList{"a", "b", "c"} << QList<int>{0, 1, 2};
        QTest::newRow("no final ;") << "5;6" << "a;b" << QStringList{"a", "b"} << QList<int>{5, 6};
        // A label without a value still gets an entry, with code 0; values and labels are paired
        // by position.
        QTest::newRow("four texts, three codes") << "1;2;3;" << "a;b;c;d;" << QStringList{"a", "b", "c", "d"}
                                                 << QList<int>{1, 2, 3, 0};
        // An empty label between two semicolons is kept as an empty text, not dropped.
        QTest::newRow("an empty text") << "1;2;3;" << "a;;c;" << QStringList{"a", "", "c"} << QList<int>{1, 2, 3};
    }

    void lists()
    {
        QFETCH(QString, values);
        QFETCH(QString, labels);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, codes);
        const QString act = QStringLiteral(R"(<UNIT name="act" type="enum16" offset="5" V="%1" L="%2"/>)").arg(values, labels);
        QString data = kData;
        // Only the act unit is replaced, so the rest of the record layout stays valid and any
        // refusal would come from the V and L lists.
        data.replace(QRegularExpression(QStringLiteral(R"(<UNIT name="act"[^>]*/>)")), act);
        TLogMask m;
        QVERIFY(parses(doc(kTimes + kCommand, kCount + data + kPrm2), m));
        QCOMPARE(m.ActList.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(m.ActList.at(i).text, texts.at(i));
            QCOMPARE(int(m.ActList.at(i).code), codes.at(i));
        }
    }

    // An unknown unit before the known data units is skipped, unlike the refused rows where it
    // stands in the command block or last in the data block.
    void unknownUnitInsideDataIsPassedOver()
    {
        TLogMask m;
        QVERIFY(parses(doc(kTimes + kCommand,
                           kCount + QStringLiteral(R"(<UNIT name="spare" type="uint16" offset="40"/>)") + kData + kPrm2),
                       m));
    }

    void savedAndLoadedAgain_data()
    {
        QTest::addColumn<bool>("asXml");
        // The row names are the file names each form is saved under; LoadEventDescription without
        // administrator mode finds only VLM.sme.
        QTest::newRow("VLM.sme") << false;
        QTest::newRow("VLM_sme.xml") << true;
    }

    void savedAndLoadedAgain()
    {
        QFETCH(bool, asXml);
        TLogMask m;
        QVERIFY(parses(good(), m));
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(SaveEventDescription(m, folder, asXml));
        TLogMask back;
        // A field set before loading must be overwritten, so the comparison with m shows that the
        // load replaced the whole mask.
        back.CmdBase = 7;
        // The plain file is looked for only in administrator mode.
        QCOMPARE(LoadEventDescription(back, folder, false), !asXml);
        QVERIFY(LoadEventDescription(back, folder, true));
        QCOMPARE(back, m);
        // Written as this system writes it: the command labels in their order.
        QVERIFY(BuildEventDescription(m).renderText().contains(
            QStringLiteral(R"(<UNIT name="command" type="enum16" offset="8" V="1;2;3;" L="ReadEvent;DeleteDate;DeleteAll;")")));
    }

    void demoProfileDescriptionLoads()
    {
        // VLM_PROFILES is a path given at build time; the shipped demo description has to pass the
        // same checks as the test documents.
        QFile f(QStringLiteral(VLM_PROFILES "/demo/events.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        XmlDocument d;
        QVERIFY(d.parse(f.readAll()));
        TLogMask m;
        QString error;
        QVERIFY2(ParseEventDescription(d, m, &error), qPrintable(error));
        QCOMPARE(m.ActList.size(), 4);
    }

    void brokenFileIsAbsentWithItsReason()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        TLogMask m;
        QString error;
        // A folder with no description is absent, not broken, so it gives no reason.
        QVERIFY(!LoadEventDescription(m, folder, true, &error));
        QVERIFY(error.isEmpty());
        QFile f(folder + QStringLiteral("VLM.sme"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not base64 at all ###");
        f.close();
        // A VLM.sme that is not base64 is refused with a reason prefixed by the file name, and the
        // mask is still left equal to a default TLogMask.
        QVERIFY(!LoadEventDescription(m, folder, true, &error));
        QVERIFY(error.startsWith(QStringLiteral("VLM.sme: ")));
        QCOMPARE(m, TLogMask());
    }
};

// The description tests need no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestDescription)
#include "test_description.moc"
