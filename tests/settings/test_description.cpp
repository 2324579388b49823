// Reading and writing settings descriptions: round trips, normalisations and
// every kind of document that cannot stand.
#include "fixture.h"

#include "common/container.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace fixture;

// Qt Test class: each private slot is one test, and each _data slot supplies rows that the slot of
// the same name reads with QFETCH.
class TestDescription : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void demoRoundTrip();
    void demoShape();
    void normalisations_data();
    void normalisations();
    void badDocuments_data();
    void badDocuments();
    void randomBytesAreRefused();
    void reasonNamesThePlace_data();
    void reasonNamesThePlace();
    void bitNames_data();
    void bitNames();
    void phasesWithOnlyNoneLoadAgain();
    void duplicateLabelsKeepTheirIndex();
    void saveClearsMarksOnlyAfterWriting();
    void menuKinds();
    void deviceReadBuildsTheSameConfiguration();
};

void TestDescription::demoRoundTrip()
{
    // The demo profile is both input and expected output: after load, the indented rendering must
    // match it exactly, so any rewriting the loader does to the demo would show up here.
    const XmlDocument original = demoDocument();
    QVERIFY(!original.isEmpty());
    Configuration config;
    QVERIFY(load(config, original));
    QCOMPARE(config.SettingsDocument().renderText(XmlDocument::Form::Indented),
             original.renderText(XmlDocument::Form::Indented));
    // And once more through a file of each form.
    QTemporaryDir dir;
    // Both extensions go through WriteSettingsFile and ReadDocumentFile and must read back as the
    // same text as the original.
    for (const QString &name : {QStringLiteral("a.suz"), QStringLiteral("a.xml")}) {
        QVERIFY(config.WriteSettingsFile(dir.filePath(name)));
        XmlDocument back;
        QVERIFY(ReadDocumentFile(dir.filePath(name), back));
        QCOMPARE(back.renderText(), original.renderText());
    }
}

void TestDescription::demoShape()
{
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    // These counts pin the shape of the demo profile; any edit to that file means updating them.
    QCOMPARE(config.DeviceName(), QStringLiteral("ТЗР-7"));
    QCOMPARE(config.MenuCount(), 10);
    QCOMPARE(config.settingCount(), 74);
    QCOMPARE(config.AnalogSel().size(), 9);
    QCOMPARE(config.DiscSel().size(), 21);
    QCOMPARE(config.DiscSel().firstIoEntry(), 9);
    QCOMPARE(config.menu(0).caption, QStringLiteral("1. ИНФОРМАЦИЯ ОБ   УСТРОЙСТВЕ"));
    QCOMPARE(config.menu(3).is.MenuKind, int(MenuConfiguration));
    QCOMPARE(config.menu(9).is.MenuKind, int(MenuService));
    QVERIFY(!config.menu(9).visible); // service page without administrator mode
    // A fresh load, including ComputeInterdependencies, must leave nothing marked as modified.
    QVERIFY(!config.ConfigModified());
}

