#pragma once
// The one way tests and benchmarks start vdevice: the built program with the
// demo profile unless the arguments name another, waiting for the first line
// it prints (the path of its pseudo-terminal).
#include <QProcess>
#include <QString>
#include <QStringList>

class VDeviceProcess
{
public:
    ~VDeviceProcess() { stop(); }

    // Starts it and waits for its line; false when it did not start or print one.
    bool start(const QStringList &args);
    // Starts it with exactly these arguments, without waiting (a test of its
    // own command line reads the exit).
    void launch(const QStringList &args);
    // The next path it prints (after a simulated replug); empty on timeout.
    QString nextPath(int timeoutMs = 5000);
    // Ends it: the end of its input, then SIGTERM, then kill.
    void stop();

    QString path() const { return m_path; }
    QProcess &process() { return m_process; }
    static QString demoProfile();

private:
    QProcess m_process;
    QString m_path;
};
