// The measurement description: reading either form of every item, the
// group rules, the SWITCH group, range checks, and what is stored.
#include "measurements/measurementdescription.h"

#include "common/container.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A check group with mask and time addresses. The name is padded with spaces and the list comes as
// a child element, so one entry tests trimming and the element form.
const QString kChecks = QStringLiteral(
    R"(<CHK maddr="1200" timeaddr="3000"><S name=" Режим " id="7" mfunc="3" type="sel" mbaddr="1320"><L>Откл;Вкл;</L></S></CHK>)");
// A calculated group of one entry whose unit list ends in ';', so unit2 can be read back later.
const QString kCalc = QStringLiteral(
    R"(<calcMSR maddr="1100"><S name="F" mfunc="4" mbaddr_kt="140" mbaddr="142" mbaddr_angl="143" prec="2"><L>Гц;Гц;</L></S></calcMSR>)");

// An error string is optional; the refused cases pass one so that a message can be checked.
bool parse(MeasurementDescription &d, const QString &groups, QString *error = nullptr)
{
    return d.parseReply(groups, error);
}

// Builds a SWITCH group of the given number of string rows named r0, r1 and on. switchGroupTooLong
// uses it to probe the row limit.
QString switchGroup(int children)
{
    QString s = QStringLiteral("<SWITCH>");
    for (int i = 0; i < children; ++i)
        s += QStringLiteral("<S type=\"str\" name=\"r%1\"/>").arg(i);
    return s + QStringLiteral("</SWITCH>");
}

} // namespace

class TestMsrDescription : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemsAsAttributesOrElements();
    void units_data();
    void units();
    void itemsInAnyOrderMakeOneEntry();
    void refused_data();
    void refused();
    void checkEntry();
    void switchGroupReplacesTheLastOne();
    void switchGroupTooLong();
    void savedFormKeepsTheDevicePanel();
    void savedFormWithoutPanelHasTheFixedOne();
    void loadNeedsAllThreeLists();
};

void TestMsrDescription::itemsAsAttributesOrElements()
{
    MeasurementDescription a, b;
    // The same entry is written once wholly as attributes and once wholly as child elements. The
    // loop then requires identical fields from both forms.
    QVERIFY(parse(a, R"(<MSR maddr="1000"><S name="Ia" mfunc="4" mbaddr_kt="100" mbaddr="102" mbaddr_angl="103" prec="2" L="А;А;"/></MSR>)"));
    QVERIFY(parse(b, R"(<MSR><maddr>1000</maddr><S><name>Ia</name><mfunc>4</mfunc><mbaddr_kt>100</mbaddr_kt><mbaddr>102</mbaddr><mbaddr_angl>103</mbaddr_angl><prec>2</prec><L>А;А;</L></S></MSR>)"));
    for (const MeasurementDescription *d : {&a, &b}) {
        QCOMPARE(d->msrMaddr, 1000);
        QCOMPARE(d->msr.size(), 1);
        const TMsrMask &e = d->msr.first();
        QCOMPARE(e.name, QStringLiteral("Ia"));
        QCOMPARE(e.mfunc, 4);
        QCOMPARE(e.mbaddr_kt, 100);
        QCOMPARE(e.mbaddr, 102);
        QCOMPARE(e.mbaddr_angl, 103);
        QCOMPARE(e.prec, 2);
        QCOMPARE(e.unit1, QStringLiteral("А"));
    }
}

void TestMsrDescription::units_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("unit1");
    QTest::addColumn<QString>("unit2");
    QTest::newRow("both") << "кВ;В;" << "кВ" << "В";
    // A unit counts only when a ';' ends it. "кВ;В" keeps кВ but drops В, and a list without any
    // ';' gives two empty units.
    QTest::newRow("second without ;") << "кВ;В" << "кВ" << "";
    QTest::newRow("no ;") << "кВ" << "" << "";
}

