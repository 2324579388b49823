#pragma once
// The device link: one request outstanding at a time over the text channel or
// Modbus RTU, its reply routed by kind to the handler a feature registered,
// the reply timer with its retries, and the common failure path.
//
// A feature chain: register handlers once (onTextReply / onBinaryReply), start
// with chain::Start, send the first request, send the next one from each
// handler, end with chain::Finish. A missing reply ends it through
// ConnectionFailed, which emits chainAbandoned so feature windows reset.
#include "link/linkclock.h"
#include "link/linktrace.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class Connection;
class DialogService;
class OperationHost;
class SerialPort;

class Link : public QObject
{
    Q_OBJECT
public:
    Link(SerialPort &port, LinkClock &clock, Connection &connection, DialogService &dialogs, OperationHost &host,
         QObject *parent = nullptr);
    ~Link() override;

    enum SendFlag {
        NoFlags = 0,
        // The request changes the device (a breaker command, a delete): after a
        // timeout, a checksum error or an exception it is not sent again.
        NotRepeatable = 1,
        // The first transmission waits one reply-timer period.
        Deferred = 2,
    };
    Q_DECLARE_FLAGS(SendFlags, SendFlag)

    // A command line; textReply false: the reply is a binary block of the
    // length given by SetExpectedLength just before (or up to 1000 bytes).
    void SendTextCommand(const QString &command, int kind, bool textReply = true, SendFlags flags = NoFlags);
    // A Modbus frame without its checksum; the expected reply length follows
    // from its function and quantity.
    void SendModbusRequest(const QByteArray &frame, int kind, SendFlags flags = NoFlags);
    void SetExpectedLength(int count) { m_nextExpected = count; }

    // The blocking exchanges of identification. traceAs, when given, is
    // recorded in the trace instead of what is sent (a password).
    QString ExchangeTextSync(const QString &command, const QString &traceAs = QString());
    struct SyncReply
    {
        QByteArray bytes; // replyLength bytes; those not received are 0
        bool valid = false;
    };
    SyncReply ExchangeModbusSync(const QByteArray &frame, int replyLength, const QByteArray &traceAs = QByteArray());

    using TextHandler = std::function<void(const QString &)>;
    using BinaryHandler = std::function<void(const QByteArray &)>;
    void onTextReply(int kind, TextHandler handler);
    void onBinaryReply(int kind, BinaryHandler handler);

    int PendingRequest() const { return m_pending; }
    // The last chain ended because the user would not take a reply with a
    // checksum error.
    bool replyRefused() const { return m_refused; }
    // Routing points: clear PendingRequest, then call the handler of its kind.
    void DispatchTextReply(const QString &reply);
    void DispatchBinaryReply(const QByteArray &reply);

    // The common failure path: release the port and, unless the request was
    // already cancelled or handled, report and unlock.
    void ConnectionFailed(bool dataError);
    // A feature window closes: the pending request is dropped for good.
    void Cancel();
    // Cancels only when the pending kind lies in first..last.
    bool Cancel(int first, int last);

    // The identification inside a retry: reopen the port and say whether the
    // expected device answered. The default only reopens the port.
    void setIdentifyForRetry(std::function<bool()> identify) { m_identify = std::move(identify); }

    // Administrator mode: the link status text says so and operations are traced
    // into folder + "Debug.txt".
    void setAdminMode(bool on, const QString &folder);

    // Opens the port of the current mode (identification does this first).
    bool OpenPort();
    // Closes the port; the next identification lists the ports again.
    void ReleasePort();

    SerialPort &port() { return m_port; }
    Connection &connection() { return m_connection; }
    LinkTrace &trace() { return m_trace; }
    OperationHost &host() { return m_host; }
    DialogService &dialogs() { return m_dialogs; }
    LinkClock &clock() { return m_clock; }

Q_SIGNALS:
    // A chain ended abnormally (ConnectionFailed, or "Нет" to the checksum
    // question): feature windows reset their progress and auto-read.
    void chainAbandoned(bool dataError);
    void portReleased();

private:
    enum class Mode { Text, TextBinary, Modbus };

    void beginRequest(int kind, SendFlags flags);
    void sendFirst();
    template <typename Handlers, typename Reply>
    void dispatch(const Handlers &handlers, const Reply &reply);
    void transmit();
    void Retransmit();
    void stopRequest();
    void pumpInput();
    void receive(const QByteArray &bytes);
    void receiveText(const QByteArray &bytes);
    void receiveTextBinary(const QByteArray &bytes);
    void receiveModbus(const QByteArray &bytes);
    void firstPiece(QByteArray &buffer);
    void completeBinary(QByteArray reply);
    void checksumQuestion(const QByteArray &reply);
    bool resendAllowed() const { return m_retries > 0 && m_repeatable; }
    void onReplyTimeout();
    QByteArray readSync(int maxBytes, const std::function<bool(const QByteArray &)> &done);

    SerialPort &m_port;
    LinkClock &m_clock;
    Connection &m_connection;
    DialogService &m_dialogs;
    OperationHost &m_host;
    LinkTrace m_trace;
    std::unique_ptr<LinkTimer> m_timer; // ReplyTimer
    std::function<bool()> m_identify;
    QHash<int, TextHandler> m_textHandlers;
    QHash<int, BinaryHandler> m_binaryHandlers;

    int m_pending = 0;          // PendingRequest
    quint64 m_request = 0;      // changes with every request, cancel and failure
    Mode m_mode = Mode::Text;
    int m_retries = 0;
    int m_period = 0;           // of the reply timer
    bool m_repeatable = true;
    bool m_refused = false;
    bool m_deferred = false;
    bool m_started = false;     // reception started: a byte of any attempt arrived
    bool m_awaiting = false;    // transmitted and not yet complete: bytes are a reply
    bool m_framing = false;     // a Modbus framing error: the rest is ignored
    bool m_inSync = false;      // a blocking exchange reads the port itself
    int m_expected = 0;
    int m_nextExpected = 0;
    QString m_commandText;
    QByteArray m_command;       // the line sent, with its line feed
    QByteArray m_frame;         // the Modbus frame sent, with its checksum
    QByteArray m_text;          // text accumulator
    QByteArray m_binary;        // binary buffer
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Link::SendFlags)