void TestDescription::normalisations_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // %4 adds extra attributes after V; the provider rows refer to 65538, the id of the second
    // setting that normalisations appends.
    const QString sel = QStringLiteral("<S name=\"a\" id=\"65537\" type=\"sel\" mbaddr=\"%1\" linkedMenuIdx=\"0\" ro=\"0\" L=\"%2\" D=\"0\" V=\"%3\"%4 />");
    // Each row pairs an input with the rendering expected after load. Equal pairs guard against
    // unwanted rewriting, and unequal ones state a normalisation: L="x;y" comes back as "x;y;",
    // listOfValProvStngIDs is written back as maxItemIdxStngID, and a lone maxItemIdxStngID="0"
    // disappears.
    QTest::newRow("mbaddr -1") << sel.arg("-1", "x;y;", "1", "") << sel.arg("-1", "x;y;", "1", "");
    QTest::newRow("L without final ;") << sel.arg("5", "x;y", "1", "") << sel.arg("5", "x;y;", "1", "");
    QTest::newRow("empty choice kept") << sel.arg("5", "x;;y;", "2", "") << sel.arg("5", "x;;y;", "2", "");
    QTest::newRow("provider under another name")
        << sel.arg("5", "x;y;", "0", " listOfValProvStngIDs=\"65538;\"") << sel.arg("5", "x;y;", "0", " maxItemIdxStngID=\"65538;\"");
    QTest::newRow("lone 0 provider dropped") << sel.arg("5", "x;y;", "0", " maxItemIdxStngID=\"0\"") << sel.arg("5", "x;y;", "0", "");
    const QString bits = QStringLiteral("<S name=\"b123456\" id=\"65537\" type=\"bitfield\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" bits=\"6\" LSBFirst=\"1\" L=\"c;\" D=\"0\" V=\"%1\" />");
    // The bitfield V 0x1F is written back as its decimal value 31 (1*16+15). In the float rows, 12
    // is clamped to max 10, 1.005 stays unrounded despite pr=2, and a non-number becomes 0.
    QTest::newRow("bitfield hex V in decimal") << bits.arg("0x1F") << bits.arg("31");
    const QString flt = QStringLiteral("<S name=\"f\" id=\"65537\" type=\"float\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" pr=\"2\" min=\"0\" max=\"10\" D=\"1\" V=\"%1\" />");
    QTest::newRow("float clamped to max") << flt.arg("12") << flt.arg("10");
    QTest::newRow("float kept as stored") << flt.arg("1.005") << flt.arg("1.005");
    QTest::newRow("float not a number") << flt.arg("abc") << flt.arg("0");
}

void TestDescription::normalisations()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The second setting lets the provider id 65538 resolve; it is added to both sides, so only
    // the first setting can differ.
    const QString other = QStringLiteral("<S name=\"p\" id=\"65538\" type=\"sel\" mbaddr=\"2\" linkedMenuIdx=\"0\" ro=\"0\" L=\"a;b;\" D=\"0\" V=\"1\" />");
    Configuration config;
    QVERIFY(load(config, menuDoc(smenu(in + other))));
    // The expected text also goes through parse, so both sides are rendered by the same
    // XmlDocument code and attribute order and escaping compare equally.
    QCOMPARE(config.SettingsDocument().renderText(), parse(menuDoc(smenu(out + other))).renderText());
}

