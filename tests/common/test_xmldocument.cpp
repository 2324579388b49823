/*
 * Tests XmlDocument and XmlNode. parse takes bytes, with or without a declaration, and parseText
 * takes a QString. render writes a Compact or an Indented form that begins with declaration().
 * Attribute order survives parse, edit and render, and new attributes go last. items() lists
 * attributes before child elements, and a character missing from Windows-1251 comes back as '?'.
 * Both forms parse back to the same document, and copies are deep. Malformed input and nesting
 * deeper than kMaxDepth leave an empty document and an error message.
 */
#include "common/codec.h"
#include "common/xmldocument.h"

#include <QTest>

class TestXmlDocument : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void attributeOrderSurvivesParseAndRender();
    void itemsWalkAttributesFirst();
    void parsesWithoutDeclarationAndInCp1251();
    void renderFormsParseBackTheSame();
    void editing();
    void malformed_data();
    void malformed();
    void nestingDeeperThanAnyFormatIsRefused_data();
    void nestingDeeperThanAnyFormatIsRefused();
};

void TestXmlDocument::attributeOrderSurvivesParseAndRender()
{
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>"
                            "<MENU z=\"1\" a=\"2\" m=\"3\"><ITEM y=\"\" b=\"x\"/></MENU>";
    XmlDocument doc;
    QVERIFY(doc.parse(text));
    // The compact render gives the input back byte for byte, with the declaration's " ?>" spacing
    // and attributes in the order z, a, m, not sorted.
    QCOMPARE(doc.render(XmlDocument::Form::Compact), text);
    doc.root().setAttribute(QStringLiteral("a"), QStringLiteral("9"));
    // Changing a keeps its place; the new attribute goes after the existing ones.
    doc.root().setAttribute(QStringLiteral("new"), QStringLiteral("n"));
    // render() with no form gives the same one-line text as Compact here.
    QCOMPARE(doc.render(), QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>"
                                      "<MENU z=\"1\" a=\"9\" m=\"3\" new=\"n\"><ITEM y=\"\" b=\"x\"/></MENU>"));
}

void TestXmlDocument::itemsWalkAttributesFirst()
{
    XmlDocument doc;
    QVERIFY(doc.parseText(QStringLiteral("<R><C1/><C2 k=\"v\"/></R>")));
    XmlNode root = doc.root();
    // late is added after parsing, yet it comes first in items(): one attribute and two children
    // make 3 items.
    root.setAttribute(QStringLiteral("late"), QStringLiteral("1"));
    const QList<XmlItem> items = root.items();
    QCOMPARE(items.size(), 3);
    QVERIFY(items[0].isAttribute);
    QCOMPARE(items[0].name, QStringLiteral("late"));
    QCOMPARE(items[1].name, QStringLiteral("C1"));
    // Element items carry their node, so its attributes can be read from the item.
    QCOMPARE(items[2].node.attribute(QStringLiteral("k")), QStringLiteral("v"));
}

void TestXmlDocument::parsesWithoutDeclarationAndInCp1251()
{
    const QString name = QStringLiteral("Уставки МТЗ ≥");
    XmlDocument doc;
    QVERIFY(doc.parse(cp1251::encode(QStringLiteral("<SMENU name=\"") + name + QStringLiteral("\"/>"))));
    QCOMPARE(doc.root().attribute(QStringLiteral("name")), QStringLiteral("Уставки МТЗ ?"));
    const QByteArray out = doc.render();
    QVERIFY(out.startsWith(XmlDocument::declaration()));
    QVERIFY(out.contains("\xD3\xF1\xF2\xE0\xE2\xEA\xE8")); // "Уставки" in Windows-1251
}

