// The nine setting types: what a row shows, its labels, the text command that
// writes it, its Modbus registers and the decoding of a register read.
#include "fixture.h"

#include "settings/valuecodec.h"

using namespace fixture;

namespace {

// Builds a Modbus read-holding-registers reply: unit 1, function 3, the byte count, then each
// register high byte first; no CRC is appended.
QByteArray readReply(const QList<quint16> &regs)
{
    QByteArray r;
    r.append(char(1)).append(char(3)).append(char(regs.size() * 2));
    for (quint16 v : regs)
        r.append(char(v >> 8)).append(char(v & 0xFF));
    return r;
}

// What a row shows in its editor (edit box, boxes, or the lists).
QString shown(const SettingRow &row)
{
    // Float, string and order code rows show their edit box text, phase rows join the first
    // phaseCount lists with "; ", and every other type shows its first list.
    switch (row.lineType) {
    case Ffloat:
    case Fstring:
    case ForderCode: return row.editorText;
    case Fbitfield: return row.boxesText();
    case Fphases: {
        QStringList t;
        for (int j = 0; j < row.phaseCount; ++j)
            t.append(row.lists[j].text());
        return t.join(QStringLiteral("; "));
    }
    default: return row.lists[0].text();
    }
}

// One float row whose decimals, range and loaded value come from the arguments, with every other
// attribute fixed.
QString floatRow(const QString &pr, const QString &min, const QString &max, const QString &V)
{
    return menuDoc(smenu(QStringLiteral("<S name=\"f\" id=\"65537\" type=\"float\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" pr=\"%1\" min=\"%2\" max=\"%3\" D=\"0\" V=\"%4\" />")
                             .arg(pr, min, max, V)));
}

} // namespace

class TestTypes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void demoEncodings_data();
    void demoEncodings();
    void floatEditing_data();
    void floatEditing();
    void scaledFloatCarriesWhatItShows();
    void storedValuesStayExact();
    void scaleTwo();
    void deviceValuesOutsideTheRowFail_data();
    void deviceValuesOutsideTheRowFail();
    void floatRegisters_data();
    void floatRegisters();
    void bitFields_data();
    void bitFields();
    void signalCodes();
    void phasePacking();
    void textValues();
    void selWithoutChoices();
    void orderCodeIsNeverWritten();
    void deviceReplies();
};

void TestTypes::demoEncodings_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<quint16>>("regs");
    QTest::addColumn<QList<quint16>>("readRegs");
    QTest::addColumn<QString>("afterRead");
    using R = QList<quint16>;
    // Columns: menu number, row name, what the row shows, its range label, the text command, the
    // registers written, a register read, and what is shown after that read.
    QTest::newRow("sel") << 1 << "Iном ТТ, А" << "5" << "" << "SETSVAL 2 1 131073 1" << R{1} << R{0} << "1";
    // Iср stores 1.2 and shows 1.2 x Iном 5 = 6; its register is 6 x 100 = 600, a read of 400
    // shows 4, and the range is 0.05..40 times 5.
    QTest::newRow("float scaled") << 4 << "Iср, А" << "6" << "(0.25 .. 200)" << "SETSVAL 5 1 327683 1.2" << R{600}
                                  << R{400} << "4";
    // Negative values travel as 16-bit two's complement: -45 is 65536 - 45 = 0xFFD3, and 0xFFCE
    // reads back as -50.
    QTest::newRow("float signed") << 4 << "Угол МЧ, град" << "-45" << "(-180 .. 180)" << "SETSVAL 5 1 327686 -45"
                                  << R{0xFFD3} << R{0xFFCE} << "-50";
    // The string goes out as eight registers of two characters each; in the read reply zero
    // registers end the text.
    QTest::newRow("string") << 3 << "Подстанция" << "ПС Северная" << "" << "SETSSTR 4 1 262146 \"ПС Северная\""
                            << R{0xCFD1, 0x20D1, 0xE5E2, 0xE5F0, 0xEDE0, 0xFF00, 0, 0}
                            << R{0xCFD1, 0x2032, 0, 0, 0, 0, 0, 0} << "ПС 2";
    // With value 4 the six boxes read "000100", the lowest bit rightmost, and a read of 5 sets the
    // rightmost box too.
    QTest::newRow("bitfield") << 2 << "Инверсия реле" << "000100" << "" << "SETSVAL 3 1 196610 4" << R{4} << R{5}
                              << "000101";
    // Phases pack into five-bit fields, the first phase lowest: 1 + 2 x 32 + 3 x 1024 = 0x0C41; a
    // read of 0x0001 leaves phases two and three at 0, shown as "Нет".
    QTest::newRow("phases") << 4 << "Фазы МТЗ" << "Ia; Ib; Ic" << "" << "SETPHASES 5 1 327682 1 2 3" << R{0x0C41}
                            << R{0x0001} << "Ia; Нет; Нет";
    QTest::newRow("discrete") << 2 << "Реле РВ3 от" << "МТЗ-1 сраб." << "" << "SETSVAL 3 1 196612 16" << R{16} << R{385}
                              << "ДВ3";
    QTest::newRow("msrInp") << 1 << "Канал I2" << "Ib" << "" << "SETSVAL 2 1 131077 2" << R{2} << R{2} << "Ib";
    QTest::newRow("listSel") << 1 << "Схема ТТ" << "Три ТТ и ТТНП" << "" << "SETSVAL 2 1 131075 0" << R{0} << R{1}
                             << "Два ТТ и ТТНП";
}

