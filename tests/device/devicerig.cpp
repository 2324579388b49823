/*
 * Test doubles that let the configurator's device session run end to end against a vdevice
 * process. VDevice starts the process and waits until the symbolic link to its port appears;
 * TestDialogs and TestHost record what the session shows and reports. DeviceRig builds a
 * DeviceSession over a real serial port aimed at that link, runs one operation inside a local
 * event loop until the host hears its end, and loads settings files into its configuration. A
 * VDevice must be started before its DeviceRig is built, because the constructor reads linkPath.
 */
#include "devicerig.h"

#include "link/qtserialport.h"
#include "settings/settingsload.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>

QString VDevice::demoProfile()
{
    return VDeviceProcess::demoProfile();
}

bool VDevice::start(const QString &link, const QStringList &extra, const QString &profile)
{
    // Id128 gives hex digits without braces; the first 12 name this run's files. A preset linkPath
    // is kept so a second device can take over the first one's link.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    if (linkPath.isEmpty())
        linkPath = QStringLiteral("/tmp/vlm-test-") + tag;
    logPath = QStringLiteral("/tmp/vlm-test-log-") + tag;
    QStringList args{"--profile", profile.isEmpty() ? demoProfile() : profile, "--link", link, "--symlink",
                     linkPath, "--log", logPath};
    if (!m_process.start(args + extra))
        return false;
    QElapsedTimer t;
    t.start();
    // Polls for up to 5000 ms in 10 ms sleeps, blocking the thread; false if the link never
    // appears.
    while (!QFileInfo(linkPath).isSymLink() && t.elapsed() < 5000)
        QThread::msleep(10);
    return QFileInfo(linkPath).isSymLink();
}

void VDevice::stop()
{
    m_process.stop();
    QFile::remove(logPath);
}

QString VDevice::log() const
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // NUL bytes are dropped and the text trimmed, so a log of one request compares equal to
    // "GETID".
    return QString::fromUtf8(file.readAll()).remove(QLatin1Char('\0')).trimmed();
}

DialogResult TestDialogs::ShowDialog(const DialogRequest &request)
{
    shown.append(request);
    if (onShow)
        onShow(request);
    // Notices answer Yes without using up a scripted answer; only questions consume the list.
    if (request.isNotice())
        return DialogResult::Yes;
    return answers.isEmpty() ? DialogResult::Cancel : answers.takeFirst();
}

bool TestDialogs::showed(const QString &text) const
{
    for (const DialogRequest &r : shown)
        if (r.text == text)
            return true;
    return false;
}

void TestHost::FinishOperation()
{
    enabled = true;
    ++finishes;
    if (onEnd)
        onEnd();
}

void TestHost::FailOperation()
{
    ++failures;
    // The failure is counted before FinishOperation, so onEnd, and run() after it, see the new
    // count.
    FinishOperation();
}

void TestHost::StepProgress(const QString &text)
{
    // An empty text resets the position and skips onStep; other steps stop at maximum, e.g. four
    // steps with maximum 3 leave position 3.
    if (text.isEmpty())
        position = 0;
    else if (position < maximum)
        ++position;
    if (!text.isEmpty() && onStep)
        onStep();
}

void TestHost::CompleteProgress()
{
    ++completions;
    // E.g. maximum 5 with position 3 adds 2 skipped steps.
    stepsSkipped += maximum - position;
    position = maximum;
}

DeviceRig::DeviceRig(VDevice &device, bool modbus)
{
    // The variable is set in the whole test process and is not cleared by the destructor.
    qputenv("VLM_EXTRA_PORTS", device.linkPath.toLocal8Bit());
    connection.settings.ModbusMode = modbus;
    connection.settings.TimeOut = QStringLiteral("1000"); // generous on a loaded machine
    connection.settings.usbPortName = connection.settings.modbusPortName = device.linkPath;
    connection.settings.modbusBitRate = QStringLiteral("115200");
    connection.AutoPort = false;
    clock = std::make_unique<SystemClock>();
    port = std::make_unique<QtSerialPort>();
    session = std::make_unique<DeviceSession>(*port, *clock, connection, dialogs, host, config);
    session->info.takeLinkParameters = false;
    // The writes of these tests go straight to the device; the as-found read
    // before a write has its own tests (vlmctl, the window).
    session->asFound.enabled = false;
}

DeviceRig::~DeviceRig()
{
    // The session is destroyed before the port is released.
    session.reset();
    port->ReleasePort();
}

bool DeviceRig::run(const std::function<void()> &start, int limitMs)
{
    QEventLoop loop;
    bool ended = false;
    // lost is true only when this run added a failure.
    const int failures = host.failures;
    host.onEnd = [&] {
        ended = true;
        loop.quit();
    };
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    start();
    // If start() already ended the operation, the loop is never entered; otherwise it would wait
    // for the timer.
    if (!ended)
        loop.exec();
    // The handler captures this frame's locals and must not outlive it.
    host.onEnd = nullptr;
    lost = host.failures > failures;
    return ended;
}

bool DeviceRig::load(const QString &path)
{
    const SettingsLoad load = LoadSettings(config, path, dialogs);
    // The file name is recorded only for a successful load, and the result reports whether links
    // were computed.
    if (load.loaded)
        config.setSettingsFileName(path);
    return load.linksComputed;
}
