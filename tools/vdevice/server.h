#pragma once
// The device's main loop: one thread polling the pseudo-terminal, standard
// input and the signal pipe. Requests are framed here (text lines or Modbus
// frames), answered by the protocol handlers, and the replies pass a thin
// output layer that applies the fault options, the turnaround and the pacing.
#include "options.h"
#include "pseudoterminal.h"
#include "textprotocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <deque>

class Device;

class Server
{
public:
    Server(Device &device, const Options &options);
    ~Server();
    // Opens the line and serves until stopped; the process exit code.
    int run();

private:
    bool openLine(QString *error);
    void closeLine();
    void readLine();
    void frameText();
    void frameModbus(bool idle);
    void answer(const QByteArray &request, Reply reply);
    bool faultsApply(const QByteArray &request) const;
    QByteArray shape(const QByteArray &request, QByteArray bytes, int number) const;
    void enqueue(const QByteArray &bytes, qint64 delayMs);
    void pumpOutput();
    void onIdle();
    qint64 nextWakeMs() const;
    void log(const QString &line);
    qint64 now() const { return m_clock.elapsed(); }

    Device &m_device;
    Options m_options;
    PseudoTerminal m_pty;
    QFile m_log;
    QElapsedTimer m_clock;

    QByteArray m_in;
    bool m_discarding = false;   // inside an oversize line
    qint64 m_lastInput = 0;
    qint64 m_lastTraffic = 0;

    struct Chunk { QByteArray bytes; qint64 due; };
    std::deque<Chunk> m_out;
    qint64 m_chunkStart = -1;
    int m_chunkSent = 0;

    int m_requests = 0;
    int m_dropped = 0;
    QString m_lastLine;          // the request as logged
    bool m_lost = false;         // the --lose-reply request has come
    bool m_unplugPending = false;
    qint64 m_unplugAt = -1;
    qint64 m_replugAt = -1;
    bool m_stop = false;
};