void TestMsrDescription::units()
{
    QFETCH(QString, list);
    MeasurementDescription d;
    QVERIFY(parse(d, QStringLiteral("<MSR><S name=\"U\" L=\"%1\"/></MSR>").arg(list)));
    QTEST(d.msr.first().unit1, "unit1");
    QTEST(d.msr.first().unit2, "unit2");
}

void TestMsrDescription::itemsInAnyOrderMakeOneEntry()
{
    MeasurementDescription d;
    // Attributes and elements mixed in any order inside one S merge into one entry, while the next
    // S starts a second entry.
    QVERIFY(parse(d, R"(<MSR><S mbaddr_kt="100" prec="1"><L>А;А;</L><name>Ia</name><mbaddr>102</mbaddr></S>)"
                     R"(<S name="Ib" mbaddr_kt="104"/></MSR>)"));
    QCOMPARE(d.msr.size(), 2);
    QCOMPARE(d.msr[0].name, QStringLiteral("Ia"));
    QCOMPARE(d.msr[0].mbaddr_kt, 100);
    QCOMPARE(d.msr[0].mbaddr, 102);
    QCOMPARE(d.msr[0].prec, 1);
    QCOMPARE(d.msr[0].unit1, QStringLiteral("А"));
    QCOMPARE(d.msr[1].mbaddr_kt, 104);
}

void TestMsrDescription::refused_data()
{
    QTest::addColumn<QString>("groups");
    // Each row must be refused with a message. Addresses are limited to 0 to 65535 (65536 and -1
    // fail), and a two-register value cannot start at 65535.
    QTest::newRow("not xml") << "<MSR><S name=\"Ia\"></MSR";
    QTest::newRow("no group") << "";
    QTest::newRow("unknown group") << "<EXTRA/>";
    QTest::newRow("unknown node in MSR") << "<MSR><S name=\"Ia\"/><X/></MSR>";
    QTest::newRow("S without name") << "<MSR><S mbaddr=\"1\"/></MSR>";
    QTest::newRow("empty S") << "<MSR><S/></MSR>";
    // A group with no S entry is refused, just as a reply with no group at all is.
    QTest::newRow("empty group") << "<MSR/>";
    QTest::newRow("address beyond 16 bits") << "<MSR><S name=\"Ia\" mbaddr=\"65536\"/></MSR>";
    QTest::newRow("negative address") << "<MSR><S name=\"Ia\" mbaddr_angl=\"-1\"/></MSR>";
    QTest::newRow("two-register value at the top") << "<MSR><S name=\"Ia\" mbaddr_kt=\"65535\"/></MSR>";
    QTest::newRow("mask address") << "<MSR maddr=\"70000\"><S name=\"Ia\"/></MSR>";
    // Out-of-range numbers fail: prec 12, mfunc 300, check pr 99, and bit fields of 65 bits or
    // with no bits given.
    QTest::newRow("precision") << "<MSR><S name=\"Ia\" prec=\"12\"/></MSR>";
    QTest::newRow("function") << "<MSR><S name=\"Ia\" mfunc=\"300\"/></MSR>";
    QTest::newRow("check precision") << "<CHK><S name=\"c\" type=\"counter\" pr=\"99\"/></CHK>";
    QTest::newRow("bit field of 65 bits") << "<CHK><S name=\"c\" type=\"bitfield\" bits=\"65\"/></CHK>";
    QTest::newRow("bit field without bits") << "<CHK><S name=\"c\" type=\"bitfield\"/></CHK>";
    // 4294967296 is 2^32, one past the largest unsigned 32-bit id.
    QTest::newRow("id beyond 32 bits") << "<CHK><S name=\"c\" id=\"4294967296\"/></CHK>";
    QTest::newRow("unknown SWITCH node") << "<SWITCH><X/></SWITCH>";
}

void TestMsrDescription::refused()
{
    QFETCH(QString, groups);
    MeasurementDescription d;
    QString error;
    // A false result alone is not enough; the reply must also leave a non-empty message.
    QVERIFY(!parse(d, groups, &error));
    QVERIFY(!error.isEmpty());
}