void TestTypes::demoEncodings()
{
    QFETCH(int, menu);
    QFETCH(QString, name);
    QFETCH(QString, shownText);
    QFETCH(QString, range);
    QFETCH(QString, line);
    QFETCH(QList<quint16>, regs);
    QFETCH(QList<quint16>, readRegs);
    QFETCH(QString, afterRead);
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    const RowRef r = find(config, name, menu);
    QVERIFY(r.isValid());
    QCOMPARE(shown(config.row(r)), shownText);
    QCOMPARE(config.row(r).rangeLabel(), range);
    QCOMPARE(textWriteCommand(config, r).line, line);
    const RegisterWrite w = registerWrite(config, r);
    QVERIFY2(w.ok, qPrintable(w.error));
    QCOMPARE(w.registers, regs);
    // registerCount must agree with the number of registers written, for every type.
    QCOMPARE(registerCount(config, r), int(regs.size()));
    // The decode must accept the reply and leave the row unmarked, as a value from the device is
    // not an edit.
    QVERIFY(config.DecodeRegisterValue(r, readReply(readRegs)));
    QCOMPARE(shown(config.row(r)), afterRead);
    QVERIFY(!config.row(r).changed);
}

void TestTypes::floatEditing_data()
{
    QTest::addColumn<QString>("pr");
    QTest::addColumn<QString>("V");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("stored");
    // A loaded value is shown rounded and kept as stored.
    QTest::newRow("half to even down") << "1" << "0.25" << "" << "0.2" << "0.25";
    QTest::newRow("half to even up") << "1" << "0.75" << "" << "0.8" << "0.75";
    // A typed value is rounded half to even like a loaded one but is then stored as rounded: 0.25
    // becomes 0.2, both shown and written.
    QTest::newRow("typed half to even") << "1" << "1" << "0.25" << "0.2" << "0.2";
    QTest::newRow("typed above max") << "1" << "1" << "12" << "10" << "10";
    QTest::newRow("typed below min") << "1" << "1" << "-1" << "0" << "0";
    // Text that is not a number is ignored and the previous value 3 stays.
    QTest::newRow("typed not a number") << "1" << "3" << "abc" << "3" << "3";
    QTest::newRow("typed more decimals") << "2" << "1" << "1.23456" << "1.23" << "1.23";
    // With pr 0, 7.5 rounds half to even to 8.
    QTest::newRow("pr 0") << "0" << "7" << "7.5" << "8" << "8";
}

