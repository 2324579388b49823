#include "link/qtserialport.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

namespace {

QSerialPort::Parity toQt(Parity parity)
{
    switch (parity) {
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::None: break;
    }
    return QSerialPort::NoParity;
}

// A pseudo-terminal (a virtual device, perhaps behind a symbolic link) has no
// line: it refuses parity and modem lines, and neither matters on it.
bool isPseudoTerminal(const QString &name)
{
    return QFileInfo(name).canonicalFilePath().startsWith("/dev/pts/");
}

// QSerialPort says "permission" both for a port another program holds (locked
// or opened exclusively) and for one the user may not open: the file's own
// access rights tell the two apart.
PortError openErrorOf(const QSerialPort &port, const QString &name)
{
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError: return PortError::Missing;
    case QSerialPort::OpenError: return PortError::Busy;
    case QSerialPort::PermissionError: {
#ifdef Q_OS_UNIX
        const QFileInfo file(name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name);
        if (file.exists() && !(file.isReadable() && file.isWritable()))
            return PortError::Denied;
#else
        Q_UNUSED(name);
#endif
        return PortError::Busy;
    }
    default: return PortError::Other;
    }
}

} // namespace

QtSerialPort::QtSerialPort(QObject *parent) : SerialPort(parent) {}

QtSerialPort::~QtSerialPort()
{
    ReleasePort();
}

QStringList QtSerialPort::availablePorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.portName());
    for (const QString &path : qEnvironmentVariable("VLM_EXTRA_PORTS").split(':', Qt::SkipEmptyParts))
        names.append(path.trimmed());
    names.removeAll(QString());
    names.removeDuplicates();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QStringList QtSerialPort::ListPorts()
{
    return availablePorts();
}

bool QtSerialPort::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool QtSerialPort::applyLineSettings()
{
    bool ok = m_port->setBaudRate(bitrates::rate(m_rateIndex)) && m_port->setDataBits(QSerialPort::Data8)
              && m_port->setStopBits(QSerialPort::OneStop) && m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->setParity(toQt(m_parity)) && !isPseudoTerminal(m_name))
        ok = false;
    if (m_port->isOpen()) {
        // A pseudo-terminal has no modem lines and refuses these: not an error.
        m_port->setDataTerminalReady(false);
        m_port->setRequestToSend(false);
        m_port->clearError();
    }
    return ok;
}

bool QtSerialPort::OpenPort(const QString &name, int rateIndex, Parity parity)
{
    if (isOpen() && name == m_name && rateIndex == m_rateIndex && parity == m_parity) {
        m_openError = PortError::None;
        return true;
    }
    if (m_port && name != m_name)
        ReleasePort();
    m_name = name;
    m_rateIndex = rateIndex;
    m_parity = parity;
    if (isOpen()) {
        m_openError = PortError::None;
        if (applyLineSettings())
            return true;
        m_openError = PortError::Other;
        return false;
    }
    if (!m_port) {
        m_port = new QSerialPort(this);
        connect(m_port, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
        connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
            if (error == QSerialPort::ResourceError)
                Q_EMIT Lost();
        });
    }
    m_port->setPortName(name);
    m_openError = PortError::None;
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_openError = openErrorOf(*m_port, name);
        ReleasePort();
        return false;
    }
    if (!applyLineSettings()) {
        m_openError = PortError::Other;
        ReleasePort();
        return false;
    }
    m_port->clear();
    return true;
}

void QtSerialPort::ReleasePort()
{
    if (!m_port)
        return;
    QSerialPort *port = m_port;
    m_port = nullptr;
    port->disconnect(this);
    if (port->isOpen())
        port->close();
    port->deleteLater();
}

bool QtSerialPort::Purge()
{
    if (!isOpen())
        return false;
    m_port->readAll(); // what Qt has already taken from the driver
    return m_port->clear(QSerialPort::AllDirections);
}

qint64 QtSerialPort::Write(const QByteArray &bytes)
{
    if (!isOpen())
        return -1;
    const qint64 written = m_port->write(bytes);
    if (written < 0)
        return -1;
    // Bounded as a Windows port would be: 100 ms a byte plus one second.
    m_port->waitForBytesWritten(int(qMin<qint64>(1000 + 100 * bytes.size(), 60000)));
    return written;
}

QByteArray QtSerialPort::Read(qint64 count)
{
    if (!isOpen() || count <= 0)
        return {};
    return m_port->read(count);
}

qint64 QtSerialPort::InputCount() const
{
    return isOpen() ? m_port->bytesAvailable() : 0;
}

bool QtSerialPort::waitForBytes(int ms)
{
    if (!isOpen())
        return false;
    if (m_port->bytesAvailable() > 0)
        return true;
    m_port->waitForReadyRead(ms);
    return isOpen() && m_port->bytesAvailable() > 0;
}

void QtSerialPort::onReadyRead()
{
    // QSerialPort itself does not nest readyRead; keep the same promise for
    // bytes that come in while a receiver sits in a dialog.
    if (m_announcing || !isOpen())
        return;
    const qint64 count = m_port->bytesAvailable();
    if (count <= 0)
        return;
    m_announcing = true;
    Q_EMIT BytesArrived(count);
    m_announcing = false;
}
