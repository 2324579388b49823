// The editor row's state rules on the model: filling and limiting a list,
// removing and putting back entries, the changed mark and its notification.
#include "fixture.h"

#include <QSignalSpy>

using namespace fixture;

namespace {

// Builds a one-menu document holding a single sel row, id 65537, whose choices are labels, each
// ended by ";", and whose selected index is V.
QString selDoc(const QString &labels, int V)
{
    return menuDoc(smenu(QStringLiteral("<S name=\"s\" id=\"65537\" type=\"sel\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" L=\"%1\" D=\"0\" V=\"%2\" />")
                             .arg(labels)
                             .arg(V)));
}

} // namespace

class TestRowState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void limitKeepsFirstChoices();
    void repeatedFillNotifiesOnlyOneEntryLists();
    void addRemove_data();
    void addRemove();
    void removingTheSelectionSelectsTheFirst();
    void floatEnterLimits();
    void marksFollowModified();
    void otherRowsValueKeepsModified();
};

void TestRowState::limitKeepsFirstChoices()
{
    Configuration config;
    QVERIFY(load(config, selDoc(QStringLiteral("a;b;c;d;e;"), 3)));
    const RowRef r{0, 0};
    // SetNumItem keeps only the first n entries; the selection 3 ("d") lies beyond two entries and
    // moves to the last kept one, index 1.
    config.SetNumItem(r, 0, 2, Configuration::kKeepSelection);
    QCOMPARE(config.row(r).lists[0].entryLabels(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(config.row(r).lists[0].selected, 1);
    // A count of 0 restores all five entries, but the selection moved by the limit stays at 1
    // rather than going back to 3.
    config.SetNumItem(r, 0, 0, Configuration::kKeepSelection);
    QCOMPARE(config.row(r).lists[0].count(), 5);
    QCOMPARE(config.row(r).lists[0].selected, 1);
}

void TestRowState::repeatedFillNotifiesOnlyOneEntryLists()
{
    Configuration config;
    QVERIFY(load(config, selDoc(QStringLiteral("a;b;c;"), 1)));
    const RowRef r{0, 0};
    // Limiting three entries to three while "b" stays selected changes nothing, so the row is not
    // marked.
    config.SetNumItemLabel(r, 0, 3, QStringLiteral("b"));
    QVERIFY(!config.row(r).changed);
    config.SetNumItem(r, 0, 1, Configuration::kKeepSelection); // down to one entry: the selection moves
    QVERIFY(config.row(r).changed);
    config.UnChange(r);
    // UnChange clears the mark first, so the check below sees only this call.
    config.SetNumItemLabel(r, 0, 1, QStringLiteral("a"));
    QVERIFY(config.row(r).changed); // a one-entry list notifies every time
}

void TestRowState::addRemove_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<bool>("changed");
    // Each edit starts with "+" to put a label back or "-" to remove it, on the list
    // "Нет;b;c;d;e;" with "Нет" selected; the first entry "Нет" is never removed and an unknown
    // label is ignored.
    QTest::newRow("put back a present label") << QStringList{"+b"} << "Нет,b,c,d,e" << false;
    QTest::newRow("remove Нет") << QStringList{"-Нет"} << "Нет,b,c,d,e" << false;
    // A label put back returns to its place in the full list rather than to the end: after b and c
    // are removed, "+c" lands before d.
    QTest::newRow("put back between") << QStringList{"-b", "-c", "+c"} << "Нет,c,d,e" << false;
    QTest::newRow("put back in place") << QStringList{"-c", "-d", "+c"} << "Нет,b,c,e" << false;
    QTest::newRow("unknown label") << QStringList{"+z", "-z"} << "Нет,b,c,d,e" << false;
    // Four removals leave only "Нет"; the selection does not move, yet the row is marked, since a
    // one-entry list always notifies.
    QTest::newRow("down to one entry") << QStringList{"-b", "-c", "-d", "-e"} << "Нет" << true;
}

void TestRowState::addRemove()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, entries);
    QFETCH(bool, changed);
    Configuration config;
    // The row is loaded afresh for every data row, so edits never carry over between cases.
    QVERIFY(load(config, selDoc(QStringLiteral("Нет;b;c;d;e;"), 0)));
    for (const QString &e : edits)
        config.AddRemItem(RowRef{0, 0}, 0, e);
    QCOMPARE(config.row(0, 0).lists[0].entryLabels().join(QLatin1Char(',')), entries);
    QCOMPARE(config.row(0, 0).changed, changed);
}

