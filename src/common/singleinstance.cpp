/*
 * Keeps one running copy of a program per name and user. The first start listens on a local
 * socket; later starts hand their command line to it and exit. A message is a 4-byte big-endian
 * size followed by a QDataStream string list. The server answers each message with one ACK byte,
 * and a question (a list headed by questionMark) also gets a reply message. start tries handOver
 * before listening; serve decodes the bytes of each connection, while runs and ask are clients for
 * other programs.
 */
#include "common/singleinstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QtEndian>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <cstdio>

namespace {

// The one-byte receipt; any other first byte counts as a refusal.
constexpr char kAck = '\x06';

// A question starts with a word no command line can hold (it has a NUL).
QString questionMark()
{
    // A real argument cannot hold a NUL, so a list headed by this is never a handed-over command
    // line.
    return QString(QChar(0)) + QStringLiteral("ask");
}

// The list as QDataStream writes it (a count, then each string's length in
// bytes and its UTF-16 units, big-endian). Read by hand: QDataStream would
// reserve whatever a count or length claims before it sees the bytes.
std::optional<QStringList> readList(QByteArrayView bytes)
{
    // Reads an unaligned big-endian 32-bit word; each caller first checks that four bytes remain.
    const auto word = [&](qsizetype at) { return qFromBigEndian<quint32>(bytes.data() + at); };
    if (bytes.size() < 4)
        return std::nullopt;
    const quint32 count = word(0);
    // Every string needs at least its 4-byte length, so a count above size/4 cannot be real and is
    // refused before the loop.
    if (count > quint32(bytes.size() / 4))
        return std::nullopt;
    QStringList list;
    qsizetype at = 4;
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() - at < 4)
            return std::nullopt;
        const quint32 length = word(at);
        at += 4;
        // QDataStream's length for a null QString.
        if (length == 0xFFFFFFFF) { // a null string
            list.append(QString());
            continue;
        }
        // The length counts bytes of UTF-16 units: "ab" is 4 followed by 4 bytes, so an odd length
        // or one past the end is bad.
        if (length % 2 != 0 || length > quint32(bytes.size() - at))
            return std::nullopt;
        QString text(qsizetype(length / 2), Qt::Uninitialized);
        for (qsizetype k = 0; k < text.size(); ++k)
            text[k] = QChar(qFromBigEndian<quint16>(bytes.data() + at + 2 * k));
        list.append(text);
        at += length;
    }
    // Bytes left over after the list make the message bad.
    if (at != bytes.size())
        return std::nullopt;
    return list;
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::nameFor(const QString &program)
{
    // USER, else USERNAME, else "user": each user's copies meet at their own socket name.
    QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME", QStringLiteral("user")));
    return program + QLatin1Char('-') + user;
}

// True only when this process now serves; false with no error means a running copy took the
// command line.
bool SingleInstance::start(const QStringList &arguments, QString *error, int timeoutMs)
{
    QString why;
    switch (handOver(arguments, timeoutMs, &why)) {
    case HandOver::Delivered:
        return false;
    case HandOver::Failed:
        // A running copy is there but did not take the command line: this start
        // must not become a second copy, nor take the first one's socket.
        if (error)
            *error = why;
        return false;
    case HandOver::NoServer:
        break;
    }
    m_server = new QLocalServer(this);
    // UserAccessOption limits the socket to the user who runs the program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A copy that crashed leaves its socket behind: only a socket that no
        // server listens on is removed.
        if (!nobodyListens(timeoutMs)) {
            if (error)
                *error = QStringLiteral("другая копия программы запускается; повторите запуск");
            return false;
        }
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            if (error)
                *error = m_server->errorString();
            return false;
        }
    }
    // Connected only after listening succeeds.
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
    return true;
}

// nullopt means go on running; 0 means the command line was delivered; 1 means an error, printed
// to stderr and passed to tell.
std::optional<int> SingleInstance::startOrExit(const QStringList &arguments, const std::function<void(const QString &)> &tell,
                                               int timeoutMs)
{
    QString error;
    if (start(arguments, &error, timeoutMs))
        return std::nullopt;
    if (error.isEmpty())
        return 0;
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(error));
    if (tell)
        tell(error);
    return 1;
}

bool SingleInstance::nobodyListens(int timeoutMs) const
{
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(timeoutMs))
        return false;
    // A timeout or any other error counts as someone listening, so the socket of a copy still
    // starting is not removed.
    return probe.error() == QLocalSocket::ServerNotFoundError ||
           probe.error() == QLocalSocket::ConnectionRefusedError;
}

