/*
 * Starts the built vdevice under QProcess and reads the pseudo-terminal path it prints as a line
 * on standard output. stop() escalates from closing its input, to terminate, to kill, waiting
 * after each step.
 */
#include "support/vdeviceprocess.h"

#include <QElapsedTimer>

QString VDeviceProcess::demoProfile()
{
    return QStringLiteral(VLM_SOURCE_DIR "/profiles/demo");
}

void VDeviceProcess::launch(const QStringList &args)
{
    m_path.clear();
    m_process.start(QStringLiteral(VLM_BIN_DIR "/vdevice"), args);
}

bool VDeviceProcess::start(const QStringList &args)
{
    QStringList all = args;
    // The demo profile is added only when the caller named no profile.
    if (!all.contains(QStringLiteral("--profile")))
        all << QStringLiteral("--profile") << demoProfile();
    launch(all);
    if (!m_process.waitForStarted(5000))
        return false;
    m_path = nextPath();
    return !m_path.isEmpty();
}

QString VDeviceProcess::nextPath(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Polls in 50 ms slices and gives up early once the process is no longer running.
    while (!m_process.canReadLine() && t.elapsed() < timeoutMs && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(50);
    if (!m_process.canReadLine())
        return {};
    m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    return m_path;
}

void VDeviceProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (m_process.waitForFinished(3000))
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(1000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}