void TestDescription::badDocuments_data()
{
    QTest::addColumn<QString>("text");
    // s leaves the type and the trailing attributes open, and row wraps one such setting in a
    // whole menu, so each case differs only in what it breaks.
    const QString s = QStringLiteral("<S name=\"a\" id=\"65537\" type=\"%1\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" %2 />");
    auto row = [&](const char *type, const char *attrs) { return menuDoc(smenu(s.arg(QLatin1String(type), QLatin1String(attrs)))); };
    QTest::newRow("not XML") << QStringLiteral("<MENU><SMENU");
    QTest::newRow("wrong root") << QStringLiteral("<MENUS name=\"x\" />");
    QTest::newRow("unknown root attribute") << QStringLiteral("<MENU nom=\"x\" />");
    QTest::newRow("unknown element") << menuDoc(QStringLiteral("<FOO />"));
    QTest::newRow("ANALOGSEL without L") << menuDoc(QString(), QStringLiteral("<ANALOGSEL X=\"a;\" />"));
    QTest::newRow("ANALOGSEL not closed") << menuDoc(QString(), QStringLiteral("<ANALOGSEL L=\"a;b\" />"));
    QTest::newRow("DESCSEL empty") << menuDoc(QString(), QStringLiteral("<DESCSEL />"));
    QTest::newRow("DESCSEL P without L") << menuDoc(QString(), QStringLiteral("<DESCSEL><P M=\"0\" /></DESCSEL>"));
    QTest::newRow("DESCSEL Tab0 outside") << menuDoc(QString(), QStringLiteral("<DESCSEL><P L=\"Нет\" M=\"0\" S=\"0\" Tab=\"5\" mbus=\"0\" /></DESCSEL>"));
    QTest::newRow("DESCSEL M overflows") << menuDoc(QString(), QStringLiteral("<DESCSEL><P L=\"Нет\" M=\"0\" S=\"0\" Tab=\"1\" mbus=\"0\" /><P L=\"x\" M=\"64\" S=\"1\" Tab=\"1\" mbus=\"0\" /></DESCSEL>"));
    QTest::newRow("SMENU without note") << menuDoc(QStringLiteral("<SMENU name=\"a\" index=\"1\" />"));
    QTest::newRow("S without attributes") << menuDoc(smenu(QStringLiteral("<S />")));
    QTest::newRow("unknown type") << row("selx", "V=\"0\"");
    QTest::newRow("sel V outside list") << row("sel", "L=\"a;b;\" V=\"2\"");
    QTest::newRow("sel V negative") << row("sel", "L=\"a;b;\" V=\"-1\"");
    // Cases that need child elements close the S early inside attrs and then open a second, valid
    // setting whose end the template closes.
    QTest::newRow("listSel V outside") << row("listSel", "V=\"3\"><list><enumList name=\"x\" /></list></S><S name=\"b\" id=\"65538\" type=\"sel\" L=\"a;\" V=\"0\"");
    QTest::newRow("pr above 15") << row("float", "pr=\"16\" min=\"0\" max=\"1\" V=\"0\"");
    QTest::newRow("bits above 16") << row("bitfield", "bits=\"17\" V=\"0\"");
    QTest::newRow("PC 4") << row("phases", "PC=\"4\" PV=\"0\" PLI=\"\" PLS=\"0;0;0;0;\"");
    QTest::newRow("PC 0") << row("phases", "PC=\"0\" PV=\"0\" PLI=\"\" PLS=\"\"");
    QTest::newRow("PLI count") << row("phases", "PC=\"1\" PV=\"2\" PLI=\"1;\" PLS=\"1;\"");
    QTest::newRow("PLS count") << row("phases", "PC=\"2\" PV=\"0\" PLI=\"\" PLS=\"0;\"");
    QTest::newRow("PLI outside AnalogSel") << row("phases", "PC=\"1\" PV=\"1\" PLI=\"3;\" PLS=\"0;\"");
    // These two cases are written out in full because the template fixes mbaddr at 1 and cannot
    // carry a bad id or address.
    QTest::newRow("id negative") << menuDoc(smenu(QStringLiteral("<S name=\"a\" id=\"-5\" type=\"sel\" L=\"a;\" V=\"0\" />")));
    QTest::newRow("mbaddr too big") << menuDoc(smenu(QStringLiteral("<S name=\"a\" id=\"1\" type=\"sel\" mbaddr=\"70000\" L=\"a;\" V=\"0\" />")));
    QTest::newRow("string too long") << row("string", "D=\"\" V=\"12345678901234\"");
    QTest::newRow("string with quote") << row("string", "D=\"\" V=\"a&quot;b\"");
    QTest::newRow("string with control") << row("string", "D=\"\" V=\"a&#10;SAVE\"");
    QTest::newRow("discrete code too big") << row("discrete", "V=\"70000\"");
    QTest::newRow("order cell pos 0") << row("orderCode", "V=\"1\"><Config><Cell pos=\"0\" /></Config></S><S name=\"b\" id=\"65538\" type=\"sel\" L=\"a;\" V=\"0\"");
    // The markup itself is well-formed; the refusal must come from the DOCTYPE with its internal
    // entity.
    QTest::newRow("document type") << QStringLiteral("<!DOCTYPE MENU [<!ENTITY l9 \"x\">]><MENU name=\"&l9;\" />");
    QTest::newRow("order letter empty") << row("orderCode", "V=\"1\"><Config><Cell pos=\"1\"><Letter chr=\"\" /></Cell></Config></S><S name=\"b\" id=\"65538\" type=\"sel\" L=\"a;\" V=\"0\"");
}

void TestDescription::badDocuments()
{
    QFETCH(QString, text);
    Configuration config;
    XmlDocument doc;
    // The parseText result is not checked: for the not-XML case parsing already fails, and
    // LoadDescription must still refuse whatever document remains.
    doc.parseText(QString::fromLatin1(XmlDocument::declaration()) + text);
    QVERIFY(!config.LoadDescription(doc, Configuration::File));
    // Every refusal must carry a reason; an empty loadError fails the row.
    QVERIFY(!config.loadError().isEmpty());
}

void TestDescription::reasonNamesThePlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    const QString ok = QStringLiteral("<S name=\"p\" id=\"65538\" type=\"sel\" L=\"a;\" V=\"0\" />");
    // menu2 has index 2 and the caption ЗАЩИТЫ but is the only menu in its document, so the
    // expected reason counts it as menu 1: the position is named, not the index attribute.
    const QString menu2 = smenu(ok, 2, 1, 0, 0, QStringLiteral("ЗАЩИТЫ"));
    // The faulty setting is the second row of the second menu, so the reason must name menu 2,
    // setting 2, its id 65539 and the attribute mbaddr.
    QTest::newRow("attribute out of range")
        << menuDoc(smenu(ok) + smenu(ok + QStringLiteral("<S name=\"Ток\" id=\"65539\" type=\"sel\" mbaddr=\"70000\" L=\"a;\" V=\"0\" />"),
                                     2, 1, 0, 0, QStringLiteral("ЗАЩИТЫ")))
        << QStringList{QStringLiteral("меню 2 «ЗАЩИТЫ»"), QStringLiteral("уставка 2 «Ток»"), QStringLiteral("65539"),
                       QStringLiteral("«mbaddr»")};
    QTest::newRow("unknown type") << menuDoc(QString(menu2).replace(QStringLiteral("\"sel\""), QStringLiteral("\"selx\"")))
                                  << QStringList{QStringLiteral("меню 1 «ЗАЩИТЫ»"), QStringLiteral("уставка 1 «p»"),
                                                 QStringLiteral("«selx»")};
    // 1025 menus, 4097 settings and 4097 choices are each one above the limits 1024 and 4096; the
    // reason must name both the failing position and the limit.
    QTest::newRow("too many menus") << menuDoc(smenu(ok).repeated(1025))
                                    << QStringList{QStringLiteral("меню 1025"), QStringLiteral("1024")};
    QTest::newRow("too many settings in a menu")
        << menuDoc(smenu(ok.repeated(4097))) << QStringList{QStringLiteral("уставка 4097"), QStringLiteral("4096")};
    QTest::newRow("too many choices")
        << menuDoc(smenu(QStringLiteral("<S name=\"Выбор\" id=\"65537\" type=\"sel\" L=\"%1\" V=\"0\" />")
                             .arg(QStringLiteral("x;").repeated(4097))))
        << QStringList{QStringLiteral("уставка 1 «Выбор»"), QStringLiteral("«L»"), QStringLiteral("4096")};
    // The second DESCSEL P has no L, so the reason names DESCSEL and entry 2.
    QTest::newRow("DESCSEL entry") << menuDoc(QString(), QStringLiteral("<DESCSEL><P L=\"Нет\" M=\"0\" S=\"0\" Tab=\"1\" mbus=\"0\" /><P M=\"1\" /></DESCSEL>"))
                                   << QStringList{QStringLiteral("DESCSEL"), QStringLiteral("2")};
}

