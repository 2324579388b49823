#include "common/singleinstance.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <future>

class TestSingleInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartHandsOverItsCommandLine();
};

void TestSingleInstance::secondStartHandsOverItsCommandLine()
{
    const QString name = QStringLiteral("vlm-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(name);
    QVERIFY(first.start({QStringLiteral("VLM")}));
    QSignalSpy spy(&first, &SingleInstance::received);

    // The second start blocks until the first has taken its command line, so it
    // runs on another thread while this one serves.
    const QStringList args{QStringLiteral("VLM"), QStringLiteral("/tmp/Уставки/ТЗ-1.suz")};
    std::future<bool> second = std::async(std::launch::async, [&] { return SingleInstance(name).start(args); });
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), args);
    QVERIFY(!second.get()); // the later start ends
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