void TestXmlDocument::renderFormsParseBackTheSame()
{
    XmlDocument doc;
    XmlNode root = doc.createRoot(QStringLiteral("MENU"));
    root.setAttribute(QStringLiteral("q"), QStringLiteral("a&b<\"c\">"));
    XmlNode item = root.appendChild(QStringLiteral("ITEM"));
    item.setAttribute(QStringLiteral("name"), QStringLiteral("Ток"));
    item.appendChild(QStringLiteral("SUB")).setText(QStringLiteral("текст"));
    const QByteArray compact = doc.render(XmlDocument::Form::Compact);
    const QByteArray indented = doc.render(XmlDocument::Form::Indented);
    QVERIFY(!compact.contains('\n'));
    // Root, ITEM and SUB each get a line of their own in the indented form.
    QVERIFY(indented.count('\n') >= 3);
    XmlDocument a, b;
    QVERIFY(a.parse(compact));
    QVERIFY(b.parse(indented));
    QCOMPARE(a.render(), compact);
    // Parsing the indented form keeps none of its layout whitespace, so rendering it gives the
    // compact text.
    QCOMPARE(b.render(), compact);
    QCOMPARE(a.root().attribute(QStringLiteral("q")), QStringLiteral("a&b<\"c\">"));
}

void TestXmlDocument::editing()
{
    XmlDocument doc;
    XmlNode root = doc.createRoot(QStringLiteral("R"));
    XmlNode one = root.appendChild(QStringLiteral("A"));
    root.appendChild(QStringLiteral("B"));
    root.appendChild(QStringLiteral("A"));
    QCOMPARE(root.childCount(), 3);
    QCOMPARE(root.children(QStringLiteral("A")).size(), 2);
    // parent() returns a node that compares equal to root.
    QCOMPARE(one.parent(), root);
    QVERIFY(root.removeChild(one));
    QCOMPARE(root.firstChild().name(), QStringLiteral("B"));
    XmlDocument copy = doc;
    copy.root().appendChild(QStringLiteral("C"));
    QCOMPARE(doc.root().childCount(), 2); // a copy is deep
    // The second argument is returned for an absent attribute.
    QCOMPARE(root.attribute(QStringLiteral("missing"), QStringLiteral("---")), QStringLiteral("---"));
}

void TestXmlDocument::malformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("ERROR");
    QTest::newRow("unclosed") << QByteArray("<MENU><ITEM></MENU>");
    // A declaration with no root element is an error.
    QTest::newRow("declaration only") << QByteArray(XmlDocument::declaration());
    // The explicit length keeps the leading NUL byte in the array.
    QTest::newRow("binary") << QByteArray("\x00\xff<\x01", 4);
}

void TestXmlDocument::malformed()
{
    QFETCH(QByteArray, bytes);
    XmlDocument doc;
    QString error;
    QVERIFY(!doc.parse(bytes, &error));
    QVERIFY(!error.isEmpty());
    // After a failed parse the document is empty, and render gives no bytes at all, not even the
    // declaration.
    QVERIFY(doc.isEmpty());
    QVERIFY(doc.root().isNull());
    QVERIFY(doc.render().isEmpty());
}

void TestXmlDocument::nestingDeeperThanAnyFormatIsRefused_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("at the limit") << XmlDocument::kMaxDepth << true;
    QTest::newRow("one deeper") << XmlDocument::kMaxDepth + 1 << false;
    // 70 KB that an indented save would grow to gigabytes.
    QTest::newRow("10000 levels") << 10000 << false;
}

void TestXmlDocument::nestingDeeperThanAnyFormatIsRefused()
{
    QFETCH(int, depth);
    QFETCH(bool, accepted);
    // depth openings followed by depth closings, e.g. depth 2 gives "<a><a></a></a>".
    const QByteArray text = QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    XmlDocument doc;
    QString error;
    QCOMPARE(doc.parse(text, &error), accepted);
    if (accepted)
        return;
    QVERIFY(doc.isEmpty());
    // The error message names the limit.
    QVERIFY2(error.contains(QString::number(XmlDocument::kMaxDepth)), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestXmlDocument)
#include "test_xmldocument.moc"
