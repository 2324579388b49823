/*
 * Runs one poll loop over a signal pipe, stdin and the pseudo-terminal master. Bytes read from the
 * line are framed as text lines or Modbus requests and handed to the protocol handlers. Each reply
 * passes through the fault options and is queued as timed chunks, which pumpOutput writes with
 * optional pacing. Unplugging, replugging, frame pauses and stray bytes are deadlines that
 * nextWakeMs folds into the poll timeout and onIdle acts on. SIGUSR1 toggles the line, while
 * SIGTERM, SIGINT or the end of stdin stop the loop.
 */
#include "server.h"

#include "crc.h"
#include "device.h"
#include "modbusprotocol.h"
#include "common/codec.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLine = 4096;     // longer command lines are dropped
constexpr qint64 kFrameGapMs = 20; // Modbus: silence that ends an unknown frame
constexpr qint64 kStaleMs = 200;   // Modbus: an unfinished frame is dropped after this
constexpr qint64 kUnplugDelayMs = 100; // the last reply reaches the reader before the line goes

// The handler only writes one byte into this pipe, and the loop reads it, so no other work runs
// inside the signal handler.
int g_signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char c = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

bool watchStdin()
{
    struct stat st{};
    // Only a pipe or a terminal is watched. A regular file or a device such as /dev/null would
    // read end-of-file at once and stop the server.
    return fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || isatty(STDIN_FILENO));
}

} // namespace

Server::Server(Device &device, const Options &options) : m_device(device), m_options(options)
{
    m_clock.start();
}

Server::~Server()
{
    // Only a symbolic link is removed, never a file that took its place.
    if (!m_options.symlink.isEmpty() && QFileInfo(m_options.symlink).isSymLink())
        QFile::remove(m_options.symlink);
}

bool Server::openLine(QString *error)
{
    if (!m_pty.open(error))
        return false;
    if (!m_options.symlink.isEmpty()) {
        const QFileInfo link(m_options.symlink);
        // A real file at the link's path is never replaced.
        if (link.exists() && !link.isSymLink()) {
            *error = QStringLiteral("%1 exists and is not a symbolic link").arg(m_options.symlink);
            return false;
        }
        // Drops a link left from an earlier run or an earlier plug-in.
        QFile::remove(m_options.symlink);
        if (!QFile::link(m_pty.slavePath(), m_options.symlink)) {
            *error = QStringLiteral("cannot create the symbolic link %1").arg(m_options.symlink);
            return false;
        }
    }
    // The path is printed last: whoever reads it finds the link in place.
    std::printf("%s\n", m_pty.slavePath().toLocal8Bit().constData());
    std::fflush(stdout);
    m_in.clear();
    // The stray-byte timer counts from the moment the line opens.
    m_lastTraffic = now();
    return true;
}

// Unplugging: the line disappears, and the device forgets what a power cycle
// would make it forget.
void Server::closeLine()
{
    m_pty.close();
    // Queued replies and the progress of a half-written chunk go with the line.
    m_out.clear();
    m_chunkStart = -1;
    m_in.clear();
    m_device.reset();
    std::fprintf(stderr, "vdevice: line unplugged\n");
}

int Server::run()
{
    // The pipe exists before any handler can write to it.
    if (::pipe(g_signalPipe) != 0)
        return 1;
    // sigaction keeps the handler installed after each delivery.
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGUSR1})
        sigaction(s, &action, nullptr);
    action.sa_handler = SIG_IGN;
    // With SIGPIPE ignored, a write to a closed pipe fails with an error instead of ending the
    // process.
    sigaction(SIGPIPE, &action, nullptr);
    if (!m_options.logFile.isEmpty()) {
        m_log.setFileName(m_options.logFile);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            std::fprintf(stderr, "vdevice: cannot write the log %s\n", qPrintable(m_options.logFile));
            return 1;
        }
    }
    QString error;
    if (!openLine(&error)) {
        std::fprintf(stderr, "vdevice: %s\n", qPrintable(error));
        return 1;
    }
    const bool stdinWatched = watchStdin();
    while (!m_stop) {
        pollfd fds[3] = {{g_signalPipe[0], POLLIN, 0}, {stdinWatched ? STDIN_FILENO : -1, POLLIN, 0},
                         {m_pty.masterFd(), short(POLLIN | (!m_out.empty() && m_out.front().due <= now() ? POLLOUT : 0)), 0}};
        const qint64 wake = nextWakeMs();
        // With no deadline pending, the wait has no limit. Otherwise it is at most one second.
        const int timeout = wake < 0 ? -1 : int(std::clamp<qint64>(wake - now(), 0, 1000));
        // EINTR comes from a signal whose byte is already in the pipe, so the loop goes on.
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char sig = 0;
            if (::read(g_signalPipe[0], &sig, 1) == 1) {
                if (sig == SIGUSR1) {
                    if (m_pty.isOpen())
                        closeLine();
                    else if (!openLine(&error))
                        std::fprintf(stderr, "vdevice: %s\n", qPrintable(error));
                } else {
                    m_stop = true;
                }
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[256];
            // Anything arriving on stdin is discarded. Its closing stops the server.
            if (::read(STDIN_FILENO, buf, sizeof buf) <= 0)
                m_stop = true;
        }
        onIdle(); // first, so that a pause before new bytes still ends the frame before them
        if (m_pty.isOpen() && (fds[2].revents & POLLIN))
            readLine();
        pumpOutput();
    }
    return 0;
}

