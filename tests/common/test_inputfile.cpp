// Files from outside are read whole only up to their limit, from files and
// from devices that report no size alike.
#include "common/inputfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestInputFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void limits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << 0 << qint64(10) << true;
        QTest::newRow("at the limit") << 10 << qint64(10) << true;
        QTest::newRow("one past") << 11 << qint64(10) << false;
        // (3 << 20) + 5 is 3 MiB plus 5 bytes, read against a 4 MiB limit; the next row uses the
        // same size against 3 MiB and must fail by those 5 bytes.
        QTest::newRow("several pieces") << (3 << 20) + 5 << (qint64(4) << 20) << true;
        QTest::newRow("pieces past the limit") << (3 << 20) + 5 << (qint64(3) << 20) << false;
    }

    void limits()
    {
        QFETCH(int, size);
        QFETCH(qint64, limit);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QByteArray written(size, '\0');
        // A non-zero pattern, so a read that drops, repeats or reorders bytes would not match
        // written.
        for (int i = 0; i < size; ++i)
            written[i] = char(i * 7);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(written) == size);
        file.close();
        QByteArray bytes;
        const inputfile::Status status = inputfile::read(path, bytes, limit);
        QCOMPARE(status, ok ? inputfile::Status::Ok : inputfile::Status::TooLarge);
        // On TooLarge the output is expected to be empty, not the part read before the limit was
        // hit.
        QCOMPARE(bytes, ok ? written : QByteArray());
    }

    // A device reports no size: the limit still holds.
    void endlessDevice()
    {
        if (!QFile::exists(QStringLiteral("/dev/zero")))
            QSKIP("no /dev/zero here");
        QByteArray bytes;
        // /dev/zero never ends, so only the limit can stop the read; it must report TooLarge
        // instead of reading forever.
        QCOMPARE(inputfile::read(QStringLiteral("/dev/zero"), bytes, qint64(3) << 20), inputfile::Status::TooLarge);
        QVERIFY(bytes.isEmpty());
    }

    void missingFile()
    {
        QByteArray bytes = "old";
        QCOMPARE(inputfile::read(QStringLiteral("/nonexistent/f.bin"), bytes), inputfile::Status::CannotOpen);
        QVERIFY(bytes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInputFile)
#include "test_inputfile.moc"
