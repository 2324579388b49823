// Link's side of Modbus RTU: request frames with their checksum, replies that
// complete by length, exception and checksum handling, the blocking exchange.
#include "link/link.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "link/modbusframe.h"
#include "link/serialport.h"

void Link::SendModbusRequest(const QByteArray &frame, int kind, SendFlags flags, int expectedLength)
{
    beginRequest(kind, flags);
    m_mode = Mode::Modbus;
    // A function the table does not know takes the length given with it.
    const int expected = modbus::expectedReplyLength(frame);
    m_expected = expected > 0 ? expected : expectedLength;
    m_frame = withModbusCrc(frame);
    sendFirst();
}

void Link::receiveModbus(const QByteArray &bytes)
{
    firstPiece(m_binary);
    m_trace.replyBytes(bytes);
    if (m_framing)
        return; // the reply timer ends this attempt
    m_binary += bytes;
    const modbus::ReplyScan scan = modbus::scanReply(m_binary, m_frame, m_expected);
    switch (scan.state) {
    case modbus::ReplyScan::Incomplete:
        m_timer->start(2 * m_connection.TimeOut());
        return;
    case modbus::ReplyScan::Framing:
        m_framing = true; // never dispatched: too long for any frame
        m_trace.lineEnd();
        return;
    case modbus::ReplyScan::Complete:
    case modbus::ReplyScan::BadChecksum:
        break;
    }
    m_trace.lineEnd();
    m_timer->stop();
    m_awaiting = false;
    const QByteArray received = m_binary;
    m_binary.clear();
    const bool exception = scan.state == modbus::ReplyScan::Complete && modbus::isException(scan.frame);
    if (scan.state == modbus::ReplyScan::Complete && !exception) {
        DispatchBinaryReply(scan.frame);
    } else if (resendAllowed()) {
        --m_retries; // the port is not reopened for these
        Retransmit();
    } else if (exception) {
        DispatchBinaryReply(scan.frame);
    } else {
        checksumQuestion(received);
    }
}

void Link::checksumQuestion(const QByteArray &reply)
{
    const quint64 request = m_request;
    const DialogResult answer = m_dialogs.ShowDialog(QStringLiteral("Считывание даных"),
                                                     QStringLiteral("Ошибка CRC\nИгнорировать ошибку и продолжить?"),
                                                     IconError, ButtonsYesNo);
    if (request != m_request || m_pending == 0)
        return; // cancelled while the question was open
    if (answer == DialogResult::Yes) {
        DispatchBinaryReply(reply);
        return;
    }
    m_refused = true;
    FailChain(true); // as a failed connection is, without its message
}

Link::SyncReply Link::ExchangeModbusSync(const QByteArray &frame, int replyLength, const QByteArray &traceAs)
{
    SyncReply reply;
    reply.bytes = QByteArray(qMax(0, replyLength), '\0');
    if (!m_port.isOpen() || replyLength <= 0)
        return reply;
    m_inSync = true;
    m_port.Purge();
    m_trace.transmittedFrame(traceAs.isNull() ? frame : traceAs);
    QByteArray received;
    modbus::ReplyScan scan;
    if (m_port.Write(frame) >= 0) {
        received = readSync(modbus::kMaxFrame, [&](const QByteArray &bytes) {
            scan = modbus::scanReply(bytes, frame, replyLength);
            return scan.state != modbus::ReplyScan::Incomplete;
        });
    }
    m_inSync = false;
    if (scan.state == modbus::ReplyScan::Complete && !modbus::isException(scan.frame)) {
        reply.bytes = scan.frame;
        reply.valid = true;
    } else {
        reply.bytes.replace(0, qMin<qsizetype>(received.size(), replyLength), received.left(replyLength));
    }
    m_trace.receivedFrame(reply.bytes);
    return reply;
}
