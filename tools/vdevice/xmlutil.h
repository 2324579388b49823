#pragma once
// Small XML helpers of the device: profile files in either encoding, one
// element rendered as a reply line, and items that may be attributes or
// child elements.
#include "common/xmldocument.h"

#include <QString>

namespace xmlutil {

// Reads a profile file: UTF-8 when its declaration says so (or it starts with
// a byte order mark), Windows-1251 otherwise.
bool readFile(const QString &path, XmlDocument &document, QString *error);

// The element and its content as compact text, without declaration.
QString renderElement(const XmlNode &element);
// The child elements of the element, each rendered compactly, in order.
QString renderChildren(const XmlNode &element);

// The value of an item that may be written as an attribute or a child element.
QString item(const XmlNode &node, const QString &name, const QString &fallback = QString());
int intItem(const XmlNode &node, const QString &name, int fallback = 0);

// Text with the XML special characters and line breaks escaped, for replies built by hand.
QString escape(const QString &text);

} // namespace xmlutil
