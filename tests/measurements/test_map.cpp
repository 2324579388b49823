// The measurement memory map of a small description against the file derived
// by hand (data/derive-map.py shows the derivation).
#include "measurements/measurementdescription.h"
#include "measurements/measurementmap.h"
#include "settings/configurationinfo.h"

#include <QFile>
#include <QtTest>

class TestMsrMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesTheDerivedFile();
};

void TestMsrMap::matchesTheDerivedFile()
{
    QFile fixture(QStringLiteral(VLM_TEST_DATA "/map-fixture.xml"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    XmlDocument document;
    QVERIFY(document.parseText(QString::fromUtf8(fixture.readAll())));
    MeasurementDescription read;
    QVERIFY(read.ParseMeasurementDescription(document));
    // As loaded from the stored file: the fixed control panel comes with it.
    MeasurementDescription stored;
    QVERIFY(stored.ParseMeasurementDescription(read.toDocument()));

    ConfigurationInfo info;
    const char *const rows[8] = {"ТЗР-7", "7-5-1", "26110042", "1.07", "ПС Северная", "ЗРУ-10", "Ф-12", "7"};
    for (int i = 0; i < 8; ++i)
        info.fileRows[i] = QString::fromUtf8(rows[i]);
    const QByteArray text =
        MeasurementMapText(stored, info, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)));
    QFile expected(QStringLiteral(VLM_TEST_DATA "/expected-map.txt"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QList<QByteArray> want = expected.readAll().split('\n'), got = text.split('\n');
    for (int i = 0; i < qMin(want.size(), got.size()); ++i)
        QCOMPARE(QString::fromLatin1(got[i]), QString::fromLatin1(want[i]));
    QCOMPARE(got.size(), want.size());
}

QTEST_GUILESS_MAIN(TestMsrMap)
#include "test_map.moc"
