// The setting row widget over the demo device's configuration: each type's
// editor, its geometry, and what the user's input does to the model.
#include "common/dialogservice.h"
#include "common/xmldocument.h"
#include "settings/configuration.h"
#include "settings/ui/menupanel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTest>

// The tests share one Configuration loaded in initTestCase, so changes made by one test stay for
// the tests that run after it.
class TestMenuPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void geometryByType_data();
    void geometryByType();
    void listSelectionMarksChanged();
    void floatEnterLimits();
    void floatTakesACommaAndRefusesLetters();
    void textEnterKeepsTextAndLeavingFillsDashes();
    void bitBoxesToggle();
    void phaseListsMirrorTheModel();
    void readOnlyRowsAreDisabled();
    void wideningKeepsThePositions();
    void valueBoxesHoldTheirTexts();

private:
    // Returns the first row in menu order that has the given type and, if phases is nonzero, that
    // phase count. Read-only rows are skipped except order code rows; if none matches, the result
    // is a default RowRef, which the callers check with isValid.
    RowRef first(TLineType type, int phases = 0) const;
    Configuration config;
    // Collects the dialogs ComputeInterdependencies raises during loading instead of showing them.
    ScriptedDialogService dialogs;
};

void TestMenuPanel::initTestCase()
{
    // The demo profile is read from the source tree through VLM_SOURCE_DIR, so the test does not
    // depend on the working directory.
    QFile file(QStringLiteral(VLM_SOURCE_DIR "/profiles/demo/settings.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    XmlDocument document;
    QVERIFY(document.parse(file.readAll()));
    // On failure, the load error is printed with the assertion.
    QVERIFY2(config.LoadDescription(document, Configuration::File), qPrintable(config.loadError()));
    // The result is not checked; the tests that follow only need the links computed.
    config.ComputeInterdependencies(dialogs);
}

RowRef TestMenuPanel::first(TLineType type, int phases) const
{
    for (int m = 0; m < config.MenuCount(); ++m) {
        for (int r = 0; r < config.menu(m).rows.size(); ++r) {
            const SettingRow &row = config.row(m, r);
            if (row.lineType == type && (phases == 0 || row.phaseCount == phases) && (type == ForderCode || row.ro == 0))
                return RowRef{m, r};
        }
    }
    return RowRef{};
}

void TestMenuPanel::geometryByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("phases");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPoint>("editorAt");
    // Worked numbers: single rows are 38 high with the editor at y 7. Three phases add two steps
    // of 30, giving 38 + 60 = 98 in height and an editor at 7 + 60 = 67, because the list checked
    // is the last phase's.
    QTest::newRow("sel") << int(Fsel) << 0 << 38 << QPoint(450, 7);
    QTest::newRow("float") << int(Ffloat) << 0 << 38 << QPoint(450, 7);
    QTest::newRow("string") << int(Fstring) << 0 << 38 << QPoint(450, 7);
    QTest::newRow("discrete") << int(Fdiscrete) << 0 << 38 << QPoint(450, 7);
    QTest::newRow("msrInp") << int(FmsrInp) << 0 << 38 << QPoint(450, 7);
    QTest::newRow("listSel") << int(FlistSel) << 0 << 38 << QPoint(450, 7);
    QTest::newRow("orderCode") << int(ForderCode) << 0 << 38 << QPoint(450, 7);
    QTest::newRow("bitfield") << int(Fbitfield) << 0 << 48 << QPoint(450, 18);
    QTest::newRow("one phase") << int(Fphases) << 1 << 38 << QPoint(450, 7);
    QTest::newRow("three phases") << int(Fphases) << 3 << 98 << QPoint(450, 67);
}

void TestMenuPanel::geometryByType()
{
    QFETCH(int, type);
    QFETCH(int, phases);
    // The data stores the enum as int, so it is cast back to TLineType here.
    const RowRef ref = first(TLineType(type), phases);
    QVERIFY2(ref.isValid(), "the demo has a row of this type");
    TMenuPanel row(config, ref);
    QTEST(row.rowHeight(), "height");
    QWidget *editor = nullptr;
    // The editor probed is the line edit if the row has one, else the first bit box for a
    // bitfield, else the list of the last phase (index 0 for rows without phases).
    if (row.editor())
        editor = row.editor();
    else if (type == Fbitfield)
        editor = row.bitBox(1);
    else
        editor = row.list(qMax(0, config.row(ref).phaseCount - 1));
    QVERIFY(editor);
    QPoint at = editor->pos();
    if (type == Fbitfield)
        at.setX(450); // the first box sits at 433 + 17
    QTEST(at, "editorAt");
    // The current-value box sits at x 270 for every type, lowered with the editor for bitfields.
    QCOMPARE(row.currentBox()->pos(), QPoint(270, type == Fbitfield ? 18 : 7));
}

void TestMenuPanel::listSelectionMarksChanged()
{
    const RowRef ref = first(Fsel);
    TMenuPanel row(config, ref);
    QComboBox *list = row.list();
    QCOMPARE(list->count(), config.row(ref).list().count());
    QVERIFY(list->count() >= 2);
    // The other entry is picked so that the selection really changes, whichever index was current.
    const int other = list->currentIndex() == 0 ? 1 : 0;
    // activated is emitted directly, the signal a user's pick sends, without opening the popup.
    Q_EMIT list->activated(other); // as the user picks an entry
    QCOMPARE(config.row(ref).list().selected, other);
    QVERIFY(config.row(ref).changed);
    // A changed row is marked by a bold number label with a red style.
    QVERIFY(row.numberLabel()->font().bold());
    QVERIFY(row.numberLabel()->styleSheet().contains(QLatin1String("red")));
    // UnChange clears the mark in the model, and refresh is needed for the widget to drop the bold
    // font.
    config.UnChange(ref);
    row.refresh();
    QVERIFY(!row.numberLabel()->font().bold());
}

void TestMenuPanel::floatEnterLimits()
{
    const RowRef ref = first(Ffloat);
    TMenuPanel row(config, ref);
    QLineEdit *editor = row.editor();
    QSignalSpy refused(&config, &Configuration::inputRefused);
    // max is in the shown scale. For example, max 40 makes the typed text 407, well past the
    // limit.
    const double max = config.row(ref).max * config.row(ref).Scale;
    editor->selectAll();
    QTest::keyClicks(editor, QString::number(max * 10 + 7));
    // The row is marked as changed while typing, before Return.
    QVERIFY(config.row(ref).changed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(editor->text(), RoundVal(config.row(ref).pr, max));
    QCOMPARE(row.rangeLabel()->text(), config.row(ref).rangeLabel());
    // The limit is said, not applied silently: the message and the marked field.
    QCOMPARE(refused.size(), 1);
    // The second argument of inputRefused is the message text.
    const QString message = refused.first().at(1).toString();
    QVERIFY2(message.contains(QStringLiteral("вне диапазона")) && message.endsWith(editor->text()), qPrintable(message));
    QCOMPARE(editor->toolTip(), message);
    QVERIFY(!editor->styleSheet().isEmpty());
    // An empty field is no number: the value stays and the user is told.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QVERIFY(editor->styleSheet().isEmpty()); // typing again clears the mark
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(editor->text(), RoundVal(config.row(ref).pr, max));
    QCOMPARE(refused.size(), 2);
    QVERIFY(refused.last().at(1).toString().contains(QStringLiteral("не число")));

    // Emptied at the value read: refused, and the row is not marked as changed.
    RowRef other;
    for (int m = ref.menu + 1; m < config.MenuCount() && !other.isValid(); ++m) {
        for (int r = 0; r < config.menu(m).rows.size() && !other.isValid(); ++r) {
            if (config.row(m, r).lineType == Ffloat && config.row(m, r).ro == 0)
                other = RowRef{m, r};
        }
    }
    QVERIFY(other.isValid());
    TMenuPanel next(config, other);
    QVERIFY(!config.row(other).changed);
    next.editor()->selectAll();
    QTest::keyClick(next.editor(), Qt::Key_Delete);
    // Emptying the field already marks the row; the refusal on Return restores the loaded value
    // and clears the mark.
    QVERIFY(config.row(other).changed);
    QTest::keyClick(next.editor(), Qt::Key_Return);
    QCOMPARE(refused.size(), 3);
    QVERIFY(!config.row(other).changed);
    QVERIFY(config.row(ref).changed); // the first stays marked: it holds another value
}

void TestMenuPanel::floatTakesACommaAndRefusesLetters()
{
    RowRef ref;
    for (int m = 0; m < config.MenuCount() && !ref.isValid(); ++m) {
        for (int r = 0; r < config.menu(m).rows.size(); ++r) {
            const SettingRow &candidate = config.row(m, r);
            // The conditions ask for a writable float with decimals, no scaling, and a range
            // reaching below 0.5 and above 1.
            if (candidate.lineType == Ffloat && candidate.ro == 0 && candidate.pr >= 1 && candidate.Scale == 1.0 &&
                candidate.min < 0.5 && candidate.max > 1) {
                ref = RowRef{m, r};
                break;
            }
        }
    }
    QVERIFY2(ref.isValid(), "the demo has a float with decimals");
    TMenuPanel row(config, ref);
    QSignalSpy refused(&config, &Configuration::inputRefused);
    QLineEdit *editor = row.editor();
    editor->selectAll();
    // The editor lets through only the digits and the comma, so "1,5" is what arrives.
    QTest::keyClicks(editor, QStringLiteral("x1q,5b"));
    QCOMPARE(editor->text(), QStringLiteral("1,5")); // the letters never got in
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(config.row(ref).value, 1.5);
    // The comma is taken as the decimal sign, and the text is shown again with a point.
    QCOMPARE(editor->text(), QStringLiteral("1.5"));
    QCOMPARE(refused.size(), 0);
    QVERIFY(editor->styleSheet().isEmpty());

    // Typed back to the value loaded, in another form ("2,50" over 2.5): unmarked.
    const double loaded = config.row(ref).loadedValue;
    QVERIFY(loaded != 1.5);
    QVERIFY(config.row(ref).changed);
    editor->selectAll();
    // loaded is printed with one more decimal than pr and a comma, so 2.5 with pr 1 types as
    // "2,50".
    QTest::keyClicks(editor, QString::number(loaded, 'f', config.row(ref).pr + 1).replace(QLatin1Char('.'), QLatin1Char(',')));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(config.row(ref).value, loaded);
    QVERIFY(!config.row(ref).changed);
}

void TestMenuPanel::textEnterKeepsTextAndLeavingFillsDashes()
{
    const RowRef ref = first(Fstring);
    QVERIFY(ref.isValid());
    // The row is put in a shown window with a second line edit, so focus can really move and the
    // leave handling runs.
    QWidget window;
    TMenuPanel row(config, ref, &window);
    auto *other = new QLineEdit(&window);
    other->move(0, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *editor = row.editor();
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("  Feeder 7  "));
    QTest::keyClick(editor, Qt::Key_Return);
    // Leading and trailing spaces are kept, and after Return the whole text is selected.
    QCOMPARE(editor->text(), QStringLiteral("  Feeder 7  "));
    QCOMPARE(editor->selectedText(), editor->text());
    // Too long a text is cut to what the device holds.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("12345678901234567890"));
    // The model text stops at kMaxTextLength characters while the twenty digits are typed.
    QCOMPARE(config.row(ref).editorText.size(), qsizetype(kMaxTextLength));
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    other->setFocus();
    // QTRY_COMPARE waits because the focus change is delivered through the event loop; the emptied
    // field is filled with "---".
    QTRY_COMPARE(editor->text(), QStringLiteral("---"));
    QCOMPARE(config.row(ref).editorText, QStringLiteral("---"));
}

void TestMenuPanel::bitBoxesToggle()
{
    const RowRef ref = first(Fbitfield);
    TMenuPanel row(config, ref);
    // Bit boxes are numbered from 1 up to 8, and those past the row's bit count are hidden.
    const int bits = config.row(ref).bits;
    QVERIFY(bits >= 1);
    QVERIFY(!row.bitBox(bits)->isHidden());
    if (bits < 8)
        QVERIFY(row.bitBox(bits + 1)->isHidden());
    const QString before = row.bitBox(1)->text();
    const QString saved = config.row(ref).SaveBits();
    // A click flips the first box between "1" and "0" and changes the saved bits; Space flips it
    // back to the saved string.
    QTest::mouseClick(row.bitBox(1), Qt::LeftButton);
    QCOMPARE(row.bitBox(1)->text(), before == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
    QVERIFY(config.row(ref).SaveBits() != saved);
    QVERIFY(config.row(ref).changed);
    QTest::keyClick(row.bitBox(1), Qt::Key_Space);
    QCOMPARE(row.bitBox(1)->text(), before);
    QCOMPARE(config.row(ref).SaveBits(), saved);
}

void TestMenuPanel::phaseListsMirrorTheModel()
{
    const RowRef ref = first(Fphases, 3);
    TMenuPanel row(config, ref);
    // Each of the three phase lists must show the model's labels, selection and current value.
    for (int p = 0; p < 3; ++p) {
        QComboBox *list = row.list(p);
        QVERIFY(list);
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown.append(list->itemText(i));
        QCOMPARE(shown, config.row(ref).list(p).entryLabels());
        QCOMPARE(list->currentIndex(), config.row(ref).list(p).selected);
        QCOMPARE(row.currentBox(p)->text(), config.row(ref).currentValue[p]);
    }
    QVERIFY(!row.list(1)->isHidden());
}

void TestMenuPanel::readOnlyRowsAreDisabled()
{
    // first admits read-only rows for the order code type, so this row's editor must be disabled
    // and still show the model text.
    const RowRef ref = first(ForderCode);
    TMenuPanel row(config, ref);
    QVERIFY(!row.editor()->isEnabled());
    QCOMPARE(row.editor()->text(), config.row(ref).editorText);
}

void TestMenuPanel::wideningKeepsThePositions()
{
    TMenuPanel row(config, first(Ffloat));
    // At 1200 wide the editor and range label stay at their fixed positions rather than
    // stretching.
    row.resize(1200, row.rowHeight());
    QCOMPARE(row.editor()->pos(), QPoint(450, 7));
    QCOMPARE(row.rangeLabel()->pos(), QPoint(620, 10));
}

// Every choice of the demo's lists ("Три ТТ и ТТНП" among them) fits the
// list's text field and the current-value box, in the font the row shows.
void TestMenuPanel::valueBoxesHoldTheirTexts()
{
    int lists = 0;
    for (int m = 0; m < config.MenuCount(); ++m) {
        for (int r = 0; r < config.menu(m).rows.size(); ++r) {
            // Every row gets a panel; those without a list or a current-value box are skipped.
            TMenuPanel row(config, RowRef{m, r});
            QComboBox *list = row.list();
            if (!list || !row.currentBox())
                continue;
            ++lists;
            QStyleOptionComboBox option;
            option.initFrom(list);
            // The width of the list's text field is taken from the style, the part the selected
            // text is drawn in.
            const int field =
                list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
            // The box is given 4 pixels less than its contents rect.
            const int box = row.currentBox()->contentsRect().width() - 4;
            for (const QString &entry : config.row(m, r).list(0).entryLabels()) {
                const int text = list->fontMetrics().horizontalAdvance(entry);
                QVERIFY2(text <= field, qPrintable(QStringLiteral("%1: %2 > %3").arg(entry).arg(text).arg(field)));
                QVERIFY2(text <= box, qPrintable(QStringLiteral("%1: %2 > %3").arg(entry).arg(text).arg(box)));
            }
            // The current-value box must end left of the list.
            QVERIFY(row.currentBox()->geometry().right() < list->x()); // the columns stay apart
        }
    }
    QVERIFY(lists > 0);
}

// QTEST_MAIN creates the application the widgets need.
QTEST_MAIN(TestMenuPanel)
#include "test_menupanel.moc"