void Server::readLine()
{
    char buf[4096];
    const ssize_t n = ::read(m_pty.masterFd(), buf, sizeof buf);
    // EAGAIN and end-of-file are both ignored here.
    if (n <= 0)
        return;
    m_in.append(buf, n);
    m_lastInput = m_lastTraffic = now();
    if (m_options.modbus)
        frameModbus(false);
    else
        frameText();
}

void Server::frameText()
{
    for (;;) {
        const qsizetype lf = m_in.indexOf('\n');
        if (lf < 0) {
            // An overlong partial line is dropped, and so is the rest up to its line feed.
            if (m_in.size() > kMaxLine) { // no end in sight: drop it up to its line feed
                m_in.clear();
                m_discarding = true;
            }
            return;
        }
        QByteArray line = m_in.left(lf);
        m_in.remove(0, lf + 1);
        if (m_discarding || line.size() > kMaxLine) {
            m_discarding = false;
            continue;
        }
        // A CRLF line end is accepted.
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = cp1251::decode(line);
        log(text);
        answer(line, textprotocol::handle(m_device, text));
    }
}

// Frames are told apart by their function's length, not by timing: the
// line is a pseudo-terminal. A frame of unknown length ends with a pause.
void Server::frameModbus(bool idle)
{
    while (!m_in.isEmpty()) {
        int length = modbusprotocol::requestLength(m_in);
        // While the frame's length cannot be told from requestLength, the frame waits for a pause.
        // After a pause the whole buffer is taken as one frame.
        if (length < 0 && !idle)
            return;
        if (length < 0)
            length = int(m_in.size());
        if (length == 0 || m_in.size() < length) {
            if (idle)
                m_in.clear(); // an unfinished frame after a long pause: noise
            return;
        }
        const QByteArray frame = m_in.left(length);
        if (!crc::modbusCrcOk(frame)) {
            // Any requests behind the bad frame are discarded with it.
            m_in.clear(); // resynchronise at the next request
            return;
        }
        m_in.remove(0, length);
        log(QString::fromLatin1(frame.toHex(' ').toUpper()));
        answer(frame, modbusprotocol::handle(m_device, frame, m_options.address));
    }
}

void Server::answer(const QByteArray &request, Reply reply)
{
    if (m_unplugPending || m_unplugAt >= 0)
        return; // the line is going away: the device no longer listens
    const FaultOptions &f = m_options.faults;
    const bool counted = faultsApply(request);
    // Every counted request takes a number, even one whose reply is then dropped or withheld.
    const int number = counted ? ++m_requests : 0; // 0: no fault touches it
    if (counted && f.unplugAfter == number)
        m_unplugPending = true;
    if (reply.none || (counted && f.silentAfter >= 0 && number > f.silentAfter))
        return;
    if (counted && m_dropped < f.dropReplies) {
        ++m_dropped;
        return;
    }
    // Matches against the logged form of the request: hex bytes in Modbus, decoded text otherwise.
    // Only the first match loses its reply.
    if (!m_lost && !f.loseReply.isEmpty() && QRegularExpression(f.loseReply).match(m_lastLine).hasMatch()) {
        m_lost = true;
        return;
    }
    const qint64 delay = m_options.turnaroundMs + (reply.identify ? f.lateIdMs : 0);
    const QByteArray bytes = shape(request, reply.bytes, number);
    // The piece size is rounded up. For example, 10 bytes in 3 pieces go as 4, 4 and 2, the i-th
    // piece leaving i gaps after the first.
    const int pieces = qMax(1, qMin(f.splitPieces, int(bytes.size())));
    const int size = int((bytes.size() + pieces - 1) / pieces);
    for (int i = 0; i < pieces; ++i)
        enqueue(bytes.mid(i * size, size), delay + i * f.splitGapMs);
}

// Whether the numbered faults look at this request (--faults-on).
bool Server::faultsApply(const QByteArray &request) const
{
    const QString &only = m_options.faults.faultsOn;
    if (only.isEmpty())
        return true;
    if (m_options.modbus)
        return request.size() >= 2 && QString::number(uint8_t(request[1])) == only;
    return cp1251::decode(request).section(QLatin1Char(' '), 0, 0).trimmed() == only;
}