QByteArray SingleInstance::encodeMessage(const QStringList &arguments)
{
    QByteArray payload;
    {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << arguments;
    }
    // An empty result means too long; handOver reports it as a failure.
    if (payload.size() > kMaxMessage)
        return QByteArray();
    QByteArray message;
    {
        QDataStream stream(&message, QIODevice::WriteOnly);
        stream << qint32(payload.size());
    }
    return message + payload;
}

// Fewer than 4 bytes, or fewer than 4 + size, is Incomplete: a size of 10 with 8 bytes read waits
// for more. A negative or oversized size, or a list that does not fill exactly size bytes, is Bad,
// and bytes after the message are ignored.
SingleInstance::Decoded SingleInstance::decodeMessage(const QByteArray &bytes, QStringList *arguments)
{
    if (bytes.size() < 4)
        return Decoded::Incomplete;
    const qint32 size = qFromBigEndian<qint32>(bytes.constData());
    if (size < 0 || size > kMaxMessage)
        return Decoded::Bad;
    if (bytes.size() < 4 + size)
        return Decoded::Incomplete;
    const std::optional<QStringList> read = readList(QByteArrayView(bytes).sliced(4, size));
    if (!read)
        return Decoded::Bad;
    if (arguments)
        *arguments = *read;
    return Decoded::Complete;
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList &arguments, int timeoutMs, QString *why)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs)) {
        // Only these two errors mean no copy runs; anything else is Failed, so start does not
        // listen in place of a copy that is there.
        if (socket.error() == QLocalSocket::ServerNotFoundError ||
            socket.error() == QLocalSocket::ConnectionRefusedError)
            return HandOver::NoServer;
        *why = QStringLiteral("запущенная копия программы не отвечает: ") + socket.errorString();
        return HandOver::Failed;
    }
    const QByteArray message = encodeMessage(arguments);
    if (message.isEmpty()) {
        *why = QStringLiteral("командная строка длиннее, чем принимает запущенная копия (%1 байт)").arg(kMaxMessage);
        return HandOver::Failed;
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        *why = QStringLiteral("запущенная копия не принимает командную строку: ") + socket.errorString();
        return HandOver::Failed;
    }
    // Wait for the running copy to say it has the command line.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            *why = QStringLiteral("запущенная копия не приняла командную строку: ") + socket.errorString();
            return HandOver::Failed;
        }
    }
    if (socket.read(1).at(0) != kAck) {
        *why = QStringLiteral("запущенная копия отказалась принять командную строку");
        return HandOver::Failed;
    }
    return HandOver::Delivered;
}

bool SingleInstance::runs(const QString &name, int timeoutMs)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    // True when anything accepts the connection within the timeout.
    return probe.waitForConnected(timeoutMs);
}

std::optional<QString> SingleInstance::ask(const QString &name, const QStringList &question, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return std::nullopt;
    socket.write(encodeMessage(QStringList{questionMark()} + question));
    if (!socket.waitForBytesWritten(timeoutMs))
        return std::nullopt;
    QByteArray reply;
    for (;;) {
        QStringList answer;
        // A lone ACK carries no reply yet, so the reply needs more than one byte; value(0) gives
        // an empty text when the reply list is empty.
        if (reply.size() > 1 && reply.at(0) == kAck) {
            switch (decodeMessage(reply.mid(1), &answer)) {
            case Decoded::Complete:
                return answer.value(0);
            case Decoded::Bad:
                return std::nullopt;
            case Decoded::Incomplete:
                break;
            }
        } else if (!reply.isEmpty() && reply.at(0) != kAck) {
            return std::nullopt;
        }
        if (!socket.waitForReadyRead(timeoutMs))
            return std::nullopt;
        reply += socket.readAll();
    }
}

void SingleInstance::serve()
{
    // Takes every pending connection, and each socket is deleted once it disconnects.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QStringList arguments;
            // peek leaves the bytes in the socket, so a message split over several readyRead
            // signals is decoded whole on a later one; readAll then drops it.
            switch (decodeMessage(socket->peek(socket->bytesAvailable()), &arguments)) {
            case Decoded::Incomplete:
                return;
            case Decoded::Bad:
                socket->abort();
                return;
            case Decoded::Complete:
                break;
            }
            socket->readAll();
            // The receipt goes out before received is emitted, so the starting copy can exit
            // without waiting for the handler.
            socket->write(&kAck, 1);
            if (!arguments.isEmpty() && arguments.first() == questionMark()) {
                // A question is answered through m_answer, or with an empty text when none is set,
                // and is never emitted as a command line.
                const QString answer = m_answer ? m_answer(arguments.mid(1)) : QString();
                socket->write(encodeMessage({answer}));
                socket->flush();
                return;
            }
            socket->flush();
            Q_EMIT received(arguments);
        });
    }
}
