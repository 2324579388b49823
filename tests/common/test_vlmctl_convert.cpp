/*
 * Runs the vlmctl tool through runVlmctl to test its convert command. An XML file is converted to
 * a .suz container and back, and the result must render the same as the input. Usage errors must
 * exit with 2 and file errors with 1, each with text on stderr and no output file left behind.
 * initTestCase writes the shared input once into m_dir, which lives as long as the test object.
 */
#include "support/vlmctlrun.h"
#include "common/container.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestVlmctlConvert : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roundTrip();
    void failures_data();
    void failures();

private:
    // Runs the tool with a 30 s timeout and returns its exit code, copying stderr to err when
    // asked.
    int run(const QStringList &args, QString *err = nullptr);
    QTemporaryDir m_dir;
    QString m_xml;
};

int TestVlmctlConvert::run(const QStringList &args, QString *err)
{
    const VlmctlRun r = runVlmctl(args, 30000);
    if (err)
        *err = r.err;
    return r.code;
}

void TestVlmctlConvert::initTestCase()
{
    m_xml = m_dir.filePath(QStringLiteral("in.xml"));
    QFile f(m_xml);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The input declares Windows-1251 and carries a non-ASCII name in that encoding; attributes b
    // and a are out of order, so both encoding and order must survive the round trip.
    f.write("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>\n<MENU b=\"2\" a=\"1\">\n  <SMENU name=\"\xCC\xD2\xC7\"/>\n</MENU>\n");
}

void TestVlmctlConvert::roundTrip()
{
    const QString suz = m_dir.filePath(QStringLiteral("out.suz"));
    const QString back = m_dir.filePath(QStringLiteral("back.xml"));
    // Each call converts in the direction given by the file endings; by the failure rows, an
    // output ending other than .suz or .xml is refused.
    QCOMPARE(run({QStringLiteral("convert"), m_xml, suz}), 0);
    QCOMPARE(run({QStringLiteral("convert"), suz, back}), 0);
    XmlDocument a, b;
    QVERIFY(ReadDocumentFile(m_xml, a));
    QVERIFY(ReadDocumentFile(back, b));
    // The documents are compared through render() rather than as raw file bytes.
    QCOMPARE(b.render(), a.render());
    // The root has no name attribute, and the round trip must not add one.
    QCOMPARE(b.root().attribute(QStringLiteral("name")), QString());
    QCOMPARE(b.root().firstChild().attribute(QStringLiteral("name")), QStringLiteral("МТЗ"));
}

void TestVlmctlConvert::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::newRow("no arguments") << QStringList{QStringLiteral("convert")} << 2;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2;
    QTest::newRow("missing input") << QStringList{QStringLiteral("convert"), QStringLiteral("/nonexistent.xml"),
                                                  QStringLiteral("OUT.suz")} << 1;
    QTest::newRow("input is not a container") << QStringList{QStringLiteral("convert"), QStringLiteral("SELF.suz"),
                                                             QStringLiteral("OUT.xml")} << 1;
    QTest::newRow("unwritable output") << QStringList{QStringLiteral("convert"), QStringLiteral("IN"),
                                                      QStringLiteral("/nonexistent/dir/x.suz")} << 1;
    QTest::newRow("bad extension") << QStringList{QStringLiteral("convert"), QStringLiteral("IN"),
                                                  QStringLiteral("OUT.txt")} << 1;
}

void TestVlmctlConvert::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    const QString out = m_dir.filePath(QStringLiteral("out-fail"));
    const QString self = m_dir.filePath(QStringLiteral("garbage.suz"));
    QFile g(self);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write("@@@ this is not base64 xml @@@");
    g.close();
    for (QString &a : args) {
        // The placeholders in the data rows are replaced with the real paths: SELF.suz with the
        // garbage file, IN with the shared input and OUT with out.
        a.replace(QStringLiteral("SELF.suz"), self).replace(QStringLiteral("IN"), m_xml);
        a.replace(QStringLiteral("OUT"), out);
    }
    QString err;
    QCOMPARE(run(args, &err), code);
    // Each failing run, whether a usage or a file error, must explain itself on stderr.
    QVERIFY(!err.isEmpty());
    QVERIFY(!QFile::exists(out + QStringLiteral(".suz")) && !QFile::exists(out + QStringLiteral(".xml")) &&
            !QFile::exists(out + QStringLiteral(".txt")));
}

QTEST_GUILESS_MAIN(TestVlmctlConvert)
#include "test_vlmctl_convert.moc"