// A refused document says why and where, for the line under "Неверный формат файла".
void TestDescription::reasonNamesThePlace()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    Configuration config;
    XmlDocument doc;
    // Unlike in badDocuments, parsing must succeed here, so every failure and its text come from
    // LoadDescription.
    QVERIFY(doc.parseText(text));
    QVERIFY(!config.LoadDescription(doc, Configuration::File));
    for (const QString &part : parts)
        QVERIFY2(config.loadError().contains(part), qPrintable(config.loadError() + QStringLiteral(" lacks ") + part));
}

void TestDescription::randomBytesAreRefused()
{
    // The fixed seed gives the same twenty inputs on every run, so a failure can be reproduced.
    QRandomGenerator rng(42);
    for (int i = 0; i < 20; ++i) {
        // Sizes grow by 997 bytes per round, from 4096 up to 4096 + 19 * 997 = 23039 bytes.
        QByteArray junk(4096 + i * 997, Qt::Uninitialized);
        for (char &c : junk)
            c = char(rng.bounded(256));
        // Odd rounds start with a valid MENU and SMENU opening, so the refusal is also tested on
        // junk that follows a valid start.
        if (i % 2)
            junk.prepend("<MENU name=\"x\"><SMENU name=\"a\" note=\"b\">");
        XmlDocument doc;
        // The parse result is ignored: whether the parse or the load rejects the bytes,
        // LoadDescription must return false.
        doc.parse(junk);
        Configuration config;
        QVERIFY(!config.LoadDescription(doc, Configuration::File));
    }
}

