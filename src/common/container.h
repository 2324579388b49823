#pragma once
// Documents on disk: plain indented XML (".xml") or the Base64 text container
// (".suz" settings, ".sme" event recorder, ".smr" measurements, ".slg" event log).
#include "common/xmldocument.h"

#include <QByteArray>
#include <QString>

namespace container {

// Base64 in lines of 76 characters, each followed by CR LF; the last line
// (4..76 characters) gets CR LF only when it is full. Empty in, empty out.
QByteArray encode(const QByteArray &bytes);
// Skips every character outside the alphabet; "=" ends a group early.
QByteArray decode(const QByteArray &text);

bool isContainerPath(const QString &path); // ends in suz, sme, smr or slg
bool isXmlPath(const QString &path);       // ends in xml

} // namespace container

// Stores the document by the path's last three characters: a container for
// suz/sme/smr/slg, indented text for xml; any other ending writes nothing.
bool SaveDocumentFile(const XmlDocument &document, const QString &path);

// The decoded bytes of a container file; ok is false when it cannot be read.
QByteArray ReadContainerFile(const QString &path, bool *ok = nullptr);

// Reads and parses a document file of either form, by its extension.
// On failure the document is empty, error holds a sentence for the user and
// reason the bare cause (for a caller that words its own message).
bool ReadDocumentFile(const QString &path, XmlDocument &document, QString *error = nullptr,
                      QString *reason = nullptr);
