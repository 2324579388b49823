#pragma once
// Event documents and files. The EVENTS document (root EVENTS with the device
// name, one E element per event) is both the device's event page and the
// event file: ".slg" in the Base64 container, ".xml" plain. ".txt" is the
// view written out for reading and printing.
#include "events/eventlist.h"

#include <QByteArray>
#include <QList>
#include <QString>

class XmlDocument;
struct TLogMask;

struct EventsDocument
{
    QList<TLogData> events;
    QString deviceName;
    bool hasName = false; // the root carried a name attribute
};

// Reads the E elements of an EVENTS document. decodeWith (a device page)
// turns numeric act and lvl codes into the description's texts by position;
// without it (a file) the texts stay as they stand. False, with the reason,
// when the root is not EVENTS, its last item is not an E element, or an event
// carries seconds that are not decimal digits or numbers out of range.
bool DecodeEventsDocument(const XmlDocument &document, const TLogMask *decodeWith, EventsDocument &out,
                          QString *error = nullptr);

XmlDocument BuildEventsDocument(const QList<TLogData> &events, const QString &deviceName);

// ".slg" or ".xml" by the path's ending.
bool SaveEventsXml(const EventList &list, const QString &path);
// Reads an ".slg" or ".xml" event file; a DOCTYPE is refused.
bool ReadEventsFile(const QString &path, EventsDocument &out, QString *error = nullptr);
// The same for the file's bytes: in the Base64 container (".slg") or plain.
bool DecodeEventsFile(const QByteArray &bytes, bool inContainer, EventsDocument &out, QString *error = nullptr);

// The ".txt" export: the view's lines, newest day first, event lines after
// one tab, Windows-1251 with CR LF.
QByteArray EventsText(const EventList &list);
bool SaveEventsText(const EventList &list, const QString &path);