void TestTypes::floatEditing()
{
    QFETCH(QString, pr);
    QFETCH(QString, V);
    QFETCH(QString, typed);
    QFETCH(QString, shownText);
    QFETCH(QString, stored);
    Configuration config;
    QVERIFY(load(config, floatRow(pr, QStringLiteral("0"), QStringLiteral("10"), V)));
    const RowRef r{0, 0};
    if (!typed.isEmpty()) {
        config.userEditText(r, typed);
        QVERIFY(config.row(r).changed);
        config.userLeaveEditor(r);
    }
    QCOMPARE(config.row(r).editorText, shownText);
    QCOMPARE(textWriteCommand(config, r).argument, stored);
    QCOMPARE(config.row(r).rangeLabel(), QStringLiteral("(0 .. 10)"));
    // The step label is one unit of the last shown decimal, ten to the power of minus pr.
    QCOMPARE(config.row(r).stepLabel(), pr == QLatin1String("0") ? QStringLiteral("1")
                                       : pr == QLatin1String("1") ? QStringLiteral("0.1")
                                                                  : QStringLiteral("0.01"));
}

void TestTypes::scaledFloatCarriesWhatItShows()
{
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    const RowRef r = find(config, QStringLiteral("Iср, А"), 4); // scaled by Iном = 5
    // Typed 6.1349 rounds to 6.13 at two decimals, is stored divided by Iном 5 as 1.226 and is
    // written as 6.13 x 100 = 613; the saved document carries the stored value.
    config.userEditText(r, QStringLiteral("6.1349"));
    config.userLeaveEditor(r);
    QCOMPARE(config.row(r).editorText, QStringLiteral("6.13"));
    QCOMPARE(textWriteCommand(config, r).argument, QStringLiteral("1.226"));
    QCOMPARE(registerWrite(config, r).registers, QList<quint16>{613});
    QVERIFY(config.SettingsDocument().renderText().contains(QStringLiteral("V=\"1.226\" paseSelStngID=\"327682;\"")));
    // Typed beyond the range: the shown limit, 40 x 5.
    config.userEditText(r, QStringLiteral("500"));
    config.userLeaveEditor(r);
    QCOMPARE(config.row(r).editorText, QStringLiteral("200"));
    // The stored value is the clamped 200 divided back by 5.
    QCOMPARE(textWriteCommand(config, r).argument, QStringLiteral("40"));
}

void TestTypes::storedValuesStayExact()
{
    // 0.62 A at Iном 5: more decimals than the row shows.
    QString text = demoDocument().renderText();
    // Puts 0.124 in place of Iср's stored 1.2 by editing the rendered text; 0.124 x 5 = 0.62 is
    // shown and 62 is written.
    text.replace(QStringLiteral("D=\"1\" V=\"1.2\" paseSelStngID"), QStringLiteral("D=\"1\" V=\"0.124\" paseSelStngID"));
    Configuration config;
    // The rendered text starts with the XML declaration, which is cut off before the text is
    // parsed again.
    QVERIFY(load(config, parse(text.mid(int(qstrlen(XmlDocument::declaration()))))));
    const RowRef r = find(config, QStringLiteral("Iср, А"), 4);
    QCOMPARE(config.row(r).editorText, QStringLiteral("0.62"));
    QCOMPARE(textWriteCommand(config, r).line, QStringLiteral("SETSVAL 5 1 327683 0.124"));
    QCOMPARE(registerWrite(config, r).registers, QList<quint16>{62});
    QVERIFY(!config.row(r).changed);
    config.userLeaveEditor(r); // in and out of the editor without typing
    QCOMPARE(textWriteCommand(config, r).argument, QStringLiteral("0.124"));
    QVERIFY(config.DecodeRegisterValue(r, readReply({62})));
    QCOMPARE(textWriteCommand(config, r).argument, QStringLiteral("0.124"));

    // A typed value is rounded once; rescaling there and back leaves it alone.
    config.userEditText(r, QStringLiteral("6.13"));
    config.userLeaveEditor(r);
    const RowRef nominal = find(config, QStringLiteral("Iном ТТ, А"));
    // Switching Iном to 1 and back to 5 rescales the row twice without rounding it again.
    for (const QString &label : {QStringLiteral("1"), QStringLiteral("5")})
        config.userSelect(nominal, 0, config.row(nominal).lists[0].entryOf(label));
    QCOMPARE(config.row(r).editorText, QStringLiteral("6.13"));
    QCOMPARE(textWriteCommand(config, r).argument, QStringLiteral("1.226"));
}