void TestMsrDescription::checkEntry()
{
    MeasurementDescription d;
    QVERIFY(parse(d, kChecks));
    QCOMPARE(d.chkMaddr, 1200);
    QCOMPARE(d.timeaddr, 3000);
    const TCtrMask &c = d.chk.first();
    // The padded name " Режим " comes back trimmed, so stored names carry no surrounding spaces.
    QCOMPARE(c.name, QStringLiteral("Режим"));
    QCOMPARE(c.id, 7u);
    QCOMPARE(c.type, QStringLiteral("sel"));
    QCOMPARE(c.L, QStringLiteral("Откл;Вкл;"));
    // A number that does not parse reads 0.
    MeasurementDescription z;
    // A non-numeric address is not refused; it becomes 0.
    QVERIFY(parse(z, R"(<CHK><S name="x" mbaddr="abc" type="float"/></CHK>)"));
    QCOMPARE(z.chk.first().mbaddr, 0);
}

void TestMsrDescription::switchGroupReplacesTheLastOne()
{
    MeasurementDescription d;
    // Two SWITCH groups in one reply: the second replaces the first in full. It drops row A, and
    // it resets mrOn to 0 although the first group set it to 1.
    QVERIFY(parse(d, R"(<SWITCH mrOn="1" mwOn="5"><S type="sel" name="A" mbr="7" mbw="8"><B name="x" but="3" invert="1"/><B name="y" turnOn="1"/></S></SWITCH>)"
                     R"(<SWITCH mrOff="2"><S type="ind" name="B" mbr="9" but="2" invert="1" turn="1"/><S/></SWITCH>)"));
    // One row, not two: an empty S inside SWITCH is skipped, unlike in MSR, where an empty S is
    // refused.
    QCOMPARE(d.switches.size(), 1);
    QCOMPARE(d.switches[0].name, QStringLiteral("B"));
    QCOMPARE(d.switches[0].mbw, 2); // "but" fills the same field
    QCOMPARE(d.switches[0].turn, 1);
    QCOMPARE(d.mrOn, 0);
    QCOMPARE(d.mrOff, 2);

    MeasurementDescription s;
    // Each B child becomes a button of its row, in document order, so buttons[1] is y.
    QVERIFY(parse(s, R"(<SWITCH><S type="sel" name="A" mbr="7" mbw="8"><B name="x" but="3" invert="1"/><B name="y" turnOn="1"/></S></SWITCH>)"));
    QCOMPARE(s.switches[0].buttons.size(), 2);
    QCOMPARE(s.switches[0].buttons[1].turnOn, 1);
    QCOMPARE(s.switches[0].mbw, 8);
}

void TestMsrDescription::switchGroupTooLong()
{
    MeasurementDescription d;
    // 125 rows are accepted, and the 126th makes the same parse fail with the fixed too-long
    // message.
    QVERIFY(parse(d, switchGroup(125)));
    QString error;
    QVERIFY(!parse(d, switchGroup(126), &error));
    QCOMPARE(error, MeasurementDescription::tooLongMessage());
}

