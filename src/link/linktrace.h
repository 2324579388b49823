#pragma once
// The link trace of the last traced operation, written to Debug.txt in
// administrator mode. Transmissions are recorded whenever administrator mode is
// on; the pieces of replies only while an operation traces (TraceActive).
#include <QByteArray>
#include <QString>
#include <functional>

class LinkTrace
{
public:
    bool AdminMode = false;
    bool TraceActive = false;
    QString debugFile; // the full path of Debug.txt

    // The start of a chain: trace it when administrator mode is on.
    void begin() { TraceActive = AdminMode; }

    // "hh:mm:ss:zzz-[TX]: " + text + line feed, in administrator mode.
    void transmitted(const QString &text);
    void transmittedFrame(const QByteArray &frame);
    // The reply of a blocking exchange, in administrator mode.
    void received(const QString &text);
    void receivedFrame(const QByteArray &frame);
    // Raw text added in administrator mode (the Modbus name line of identification).
    void note(const QString &text);

    // The pieces of a reply to a normal send, while TraceActive.
    void replyStart();
    void replyText(const QByteArray &bytes);
    void replyBytes(const QByteArray &bytes);
    void lineEnd();
    // Bytes that came while nothing was asked for.
    void stray(const QByteArray &bytes);

    // Writes Debug.txt (administrator mode) and ends tracing.
    bool FlushTrace();
    const QString &text() const { return m_text; }

    // Two upper-case hexadecimal digits and a blank per byte.
    static QString hex(const QByteArray &bytes);
    // Local time as "hh:mm:ss:zzz"; tests replace it.
    std::function<QString()> timeText;

private:
    QString stamp() const;

    QString m_text;
};
