/*
 * Wraps a pugixml document behind XmlDocument and XmlNode, converting names, values and text
 * between Qt strings and UTF-8. An XmlNode holds only an untyped pointer into a document's tree,
 * so it is usable only while that document and node live. On a null node every read gives an empty
 * or fallback result and every write does nothing. Bytes in Windows-1251 are decoded to text and
 * parsed as UTF-8, and rendering reverses the path, always writing a Windows-1251 declaration
 * before the root element.
 */
#include "common/xmldocument.h"

#include "common/codec.h"

#include <pugixml.hpp>
#include <sstream>

namespace {

pugi::xml_node node(void *p)
{
    // Rebuilds a pugi handle from the stored pointer, and a null pointer gives an empty handle.
    return pugi::xml_node(static_cast<pugi::xml_node_struct *>(p));
}

QString qs(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray u8(const QString &s)
{
    return s.toUtf8();
}

// Stops at the first element deeper than the limit.
struct DepthCheck : pugi::xml_tree_walker
{
    // Returning false stops the walk, so traverse() reports false once it visits a node of any
    // type at depth kMaxDepth or more, counting the root element as depth 0.
    bool for_each(pugi::xml_node &) override { return depth() < XmlDocument::kMaxDepth; }
};

} // namespace

QString XmlNode::name() const
{
    return m_node ? qs(node(m_node).name()) : QString();
}

bool XmlNode::hasAttribute(const QString &name) const
{
    return m_node && node(m_node).attribute(u8(name).constData());
}

QString XmlNode::attribute(const QString &name, const QString &fallback) const
{
    if (!m_node)
        return fallback;
    const pugi::xml_attribute a = node(m_node).attribute(u8(name).constData());
    return a ? qs(a.value()) : fallback;
}

void XmlNode::setAttribute(const QString &name, const QString &value)
{
    if (!m_node)
        return;
    pugi::xml_node n = node(m_node);
    const QByteArray key = u8(name);
    pugi::xml_attribute a = n.attribute(key.constData());
    // An attribute is appended at the end only when the name is absent, so an existing one keeps
    // its place.
    if (!a)
        a = n.append_attribute(key.constData());
    a.set_value(u8(value).constData());
}

void XmlNode::removeAttribute(const QString &name)
{
    if (m_node)
        node(m_node).remove_attribute(u8(name).constData());
}

QList<QPair<QString, QString>> XmlNode::attributes() const
{
    QList<QPair<QString, QString>> out;
    if (!m_node)
        return out;
    for (const pugi::xml_attribute &a : node(m_node).attributes())
        out.append({qs(a.name()), qs(a.value())});
    return out;
}

QList<XmlNode> XmlNode::children() const
{
    QList<XmlNode> out;
    if (!m_node)
        return out;
    for (pugi::xml_node c = node(m_node).first_child(); c; c = c.next_sibling()) {
        // Only elements are kept: text, comments and other node kinds are skipped here and in
        // childCount().
        if (c.type() == pugi::node_element)
            out.append(XmlNode(c.internal_object()));
    }
    return out;
}

QList<XmlNode> XmlNode::children(const QString &name) const
{
    QList<XmlNode> out;
    if (!m_node)
        return out;
    const QByteArray key = u8(name);
    // Walks only the siblings with that name, in document order.
    for (pugi::xml_node c = node(m_node).child(key.constData()); c; c = c.next_sibling(key.constData()))
        out.append(XmlNode(c.internal_object()));
    return out;
}

XmlNode XmlNode::firstChild(const QString &name) const
{
    if (!m_node)
        return {};
    pugi::xml_node n = node(m_node);
    // An empty name means the first element child of any name. Otherwise the first child with that
    // name is looked up.
    pugi::xml_node c = name.isEmpty() ? n.find_child([](pugi::xml_node x) { return x.type() == pugi::node_element; })
                                      : n.child(u8(name).constData());
    return c ? XmlNode(c.internal_object()) : XmlNode();
}

XmlNode XmlNode::parent() const
{
    if (!m_node)
        return {};
    pugi::xml_node p = node(m_node).parent();
    // The document node is not an element, so the root element's parent comes back as a null node.
    return p && p.type() == pugi::node_element ? XmlNode(p.internal_object()) : XmlNode();
}

XmlNode XmlNode::appendChild(const QString &name)
{
    if (!m_node)
        return {};
    pugi::xml_node c = node(m_node).append_child(u8(name).constData());
    return XmlNode(c.internal_object());
}

XmlNode XmlNode::appendCopy(const XmlNode &source)
{
    if (!m_node || !source.m_node)
        return {};
    // Copies the whole source subtree, which may belong to another document.
    pugi::xml_node c = node(m_node).append_copy(node(source.m_node));
    return XmlNode(c.internal_object());
}

bool XmlNode::removeChild(const XmlNode &child)
{
    // False when either node is null or when the child is not a direct child of this node.
    return m_node && child.m_node && node(m_node).remove_child(node(child.m_node));
}

int XmlNode::childCount() const
{
    int n = 0;
    if (m_node) {
        for (pugi::xml_node c = node(m_node).first_child(); c; c = c.next_sibling())
            n += c.type() == pugi::node_element;
    }
    return n;
}

QList<XmlItem> XmlNode::items() const
{
    QList<XmlItem> out;
    if (!m_node)
        return out;
    for (const pugi::xml_attribute &a : node(m_node).attributes())
        out.append(XmlItem{true, qs(a.name()), qs(a.value()), XmlNode()});
    // Attributes come first and child elements after them. Each child item carries its node and an
    // empty value.
    for (const XmlNode &c : children())
        out.append(XmlItem{false, c.name(), QString(), c});
    return out;
}

QString XmlNode::text() const
{
    // Reads the first text or CDATA child, and an element without one gives an empty string.
    return m_node ? qs(node(m_node).text().get()) : QString();
}

void XmlNode::setText(const QString &text)
{
    if (m_node)
        node(m_node).text().set(u8(text).constData());
}

XmlDocument::XmlDocument() : m_doc(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument &&) noexcept = default;
XmlDocument &XmlDocument::operator=(XmlDocument &&) noexcept = default;

XmlDocument::XmlDocument(const XmlDocument &other) : m_doc(std::make_unique<pugi::xml_document>())
{
    // reset() with another document copies its whole tree, so the two documents never share nodes.
    m_doc->reset(*other.m_doc);
}

XmlDocument &XmlDocument::operator=(const XmlDocument &other)
{
    if (this != &other)
        m_doc->reset(*other.m_doc);
    return *this;
}

const char *XmlDocument::declaration()
{
    return "<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>";
}

bool XmlDocument::parse(const QByteArray &cp1251, QString *error)
{
    return parseText(cp1251::decode(cp1251), error);
}

bool XmlDocument::parseText(const QString &text, QString *error)
{
    // Any earlier tree is dropped first, so XmlNode handles into it must not be used afterwards.
    m_doc->reset();
    const QByteArray utf8 = text.toUtf8();
    // The declaration names Windows-1251, but the buffer handed over is UTF-8:
    // the text was decoded already, so the declaration is read and dropped.
    const pugi::xml_parse_result r =
        m_doc->load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default | pugi::parse_doctype,
                           pugi::encoding_utf8);
    QString why;
    if (!r)
        why = QStringLiteral("ошибка XML в позиции %1 (%2)").arg(r.offset).arg(QString::fromUtf8(r.description()));
    else if (!m_doc->document_element())
        why = QStringLiteral("нет корневого элемента");
    else if (DepthCheck check; !m_doc->traverse(check))
        // No format nests this deep; a deeper document only costs memory and
        // time (an indented save grows with the square of the depth).
        why = QStringLiteral("вложенность элементов глубже %1 уровней").arg(kMaxDepth);
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    // A failed parse leaves an empty document rather than a partial tree.
    m_doc->reset();
    return false;
}