void TestMsrDescription::savedFormKeepsTheDevicePanel()
{
    MeasurementDescription d;
    QVERIFY(parse(d, kCalc + kChecks +
                         R"(<SWITCH mrOn="10" mrOff="11" mwOn="12" mwOff="13"><S type="ind" name="Своё" mbr="9"/></SWITCH>)"));
    // The stored form keeps the device's own SWITCH group, its header address and its single row,
    // and does not put in the fixed panel.
    const XmlDocument stored = d.toDocument();
    const XmlNode sw = stored.root().firstChild(QStringLiteral("SWITCH"));
    QCOMPARE(sw.attribute(QStringLiteral("mrOn")), QStringLiteral("10"));
    QCOMPARE(sw.children().size(), 1);
    // What is stored reads back to the same description.
    MeasurementDescription back;
    // The stored document is read back through the document path, not parseReply, so both readers
    // agree on the stored form.
    QVERIFY(back.ParseMeasurementDescription(stored));
    QCOMPARE(back.calcMsr.first().unit2, QStringLiteral("Гц"));
    QCOMPARE(back.chk.first().L, QStringLiteral("Откл;Вкл;"));
    QCOMPARE(back.switches.first().name, QStringLiteral("Своё"));
    QCOMPARE(back.mwOff, 13);
    // The fixed order of a stored check: attributes, then the items of its type.
    const XmlNode s = stored.root().firstChild(QStringLiteral("CHK")).firstChild(QStringLiteral("S"));
    QStringList order;
    for (const XmlItem &item : s.items())
        order.append(item.name);
    // The item order is fixed at name, id, mfunc, type, mbaddr, then L, whatever order the check
    // was read in.
    QCOMPARE(order, QStringList({"name", "id", "mfunc", "type", "mbaddr", "L"}));
}

void TestMsrDescription::savedFormWithoutPanelHasTheFixedOne()
{
    MeasurementDescription d;
    QVERIFY(parse(d, kCalc));
    MeasurementDescription back;
    QVERIFY(back.ParseMeasurementDescription(d.toDocument()));
    // Only the stored form gains the fixed panel; the description it came from keeps no rows.
    QVERIFY(d.switches.isEmpty()); // the rows in memory stay those read
    // Reading back yields the ten fixed rows; the first has three buttons, and its third switches
    // on.
    QCOMPARE(back.switches.size(), 10);
    QCOMPARE(back.switches[0].name, QStringLiteral("Диспечерское управление"));
    QCOMPARE(back.switches[0].buttons.size(), 3);
    QCOMPARE(back.switches[0].buttons[2].turnOn, 1);
    QCOMPARE(back.switches[4].mbw, 2); // "Запрет Управления" governs switching off
    QCOMPARE(back.mrOn, 4446);
    QCOMPARE(back.mwOff, 49);
}

void TestMsrDescription::loadNeedsAllThreeLists()
{
    QTemporaryDir dir;
    MeasurementDescription d;
    // An empty folder loads nothing, even in administrator mode.
    QVERIFY(!measurementfiles::LoadMeasurementDescription(d, dir.path(), true));
    // The first save lacks the calculated list, so the load right after it is refused.
    QVERIFY(parse(d, R"(<MSR><S name="Ia" L="А;А;"/></MSR>)" + kChecks));
    QVERIFY(measurementfiles::SaveMeasurementDescription(d, measurementfiles::containerPath(dir.path())));
    MeasurementDescription loaded;
    QVERIFY(!measurementfiles::LoadMeasurementDescription(loaded, dir.path(), false));
    // Parsing kCalc adds the calculated list and keeps MSR and CHK, so the next load finds one
    // entry in each: 1 + 1 + 1 = 3.
    QVERIFY(parse(d, kCalc));
    QVERIFY(measurementfiles::SaveMeasurementDescription(d, measurementfiles::containerPath(dir.path())));
    QVERIFY(measurementfiles::LoadMeasurementDescription(loaded, dir.path(), false));
    QCOMPARE(loaded.msr.size() + loaded.calcMsr.size() + loaded.chk.size(), 3);
    // The plain form is read only in administrator mode, and only without the container.
    QVERIFY(QFile::rename(measurementfiles::containerPath(dir.path()), dir.filePath("other.smr")));
    QVERIFY(SaveDocumentFile(d.toDocument(), measurementfiles::xmlPath(dir.path())));
    QVERIFY(!measurementfiles::LoadMeasurementDescription(loaded, dir.path(), false));
    QVERIFY(measurementfiles::LoadMeasurementDescription(loaded, dir.path(), true));
}

QTEST_GUILESS_MAIN(TestMsrDescription)
#include "test_description.moc"
