#pragma once
// A feature's own requests on the link: the feature numbers its request kinds
// from 1 in its own header, registers a handler for each here, sends through
// here, and cancels only what it sent. No feature needs another's kinds.
#include "link/link.h"

class LinkRequests
{
public:
    explicit LinkRequests(Link &link) : m_link(link), m_owner(link.addOwner()) {}

    void onText(int kind, Link::TextHandler handler) { m_link.onTextReply(key(kind), std::move(handler)); }
    // Modbus replies, and binary blocks answered to a text command.
    void onBinary(int kind, Link::BinaryHandler handler) { m_link.onBinaryReply(key(kind), std::move(handler)); }

    // A command answered by a text line.
    void sendText(const QString &command, int kind, Link::SendFlags flags = Link::NoFlags)
    {
        m_link.SendTextCommand(command, key(kind), true, flags);
    }
    // A command answered by a binary block of expectedLength bytes (0: up to
    // 1000); the reply goes to the binary handler of the kind.
    void sendForBlock(const QString &command, int kind, int expectedLength, Link::SendFlags flags = Link::NoFlags)
    {
        m_link.SendTextCommand(command, key(kind), false, flags, expectedLength);
    }
    // A Modbus frame without its checksum; expectedLength only for a function
    // whose reply length does not follow from the frame.
    void sendModbus(const QByteArray &frame, int kind, Link::SendFlags flags = Link::NoFlags, int expectedLength = 0)
    {
        m_link.SendModbusRequest(frame, key(kind), flags, expectedLength);
    }

    // Whether a request of this feature is outstanding.
    bool pending() const { return m_link.PendingRequest() != 0 && m_link.PendingRequest() / Link::kKindsPerOwner == m_owner; }
    // Drops this feature's outstanding request (a window closes); another
    // feature's request is left alone. False when there was none.
    bool cancel() { return m_link.CancelOwned(m_owner); }

    Link &link() { return m_link; }

private:
    int key(int kind) const { return m_owner * Link::kKindsPerOwner + kind; }

    Link &m_link;
    int m_owner;
};
