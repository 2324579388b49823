// Request sequencing: the one outstanding request, its reply timer and
// retries, routing by kind, the failure path and cancellation.
#include "link/link.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "common/workfolder.h"
#include "link/connection.h"
#include "link/serialport.h"

Link::Link(SerialPort &port, LinkClock &clock, Connection &connection, DialogService &dialogs, OperationHost &host,
           QObject *parent)
    : QObject(parent), m_port(port), m_clock(clock), m_connection(connection), m_dialogs(dialogs), m_host(host),
      m_timer(clock.createTimer())
{
    m_timer->onTimeout = [this] { onReplyTimeout(); };
    connect(&m_port, &SerialPort::BytesArrived, this, [this] { pumpInput(); });
    connect(&m_port, &SerialPort::Lost, this, [this] { ReleasePort(); });
}

Link::~Link() = default;

void Link::onTextReply(int kind, TextHandler handler)
{
    m_textHandlers.insert(kind, std::move(handler));
}

void Link::onBinaryReply(int kind, BinaryHandler handler)
{
    m_binaryHandlers.insert(kind, std::move(handler));
}

void Link::setAdminMode(bool on, const QString &folder)
{
    m_connection.AdminMode = on;
    m_trace.AdminMode = on;
    m_trace.debugFile = folder.isEmpty() ? QString() : withSlash(folder) + "Debug.txt";
}

bool Link::OpenPort()
{
    const PortParams params = m_connection.portParams();
    return m_port.OpenPort(params.name, params.rateIndex, params.parity);
}

void Link::ReleasePort()
{
    m_port.ReleasePort();
    m_connection.markPortsStale();
    Q_EMIT portReleased();
}

void Link::beginRequest(int kind, SendFlags flags)
{
    stopRequest();
    m_pending = kind;
    m_started = false;
    m_refused = false;
    m_retries = 2;
    m_repeatable = !(flags & NotRepeatable);
    m_deferred = flags & Deferred; // a flag left from an earlier request never carries over
    m_period = m_connection.TimeOut();
}

// Forgets the outstanding request's state; bytes that come later are strays.
void Link::stopRequest()
{
    ++m_request;
    m_timer->stop();
    m_retries = 0;
    m_deferred = false;
    m_awaiting = false;
    m_framing = false;
    m_text.clear();
    m_binary.clear();
}

// A deferred request goes out when the timer first runs out.
void Link::sendFirst()
{
    if (m_deferred)
        m_timer->start(m_period);
    else
        Retransmit();
}

// The timer starts before the bytes go out: a quick reply may be handled
// inside the write already.
void Link::Retransmit()
{
    m_timer->start(m_period);
    transmit();
}

void Link::transmit()
{
    m_text.clear();
    m_binary.clear();
    m_framing = false;
    m_awaiting = true;
    if (!m_port.isOpen())
        return; // the reply timer takes over
    m_port.Purge();
    if (m_mode == Mode::Modbus) {
        m_trace.transmittedFrame(m_frame);
        m_port.Write(m_frame);
    } else {
        m_trace.transmitted(m_commandText);
        m_port.Write(m_command);
    }
}

void Link::pumpInput()
{
    if (m_inSync)
        return; // the blocking exchange reads them itself
    // Also drains what came while a handler sat in a dialog: the port does not
    // announce those bytes again.
    while (m_port.isOpen() && m_port.InputCount() > 0)
        receive(m_port.Read(m_port.InputCount()));
}

void Link::receive(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_pending == 0 || !m_awaiting) {
        m_trace.stray(bytes); // nothing asked for: never a reply, never a timer restart
        return;
    }
    switch (m_mode) {
    case Mode::Text: receiveText(bytes); break;
    case Mode::TextBinary: receiveTextBinary(bytes); break;
    case Mode::Modbus: receiveModbus(bytes); break;
    }
}

// The first bytes of a reply to this request (in any of its attempts).
void Link::firstPiece(QByteArray &buffer)
{
    if (!buffer.isEmpty())
        return;
    m_started = true;
    m_trace.replyStart();
}

// The handler sees PendingRequest 0, so it may send the next request at once.
template <typename Handlers, typename Reply>
void Link::dispatch(const Handlers &handlers, const Reply &reply)
{
    const int kind = m_pending;
    m_pending = 0;
    const auto handler = handlers.constFind(kind);
    if (kind != 0 && handler != handlers.constEnd())
        (*handler)(reply);
}

void Link::DispatchTextReply(const QString &reply)
{
    dispatch(m_textHandlers, reply);
}

void Link::DispatchBinaryReply(const QByteArray &reply)
{
    dispatch(m_binaryHandlers, reply);
}

void Link::onReplyTimeout()
{
    if (m_pending == 0)
        return; // cancelled or handled: nothing to resend
    const quint64 request = m_request;
    pumpInput(); // bytes a dialog kept from being announced
    if (request != m_request || m_timer->isActive() || m_pending == 0)
        return;
    m_period = 2 * m_connection.TimeOut();
    m_trace.lineEnd();
    if (m_mode == Mode::TextBinary && m_binary.endsWith('\n')) {
        completeBinary(m_binary); // a short text answer to a binary request
        return;
    }
    if (m_retries == 0 || (!m_deferred && !m_repeatable)) {
        ConnectionFailed(m_started);
        return;
    }
    if (m_deferred) {
        m_deferred = false;
        Retransmit(); // the first transmission: no retry used
        return;
    }
    --m_retries;
    ReleasePort();
    const bool sameDevice = m_identify ? m_identify() : OpenPort();
    if (request != m_request || m_pending == 0)
        return; // the request was cancelled while identifying
    if (sameDevice)
        Retransmit();
    else
        ConnectionFailed(m_started);
}

void Link::ConnectionFailed(bool dataError)
{
    stopRequest();
    ReleasePort();
    if (m_pending == 0)
        return;
    // Where the chain stopped: retries never leave the port it ran on.
    const QString port = m_port.portName();
    FailChain(dataError, QStringLiteral("Ошибка соединения"),
              (dataError ? QStringLiteral("Ошибка данных") : QStringLiteral("Устройство не отвечает")) +
                  (port.isEmpty() ? QString() : QStringLiteral("\nПорт: ") + port),
              IconError);
}

void Link::FailChain(bool dataError, const QString &caption, const QString &text, int icon)
{
    Cancel();
    m_host.StepProgress(QString()); // no half-full bar behind the message
    if (!text.isEmpty())
        m_dialogs.ShowDialog(caption, text, icon);
    // After the message, so that the trace ends with what the user was told.
    if (m_trace.TraceActive)
        m_trace.FlushTrace();
    Q_EMIT chainAbandoned(dataError);
    m_host.FailOperation();
}

void Link::Cancel()
{
    stopRequest();
    m_pending = 0;
}

bool Link::CancelOwned(int owner)
{
    if (m_pending == 0 || m_pending / kKindsPerOwner != owner)
        return false;
    Cancel();
    return true;
}
