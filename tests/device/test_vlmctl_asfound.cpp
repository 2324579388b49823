// vlmctl write-settings keeps the device's settings as found, and vlmctl
// compare lists what a write changed: against vdevice, whose log shows the
// writes.
#include "support/vlmctlrun.h"
#include "devicerig.h"

#include "common/codec.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The value ("V") of the setting with this id; false when it is not there.
bool setValue(QString &text, const QString &id, const QString &value)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("id=\"%1\"[^>]*\\sV=\"([^\"]*)\"").arg(id)).match(text);
    if (!m.hasMatch())
        return false;
    text.replace(m.capturedStart(1), m.capturedLength(1), value);
    return true;
}

// The read settings with two values changed.
bool writeChanged(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QString text = cp1251::decode(in.readAll());
    if (!setValue(text, "327684", "3") || !setValue(text, "262145", "Другой"))
        return false;
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(cp1251::encode(text)) > 0;
}

QString asFoundPath(const VlmctlRun &r)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^as found: (.*)$"),
                                                         QRegularExpression::MultilineOption)
                                          .match(r.out);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

class TestVlmctlAsFound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeCompareUndo_data();
    void writeCompareUndo();
    void failedAsFoundReadWritesNothing();
    void hiddenRowsCompared_data();
    void hiddenRowsCompared();
};

void TestVlmctlAsFound::writeCompareUndo_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("usb") << "usb";
    QTest::newRow("modbus") << "modbus";
}

void TestVlmctlAsFound::writeCompareUndo()
{
    QFETCH(QString, link);
    VDevice device;
    QVERIFY(device.start(link));
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.xml"), edited = dir.filePath("edited.xml");
    const QStringList port{"--port", device.linkPath, "--link", link};
    QStringList readOptions = port + QStringList{"--yes"};
    if (link == "modbus")
        readOptions << "--config" << DEVICE_PROFILES "/demo/settings.xml";
    VlmctlRun r = runVlmctl(QStringList{"read-settings", saved} + readOptions);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(writeChanged(saved, edited));

    r = runVlmctl(QStringList{"write-settings", edited, "--yes", "--password", "1234"} + port);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("settings changed: 2\n"), qPrintable(r.out));
    const QString asFound = asFoundPath(r);
    QVERIFY2(QFileInfo(asFound).dir() == QDir(dir.path()), qPrintable(r.out));
    QVERIFY(QFileInfo(asFound).fileName().startsWith("Как найдено ТЗР-7 "));

    r = runVlmctl(QStringList{"compare", saved, "device"} + port);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.endsWith("Различий: 2\n\n"
                            "Различаются (1 | 2):\n"
                            "  КОНФИГУРАЦИЯ   УСТРОЙСТВА / Объект: Демо-объект | Другой\n"
                            "  МТЗ-1 / Tср, с: 2.5 | 3\n"),
             qPrintable(r.out));
    // The as-found file is the device before the write.
    QCOMPARE(runVlmctl({"compare", saved, asFound}).code, 0);

    // Writing it back undoes the write; no second as-found file when asked.
    const int writesBefore = int(device.log().count(link == "usb" ? "SETS" : " 06 "));
    r = runVlmctl(QStringList{"write-settings", asFound, "--yes", "--password", "1234", "--no-as-found"} + port);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(asFoundPath(r).isEmpty());
    QVERIFY(device.log().count(link == "usb" ? "SETS" : " 06 ") > writesBefore);
    QVERIFY(device.log().contains(link == "usb" ? "SETSVAL 5 1 327684 2.5" : "01 06 01 43 00 FA"));
    QCOMPARE(QDir(dir.path()).entryList({"Как найдено*"}).size(), 1);
    r = runVlmctl(QStringList{"compare", saved, "device"} + port);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
}

// The device stops answering while its settings are read as found: the write
// does not start, nothing is sent, no file is kept.
void TestVlmctlAsFound::failedAsFoundReadWritesNothing()
{
    VDevice device;
    QVERIFY(device.start("usb", {"--silent-after", "10"}));
    QTemporaryDir dir;
    const QString edited = dir.filePath("edited.xml");
    QVERIFY(QFile::copy(DEVICE_PROFILES "/demo/settings.xml", edited));
    const VlmctlRun r = runVlmctl({"write-settings", edited, "--yes", "--password", "1234", "--port", device.linkPath});
    QCOMPARE(r.code, 1);
    QVERIFY(!device.log().contains("SETS"));
    QCOMPARE(QDir(dir.path()).entryList({"Как найдено*"}).size(), 0);
}

void TestVlmctlAsFound::hiddenRowsCompared_data()
{
    writeCompareUndo_data();
}

// A setting of a menu the window hides (the third overcurrent stage of a
// two-stage setting) is still the device's own: over either link the device
// side of a comparison holds what the device holds, not the file's value.
void TestVlmctlAsFound::hiddenRowsCompared()
{
    QFETCH(QString, link);
    VDevice device;
    QVERIFY(device.start(link));
    QTemporaryDir dir;
    const QString file = dir.filePath("other.xml");
    QFile in(DEVICE_PROFILES "/demo/settings.xml");
    QVERIFY(in.open(QIODevice::ReadOnly));
    QString text = cp1251::decode(in.readAll());
    QVERIFY(setValue(text, "458756", "0.7")); // "МТЗ-3" / "Tср, с", 0.1 on the device
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(cp1251::encode(text)) > 0);
    out.close();
    const VlmctlRun r = runVlmctl({"compare", file, "device", "--port", device.linkPath, "--link", link});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.out.contains("Различий: 1\n") && r.out.contains("  МТЗ-3 / Tср, с: 0.7 | 0.1"), qPrintable(r.out + r.err));
}

QTEST_GUILESS_MAIN(TestVlmctlAsFound)
#include "test_vlmctl_asfound.moc"
