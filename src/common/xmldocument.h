#pragma once
// An element tree with attributes kept in document order. Read from and
// rendered to Windows-1251 text that starts with the declaration below.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace pugi {
class xml_document;
}

// A handle to an element of an XmlDocument; valid while the document lives.
class XmlNode
{
public:
    XmlNode() = default;

    bool isNull() const { return !m_node; }
    QString name() const;

    bool hasAttribute(const QString &name) const;
    QString attribute(const QString &name, const QString &fallback = QString()) const;
    // Sets an existing attribute in place, or adds it after the others.
    void setAttribute(const QString &name, const QString &value);
    void removeAttribute(const QString &name);
    QList<QPair<QString, QString>> attributes() const;

    QList<XmlNode> children() const;                     // child elements in order
    QList<XmlNode> children(const QString &name) const;  // those with this name
    XmlNode firstChild(const QString &name = QString()) const;
    XmlNode parent() const;
    XmlNode appendChild(const QString &name);
    // Appends a deep copy of an element of this or another document.
    XmlNode appendCopy(const XmlNode &source);
    bool removeChild(const XmlNode &child);
    int childCount() const;

    // Attributes first, then child elements, each in document order.
    QList<struct XmlItem> items() const;

    // Character data directly inside the element.
    QString text() const;
    void setText(const QString &text);

    bool operator==(const XmlNode &other) const { return m_node == other.m_node; }

private:
    friend class XmlDocument;
    explicit XmlNode(void *node) : m_node(node) {}
    void *m_node = nullptr; // pugi::xml_node_struct*
};

// One item of a node, in walking order: attributes first, then child elements.
struct XmlItem
{
    bool isAttribute = false;
    QString name;
    QString value; // attribute value (empty for an element)
    XmlNode node;  // the child element (null for an attribute)
};

class XmlDocument
{
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument &other);
    XmlDocument &operator=(const XmlDocument &other);
    XmlDocument(XmlDocument &&) noexcept;
    XmlDocument &operator=(XmlDocument &&) noexcept;

    // Elements nested deeper than this are refused by parse (the formats need
    // a handful of levels).
    static constexpr int kMaxDepth = 32;

    // Parses Windows-1251 bytes; the declaration may be absent. On failure the
    // document is empty and error (when given) says why.
    bool parse(const QByteArray &cp1251, QString *error = nullptr);
    bool parseText(const QString &text, QString *error = nullptr);

    bool isEmpty() const;
    // The text carried a document type declaration (kept apart, never applied).
    bool hasDoctype() const;
    void clear();
    XmlNode root() const;
    // Replaces the whole document by a new root element.
    XmlNode createRoot(const QString &name);

    enum class Form { Compact, Indented };
    // The whole document as Windows-1251 bytes, declaration first.
    QByteArray render(Form form = Form::Compact) const;
    QString renderText(Form form = Form::Compact) const;

    static const char *declaration(); // <?xml version="1.0" encoding="Windows-1251" ?>

private:
    std::unique_ptr<pugi::xml_document> m_doc;
};
