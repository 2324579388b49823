// Event files (".slg" in the container, ".xml" plain) and the event recorder
// description ("VLM.sme", "VLM_sme.xml") as they come from disk. Whatever is
// accepted must show as text, and save and load again unchanged in count.
//
// Input: one byte of choices (bit 0 the container, bit 1 a description instead
// of an event file), then the file's bytes.
#include "common/container.h"
#include "common/xmldocument.h"
#include "events/eventdescription.h"
#include "events/eventfiles.h"
#include "events/eventlist.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool inContainer = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    if (data[0] & 2) {
        XmlDocument document;
        if (!document.parse(inContainer ? container::decode(bytes) : bytes))
            return 0;
        TLogMask mask;
        if (!ParseEventDescription(document, mask))
            return 0;
        TLogMask again;
        if (!ParseEventDescription(BuildEventDescription(mask), again) || !(again == mask))
            __builtin_trap();
        return 0;
    }
    EventsDocument read;
    if (!DecodeEventsFile(bytes, inContainer, read))
        return 0;
    EventList list;
    list.replaceEvents(read.events);
    (void)EventsText(list);
    EventsDocument again;
    QString why;
    if (!DecodeEventsDocument(BuildEventsDocument(list.events(), read.deviceName), nullptr, again, &why) ||
        again.events.size() != read.events.size())
        __builtin_trap();
    return 0;
}
