/*
 * Tests the container text form and the document file functions built on it. container::encode
 * turns every three bytes into four characters, wrapped at 76 characters with CRLF, and decode
 * must accept rewrapped, padded or polluted text. SaveDocumentFile and ReadDocumentFile choose
 * between the container form and plain XML by file extension, ignoring case. They must refuse
 * other extensions, keep the old file when a save fails, and report bad input as an error that
 * names the path. Every file goes into the one temporary folder the test functions share.
 */
#include "common/container.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TestContainer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineRule_data();
    void lineRule();
    void decodeIsLenient_data();
    void decodeIsLenient();
    void saveAndReadByExtension_data();
    void saveAndReadByExtension();
    void otherExtensionWritesNothing();
    void failedSaveKeepsTheOldFile();
    void badInputIsAnErrorNotACrash_data();
    void badInputIsAnErrorNotACrash();
    void largeRandomFileIsQuick();

private:
    QTemporaryDir m_dir;
};

void TestContainer::lineRule_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("lines"); // length of each line, without its break
    QTest::addColumn<bool>("endsWithBreak");
    QTest::newRow("empty") << 0 << QList<int>{} << false;
    QTest::newRow("1 byte") << 1 << QList<int>{4} << false;
    // 57 bytes are 19 groups of three, so 76 characters; a line that is exactly full still gets
    // its CRLF.
    QTest::newRow("57 bytes: one full line") << 57 << QList<int>{76} << true;
    // The one byte left over still makes a full group of four characters, two of them '=' padding,
    // which is checked below for this size.
    QTest::newRow("58 bytes: full line + 4") << 58 << QList<int>{76, 4} << false;
    QTest::newRow("114 bytes: two full lines") << 114 << QList<int>{76, 76} << true;
    // After the first 57 bytes, 43 are left: 15 groups, so 60 characters on the second line.
    QTest::newRow("100 bytes") << 100 << QList<int>{76, 60} << false;
}

void TestContainer::lineRule()
{
    QFETCH(int, size);
    QFETCH(QList<int>, lines);
    QFETCH(bool, endsWithBreak);
    QByteArray data(size, '\0');
    // The bytes follow i*7+3 so the groups are not all alike; size 0 leaves the array empty.
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 7 + 3);
    const QByteArray text = container::encode(data);
    QCOMPARE(text.endsWith("\r\n"), endsWithBreak);
    // Splitting on '\n' leaves an empty last piece when the text ends in a break; that piece is
    // dropped and each '\r' chopped, so only the line lengths are compared.
    QList<QByteArray> got = text.split('\n');
    if (got.last().isEmpty())
        got.removeLast();
    QCOMPARE(got.size(), lines.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QByteArray line = got.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        QCOMPARE(line.size(), lines.at(i));
    }
    if (size == 58)
        QVERIFY(text.endsWith("=="));
    // The round trip shows that decode undoes encode for each size, the empty one included.
    QCOMPARE(container::decode(text), data);
}

void TestContainer::decodeIsLenient_data()
{
    const QByteArray plain = "<?xml version=\"1.0\"?><MENU name=\"a\"/>";
    const QByteArray encoded = container::encode(plain);
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QByteArray rewrapped = encoded;
    rewrapped.replace("\r\n", "");
    // With CRLF removed, a '\n' goes in after every ten characters; the step is 11 because each
    // insert moves the later characters one place on.
    for (qsizetype i = 10; i < rewrapped.size(); i += 11)
        rewrapped.insert(i, "\n");
    QTest::newRow("rewrapped") << rewrapped << plain;
    QTest::newRow("blank padded") << (QByteArray("  \t") + encoded + " \r\n\r\n") << plain;
    // Bytes outside the encoding alphabet, here 0x01 and 0xFF after each 'A', must be skipped.
    QTest::newRow("foreign bytes") << QByteArray(encoded).replace('A', "A\x01\xff") << plain;
    // "QQ==" gives "A" and decoding goes on, "QUI=" giving "AB", so the result is "AAB" rather
    // than stopping at the first padding.
    QTest::newRow("pad ends a group early") << QByteArray("QQ==QUI=") << QByteArray("AAB");
    QTest::newRow("missing padding") << QByteArray("QUI") << QByteArray("AB");
    // Six bits cannot make a byte, so a single character decodes to nothing.
    QTest::newRow("lone character") << QByteArray("Q") << QByteArray();
}

void TestContainer::decodeIsLenient()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(container::decode(text), expected);
}