// A float whose input has the nominal value 2.
void TestTypes::scaleTwo()
{
    // The attributes form a chain: Iср's paseSelStngID names the phase row, whose
    // listOfValProvStngIDs names the input row, whose nominal ids name the Iном row with "2"
    // selected; that chain gives Iср a Scale of 2.
    const QString doc = menuDoc(
        smenu(QStringLiteral(
            "<S name=\"Iном\" id=\"65537\" type=\"sel\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" L=\"1;2;\" D=\"0\" V=\"1\" />"
            "<S name=\"Схема\" id=\"65538\" type=\"listSel\" mbaddr=\"2\" linkedMenuIdx=\"0\" ro=\"0\" V=\"0\"><list><enumList name=\"a\">"
            "<item idx=\"0\" label=\"Нет\" /><item idx=\"1\" label=\"Ia\" /></enumList></list></S>"
            "<S name=\"Канал\" id=\"65539\" type=\"msrInp\" mbaddr=\"3\" linkedMenuIdx=\"0\" ro=\"0\" paseSelStngID=\"65538;\" nomCoefIStngID=\"65537\" nomCoefUStngID=\"65537\" V=\"1\" />"
            "<S name=\"Фаза\" id=\"65540\" type=\"phases\" mbaddr=\"4\" linkedMenuIdx=\"0\" ro=\"0\" phasesType=\"1\" PC=\"1\" PV=\"1\" PLI=\"1;\" PLS=\"1;\" listOfValProvStngIDs=\"65539;\" />"
            "<S name=\"Iср\" id=\"65541\" type=\"float\" mbaddr=\"5\" linkedMenuIdx=\"0\" ro=\"0\" pr=\"2\" min=\"0\" max=\"10\" D=\"0\" V=\"1.5\" paseSelStngID=\"65540;\" />")),
        QStringLiteral("<ANALOGSEL L=\"Нет;Ia;\" />"));
    Configuration config;
    QVERIFY(load(config, doc));
    const RowRef r{0, 4};
    QCOMPARE(config.row(r).Scale, 2.0);
    // The stored 1.5 x 2 = 3 is shown, and 3 x 100 = 300 is written since pr is 2.
    QCOMPARE(config.row(r).editorText, QStringLiteral("3"));
    QCOMPARE(textWriteCommand(config, r).argument, QStringLiteral("1.5"));
    QCOMPARE(registerWrite(config, r).registers, QList<quint16>{300});
    // Reading 300 back keeps the stored value 1.5 and the current value 3.
    QVERIFY(config.DecodeRegisterValue(r, readReply({300})));
    QCOMPARE(textWriteCommand(config, r).argument, QStringLiteral("1.5"));
    QCOMPARE(config.row(r).currentValue[0], QStringLiteral("3"));
}

void TestTypes::deviceValuesOutsideTheRowFail_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint16>("reg");
    QTest::newRow("sel past its list") << 3 << "Modbus бод/с" << quint16(9);
    QTest::newRow("listSel past its lists") << 1 << "Схема ТТ" << quint16(5);
    QTest::newRow("discrete code of no signal") << 2 << "Реле РВ3 от" << quint16(0x7FF8);
    QTest::newRow("phase on an input it does not offer") << 4 << "Фазы МТЗ" << quint16(0x0C44); // 4, 2, 3
    QTest::newRow("float below its minimum") << 8 << "Iуров, А" << quint16(10); // 0.02 at Iном 5
    QTest::newRow("float above its maximum") << 3 << "Modbus адрес" << quint16(248);
}

// A register the row cannot hold as it is fails the read; the row keeps its value.
void TestTypes::deviceValuesOutsideTheRowFail()
{
    QFETCH(int, menu);
    QFETCH(QString, name);
    QFETCH(quint16, reg);
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    const RowRef r = find(config, name, menu);
    QVERIFY(r.isValid());
    // The write command before and after the refused read must match, so the row has kept its
    // value.
    const QString before = textWriteCommand(config, r).line;
    QVERIFY(!config.DecodeRegisterValue(r, readReply({reg})));
    QCOMPARE(textWriteCommand(config, r).line, before);
}

