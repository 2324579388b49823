// Container text and XML documents from files and device replies.
#include "common/container.h"
#include "common/xmldocument.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &text : {bytes, container::decode(bytes)}) {
        XmlDocument doc;
        if (!doc.parse(text))
            continue;
        // Whatever parsed must walk and render back to something that parses.
        for (const XmlItem &item : doc.root().items())
            (void)item.node.items();
        XmlDocument again;
        if (!again.parse(doc.render(XmlDocument::Form::Indented)))
            __builtin_trap();
        (void)container::encode(doc.render());
    }
    return 0;
}