bool XmlDocument::isEmpty() const
{
    return !m_doc->document_element();
}

bool XmlDocument::hasDoctype() const
{
    // Only the document's top-level nodes are searched, where a DOCTYPE stands.
    for (pugi::xml_node n = m_doc->first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype)
            return true;
    }
    return false;
}

void XmlDocument::clear()
{
    m_doc->reset();
}

XmlNode XmlDocument::root() const
{
    pugi::xml_node r = m_doc->document_element();
    return r ? XmlNode(r.internal_object()) : XmlNode();
}

XmlNode XmlDocument::createRoot(const QString &name)
{
    m_doc->reset();
    // Any existing tree is discarded, so the new root is the only top-level node.
    pugi::xml_node r = m_doc->append_child(name.toUtf8().constData());
    return XmlNode(r.internal_object());
}

QString XmlDocument::renderText(Form form) const
{
    if (isEmpty())
        return QString();
    std::ostringstream os;
    // The declaration is written separately, so pugixml's own is suppressed. Compact adds no
    // whitespace, and Indented indents with two spaces.
    const unsigned flags = pugi::format_no_declaration |
                           (form == Form::Compact ? pugi::format_raw : pugi::format_indent);
    // Only the root element is printed, so top-level nodes beside it, such as a kept DOCTYPE or
    // comments, are left out of the output.
    m_doc->document_element().print(os, "  ", flags, pugi::encoding_utf8);
    const std::string body = os.str();
    QString out = QString::fromLatin1(declaration());
    // In Compact form the root follows the declaration on the same line.
    if (form == Form::Indented)
        out += QLatin1Char('\n');
    out += QString::fromUtf8(body.data(), qsizetype(body.size()));
    return out;
}

QByteArray XmlDocument::render(Form form) const
{
    // Encoding back to Windows-1251 makes the bytes match the declaration written by renderText().
    return cp1251::encode(renderText(form));
}
