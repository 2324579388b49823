/*
 * Turns device error replies into empty text and passes XML replies through whole.
 */
#include "link/textreply.h"

QString FilterReply(const QString &reply)
{
    if (reply.size() == 1 && reply.at(0) == QChar(0))
        return {};
    if (!reply.startsWith('<') && reply.contains("ERROR"))
        return {};
    return reply;
}