void TestRowState::removingTheSelectionSelectsTheFirst()
{
    Configuration config;
    QVERIFY(load(config, selDoc(QStringLiteral("a;b;c;"), 2)));
    // Removing the selected "c" moves the selection to the first entry and marks both the row and
    // the configuration.
    config.AddRemItem(RowRef{0, 0}, 0, QStringLiteral("-c"));
    QCOMPARE(config.row(0, 0).lists[0].text(), QStringLiteral("a"));
    QVERIFY(config.row(0, 0).changed);
    QVERIFY(config.ConfigModified());
}

void TestRowState::floatEnterLimits()
{
    Configuration config;
    QVERIFY(load(config, menuDoc(smenu(QStringLiteral("<S name=\"f\" id=\"65537\" type=\"float\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" pr=\"0\" min=\"0\" max=\"5\" D=\"0\" V=\"1\" />"
                                                      "<S name=\"t\" id=\"65538\" type=\"string\" mbaddr=\"2\" linkedMenuIdx=\"0\" ro=\"0\" D=\"\" V=\"x\" />")))));
    // This float row has pr 0 and range 0..5, so "7" is clamped to 5 once the editor is left.
    config.userEditText(RowRef{0, 0}, QStringLiteral("7"));
    config.userLeaveEditor(RowRef{0, 0});
    QCOMPARE(config.row(0, 0).editorText, QStringLiteral("5"));
    // The string row keeps its blanks while typing; leaving the editor trims them.
    config.userEditText(RowRef{0, 1}, QStringLiteral(" 7 "));
    QCOMPARE(config.row(0, 1).editorText, QStringLiteral(" 7 ")); // as typed until the box is left
    config.userLeaveEditor(RowRef{0, 1});
    QCOMPARE(config.row(0, 1).editorText, QStringLiteral("7"));
}

void TestRowState::marksFollowModified()
{
    Configuration config;
    QVERIFY(load(config, selDoc(QStringLiteral("a;b;c;"), 0)));
    // modifiedChanged fires only when ConfigModified flips, while rowChanged fires for row
    // updates.
    QSignalSpy modified(&config, &Configuration::modifiedChanged);
    QSignalSpy rows(&config, &Configuration::rowChanged);
    config.userSelect(RowRef{0, 0}, 0, 2);
    QVERIFY(config.row(0, 0).changed);
    QVERIFY(config.ConfigModified());
    QCOMPARE(modified.count(), 1);
    QVERIFY(!rows.isEmpty());
    config.userSelect(RowRef{0, 0}, 0, 2); // the same entry again: no change
    QCOMPARE(modified.count(), 1);
    // Clearing the only marked row ends the modified state and emits the second modifiedChanged.
    config.UnChange(RowRef{0, 0});
    QVERIFY(!config.ConfigModified());
    QCOMPARE(modified.count(), 2);
}

// An edit in one row, then a device value for another row (which clears that
// row's mark): the configuration stays modified while the first row is marked.
void TestRowState::otherRowsValueKeepsModified()
{
    Configuration config;
    // %1 serves as both the name suffix and the Modbus address and %2 as the setting id, so the
    // two rows differ only there.
    const QString row = QStringLiteral("<S name=\"s%1\" id=\"%2\" type=\"sel\" mbaddr=\"%1\" linkedMenuIdx=\"0\" ro=\"0\" "
                                       "L=\"a;b;c;\" D=\"0\" V=\"0\" />");
    QVERIFY(load(config, menuDoc(smenu(row.arg(1).arg(65537) + row.arg(2).arg(65538)))));
    QSignalSpy modified(&config, &Configuration::modifiedChanged);
    config.userSelect(RowRef{0, 0}, 0, 2);
    QVERIFY(config.ConfigModified());
    config.UnChange(RowRef{0, 1}); // what a value from the device does to its row
    QVERIFY(config.row(0, 0).changed);
    QVERIFY(config.ConfigModified());
    // Clearing row 1 emitted nothing, since the configuration never left the modified state.
    QCOMPARE(modified.count(), 1);
    config.UnChange(RowRef{0, 0});
    QVERIFY(!config.ConfigModified());
    QCOMPARE(modified.count(), 2);
}

QTEST_GUILESS_MAIN(TestRowState)
#include "test_rowstate.moc"
