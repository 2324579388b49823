/*
 * Converts between the EVENTS XML document and lists of TLogData, and reads and writes event
 * files. Reading runs ReadEventsFile, which checks the extension and reads with a size limit, then
 * DecodeEventsFile, which decodes the container, parses and refuses a DOCTYPE, then
 * DecodeEventsDocument, which checks each E element through decodeEvent. Writing builds the same
 * document with BuildEventsDocument, or renders the day view as Windows-1251 text. Every reader
 * resets its output first and reports a reason through an optional error pointer.
 */
#include "events/eventfiles.h"

#include "common/atomicfile.h"
#include "common/codec.h"
#include "common/container.h"
#include "common/inputfile.h"
#include "common/xmldocument.h"
#include "events/eventdescription.h"

#include <QFile>

namespace {

// A whole number of 16 bits; a text that is not a number reads 0.
bool shortNumber(const QString &text, quint16 &out)
{
    // Fails only for a number out of range, and then writes 0. For example, "70000" and "-1" fail,
    // "65535" gives 65535, and "abc" passes as 0.
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    out = ok && v >= 0 && v <= 0xFFFF ? quint16(v) : 0;
    return !ok || (v >= 0 && v <= 0xFFFF);
}

// A code's text by its position in the list; anything else stays as it is.
QString decoded(const QString &value, const QList<TWordStr> &list)
{
    // With a list of five texts, "3" gives the fourth text, while "7" or "-1" is returned
    // unchanged.
    bool ok = false;
    const int position = value.toInt(&ok);
    return ok && position >= 0 && position < list.size() ? list.at(position).text : value;
}

bool decodeEvent(const XmlNode &node, const TLogMask *mask, TLogData &e, QString *why)
{
    // Unknown attributes are ignored. The comma expressions store the reason and then return
    // false; why must be non-null, and its one caller passes a local.
    for (const auto &[name, value] : node.attributes()) {
        if (name == QLatin1String("sec"))
            e.sec = value;
        else if (name == QLatin1String("msec") && !shortNumber(value, e.msec))
            return *why = QStringLiteral("msec вне диапазона: ") + value, false;
        else if (name == QLatin1String("idx") && !shortNumber(value, e.idx))
            return *why = QStringLiteral("idx вне диапазона: ") + value, false;
        else if (name == QLatin1String("act"))
            e.act = mask ? decoded(value, mask->ActList) : value;
        else if (name == QLatin1String("lvl"))
            e.lvl = mask ? decoded(value, mask->LvlList) : value;
        else if (name == QLatin1String("name"))
            e.name = value;
        else if (name == QLatin1String("prm1"))
            e.prm1 = value;
        else if (name == QLatin1String("prm2"))
            e.prm2 = value;
    }
    // The seconds go back to the device in commands: digits only.
    if (!isEventSeconds(e.sec))
        return *why = QStringLiteral("неверное время события: \"") + e.sec + QLatin1Char('"'), false;
    // A missing sec attribute leaves sec empty, which the isEventSeconds check above refuses.
    return true;
}

// Lets every reader accept a null error pointer.
void setWhy(QString *error, const QString &why)
{
    if (error)
        *error = why;
}

} // namespace

bool DecodeEventsDocument(const XmlDocument &document, const TLogMask *decodeWith, EventsDocument &out,
                          QString *error)
{
    out = EventsDocument();
    const XmlNode root = document.root();
    if (root.isNull() || root.name() != QLatin1String("EVENTS"))
        return setWhy(error, QStringLiteral("нет элемента EVENTS")), false;
    // Items are attributes and child elements in document order, and the flag is recomputed for
    // each one. So an empty EVENTS element, or a name attribute or other element after the last E,
    // makes the decode fail.
    bool lastIsEvent = false;
    for (const XmlItem &item : root.items()) {
        lastIsEvent = !item.isAttribute && item.name == QLatin1String("E");
        if (lastIsEvent) {
            TLogData e;
            QString why;
            if (!decodeEvent(item.node, decodeWith, e, &why))
                return setWhy(error, QStringLiteral("событие %1: ").arg(out.events.size() + 1) + why), false;
            out.events.append(e);
        } else if (item.isAttribute && item.name == QLatin1String("name")) {
            out.deviceName = item.value;
            out.hasName = true;
        }
    }
    if (!lastIsEvent)
        setWhy(error, QStringLiteral("последний элемент EVENTS не событие"));
    return lastIsEvent;
}

