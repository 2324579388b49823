#pragma once
// The device link: one request outstanding at a time over the text channel or
// Modbus RTU, its reply routed by kind to the handler a feature registered,
// the reply timer with its retries, and the common failure path.
//
// A feature chain: register handlers once through the feature's own
// LinkRequests, start with chain::Start, send the first request, send the next
// one from each handler, end with chain::Finish. A missing reply ends it
// through ConnectionFailed, the one failure end: chainAbandoned lets the
// features reset, then the operation host is told once (FailOperation).
#include "link/linkclock.h"
#include "link/linktrace.h"
#include "link/textreply.h"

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

    // A command line; textReply false: the reply is a binary block of
    // expectedLength bytes (0: up to 1000 bytes).
    void SendTextCommand(const QString &command, int kind, bool textReply = true, SendFlags flags = NoFlags,
                         int expectedLength = 0);
    // A Modbus frame without its checksum; the expected reply length follows
    // from its function and quantity, else expectedLength is used.
    void SendModbusRequest(const QByteArray &frame, int kind, SendFlags flags = NoFlags, int expectedLength = 0);

    // The blocking exchanges of identification. traceAs, when given, is
    // recorded in the trace instead of what is sent (a password).
    QString ExchangeTextSync(const QString &command, const QString &traceAs = QString(),
                             int maxBytes = textreply::kMaxIdentification);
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
    // already cancelled or handled, report and fail the chain.
    void ConnectionFailed(bool dataError);
    // The one failure end of a chain, whoever started it: the request is
    // dropped, the trace written, the message shown (none when text is empty),
    // the progress reset, the features told (chainAbandoned), and then the
    // operation host ends the operation as failed, once.
    void FailChain(bool dataError, const QString &caption = QString(), const QString &text = QString(),
                   int icon = 0);
    // Closing: the pending request is dropped for good, whoever owns it.
    void Cancel();

    // Request kinds are numbered by each owner (a feature's LinkRequests) from
    // 1; the link keeps them apart as owner * kKindsPerOwner + kind. Kinds
    // given to the link directly belong to no owner (owner 0).
    static constexpr int kKindsPerOwner = 1000;
    int addOwner() { return ++m_owners; }
    // Cancels the pending request only when it belongs to owner.
    bool CancelOwned(int owner);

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
    // A chain ended abnormally (FailChain: a lost connection, "Нет" to the
    // checksum question, no device for a feature): the features reset their
    // state; the operation host is told right after.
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
    int m_owners = 0;
    QString m_commandText;
    QByteArray m_command;       // the line sent, with its line feed
    QByteArray m_frame;         // the Modbus frame sent, with its checksum
    QByteArray m_text;          // text accumulator
    QByteArray m_binary;        // binary buffer
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Link::SendFlags)
