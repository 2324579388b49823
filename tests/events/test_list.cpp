// The event list as its view sees it: days newest first with their counts,
// events newest first, the line layout, and removing a day by its date.
#include "eventfixture.h"
#include "events/eventlist.h"

#include <QAbstractItemModelTester>
#include <QTest>

using eventfixture::logEvent;

namespace {

// Three consecutive days; the tests append events in time order and expect the view to show them
// reversed.
const QDate kMonday(2026, 12, 7);
const QDate kTuesday(2026, 12, 8);
const QDate kWednesday(2026, 12, 9);

// A negative eventRow reads the day row itself; otherwise it reads that event row under the day.
QString line(const EventList &list, int dayRow, int eventRow = -1)
{
    const QModelIndex day = list.index(dayRow, 0);
    return (eventRow < 0 ? day : list.index(eventRow, 0, day)).data().toString();
}

} // namespace

class TestList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstEventMakesADay()
    {
        EventList list;
        // The tester checks every signal the list emits against the model rules and fails the test
        // through QtTest.
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.AppendEvent(logEvent(kTuesday, 3600));
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.rowCount(list.index(0, 0)), 1);
        // A day row shows its date followed by the number of events under it, in parentheses.
        QCOMPARE(line(list, 0), QStringLiteral("08.12.2026 (1)"));
        QCOMPARE(list.eventCount(), 1);
    }

    void newestDayAndEventOnTop()
    {
        EventList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.AppendEvent(logEvent(kMonday, 10, QStringLiteral("a")));
        list.AppendEvent(logEvent(kTuesday, 10, QStringLiteral("b")));
        list.AppendEvent(logEvent(kTuesday, 20, QStringLiteral("c")));
        QCOMPARE(list.dayCount(), 2);
        QCOMPARE(line(list, 0), QStringLiteral("08.12.2026 (2)"));
        QCOMPARE(line(list, 1), QStringLiteral("07.12.2026 (1)"));
        // Within a day, the later event (20 s) is row 0 and the earlier one (10 s) is row 1.
        QVERIFY(line(list, 0, 0).contains(QLatin1String(" c")));
        QVERIFY(line(list, 0, 1).contains(QLatin1String(" b")));
        QCOMPARE(list.newest().name, QStringLiteral("c"));
        // dateAt works on both kinds of row: for an event it gives its day's date, and for a day
        // row its own date.
        QCOMPARE(list.dateAt(list.index(1, 0, list.index(0, 0))), kTuesday);
        QCOMPARE(list.dateAt(list.index(1, 0)), kMonday);
    }

    // A busy day keeps every event: nothing is dropped after the 99th.
    void busyDayKeepsEveryEvent()
    {
        EventList list;
        // 130 events one minute apart, all on one day.
        for (int i = 0; i < 130; ++i)
            list.AppendEvent(logEvent(kWednesday, 60 * i));
        QCOMPARE(list.eventCount(), 130);
        QCOMPARE(list.rowCount(list.index(0, 0)), 130);
        QCOMPARE(line(list, 0), QStringLiteral("09.12.2026 (130)"));
        // events() keeps append order, oldest first, unlike the view.
        QCOMPARE(list.events().first().sec, eventfixture::secondsOf(kWednesday, 0));
    }

    void lineLayout_data()
    {
        QTest::addColumn<int>("msec");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // 3723 s is 01:02:03. With msec 7 the fraction is padded to three digits, while 1234
        // prints all four. The name's padding then loses one space, so p1 still starts at column
        // 32 (12+5+4+11 = 13+5+4+10).
        QTest::newRow("msec 7") << 7 << QStringLiteral("Пуск")
                                << QStringLiteral("01:02:03.007     Пуск           p1 p2                           Сраб.        Инф.");
        QTest::newRow("msec 1234") << 1234 << QStringLiteral("Пуск")
                                   << QStringLiteral("01:02:03.1234     Пуск          p1 p2                           Сраб.        Инф.");
        // A 40-character name overruns its column, so p1 follows it with no space. The gap after
        // p2 shrinks to two spaces before the act.
        QTest::newRow("long name pushes") << 0 << QString(40, QLatin1Char('N'))
                                          << QStringLiteral("01:02:03.000     ") + QString(40, QLatin1Char('N')) +
                                                 QStringLiteral("p1 p2  Сраб.        Инф.");
    }

    void lineLayout()
    {
        QFETCH(int, msec);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        TLogData e = logEvent(kMonday, 3723, name, quint16(msec));
        e.prm1 = QStringLiteral("p1");
        e.prm2 = QStringLiteral("p2");
        QCOMPARE(EventLine(e), expected);
    }

    // A day is removed by its date, whatever lines lie before it.
    void removeDayByDate()
    {
        EventList list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        list.AppendEvent(logEvent(kMonday, 10));
        list.AppendEvent(logEvent(kTuesday, 10));
        list.AppendEvent(logEvent(kTuesday, 20));
        list.AppendEvent(logEvent(kWednesday, 10));
        // RemoveDay returns how many events it removed, and 0 when no day has that date.
        QCOMPARE(list.RemoveDay(kMonday), 1);
        QCOMPARE(list.dayCount(), 2);
        // Monday was the bottom row; once it is gone, Tuesday is row 1 below Wednesday.
        QCOMPARE(line(list, 1), QStringLiteral("08.12.2026 (2)"));
        QCOMPARE(list.RemoveDay(kTuesday), 2);
        QCOMPARE(list.RemoveDay(kTuesday), 0);
        QCOMPARE(list.eventCount(), 1);
        QCOMPARE(list.RemoveDay(kWednesday), 1);
        QVERIFY(list.isEmpty());
    }

    void secondsText_data()
    {
        QTest::addColumn<QString>("sec");
        QTest::addColumn<bool>("valid");
        QTest::newRow("digits") << "1796721161" << true;
        QTest::newRow("zero") << "0" << true;
        // 4294967295 is 2^32 − 1, the largest accepted value; one more is refused.
        QTest::newRow("largest") << "4294967295" << true;
        QTest::newRow("beyond 32 bits") << "4294967296" << false;
        // Only plain decimal digits pass: empty text, signs, spaces, points and line breaks all
        // fail.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("sign") << "-5" << false;
        QTest::newRow("blank") << " 5" << false;
        QTest::newRow("command inside") << "1\nDELALLEVENTS" << false;
        QTest::newRow("decimal point") << "1.5" << false;
    }

    void secondsText()
    {
        QFETCH(QString, sec);
        QFETCH(bool, valid);
        QCOMPARE(isEventSeconds(sec), valid);
    }
};

QTEST_GUILESS_MAIN(TestList)
#include "test_list.moc"