void TestTypes::floatRegisters_data()
{
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("V");
    QTest::addColumn<int>("reg");   // written, -1 when refused
    QTest::addColumn<int>("read");  // register read back
    QTest::addColumn<QString>("afterRead");
    // With pr 1 the register holds ten times the value; a negative minimum makes it signed, so
    // -0.5 is -5 = 0xFFFB in both directions.
    QTest::newRow("negative min signed") << "-10" << "10" << "-0.5" << 0xFFFB << 0xFFFB << "-0.5";
    // With minimum 0 the register is unsigned: 0xFFFB reads as 65531 / 10 = 6553.1, inside the
    // maximum 7000.
    QTest::newRow("unsigned min reads unsigned") << "0" << "7000" << "1" << 10 << 0xFFFB << "6553.1";
    // 6600 x 10 = 66000 exceeds 65535, so the write is refused with its error text; a read of 10
    // still succeeds and shows 1.
    QTest::newRow("too big for 16 bits") << "0" << "10000" << "6600" << -1 << 10 << "1";
    // -3300 x 10 = -33000 is below -32768; 0x8000 read as signed is -32768, shown as -3276.8.
    QTest::newRow("too small for signed") << "-5000" << "0" << "-3300" << -1 << 0x8000 << "-3276.8";
}

void TestTypes::floatRegisters()
{
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QString, V);
    QFETCH(int, reg);
    QFETCH(int, read);
    QFETCH(QString, afterRead);
    Configuration config;
    QVERIFY(load(config, floatRow(QStringLiteral("1"), min, max, V)));
    const RegisterWrite w = registerWrite(config, RowRef{0, 0});
    QCOMPARE(w.ok, reg >= 0);
    if (reg >= 0)
        QCOMPARE(w.registers, QList<quint16>{quint16(reg)});
    else
        QVERIFY(w.error.contains(QStringLiteral("не помещается в регистр")));
    QVERIFY(config.DecodeRegisterValue(RowRef{0, 0}, readReply({quint16(read)})));
    QCOMPARE(config.row(0, 0).editorText, afterRead);
}

void TestTypes::bitFields_data()
{
    QTest::addColumn<int>("lsbFirst");
    QTest::addColumn<QString>("V");
    QTest::addColumn<QString>("boxes");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("value");
    // With LSBFirst 1 the lowest bit is the leftmost box, so 5 shows "101000", and with 0 it is
    // the rightmost; a hex V such as "0x1F" is read as 31.
    QTest::newRow("LSB first") << 1 << "5" << "101000" << "1 0 1 0 0 0 " << 5;
    QTest::newRow("MSB first") << 0 << "5" << "000101" << "0 0 0 1 0 1 " << 5;
    QTest::newRow("hex") << 1 << "0x1F" << "111110" << "1 1 1 1 1 0 " << 31;
}