void TestDescription::bitNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("boxes");
    // Each row gives the stored name, the bits attribute, the expected name on screen and the box
    // count. For example, Инверсия123456 with 6 bits shows Инверсия and 6 boxes, and 12 bits show
    // 8 boxes whether the suffix is 12345678 or 123456789101112.
    QTest::newRow("six bits") << QStringLiteral("Инверсия123456") << 6 << QStringLiteral("Инверсия") << 6;
    QTest::newRow("no digits") << QStringLiteral("Инверсия") << 6 << QStringLiteral("Инверсия") << 6;
    // Digits that do not match the expected suffix stay part of the name, as Маска123 at 6 bits
    // and Маска1234 at 12 bits show.
    QTest::newRow("other digits") << QStringLiteral("Маска123") << 6 << QStringLiteral("Маска123") << 6;
    QTest::newRow("12 bits shown 8") << QStringLiteral("Маска12345678") << 12 << QStringLiteral("Маска") << 8;
    QTest::newRow("12 bits whole") << QStringLiteral("Маска123456789101112") << 12 << QStringLiteral("Маска") << 8;
    QTest::newRow("12 bits other") << QStringLiteral("Маска1234") << 12 << QStringLiteral("Маска1234") << 8;
}

void TestDescription::bitNames()
{
    QFETCH(QString, name);
    QFETCH(int, bits);
    QFETCH(QString, shown);
    QFETCH(int, boxes);
    // V=4095 is twelve set bits (2^12 - 1), so every box on screen reads 1, whatever the box
    // count.
    const QString s = QStringLiteral("<S name=\"%1\" id=\"65537\" type=\"bitfield\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" bits=\"%2\" LSBFirst=\"1\" L=\"c;\" D=\"0\" V=\"4095\" />")
                          .arg(name)
                          .arg(bits);
    Configuration config;
    QVERIFY(load(config, menuDoc(smenu(s))));
    QCOMPARE(config.row(0, 0).name, shown);
    QCOMPARE(config.row(0, 0).bits, boxes);
    QCOMPARE(config.row(0, 0).boxesText(), QString(boxes, QLatin1Char('1')));
    // The name, the count and the whole value go back as they came.
    QCOMPARE(config.SettingsDocument().renderText(), parse(menuDoc(smenu(s))).renderText());
}

void TestDescription::phasesWithOnlyNoneLoadAgain()
{
    // PC=3 and PV=0 with an empty PLI and three zero PLS entries give phases that refer to no
    // analog entry; the ANALOGSEL line supplies Нет;Ia; so that index 0 has a label.
    const QString s = QStringLiteral("<S name=\"ф\" id=\"65537\" type=\"phases\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" phasesType=\"1\" PC=\"3\" PV=\"0\" PLI=\"\" PLS=\"0;0;0;\" />");
    Configuration config;
    QVERIFY(load(config, menuDoc(smenu(s), QStringLiteral("<ANALOGSEL L=\"Нет;Ia;\" />"))));
    // The third list must hold only noneLabel(), and the rendered result must load into a second
    // Configuration and render the same.
    QCOMPARE(config.row(0, 0).lists[2].entryLabels(), QStringList{noneLabel()});
    Configuration again;
    QVERIFY(load(again, config.SettingsDocument()));
    QCOMPARE(again.SettingsDocument().renderText(), config.SettingsDocument().renderText());
}

