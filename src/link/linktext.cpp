// Link's side of the text command channel: command lines, reply lines
// assembled by pieces, binary blocks answered to a text command, and the
// blocking exchange.
#include "link/link.h"

#include "common/codec.h"
#include "link/connection.h"
#include "link/serialport.h"
#include "link/textreply.h"

namespace {

const int kUncappedBlock = 1000; // a binary reply with no expected length ends beyond this

QString replyLine(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return cp1251::decode(line);
}

} // namespace

void Link::SendTextCommand(const QString &command, int kind, bool textReply, SendFlags flags, int expectedLength)
{
    beginRequest(kind, flags);
    m_mode = textReply ? Mode::Text : Mode::TextBinary;
    m_expected = textReply ? 0 : expectedLength;
    m_commandText = command;
    m_command = cp1251::encode(command) + '\n';
    sendFirst();
}

void Link::receiveText(const QByteArray &bytes)
{
    firstPiece(m_text);
    m_trace.replyText(bytes);
    // The device sends nothing after its line feed: a piece that ends with one ends the reply.
    if (bytes.endsWith('\n')) {
        const QByteArray line = m_text + bytes;
        m_timer->stop();
        m_awaiting = false;
        m_text.clear();
        DispatchTextReply(FilterReply(replyLine(line)));
        return;
    }
    m_text += bytes;
    if (m_text.size() > textreply::kMaxLine) {
        m_trace.lineEnd();
        ConnectionFailed(true); // a line that never ends is a data error, not a reason to wait
        return;
    }
    m_timer->start(2 * m_connection.TimeOut());
}

void Link::receiveTextBinary(const QByteArray &bytes)
{
    firstPiece(m_binary);
    m_binary += bytes;
    m_trace.replyBytes(bytes);
    const bool complete = m_expected > 0 ? m_binary.size() >= m_expected : m_binary.size() > kUncappedBlock;
    if (!complete) {
        m_timer->start(2 * m_connection.TimeOut());
        return;
    }
    m_trace.lineEnd();
    completeBinary(m_expected > 0 ? m_binary.left(m_expected) : m_binary);
}

void Link::completeBinary(QByteArray reply)
{
    m_timer->stop();
    m_awaiting = false;
    m_binary.clear();
    DispatchBinaryReply(reply);
}

QString Link::ExchangeTextSync(const QString &command, const QString &traceAs, int maxBytes)
{
    if (!m_port.isOpen())
        return {};
    m_inSync = true;
    m_port.Purge();
    m_trace.transmitted((traceAs.isNull() ? command : traceAs) + ' ' + m_port.portName());
    QByteArray reply;
    if (m_port.Write(cp1251::encode(command) + '\n') >= 0)
        reply = readSync(maxBytes, [](const QByteArray &r) { return r.endsWith('\n'); });
    m_inSync = false;
    const QString text = replyLine(reply);
    m_trace.received(text);
    return text;
}

// Reads byte by byte until done, maxBytes, or the time budget: TimeOut for the
// first byte, then a gap of silence that grows with slow bit rates, and an
// overall limit so that a trickling device cannot hold the program.
QByteArray Link::readSync(int maxBytes, const std::function<bool(const QByteArray &)> &done)
{
    const qint64 charMs = qMax<qint64>(1, (10 * 1000 + m_port.bitRate() - 1) / qMax(1, m_port.bitRate()));
    const qint64 gap = 100 + 4 * charMs;
    const qint64 start = m_clock.now();
    qint64 firstAt = -1;
    qint64 lastAt = start;
    QByteArray out;
    while (out.size() < maxBytes && m_port.isOpen()) {
        const QByteArray byte = m_port.Read(1);
        if (!byte.isEmpty()) {
            out += byte;
            lastAt = m_clock.now();
            if (firstAt < 0)
                firstAt = lastAt;
            if (done(out))
                break;
            continue;
        }
        const qint64 limit = firstAt < 0 ? start + m_connection.TimeOut()
                                         : qMin(lastAt + gap, firstAt + gap + 2 * charMs * maxBytes);
        const qint64 now = m_clock.now();
        if (now >= limit)
            break;
        m_port.waitForBytes(int(limit - now));
    }
    return out;
}