void TestContainer::saveAndReadByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isContainer");
    // The four container extensions; the "upper case" row shows the extension is matched without
    // regard to case.
    for (const char *ext : {"suz", "sme", "smr", "slg"})
        QTest::newRow(ext) << QStringLiteral("doc.") + QLatin1String(ext) << true;
    QTest::newRow("xml") << QStringLiteral("doc.xml") << false;
    QTest::newRow("upper case") << QStringLiteral("DOC.SUZ") << true;
}

void TestContainer::saveAndReadByExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, isContainer);
    XmlDocument doc;
    XmlNode root = doc.createRoot(QStringLiteral("MENU"));
    root.setAttribute(QStringLiteral("name"), QStringLiteral("Защита"));
    root.appendChild(QStringLiteral("SMENU")).setAttribute(QStringLiteral("id"), QStringLiteral("1"));
    const QString path = m_dir.filePath(name);
    QVERIFY(SaveDocumentFile(doc, path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A container file must not start the way plain XML does, and an .xml file must.
    QCOMPARE(bytes.startsWith("<?xml"), !isContainer);
    if (isContainer) {
        bool ok = false;
        // ReadContainerFile returns the decoded text, which must equal the compact rendering of
        // the document, and it sets ok.
        QCOMPARE(ReadContainerFile(path, &ok), doc.render(XmlDocument::Form::Compact));
        QVERIFY(ok);
    }
    XmlDocument back;
    QVERIFY(ReadDocumentFile(path, back));
    QCOMPARE(back.render(), doc.render());
}

void TestContainer::otherExtensionWritesNothing()
{
    XmlDocument doc;
    doc.createRoot(QStringLiteral("MENU"));
    const QString path = m_dir.filePath(QStringLiteral("doc.txt"));
    // A save to an unknown extension fails without creating the file.
    QVERIFY(!SaveDocumentFile(doc, path));
    QVERIFY(!QFile::exists(path));
}

void TestContainer::failedSaveKeepsTheOldFile()
{
    const QString folder = m_dir.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/old.suz");
    XmlDocument doc;
    doc.createRoot(QStringLiteral("OLD"));
    QVERIFY(SaveDocumentFile(doc, path));
    // Without write permission on the folder, nothing new can be created in it, so the second save
    // is expected to fail.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    doc.createRoot(QStringLiteral("NEW"));
    const bool saved = SaveDocumentFile(doc, path);
    // Permission is restored before any check runs, so a failing check cannot leave the temporary
    // folder impossible to delete.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (saved)
        QSKIP("running as a user that can write into read-only folders");
    XmlDocument back;
    QVERIFY(ReadDocumentFile(path, back));
    // The root name tells the old document from the new one.
    QCOMPARE(back.root().name(), QStringLiteral("OLD"));
}

void TestContainer::badInputIsAnErrorNotACrash_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Each row pairs a name, whose extension decides how the bytes are read, with content that
    // must be refused.
    QTest::newRow("container of text") << "a.suz" << container::encode("not xml at all");
    QTest::newRow("empty container") << "b.sme" << QByteArray();
    QTest::newRow("plain xml in a container") << "c.smr" << QByteArray("<MENU/>");
    QTest::newRow("broken xml file") << "d.xml" << QByteArray("<MENU><A></MENU>");
    QTest::newRow("other extension") << "e.txt" << QByteArray("<MENU/>");
}

void TestContainer::badInputIsAnErrorNotACrash()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    XmlDocument doc;
    QString error;
    // A failed read must put the path into the error text and leave the document empty.
    QVERIFY(!ReadDocumentFile(path, doc, &error));
    QVERIFY(error.contains(path));
    QVERIFY(doc.isEmpty());
    // A file that does not exist is refused as well.
    QVERIFY(!ReadDocumentFile(m_dir.filePath(QStringLiteral("missing.suz")), doc, &error));
}

void TestContainer::largeRandomFileIsQuick()
{
    // 20 MB of random bytes must be refused promptly; the time is printed, not asserted.
    QByteArray junk(20 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same junk on every run. fillRange writes size/4 32-bit words, which
    // covers the whole buffer because 20 MiB divides by four.
    QRandomGenerator rng(42);
    rng.fillRange(reinterpret_cast<quint32 *>(junk.data()), junk.size() / 4);
    const QString path = m_dir.filePath(QStringLiteral("junk.suz"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(junk);
    file.close();
    QElapsedTimer clock;
    clock.start();
    XmlDocument doc;
    QVERIFY(!ReadDocumentFile(path, doc));
    qInfo("20 MB of random bytes refused in %lld ms", clock.elapsed());
}

QTEST_GUILESS_MAIN(TestContainer)
#include "test_container.moc"