void TestDescription::duplicateLabelsKeepTheirIndex()
{
    // Да stands at index 0 and at 2; V=2 must select index 2, not the first matching label, and be
    // written back as 2.
    const QString s = QStringLiteral("<S name=\"a\" id=\"65537\" type=\"sel\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" L=\"Да;Нет;Да;\" D=\"0\" V=\"2\" />");
    Configuration config;
    QVERIFY(load(config, menuDoc(smenu(s))));
    QCOMPARE(config.row(0, 0).lists[0].selected, 2);
    QCOMPARE(config.SettingsDocument().renderText(), parse(menuDoc(smenu(s))).renderText());
}

void TestDescription::saveClearsMarksOnlyAfterWriting()
{
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    // Picking entry 0 in the first list of Режим and flagging an unsaved read set both marks that
    // saving is expected to clear.
    const RowRef mode = find(config, QStringLiteral("Режим"));
    config.userSelect(mode, 0, 0);
    config.setReadNotSaved(true);
    QVERIFY(config.ConfigModified());
    // The write to a folder that does not exist fails, and the row change mark, the modified flag
    // and the unsaved-read flag must all survive it.
    QVERIFY(!config.WriteSettingsFile(QStringLiteral("/nonexistent-folder/x.suz")));
    QVERIFY(config.row(mode).changed);
    QVERIFY(config.ConfigModified());
    QVERIFY(config.ReadNotSaved());
    QTemporaryDir dir;
    // Only a successful write clears them and puts the path into the title.
    QVERIFY(config.WriteSettingsFile(dir.filePath(QStringLiteral("x.suz"))));
    QVERIFY(!config.row(mode).changed);
    QVERIFY(!config.ConfigModified());
    QVERIFY(!config.ReadNotSaved());
    QCOMPARE(ConfigurationTitle(config), QStringLiteral("ТЗР-7 - ") + dir.filePath(QStringLiteral("x.suz")));
}

void TestDescription::menuKinds()
{
    Configuration config;
    // Two menus with no rows: the first must stay MenuUnset.
    QVERIFY(load(config, menuDoc(smenu(QString(), 1, 1) + smenu(QString(), 2, 2, 0, 0, QStringLiteral("НАСТРОЙКА")))));
    QCOMPARE(config.menu(0).is.MenuKind, int(MenuUnset)); // no rows
    Configuration admin;
    // Admin mode is set before load because kind and visibility are checked right after it.
    admin.setAdminMode(true);
    // A menu with index 2, menuID 0 and the caption НАСТРОЙКА is expected to become MenuService
    // and be visible in admin mode, and an empty string value shows as ---.
    QVERIFY(load(admin, menuDoc(smenu(QStringLiteral("<S name=\"a\" id=\"1\" type=\"string\" V=\"\" />"), 2, 0, 0, 0,
                                      QStringLiteral("НАСТРОЙКА")))));
    QCOMPARE(admin.menu(0).is.MenuKind, int(MenuService));
    QVERIFY(admin.menu(0).visible);
    QCOMPARE(admin.row(0, 0).editorText, QStringLiteral("---"));
}