// The faults that change a reply's content.
QByteArray Server::shape(const QByteArray &request, QByteArray bytes, int number) const
{
    const FaultOptions &f = m_options.faults;
    if (m_options.modbus) {
        if (f.exceptionCode && f.exceptionOn.contains(number))
            bytes = modbusprotocol::exceptionReply(request, f.exceptionCode);
        // The flip comes after any exception reply, so that reply can carry a wrong checksum too.
        if (f.badCrc.contains(number))
            bytes[bytes.size() - 1] = char(bytes.back() ^ 0x5A);
        return bytes;
    }
    // A samples block: the checksum before its line feed is spoilt.
    if (f.badCrc.contains(number) && request.startsWith("GETSMPLS") && bytes.size() >= 3 && bytes.endsWith('\n'))
        bytes[bytes.size() - 2] = char(bytes[bytes.size() - 2] ^ 0x5A);
    if (f.errorReply.contains(number))
        bytes = "ERROR\n";
    if (f.nulReply.contains(number))
        bytes = QByteArray("\0\n", 2);
    if (f.noLineFeed.contains(number) && bytes.endsWith('\n'))
        bytes.chop(1);
    // Later faults work on earlier results. For example, "ERROR\n" with a line feed inside becomes
    // "ER\nROR".
    if (f.lfInside.contains(number)) {
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        bytes.insert(bytes.size() / 2, '\n');
    }
    return bytes;
}

void Server::enqueue(const QByteArray &bytes, qint64 delayMs)
{
    // Empty pieces are skipped. The due time is absolute.
    if (!bytes.isEmpty())
        m_out.push_back({bytes, now() + delayMs});
}

// Writes what is due. With pacing a chunk leaves at the line rate, ten bits
// a byte, counted from the moment its first byte went out.
void Server::pumpOutput()
{
    while (m_pty.isOpen() && !m_out.empty()) {
        Chunk &c = m_out.front();
        const qint64 t = now();
        if (t < c.due)
            return;
        if (m_chunkStart < 0) {
            m_chunkStart = t;
            m_chunkSent = 0;
        }
        int allowed = int(c.bytes.size()) - m_chunkSent;
        if (m_options.paceBaud > 0)
            allowed = qMin<qint64>(allowed, (t - m_chunkStart) * m_options.paceBaud / 10000 + 1 - m_chunkSent);
        if (allowed <= 0)
            return;
        const ssize_t n = ::write(m_pty.masterFd(), c.bytes.constData() + m_chunkSent, size_t(allowed));
        if (n <= 0)
            return; // the slave's queue is full: try again later
        m_chunkSent += int(n);
        m_lastTraffic = t;
        if (m_chunkSent < c.bytes.size())
            continue;
        m_out.pop_front();
        m_chunkStart = -1;
    }
    if (m_unplugPending && m_out.empty()) {
        m_unplugPending = false;
        // The unplug waits until every queued reply is written, then a further kUnplugDelayMs.
        m_unplugAt = now() + kUnplugDelayMs;
    }
}

void Server::onIdle()
{
    const qint64 t = now();
    if (m_unplugAt >= 0 && t >= m_unplugAt) {
        m_unplugAt = -1;
        closeLine();
        if (m_options.faults.replugMs >= 0)
            m_replugAt = t + m_options.faults.replugMs;
    }
    if (m_replugAt >= 0 && t >= m_replugAt) {
        m_replugAt = -1;
        QString error;
        if (!openLine(&error))
            std::fprintf(stderr, "vdevice: %s\n", qPrintable(error));
    }
    if (m_options.modbus && !m_in.isEmpty()) {
        const int length = modbusprotocol::requestLength(m_in);
        // A frame of unknown length ends after kFrameGapMs of silence, and a known but incomplete
        // one is dropped after kStaleMs.
        if (t - m_lastInput >= (length < 0 ? kFrameGapMs : kStaleMs))
            frameModbus(true);
    }
    const int stray = m_options.faults.strayMs;
    // Stray bytes go only on an open, quiet line with nothing queued.
    if (stray > 0 && m_pty.isOpen() && m_out.empty() && t - m_lastTraffic >= stray) {
        enqueue(QByteArray("\xFF\x00", 2), 0);
        m_lastTraffic = t;
    }
}

qint64 Server::nextWakeMs() const
{
    qint64 wake = -1;
    auto consider = [&](qint64 at) { wake = wake < 0 ? at : qMin(wake, at); };
    if (!m_out.empty())
        consider(m_out.front().due > now() ? m_out.front().due : now() + 1);
    if (m_replugAt >= 0)
        consider(m_replugAt);
    if (m_unplugAt >= 0)
        consider(m_unplugAt);
    if (m_options.modbus && !m_in.isEmpty())
        consider(m_lastInput + (modbusprotocol::requestLength(m_in) < 0 ? kFrameGapMs : kStaleMs));
    if (m_options.faults.strayMs > 0)
        consider(m_lastTraffic + m_options.faults.strayMs);
    return wake;
}

void Server::log(const QString &line)
{
    // Kept even without a log file, because the lose-reply pattern matches it.
    m_lastLine = line;
    if (!m_log.isOpen())
        return;
    m_log.write(line.toUtf8() + '\n');
    m_log.flush();
}
