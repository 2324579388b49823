// The links between settings, driven on the model alone: stage menus, count
// limits, nominal factors, inputs and phases, discrete uniqueness, linked rows,
// the order code, and the documents whose links cannot stand.
#include "fixture.h"

#include "settings/valuecodec.h"

#include <QSignalSpy>

using namespace fixture;

namespace {

// Each test builds its own Demo from the demo document, so what one test selects never carries
// into another.
struct Demo
{
    Configuration config;
    Demo() { QVERIFY(load(config, demoDocument())); }
    // With menu -1 the row is looked up by name alone. The tests pass a menu such as Mtz1 for rows
    // like "Iср, А" and "Фазы МТЗ", which they want from one stage's menu.
    RowRef at(const QString &name, int menu = -1) const { return find(config, name, menu); }
    const SettingRow &row(const QString &name, int menu = -1) const { return config.row(at(name, menu)); }
    // Looks up the label's entry index in the given phase's list and hands it to userSelect, the
    // path a user's pick takes, so the links it sets off show in the asserts that follow.
    void choose(const QString &name, const QString &label, int menu = -1, int phase = 0)
    {
        const RowRef r = at(name, menu);
        config.userSelect(r, phase, config.row(r).lists[phase].entryOf(label));
    }
    // Returns the labels the list offers now, after the links have filtered it, so the same row
    // can give different lists before and after a choose.
    QStringList entries(const QString &name, int menu = -1, int phase = 0) const
    {
        return row(name, menu).lists[phase].entryLabels();
    }
};

// Menus of the demo, 0-based.
enum { Info, Channels, Relays, Setup, Mtz1, Mtz2, Mtz3, EarthFault, BreakerFailure, Service };

// Builds a one-line sel setting whose name is "s" plus the id. For example, sel(65537, "a;b;", 1)
// gives name s65537, two labels, and V=1. The extra string is pasted as raw attributes such as
// maxItemIdxStngID, and 65537 is 1<<16|1, the shape the many-menus test builds for its first menu.
QString sel(quint32 id, const QString &labels, int V, const QString &extra = QString())
{
    return QStringLiteral("<S name=\"s%1\" id=\"%1\" type=\"sel\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" L=\"%2\" D=\"0\" V=\"%3\"%4 />")
        .arg(id)
        .arg(labels)
        .arg(V)
        .arg(extra);
}

} // namespace

// Each private slot is a QtTest function, and each *_data slot supplies the rows for the slot of
// the same name without the suffix.
class TestInterdependencies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stageMenus();
    void hiddenMenusLoseTheirSignals();
    void countLimit();
    void discreteUniqueness();
    void linkedRows();
    void linkedRowsOfManyMenus();
    void nominalFactorScales();
    void inputsFollowTheirList();
    void listSelOffersCompleteLists();
    void schemeChangeKeepsLiveInputs();
    void phaseExclusion();
    void phasesKeepOneIndex();
    void orderCode();
    void placeNameForgetsTheFile();
    void wrongTypes_data();
    void wrongTypes();
    void cyclesAreRefused_data();
    void cyclesAreRefused();
    void inputsAndTheirListNameEachOther();
};

void TestInterdependencies::stageMenus()
{
    Demo d;
    // The demo document starts with two overcurrent stages, so only the third stage's menu is
    // hidden.
    QVERIFY(d.config.menu(Mtz1).visible && d.config.menu(Mtz2).visible && !d.config.menu(Mtz3).visible);
    // The spy is attached before the change so that it records the caption renumbering the change
    // causes.
    QSignalSpy captions(&d.config, &Configuration::menuCaptionChanged);
    // Choosing "0" stages hides both stage menus that were shown.
    d.choose(QStringLiteral("Ступеней МТЗ"), QStringLiteral("0"));
    QVERIFY(!d.config.menu(Mtz1).visible && !d.config.menu(Mtz2).visible);
    QCOMPARE(d.config.row(Mtz1, 0).lists[0].text(), QStringLiteral("Выведена")); // two-entry first row reset
    QVERIFY(!captions.isEmpty());
    // The visible tabs are numbered without gaps.
    QCOMPARE(d.config.menu(EarthFault).caption, QStringLiteral("5. ЗАЩИТА ОТ ЗЗ"));
    QCOMPARE(d.config.menu(BreakerFailure).caption, QStringLiteral("6. УРОВ"));
    // Worked numbers: with no stages, Info, Channels, Relays and Setup take tabs 1 to 4, so
    // EarthFault is 5 and BreakerFailure is 6. With three stages, Mtz1 to Mtz3 take 5 to 7, so
    // BreakerFailure becomes 9.
    d.choose(QStringLiteral("Ступеней МТЗ"), QStringLiteral("3"));
    QVERIFY(d.config.menu(Mtz1).visible && d.config.menu(Mtz2).visible && d.config.menu(Mtz3).visible);
    QCOMPARE(d.config.menu(Mtz3).caption, QStringLiteral("7. МТЗ-3"));
    QCOMPARE(d.config.menu(BreakerFailure).caption, QStringLiteral("9. УРОВ"));
}