void TestDescription::deviceReadBuildsTheSameConfiguration()
{
    // What a full read over the text channel does: the three replies, then one
    // SMENU per menu read in mode 1, then the links.
    const XmlDocument demo = demoDocument();
    QFile f(QStringLiteral(VLM_PROFILES "/demo/descsel.xml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    XmlDocument descsel;
    QVERIFY(descsel.parse(f.readAll()));
    // ReadDescSel is given the rendered DESCSEL text with the declaration cut off the front.
    const QString declaration = QString::fromLatin1(XmlDocument::declaration());
    Configuration config;
    QVERIFY(config.ReadDescSel(descsel.renderText().mid(declaration.size())));
    QString analog = demo.root().firstChild(QStringLiteral("ANALOGSEL")).attribute(QStringLiteral("L"));
    // The L list of the demo ANALOGSEL is wrapped in AnalogSel tags to form the second reply.
    QVERIFY(config.ReadAnalogSel(QStringLiteral("<AnalogSel>") + analog + QStringLiteral("</AnalogSel>")));
    QString main = QStringLiteral("<MENU>");
    const QList<XmlNode> menus = demo.root().children(QStringLiteral("SMENU"));
    // The third reply lists each menu as its index, a space, its stage and a semicolon.
    for (const XmlNode &m : menus)
        main += m.attribute(QStringLiteral("index")) + QLatin1Char(' ') + m.attribute(QStringLiteral("stage")) + QLatin1Char(';');
    QVERIFY(config.ReadMain(main + QStringLiteral("</MENU>")));
    // BuildDiscSel runs after the three replies and before any menu is loaded.
    config.BuildDiscSel();
    config.setDeviceName(demo.root().attribute(QStringLiteral("name")));
    // Each SMENU is loaded on its own, under a fresh MENU root, in DeviceMenu mode.
    // Interdependencies are computed only after the last one, and the result must equal the demo
    // profile.
    for (const XmlNode &m : menus) {
        XmlDocument one;
        one.createRoot(QStringLiteral("MENU")).appendCopy(m);
        QVERIFY2(config.LoadDescription(one, Configuration::DeviceMenu), qPrintable(config.loadError()));
    }
    ScriptedDialogService dialogs;
    QVERIFY(config.ComputeInterdependencies(dialogs));
    QCOMPARE(config.SettingsDocument().renderText(), demo.renderText());

    // A re-read of one menu (mode 0) refreshes its values in place and keeps the links.
    XmlDocument again;
    XmlNode copy = again.createRoot(QStringLiteral("MENU")).appendCopy(menus.at(1));
    XmlNode firstRow = copy.children().at(0);
    // The first row's V is set to 0 in the copy, and menu 1 is made current so that Reread applies
    // to it.
    firstRow.setAttribute(QStringLiteral("V"), QStringLiteral("0"));
    config.setCurrentMenu(1);
    QVERIFY(config.LoadDescription(again, Configuration::Reread));
    QCOMPARE(config.MenuCount(), 10);
    // The expected list text is 1 even though V was set to 0, and NomIUsers staying filled shows
    // that the links survive the re-read.
    QCOMPARE(config.row(1, 0).lists[0].text(), QStringLiteral("1"));
    QVERIFY(!config.row(1, 0).NomIUsers.isEmpty());

    // The read-back of a menu with bit fields: the names come out as they went in.
    XmlDocument relays;
    relays.createRoot(QStringLiteral("MENU")).appendCopy(menus.at(2));
    config.setCurrentMenu(2);
    QVERIFY(config.LoadDescription(relays, Configuration::Reread));
    QCOMPARE(config.row(2, 0).name, QStringLiteral("Инверсия входов"));
    const QString saved = config.SettingsDocument().renderText();
    // The saved name must carry the bit suffix exactly once; 123456123456 would mean the suffix
    // was added again to a name that already had it.
    QVERIFY(saved.contains(QStringLiteral("name=\"Инверсия входов123456\" ")));
    QVERIFY(!saved.contains(QStringLiteral("123456123456")));

    // A re-read keeps the rows the links hid, and the numbers the user sees.
    XmlDocument setup;
    setup.createRoot(QStringLiteral("MENU")).appendCopy(menus.at(3));
    config.setCurrentMenu(3);
    QVERIFY(config.LoadDescription(setup, Configuration::Reread));
    // After the re-read of menu 3, row 6 must stay hidden and row 7 must keep shownNumber 7.
    QVERIFY(!config.row(3, 6).visible); // "Частота сети, Гц"
    QCOMPARE(config.row(3, 7).shownNumber, 7);
}

QTEST_GUILESS_MAIN(TestDescription)
#include "test_description.moc"
