#include "linkfixture.h"

#include "link/chain.h"
#include "link/linkrequests.h"

#include <QTest>

class TestSequencing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Silence, answers on a resend, a reply that never completes: how each ends.
    void retries_data()
    {
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("sent");
        QTest::newRow("answers the second resend")
            << QList<QByteArray>{"", "", "OK\n"} << QStringList{"8:OK"} << QStringList{} << 3;
        QTest::newRow("silent") << QList<QByteArray>{} << QStringList{}
                                << QStringList{"Устройство не отвечает\nПорт: COM1"} << 3;
        QTest::newRow("never ends its line") << QList<QByteArray>{"12", "", ""} << QStringList{}
                                             << QStringList{"Ошибка данных\nПорт: COM1"} << 3;
    }
    void retries()
    {
        QFETCH(QList<QByteArray>, replies);
        LinkFixture f(false, 750);
        f.answer(replies);
        int identified = 0;
        f.link.setIdentifyForRetry([&] {
            ++identified;
            return f.link.OpenPort();
        });
        chain::Start(f.link);
        f.link.SendTextCommand("GETEVENTSQTY", 8);
        f.clock.advance(10000);
        QTEST(f.texts, "texts");
        QTEST(f.dialogs.texts(), "messages");
        QTEST(f.sent(), "sent");
        QCOMPARE(identified, 2);
        QCOMPARE(f.port.releases, 2 + (f.texts.isEmpty() ? 1 : 0));
        QCOMPARE(f.link.PendingRequest(), 0);
        if (f.texts.isEmpty()) {
            QCOMPARE(f.dialogs.last().caption, "Ошибка соединения");
            // The one failure end: the operation host hears of it once, as a finish.
            QCOMPARE(f.host.calls, (QStringList{"disable", "step ", "finish"}));
            QCOMPARE(f.abandoned, 1);
        }
    }

    // Another device answers the identification inside a retry.
    void otherDeviceOnRetry()
    {
        LinkFixture f;
        f.link.setIdentifyForRetry([] { return false; });
        f.link.SendTextCommand("GETMAIN", 3);
        f.clock.advance(1000);
        QCOMPARE(f.dialogs.texts(), QStringList{"Устройство не отвечает\nПорт: COM1"});
        QCOMPARE(f.sent(), 1);
    }

    // A breaker command or a delete is never sent twice: the chain ends instead.
    void notRepeatable()
    {
        LinkFixture f;
        f.link.SendTextCommand("DELALLEVENTS", 11, true, Link::NotRepeatable);
        f.clock.advance(10000);
        QCOMPARE(f.sent(), 1);
        QCOMPARE(f.dialogs.texts(), QStringList{"Устройство не отвечает\nПорт: COM1"});

        f.dialogs.clear();
        f.link.OpenPort();
        f.link.SendTextCommand("REGCLEARALL", 15, true, Link::NotRepeatable);
        f.port.deliver("O", 10);
        f.clock.advance(10000);
        QCOMPARE(f.sent(), 2);
        QCOMPARE(f.dialogs.texts(), QStringList{"Ошибка данных\nПорт: COM1"});
    }

    void strayBytes()
    {
        LinkFixture f;
        f.link.setAdminMode(true, QString());
        f.link.trace().timeText = [] { return QString("T"); };
        f.link.trace().begin();
        f.port.deliver("OK\n", 10);
        f.clock.advance(10);
        QCOMPARE(f.port.InputCount(), 0); // read and dropped
        QCOMPARE(f.link.trace().text(), "T-[RX stray]: 4F 4B 0A \n");
        f.clock.advance(10000);
        QVERIFY(f.dialogs.shown().isEmpty());
        QVERIFY(f.texts.isEmpty());

        // Late bytes after a complete reply start nothing either.
        f.answer({"OK\n"});
        f.link.SendTextCommand("GETCHECK", 13);
        f.port.deliver("late\n", 50);
        f.clock.advance(10000);
        QCOMPARE(f.texts, QStringList{"13:OK"});
        QCOMPARE(f.sent(), 1);
        QVERIFY(f.dialogs.shown().isEmpty());
    }

    void cancel()
    {
        LinkFixture f;
        LinkRequests events(f.link), recorder(f.link);
        QStringList texts;
        events.onText(9, [&](const QString &r) { texts << r; });
        f.link.trace().TraceActive = true;
        events.sendText("GETEVENTS 1", 9);
        f.port.deliver("<EVENTS", 100);
        f.clock.advance(100);
        QVERIFY(events.pending());
        QVERIFY(!recorder.cancel()); // another window's request
        QVERIFY(events.cancel());
        QCOMPARE(f.link.PendingRequest(), 0);
        f.port.deliver("/>\n", 50);
        f.clock.advance(20000);
        QCOMPARE(f.sent(), 1); // never resent
        QVERIFY(f.texts.isEmpty());
        QVERIFY(texts.isEmpty());
        QVERIFY(f.dialogs.shown().isEmpty());
        // A failure reported after the cancel shows nothing either.
        f.link.ConnectionFailed(false);
        QVERIFY(f.dialogs.shown().isEmpty());
    }

    void deferredSend()
    {
        LinkFixture f(false, 800);
        f.link.SendTextCommand("GETSUBITEMS 50 0 0", 4, true, Link::Deferred);
        f.clock.advance(799);
        QCOMPARE(f.sent(), 0);
        f.clock.advance(1);
        QCOMPARE(f.sent(), 1);
        // Its reply gets 2 x TimeOut, and two resends remain.
        f.clock.advance(1600 + 2 * 1600);
        QCOMPARE(f.sent(), 3);
        QCOMPARE(f.dialogs.texts(), QStringList{"Устройство не отвечает\nПорт: COM1"});

        // A new request clears a deferred send that was still waiting.
        f.dialogs.clear();
        f.link.OpenPort();
        f.link.SendTextCommand("GETSUBITEMS 50 0 0", 4, true, Link::Deferred);
        f.link.SendTextCommand("GETMAIN", 3);
        QCOMPARE(f.port.written.last(), QByteArray("GETMAIN\n"));
    }

    void routing()
    {
        LinkFixture f;
        f.link.DispatchTextReply("OK");
        QVERIFY(f.texts.isEmpty());

        // Kind 0 and kinds without a handler are dropped.
        f.link.SendTextCommand("GETX", 99);
        f.port.deliver("OK\n", 10);
        f.clock.advance(10);
        QVERIFY(f.texts.isEmpty());
        QCOMPARE(f.link.PendingRequest(), 0);

        // A text reply for a binary kind is not routed to it.
        f.link.SendTextCommand("GETY", 26);
        f.link.onTextReply(26, [&](const QString &r) {
            QCOMPARE(f.link.PendingRequest(), 0); // cleared before the handler runs
            f.texts << r;
        });
        f.port.deliver("Y\n", 10);
        f.clock.advance(10);
        QCOMPARE(f.texts, QStringList{"Y"});
    }

    // A handler that sits in a dialog: bytes that came meanwhile are handled
    // when it returns, though the port never announced them again.
    void bytesDuringDialog()
    {
        LinkFixture f;
        f.link.onTextReply(7, [&](const QString &) {
            f.link.SendTextCommand("GETMAIN", 3);
            f.port.deliver("<MENU/>\n", 5);
            f.clock.advance(5); // the nested loop of a dialog
            QVERIFY(f.texts.isEmpty());
        });
        f.answer({"OK\n"});
        f.link.SendTextCommand("SAVE", 7);
        f.clock.advance(10);
        QCOMPARE(f.texts, QStringList{"3:<MENU/>"});
    }

    void pulledCable()
    {
        LinkFixture f;
        f.link.SendTextCommand("GETMSR", 25);
        f.clock.advance(100);
        f.port.pullCable();
        QVERIFY(!f.port.isOpen());
        f.clock.advance(1000 + 2 * 2000);
        QCOMPARE(f.dialogs.texts(), QStringList{"Устройство не отвечает\nПорт: COM1"});
        QCOMPARE(f.abandoned, 1);
        QCOMPARE(f.sent(), 1);
    }

    void chainEnds()
    {
        LinkFixture f;
        f.link.setAdminMode(false, QString());
        chain::Start(f.link);
        chain::Finish(f.link, "Считывание", "Данные успешно считаны", 1);
        QCOMPARE(f.host.calls, (QStringList{"disable", "step ", "finish"}));
        QCOMPARE(f.dialogs.last().icon, 1);
        f.host.calls.clear();
        chain::FinishPoll(f.link);
        QCOMPARE(f.host.calls, QStringList{"autoread"});
    }
};

QTEST_GUILESS_MAIN(TestSequencing)
#include "test_sequencing.moc"