// Writes every attribute that decodeEvent reads, with msec and idx as decimal text and act and lvl
// as plain text. A file read back without a mask therefore yields the same fields. With no events
// the root's only item is its name.
XmlDocument BuildEventsDocument(const QList<TLogData> &events, const QString &deviceName)
{
    XmlDocument document;
    XmlNode root = document.createRoot(QStringLiteral("EVENTS"));
    root.setAttribute(QStringLiteral("name"), deviceName);
    for (const TLogData &e : events) {
        XmlNode n = root.appendChild(QStringLiteral("E"));
        n.setAttribute(QStringLiteral("sec"), e.sec);
        n.setAttribute(QStringLiteral("msec"), QString::number(e.msec));
        n.setAttribute(QStringLiteral("idx"), QString::number(e.idx));
        n.setAttribute(QStringLiteral("act"), e.act);
        n.setAttribute(QStringLiteral("lvl"), e.lvl);
        n.setAttribute(QStringLiteral("name"), e.name);
        n.setAttribute(QStringLiteral("prm1"), e.prm1);
        n.setAttribute(QStringLiteral("prm2"), e.prm2);
    }
    return document;
}

bool SaveEventsXml(const EventList &list, const QString &path)
{
    // events() is oldest first, the order the files store.
    return SaveDocumentFile(BuildEventsDocument(list.events(), list.deviceName()), path);
}

bool ReadEventsFile(const QString &path, EventsDocument &out, QString *error)
{
    out = EventsDocument();
    // The extension check comes before any read, so other files are never opened.
    if (!container::isContainerPath(path) && !container::isXmlPath(path))
        return setWhy(error, QStringLiteral("неизвестное расширение файла")), false;
    // A device keeps at most 65535 events of at most 66 bytes; even with every
    // character escaped its file in the container stays far below this.
    constexpr qint64 kMaxEventFile = qint64(64) << 20;
    QByteArray bytes;
    switch (inputfile::read(path, bytes, kMaxEventFile)) {
    case inputfile::Status::Ok:
        break;
    case inputfile::Status::CannotOpen:
        return setWhy(error, QStringLiteral("файл не читается")), false;
    case inputfile::Status::TooLarge:
        return setWhy(error, inputfile::message(inputfile::Status::TooLarge, path, kMaxEventFile)), false;
    }
    // The same path test decides whether the bytes are decoded from the container.
    return DecodeEventsFile(bytes, container::isContainerPath(path), out, error);
}

bool DecodeEventsFile(const QByteArray &bytes, bool inContainer, EventsDocument &out, QString *error)
{
    out = EventsDocument();
    XmlDocument document;
    QString why;
    if (!document.parse(inContainer ? container::decode(bytes) : bytes, &why))
        return setWhy(error, why), false;
    // An event file has no use for a document type (nor its entities).
    if (document.hasDoctype())
        return setWhy(error, QStringLiteral("файл содержит DOCTYPE")), false;
    // Without a mask, the act and lvl texts of a file are taken as they stand.
    return DecodeEventsDocument(document, nullptr, out, error);
}

QByteArray EventsText(const EventList &list)
{
    QString text;
    // Days go newest first and each day's events are walked backwards, so the text follows the
    // tree's order: a day line with its count, then that day's events, newest first.
    for (int day = list.dayCount() - 1; day >= 0; --day) {
        text += list.dayLine(day) + QStringLiteral("\r\n");
        const QList<TLogData> &events = list.day(day).events;
        for (qsizetype i = events.size() - 1; i >= 0; --i)
            text += QLatin1Char('\t') + EventLine(events.at(i)) + QStringLiteral("\r\n");
    }
    return cp1251::encode(text);
}

bool SaveEventsText(const EventList &list, const QString &path)
{
    return atomicfile::write(path, EventsText(list));
}
