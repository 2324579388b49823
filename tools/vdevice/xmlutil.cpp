/*
 * Loads profile files into an XmlDocument and turns elements back into compact single-line text
 * for replies. Items are looked up first as attributes, then as child elements. renderChildren is
 * built on renderElement, and intItem on item.
 */
#include "xmlutil.h"

#include "common/inputfile.h"
#include "common/numbers.h"


namespace xmlutil {

bool readFile(const QString &path, XmlDocument &document, QString *error)
{
    QByteArray bytes;
    switch (inputfile::read(path, bytes)) {
    case inputfile::Status::Ok:
        break;
    case inputfile::Status::CannotOpen:
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    case inputfile::Status::TooLarge:
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(inputfile::kMaxDocumentSize);
        return false;
    }
    // Only the first 100 bytes, lowercased, are searched for the encoding declaration; any other
    // content goes to parse().
    const QByteArray head = bytes.left(100).toLower();
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF") || head.contains("encoding=\"utf-8\"") ||
                      head.contains("encoding='utf-8'");
    QString why;
    const bool ok = utf8 ? document.parseText(QString::fromUtf8(bytes), &why) : document.parse(bytes, &why);
    if (!ok)
        *error = QStringLiteral("%1: %2").arg(path, why);
    return ok;
}

QString renderElement(const XmlNode &element)
{
    XmlDocument doc;
    // Wrapping in a root named W lets any node be rendered alone; mid(3) then drops "<W>" and
    // chopped(4) drops "</W>".
    doc.createRoot(QStringLiteral("W")).appendCopy(element);
    QString text = doc.renderText(XmlDocument::Form::Compact);
    text.remove(0, qstrlen(XmlDocument::declaration()));
    if (text.startsWith(QLatin1String("<W>")))
        text = text.mid(3).chopped(4);
    return text;
}

QString renderChildren(const XmlNode &element)
{
    QString out;
    for (const XmlNode &child : element.children())
        out += renderElement(child);
    return out;
}

QString item(const XmlNode &node, const QString &name, const QString &fallback)
{
    // An attribute takes precedence over a child element of the same name.
    if (node.hasAttribute(name))
        return node.attribute(name);
    const XmlNode child = node.firstChild(name);
    return child.isNull() ? fallback : child.text();
}

int intItem(const XmlNode &node, const QString &name, int fallback)
{
    // item's default fallback is a null string, so only a missing item gives the fallback here.
    const QString text = item(node, name);
    return text.isNull() ? fallback : int(numbers::parseInt(text));
}

QString escape(const QString &text)
{
    // A line feed would end the reply line early.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("&#10;")).replace(QLatin1Char('\r'), QLatin1String("&#13;"));
}

} // namespace xmlutil