void TestInterdependencies::hiddenMenusLoseTheirSignals()
{
    Demo d;
    const QString relay = QStringLiteral("Реле РВ6 от");
    // The relay's list offers signals only from visible menus, so with Mtz3 hidden its start
    // signal is absent.
    QVERIFY(!d.entries(relay).contains(QStringLiteral("МТЗ-3 пуск")));
    QVERIFY(d.entries(relay).contains(QStringLiteral("МТЗ-2 пуск")));
    d.choose(QStringLiteral("Ступеней МТЗ"), QStringLiteral("3"));
    // Showing the third stage's menu brings its signal back into the relay list.
    QVERIFY(d.entries(relay).contains(QStringLiteral("МТЗ-3 пуск")));
    // Put back in list order.
    QCOMPARE(d.entries(relay).indexOf(QStringLiteral("МТЗ-3 пуск")), d.entries(relay).indexOf(QStringLiteral("МТЗ-2 пуск")) + 1);
}

void TestInterdependencies::countLimit()
{
    Demo d;
    const QString active = QStringLiteral("Активная группа");
    // "Групп уставок" bounds the entries of "Активная группа": a value of 2 offers "1" and "2".
    QCOMPARE(d.entries(active), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    d.choose(QStringLiteral("Групп уставок"), QStringLiteral("1"));
    // With one group only "1" remains, and a list with a single entry is hidden; choosing 2 again
    // restores both the entry and the row.
    QCOMPARE(d.entries(active), QStringList{QStringLiteral("1")});
    QVERIFY(!d.row(active).visible);
    d.choose(QStringLiteral("Групп уставок"), QStringLiteral("2"));
    QCOMPARE(d.entries(active).size(), 2);
    QVERIFY(d.row(active).visible);
    // A one-choice list is hidden from the start.
    QVERIFY(!d.row(QStringLiteral("Частота сети, Гц")).visible);
}

void TestInterdependencies::discreteUniqueness()
{
    Demo d;
    const QString r3 = QStringLiteral("Реле РВ3 от"), r4 = QStringLiteral("Реле РВ4 от");
    // A signal already taken by one relay list is missing from the other relay lists. At load,
    // "МТЗ-1 сраб." is held by РВ3.
    QVERIFY(!d.entries(r4).contains(QStringLiteral("МТЗ-1 сраб.")));
    QVERIFY(!d.entries(r3).contains(QStringLiteral("ЗЗ сраб.")));
    // Moving РВ3 to ДВ1 frees "МТЗ-1 сраб." for РВ4 and withdraws ДВ1 from every other relay list,
    // РВ6 included.
    d.choose(r3, QStringLiteral("ДВ1"));
    QVERIFY(d.entries(r4).contains(QStringLiteral("МТЗ-1 сраб.")));
    QVERIFY(!d.entries(r4).contains(QStringLiteral("ДВ1")));
    QVERIFY(!d.entries(QStringLiteral("Реле РВ6 от")).contains(QStringLiteral("ДВ1")));
}

void TestInterdependencies::linkedRows()
{
    Demo d;
    QVERIFY(!d.row(QStringLiteral("Пуск от АЧР")).visible); // names no menu
    const RowRef linked = d.at(QStringLiteral("Пуск от ЗЗ"));
    QVERIFY(d.config.row(linked).visible);
    // shownNumber is the number the linked row displays; it must come back the same after the menu
    // is hidden and shown again.
    QCOMPARE(d.config.row(linked).shownNumber, 7);
    // Turning the earth fault protection off hides its menu, and the row linked to that menu is
    // hidden with it.
    d.choose(QStringLiteral("Защита от ЗЗ"), QStringLiteral("Нет"));
    QVERIFY(!d.config.menu(EarthFault).visible);
    QVERIFY(!d.config.row(linked).visible);
    d.choose(QStringLiteral("Защита от ЗЗ"), QStringLiteral("Есть"));
    QVERIFY(d.config.row(linked).visible);
    QCOMPARE(d.config.row(linked).shownNumber, 7);
}

// A thousand menus, each with a row linked to the next menu's index; two menus
// share index 7, and one row names an index no menu has.
void TestInterdependencies::linkedRowsOfManyMenus()
{
    // A thousand menus make the index lookup run over many entries, including a duplicate index
    // and an index with no menu.
    const int menus = 1000;
    QString body;
    for (int m = 1; m <= menus; ++m) {
        // Menu m has index m, except the last menu, which repeats index 7.
        const int index = m == menus ? 7 : m;
        // Worked numbers with menus-1 = 999: m=6 gives 7, m=999 gives 999%999+1 = 1, m=1000 gives
        // 2, and m=3 is forced to 5000, an index no menu has.
        const int linked = m == 3 ? 5000 : m % (menus - 1) + 1;
        // Each row id puts m in the upper 16 bits with 1 below, so m=2 gives 131073 and every id
        // in the document differs.
        body += smenu(QStringLiteral("<S name=\"r\" id=\"%1\" type=\"sel\" mbaddr=\"1\" linkedMenuIdx=\"%2\" ro=\"0\" "
                                     "L=\"a;\" D=\"0\" V=\"0\" />")
                          .arg(quint32(m) << 16 | 1)
                          .arg(linked),
                      index, m);
    }
    // Traced in 0-based menu numbers: menu 5 (m=6) links index 7, which menus 6 and 999 both
    // carry, so both list RowRef{5,0}. Menu 0 has index 1, which only menu 998 (m=999) links. Menu
    // 2 (m=3) points at 5000, so its row is hidden.
    Configuration config;
    QVERIFY(load(config, menuDoc(body)));
    QCOMPARE(config.menu(6).is.LinkedRows, QList<RowRef>{(RowRef{5, 0})});          // index 7, from menu 6
    QCOMPARE(config.menu(menus - 1).is.LinkedRows, QList<RowRef>{(RowRef{5, 0})}); // index 7 as well
    QCOMPARE(config.menu(0).is.LinkedRows, (QList<RowRef>{{menus - 2, 0}}));       // menu 999 wraps to 1
    QVERIFY(!config.row(RowRef{2, 0}).visible); // index 5000: no such menu
}

void TestInterdependencies::nominalFactorScales()
{
    Demo d;
    // Mtz1 is passed so that the current setting is taken from the first stage's menu.
    const RowRef current = d.at(QStringLiteral("Iср, А"), Mtz1);
    // A scale of 5 follows the nominal current "Iном ТТ, А", which the demo sets to 5.
    QCOMPARE(d.config.row(current).Scale, 5.0);
    QCOMPARE(d.config.row(current).editorText, QStringLiteral("6"));
    QCOMPARE(d.config.row(current).currentValue[0], QStringLiteral("6")); // both boxes in one scale
    // Through two phases rows: the earth fault input names the 3I0 input.
    QCOMPARE(d.row(QStringLiteral("I0ср, А")).editorText, QStringLiteral("0.25"));
    // Worked numbers: the stored value 1.2 shows as 1.2 × 5 = 6 at Iном 5 and as 1.2 at Iном 1.
    // "I0ср, А" likewise goes from 0.25 to 0.05, and the range label now reads in scale 1.
    d.choose(QStringLiteral("Iном ТТ, А"), QStringLiteral("1"));
    QCOMPARE(d.config.row(current).editorText, QStringLiteral("1.2"));
    QCOMPARE(d.config.row(current).currentValue[0], QStringLiteral("1.2"));
    QCOMPARE(d.config.row(current).rangeLabel(), QStringLiteral("(0.05 .. 40)"));
    QCOMPARE(d.row(QStringLiteral("I0ср, А")).editorText, QStringLiteral("0.05"));
    QCOMPARE(d.config.row(current).value, 1.2);
}

void TestInterdependencies::inputsFollowTheirList()
{
    Demo d;
    const QString i2 = QStringLiteral("Канал I2");
    QCOMPARE(d.entries(i2), (QStringList{QStringLiteral("Нет"), QStringLiteral("Ib")}));
    // The two-transformer scheme drops Ib from the input list, so "Канал I2" falls back to "Нет"
    // with value 0.
    d.choose(QStringLiteral("Схема ТТ"), QStringLiteral("Два ТТ и ТТНП"));
    QCOMPARE(d.row(i2).lists[0].text(), QStringLiteral("Нет"));
    QCOMPARE(d.row(i2).value, 0.0);
    // Phase B of the overcurrent stages lost its input.
    QCOMPARE(d.entries(QStringLiteral("Фазы МТЗ"), Mtz1, 1), QStringList{QStringLiteral("Нет")});
    QCOMPARE(d.row(QStringLiteral("Фазы МТЗ"), Mtz1).lists[1].text(), QStringLiteral("Нет"));
    // Channel 1 freed Ia: the others may take it, not twice.
    d.choose(QStringLiteral("Канал I1"), QStringLiteral("Нет"));
    QVERIFY(d.entries(i2).contains(QStringLiteral("Ia")));
    d.choose(i2, QStringLiteral("Ia"));
    QVERIFY(!d.entries(QStringLiteral("Канал I1")).contains(QStringLiteral("Ia")));
    QCOMPARE(d.row(i2).value, 1.0);
}

void TestInterdependencies::listSelOffersCompleteLists()
{
    Demo d;
    const QString check = QStringLiteral("Контроль цепей ТН");
    // At load the check offers three entries.
    QCOMPARE(d.entries(check).size(), 3);
    // Taking channel U4 off cuts the check's offer to two entries; choosing "3U0" for U4 brings
    // the third back.
    d.choose(QStringLiteral("Канал U4"), QStringLiteral("Нет"));
    QCOMPARE(d.entries(check), (QStringList{QStringLiteral("Отключен"), QStringLiteral("По Ua, Ub, Uc")}));
    d.choose(QStringLiteral("Канал U4"), QStringLiteral("3U0"));
    QCOMPARE(d.entries(check).size(), 3);
}

// "Два ТТ и ТТНП" keeps channel I4 on 3I0: the phases rows that use it keep it.
void TestInterdependencies::schemeChangeKeepsLiveInputs()
{
    Demo d;
    // Both schemes are run on the same Demo in turn, so the second starts from the state the first
    // left.
    for (const QString &scheme : {QStringLiteral("Два ТТ и ТТНП"), QStringLiteral("Три ТТ и ТТНП")}) {
        d.choose(QStringLiteral("Схема ТТ"), scheme);
        // Each pass asserts that channel I4 stays on "3I0" and that both inputs built on it keep
        // "3I0" selected.
        QCOMPARE(d.row(QStringLiteral("Канал I4")).lists[0].text(), QStringLiteral("3I0"));
        for (const QString &name : {QStringLiteral("Вход 3I0"), QStringLiteral("Вход ЗЗ")}) {
            QCOMPARE(d.entries(name), (QStringList{QStringLiteral("Нет"), QStringLiteral("3I0")}));
            QCOMPARE(d.row(name).lists[0].text(), QStringLiteral("3I0"));
        }
        // The text write command for "Вход ЗЗ" must come out identical under both schemes, showing
        // its phase selection survived the change.
        QCOMPARE(textWriteCommand(d.config, d.at(QStringLiteral("Вход ЗЗ"))).line,
                 QStringLiteral("SETPHASES 6 1 524290 4"));
    }
    QCOMPARE(d.row(QStringLiteral("I0ср, А")).editorText, QStringLiteral("0.25")); // still scaled by Iном
}

void TestInterdependencies::phaseExclusion()
{
    Demo d;
    const QString zero = QStringLiteral("Вход 3U0");
    QCOMPARE(d.entries(zero), (QStringList{QStringLiteral("Нет"), QStringLiteral("3U0")}));
    // "Вход 3U0" leaves out whatever "Фазы напряжения" holds. Setting the phases to "Нет" adds
    // "Ua" to the 3U0 input's list, and choosing "Ua" again removes it.
    d.choose(QStringLiteral("Фазы напряжения"), QStringLiteral("Нет"));
    QCOMPARE(d.entries(zero), (QStringList{QStringLiteral("Нет"), QStringLiteral("3U0"), QStringLiteral("Ua")}));
    d.choose(QStringLiteral("Фазы напряжения"), QStringLiteral("Ua"));
    QCOMPARE(d.entries(zero).size(), 2);
}

void TestInterdependencies::phasesKeepOneIndex()
{
    // One phases row with two phases, PC=2 and PV=2, drawing on a five-label ANALOGSEL list that
    // starts with "Нет".
    const QString doc = menuDoc(
        smenu(QStringLiteral("<S name=\"ф\" id=\"65537\" type=\"phases\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" phasesType=\"1\" PC=\"2\" PV=\"2\" PLI=\"1;3;2;4;\" PLS=\"1;2;\" />")),
        QStringLiteral("<ANALOGSEL L=\"Нет;Ia1;Ib1;Ia2;Ib2;\" />"));
    Configuration config;
    QVERIFY(load(config, doc));
    const RowRef r{0, 0};
    // While phase B holds an input, picking Ia2 for phase A does not stand, and phase A reads Ia1
    // afterwards.
    config.userSelect(r, 0, config.row(r).lists[0].entryOf(QStringLiteral("Ia2")));
    QCOMPARE(config.row(r).lists[0].text(), QStringLiteral("Ia1")); // phase B stands at the first input
    // Only after phase B is set to entry 0 does phase A keep Ia2.
    config.userSelect(r, 1, 0);                                       // phase B: Нет
    config.userSelect(r, 0, config.row(r).lists[0].entryOf(QStringLiteral("Ia2")));
    QCOMPARE(config.row(r).lists[0].text(), QStringLiteral("Ia2"));
}

void TestInterdependencies::orderCode()
{
    Demo d;
    // With the demo's own order code, "Iном ТТ, А" reads 5.
    QCOMPARE(d.row(QStringLiteral("Iном ТТ, А")).lists[0].text(), QStringLiteral("5"));
    // Another order code fixes other values when the file is read.
    XmlDocument doc = demoDocument();
    // Both replacements cover the indented and the compact forms of the rendered element. The
    // check that follows asserts at least one of them matched.
    QString text = doc.renderText();
    text.replace(QStringLiteral("D=\"7-5-1\" V=\"7-5-1\">\n      <Config>"), QStringLiteral("D=\"7-5-1\" V=\"7-1-0\">\n      <Config>"));
    text.replace(QStringLiteral("D=\"7-5-1\" V=\"7-5-1\"><Config><Cell"), QStringLiteral("D=\"7-5-1\" V=\"7-1-0\"><Config><Cell"));
    QVERIFY(text.contains(QStringLiteral("V=\"7-1-0\"")));
    Configuration config;
    // The XML declaration is cut off the rendered text before it is parsed again.
    QVERIFY(load(config, parse(text.mid(int(qstrlen(XmlDocument::declaration()))))));
    const RowRef nominal = find(config, QStringLiteral("Iном ТТ, А"));
    // The order code 7-1-0 sets the nominal to 1 and hides the earth fault menu.
    QCOMPARE(config.row(nominal).lists[0].text(), QStringLiteral("1"));
    QCOMPARE(config.row(nominal).currentValue[0], QStringLiteral("1"));
    // The values are set as the file is read, so they count as loaded: the row is unmarked and the
    // configuration is unmodified.
    QVERIFY(!config.row(nominal).changed);
    QVERIFY(!config.menu(EarthFault).visible);
    QVERIFY(!config.ConfigModified());
}

void TestInterdependencies::placeNameForgetsTheFile()
{
    Demo d;
    d.config.setSettingsFileName(QStringLiteral("/x/a.suz"));
    // Editing the substation name clears the remembered settings file name.
    d.config.userEditText(d.at(QStringLiteral("Подстанция")), QStringLiteral("ПС Южная"));
    QVERIFY(d.config.SettingsFileName().isEmpty());
}

void TestInterdependencies::wrongTypes_data()
{
    // Each row points a link attribute at a setting of the wrong type. kind is the type name the
    // error dialog quotes in its text.
    QTest::addColumn<QString>("doc");
    QTest::addColumn<QString>("kind");
    const QString flt = QStringLiteral("<S name=\"f\" id=\"65545\" type=\"float\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" pr=\"0\" min=\"0\" max=\"1\" D=\"0\" V=\"0\" />");
    // The row name says the stage id points at the float 65545.
    QTest::newRow("stage id names a float") << menuDoc(smenu(flt, 1, 1, 0, 65545)) << "Sel";
    QTest::newRow("sel provider is a float") << menuDoc(smenu(flt + sel(65537, "a;b;", 0, " maxItemIdxStngID=\"65545;\""))) << "Sel";
    // Both nominal factor attributes of the msrInp name the float, and the expected kind is
    // "nfloat Sel".
    QTest::newRow("nominal factor is a float")
        << menuDoc(smenu(flt + QStringLiteral("<S name=\"m\" id=\"65538\" type=\"msrInp\" mbaddr=\"2\" linkedMenuIdx=\"0\" ro=\"0\" paseSelStngID=\"\" nomCoefIStngID=\"65545\" nomCoefUStngID=\"65545\" V=\"0\" />")))
        << "nfloat Sel";
    // The input's list attribute names a sel, where the expected kind is ListSel.
    QTest::newRow("input list is a sel")
        << menuDoc(smenu(sel(65537, "1;5;", 0) + QStringLiteral("<S name=\"m\" id=\"65538\" type=\"msrInp\" mbaddr=\"2\" linkedMenuIdx=\"0\" ro=\"0\" paseSelStngID=\"65537;\" nomCoefIStngID=\"65537\" nomCoefUStngID=\"65537\" V=\"0\" />")))
        << "ListSel";
    QTest::newRow("phases provider is a sel")
        << menuDoc(smenu(sel(65537, "a;b;", 0) + QStringLiteral("<S name=\"p\" id=\"65538\" type=\"phases\" mbaddr=\"2\" linkedMenuIdx=\"0\" ro=\"0\" phasesType=\"1\" PC=\"1\" PV=\"0\" PLI=\"\" PLS=\"0;\" listOfValProvStngIDs=\"65537;\" />")))
        << "msrInp";
    QTest::newRow("phases exclude is a sel")
        << menuDoc(smenu(sel(65537, "a;b;", 0) + QStringLiteral("<S name=\"p\" id=\"65538\" type=\"phases\" mbaddr=\"2\" linkedMenuIdx=\"0\" ro=\"0\" phasesType=\"1\" PC=\"1\" PV=\"0\" PLI=\"\" PLS=\"0;\" excludeListStngIDs=\"65537;\" />")))
        << "Phases";
}

void TestInterdependencies::wrongTypes()
{
    QFETCH(QString, doc);
    QFETCH(QString, kind);
    Configuration config;
    // load is passed false, and ComputeInterdependencies is then called directly so that its false
    // return and its single dialog can be checked.
    QVERIFY(load(config, doc, false));
    ScriptedDialogService dialogs;
    QVERIFY(!config.ComputeInterdependencies(dialogs));
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.last().caption, QStringLiteral("Вычисление взаимосвязей"));
    // The text has a fixed first line, then the setting kind quoted in double quotes.
    QCOMPARE(dialogs.last().text, QStringLiteral("Ошибка вычисления взаимосвязей\nуставка: \"") + kind + QLatin1Char('"'));
    QCOMPARE(dialogs.last().icon, int(IconError));
}