void TestTypes::bitFields()
{
    QFETCH(int, lsbFirst);
    QFETCH(QString, V);
    QFETCH(QString, boxes);
    QFETCH(QString, label);
    QFETCH(int, value);
    Configuration config;
    QVERIFY(load(config, menuDoc(smenu(QStringLiteral("<S name=\"b123456\" id=\"65537\" type=\"bitfield\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" bits=\"6\" LSBFirst=\"%1\" L=\"c;\" D=\"0\" V=\"%2\" />")
                                                    .arg(lsbFirst)
                                                    .arg(V)))));
    const RowRef r{0, 0};
    QCOMPARE(config.row(r).boxesText(), boxes);
    // currentValue[0] holds the boxes spaced out, while SaveBits gives the value in decimal.
    QCOMPARE(config.row(r).currentValue[0], label);
    QCOMPARE(config.row(r).SaveBits(), QString::number(value));
    // The box numbers run 1 to 6 from the left, whatever the bit order.
    QCOMPARE(config.row(r).bitNumberLine(), QStringLiteral("1 2 3 4 5 6 "));
    // Toggling the leftmost box flips the bit shown there.
    config.userToggleBit(r, 1);
    QCOMPARE(config.row(r).boxesText().at(0), boxes.at(0) == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1'));
    QVERIFY(config.row(r).changed);
}

void TestTypes::signalCodes()
{
    QList<TProtect> protect = {{QStringLiteral("Сигнал ?"), 3, 100}, {QStringLiteral("A"), 3, 1},
                               {QStringLiteral("B"), 3, 2}, {QStringLiteral("C"), 3, 3},
                               {QStringLiteral("П?"), 3, 16}};
    QList<TDiscrete> io = {{2, {{QStringLiteral("Р3"), 3, 2}}}};
    // The two menus {3,0} and {3,1} give the first protect entry twice, its "?" replaced by 1 and
    // by 2.
    const DiscSelList list = BuildDiscSel(protect, io, {{3, 0}, {3, 1}});
    QVERIFY(list.isValid());
    QCOMPARE(list.entries.at(1).label, QStringLiteral("Сигнал 1"));
    QCOMPARE(list.entries.at(2).label, QStringLiteral("Сигнал 2"));
    QCOMPARE(list.entries.at(2).mbus, quint16(356));
    QCOMPARE(list.SignalCode(QStringLiteral("2Р3")), quint16(402));     // relay 3 of slot 2
    QCOMPARE(list.SignalCode(QStringLiteral("П2")), quint16(2088));     // ordinal 5, stage 1
    QCOMPARE(list.SignalLabel(402), QStringLiteral("2Р3"));
    QCOMPARE(list.SignalLabel(2088), QStringLiteral("П2"));
    // Codes 0 and 4095, and any code on an empty list, give "Нет".
    QCOMPARE(list.SignalLabel(0), QStringLiteral("Нет"));
    QCOMPARE(list.SignalLabel(4095), QStringLiteral("Нет"));
    QCOMPARE(DiscSelList().SignalLabel(402), QStringLiteral("Нет"));
    // A relay number that does not fit its six bits cannot be coded.
    io = {{2, {{QStringLiteral("Р64"), 64, 2}}}};
    QVERIFY(!BuildDiscSel(protect, io, {{3, 0}}).isValid());
}

void TestTypes::phasePacking()
{
    // Five-bit fields, the first phase lowest: 7 + 8 x 32 + 9 x 1024 = 9479 = 0x2507; unpacking
    // with a count of 1 reads only the lowest field.
    QCOMPARE(packPhases({7, 8, 9}), quint16(0x2507));
    QCOMPARE(unpackPhases(0x2507, 3), (QList<int>{7, 8, 9}));
    QCOMPARE(unpackPhases(0x2507, 1), QList<int>{7});
}

void TestTypes::textValues()
{
    Configuration config;
    QVERIFY(load(config, menuDoc(smenu(QStringLiteral("<S name=\"s\" id=\"65537\" type=\"string\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" D=\"\" V=\"ABC\" />")))));
    const RowRef r{0, 0};
    QCOMPARE(textWriteCommand(config, r).line, QStringLiteral("SETSSTR 1 1 65537 \"ABC\""));
    // Nothing typed can end the command or start another one.
    QCOMPARE(config.userEditText(r, QStringLiteral("a\"b\nSAVE\r1234567890")), QStringLiteral("abSAVE1234567"));
    // userEditText returned what it kept: quotes, line feed and carriage return are dropped and
    // the rest is cut to 13 characters.
    QVERIFY(!textWriteCommand(config, r).line.contains(QLatin1Char('\n')));
    // Blanks are kept while editing; on leaving, blank text becomes "---", which is written in
    // quotes.
    QCOMPARE(config.userEditText(r, QStringLiteral("   ")), QStringLiteral("   "));
    config.userLeaveEditor(r);
    QCOMPARE(config.row(r).editorText, QStringLiteral("---"));
    QCOMPARE(textWriteCommand(config, r).argument, QStringLiteral("\"---\""));
    // An empty string still fills all eight registers, with blanks.
    QCOMPARE(stringRegisters(QString()), QList<quint16>(8, 0x2020));
    // stringFromBytes stops at the first NUL and drops a leading blank, so sixteen bytes gave
    // fifteen characters here.
    QCOMPARE(stringFromBytes(QByteArray("AB\0CD", 5)), QStringLiteral("AB"));
    QCOMPARE(stringFromBytes(QByteArray(" 0123456789ABCDE")), QStringLiteral("0123456789ABCDE"));
    // A register read with a control character is refused.
    QVERIFY(!config.DecodeRegisterValue(r, readReply({0x4101, 0x4200, 0, 0, 0, 0, 0, 0})));
}

void TestTypes::selWithoutChoices()
{
    Configuration config;
    QVERIFY(load(config, menuDoc(smenu(QStringLiteral("<S name=\"s\" id=\"65537\" type=\"sel\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" L=\"\" D=\"0\" V=\"-1\" />"))),
                 false));
    // With no choices, the loaded index -1 is written unchanged.
    QCOMPARE(textWriteCommand(config, RowRef{0, 0}).argument, QStringLiteral("-1"));
    // A register reply of the wrong length is refused.
    QVERIFY(!config.DecodeRegisterValue(RowRef{0, 0}, readReply({1, 2})));
}

void TestTypes::orderCodeIsNeverWritten()
{
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    const RowRef r = find(config, QStringLiteral("Код заказа"));
    QVERIFY(!textWriteCommand(config, r).ok);
    QVERIFY(!registerWrite(config, r).ok);
    QVERIFY(!config.DecodeRegisterValue(r, readReply({0x4142})));
    // The order code row is read only (ro 1), and text writes, register writes and register reads
    // are all refused for it.
    QCOMPARE(config.row(r).ro, quint16(1));
}

void TestTypes::deviceReplies()
{
    QStringList names;
    // Each name ends in ";" and analogPosition gives its index in the list; a reply without its
    // closing tag is refused.
    QVERIFY(ReadAnalogSelReply(QStringLiteral("<AnalogSel>Нет;Ia;Ib;</AnalogSel>"), names));
    QCOMPARE(names, (QStringList{QStringLiteral("Нет"), QStringLiteral("Ia"), QStringLiteral("Ib")}));
    QCOMPARE(analogPosition(names, QStringLiteral("Ib")), 2);
    QCOMPARE(analogPosition(names, QStringLiteral("Нет")), 0);
    QVERIFY(!ReadAnalogSelReply(QStringLiteral("<AnalogSel>Ia;Ib"), names));
    QString many = QStringLiteral("<AnalogSel>");
    for (int i = 0; i < 255; ++i)
        many += QStringLiteral("x;");
    // A reply of 255 names is refused.
    QVERIFY(!ReadAnalogSelReply(many + QStringLiteral("</AnalogSel>"), names));

    QList<MenuAddress> menus;
    // Each MENU entry is an index and a stage ended by ";"; 255 pairs, or an entry without a
    // stage, are refused.
    QVERIFY(ReadMainReply(QStringLiteral("<MENU>3 0;3 1;5 0;</MENU>"), menus));
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus.at(1).index, quint16(3));
    QCOMPARE(menus.at(1).stage, quint16(1));
    QString pairs = QStringLiteral("<MENU>");
    for (int i = 0; i < 255; ++i)
        pairs += QStringLiteral("1 0;");
    QVERIFY(!ReadMainReply(pairs + QStringLiteral("</MENU>"), menus));
    QVERIFY(!ReadMainReply(QStringLiteral("<MENU>3;</MENU>"), menus));

    // The demo device's own GETDESCSEL reply builds the demo's signal list.
    QFile f(QStringLiteral(VLM_PROFILES "/demo/descsel.xml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    XmlDocument reply;
    QVERIFY(reply.parse(f.readAll()));
    QList<TProtect> protect;
    QList<TDiscrete> io;
    // The reply is rendered back to text without the declaration, as ReadDescSelReply takes a
    // string.
    QVERIFY(ReadDescSelReply(reply.renderText().mid(int(qstrlen(XmlDocument::declaration()))), protect, io));
    Configuration config;
    QVERIFY(load(config, demoDocument()));
    QList<MenuAddress> demoMenus;
    // The loaded demo's menu addresses feed BuildDiscSel, whose list must equal the
    // configuration's DiscSel.
    for (int m = 0; m < config.MenuCount(); ++m)
        demoMenus.append({config.menu(m).is.index, config.menu(m).is.stage});
    QCOMPARE(BuildDiscSel(protect, io, demoMenus).entries, config.DiscSel().entries);
    // An unknown element or a PROTECT without IO is refused, and a refused reply leaves protect
    // and io empty although the reply above had filled them.
    QVERIFY(!ReadDescSelReply(QStringLiteral("<X><IO/><FOO/></X>"), protect, io));
    QVERIFY(!ReadDescSelReply(QStringLiteral("<X><PROTECT/></X>"), protect, io));
    QVERIFY(protect.isEmpty() && io.isEmpty());
}

QTEST_GUILESS_MAIN(TestTypes)
#include "test_types.moc"
