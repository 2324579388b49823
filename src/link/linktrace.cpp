/*
 * Builds the trace text in memory and writes it out only in FlushTrace. Stamped [TX] and [RX]
 * lines need administrator mode, while reply pieces need TraceActive. A reply to a normal send is
 * built as replyStart, then replyText or replyBytes for each piece, then lineEnd. The reply line
 * stays open until lineEnd adds its line feed.
 */
#include "link/linktrace.h"

#include "common/atomicfile.h"
#include "common/codec.h"

#include <QTime>

QString LinkTrace::stamp() const
{
    return timeText ? timeText() : QTime::currentTime().toString("hh:mm:ss:zzz");
}

QString LinkTrace::hex(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes)
        out += QString::asprintf("%02X ", uchar(c));
    return out;
}

void LinkTrace::transmitted(const QString &text)
{
    if (AdminMode)
        m_text += stamp() + "-[TX]: " + text + '\n';
}

void LinkTrace::transmittedFrame(const QByteArray &frame)
{
    transmitted(hex(frame));
}

void LinkTrace::received(const QString &text)
{
    if (AdminMode)
        m_text += stamp() + "-[RX]: " + text + '\n';
}

void LinkTrace::receivedFrame(const QByteArray &frame)
{
    received(hex(frame));
}

void LinkTrace::note(const QString &text)
{
    if (AdminMode)
        m_text += text;
}

void LinkTrace::replyStart()
{
    if (TraceActive)
        m_text += stamp() + "-[RX]: ";
}

void LinkTrace::replyText(const QByteArray &bytes)
{
    if (TraceActive)
        m_text += cp1251::decode(bytes);
}

void LinkTrace::replyBytes(const QByteArray &bytes)
{
    if (TraceActive)
        m_text += hex(bytes);
}

void LinkTrace::lineEnd()
{
    if (TraceActive)
        m_text += '\n';
}

void LinkTrace::stray(const QByteArray &bytes)
{
    if (TraceActive)
        m_text += stamp() + "-[RX stray]: " + hex(bytes) + '\n';
}

bool LinkTrace::FlushTrace()
{
    bool ok = true;
    if (AdminMode && !debugFile.isEmpty())
        ok = atomicfile::write(debugFile, cp1251::encode(m_text));
    // Tracing ends and the text is dropped even when nothing was written; ok is false only when a
    // write was tried and failed.
    TraceActive = false;
    m_text.clear();
    return ok;
}