void TestInterdependencies::cyclesAreRefused_data()
{
    QTest::addColumn<QString>("doc");
    // A sel whose maxItemIdxStngID names its own id, the shortest cycle.
    QTest::newRow("sel names itself") << menuDoc(smenu(sel(65537, "a;b;", 1, " maxItemIdxStngID=\"65537;\"")));
    // Two sels naming each other's ids form a two-step cycle.
    QTest::newRow("two sels") << menuDoc(smenu(sel(65537, "a;b;", 1, " maxItemIdxStngID=\"65538;\"") +
                                               sel(65538, "a;b;", 1, " maxItemIdxStngID=\"65537;\"")));
    // Two phases rows that each take the other as list provider.
    QTest::newRow("phases ring")
        << menuDoc(smenu(QStringLiteral("<S name=\"p\" id=\"65537\" type=\"phases\" phasesType=\"1\" PC=\"1\" PV=\"0\" PLI=\"\" PLS=\"0;\" listOfValProvStngIDs=\"65538;\" />"
                                        "<S name=\"q\" id=\"65538\" type=\"phases\" phasesType=\"1\" PC=\"1\" PV=\"0\" PLI=\"\" PLS=\"0;\" listOfValProvStngIDs=\"65537;\" />")));
}

void TestInterdependencies::cyclesAreRefused()
{
    QFETCH(QString, doc);
    Configuration config;
    QVERIFY(load(config, doc, false));
    ScriptedDialogService dialogs;
    // A refused cycle fails the computation with the same dialog text prefix as the type errors.
    QVERIFY(!config.ComputeInterdependencies(dialogs));
    QVERIFY(dialogs.last().text.startsWith(QStringLiteral("Ошибка вычисления взаимосвязей")));
    // Changes still end: the model never follows a link back into a row in progress.
    config.SettingChanged(true, 1, 1);
    QVERIFY(config.ConfigModified());
}

// A list selection that takes its inputs as providers while each input takes
// its choices from that list: the normal pair, not a circle.
void TestInterdependencies::inputsAndTheirListNameEachOther()
{
    // The placeholders are the input number, also used as V, then the input's id, then the id of
    // the other input, which goes into excludeListStngIDs.
    const QString input = QStringLiteral(
        "<S name=\"К%1\" id=\"%2\" type=\"msrInp\" mbaddr=\"3\" linkedMenuIdx=\"0\" ro=\"0\" paseSelStngID=\"65538;\" "
        "nomCoefIStngID=\"65537\" nomCoefUStngID=\"65537\" V=\"%1\" excludeListStngIDs=\"%3;\" />");
    // The document holds sel 65537 ("1;5;", V=1), the nominal factor both inputs name, then
    // listSel 65538 with two enum lists "Обе" and "Одна", then inputs К1 (65539) and К2 (65540),
    // each excluding the other.
    const QString doc = menuDoc(smenu(
        sel(65537, "1;5;", 1) +
        QStringLiteral("<S name=\"Схема\" id=\"65538\" type=\"listSel\" mbaddr=\"2\" linkedMenuIdx=\"0\" ro=\"0\" V=\"0\" listOfValProvStngIDs=\"65539;65540;\"><list>"
                       "<enumList name=\"Обе\"><item idx=\"1\" label=\"Ia\" /><item idx=\"2\" label=\"Ib\" /></enumList>"
                       "<enumList name=\"Одна\"><item idx=\"1\" label=\"Ia\" /></enumList></list></S>") +
        input.arg(1).arg(65539).arg(65540) + input.arg(2).arg(65540).arg(65539)));
    Configuration config;
    QVERIFY(load(config, doc));
    // The listSel offers its enum list names as entries.
    QCOMPARE(config.row(0, 1).lists[0].entryLabels(), (QStringList{QStringLiteral("Обе"), QStringLiteral("Одна")}));
    // К1 (V=1) maps to Ia and К2 (V=2) to Ib in the "Обе" list.
    QCOMPARE(config.row(0, 2).lists[0].text(), QStringLiteral("Ia"));
    QCOMPARE(config.row(0, 3).lists[0].text(), QStringLiteral("Ib"));
    // A change runs along both links and ends.
    config.userSelect(RowRef{0, 1}, 0, 1);
    QCOMPARE(config.row(0, 2).lists[0].text(), QStringLiteral("Ia"));
    QVERIFY(config.ConfigModified());
}

// No widget is created here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestInterdependencies)
#include "test_interdependencies.moc"
