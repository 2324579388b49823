#pragma once
// One running copy per program and user. A later start hands its command line
// to the running copy, waits until that copy has taken it, and ends.
#include <QObject>
#include <QStringList>

#include <optional>

class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // name: one per program and user, see nameFor().
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString nameFor(const QString &program);

    // True when this process is now the running copy. False when another copy
    // took the arguments (the caller then ends), or could not be reached and no
    // server could be started either (error says why).
    bool start(const QStringList &arguments, QString *error = nullptr, int timeoutMs = 5000);
    // start() for a program's main(): the exit code when this start ends here
    // (0 after a hand-over; 1, with the reason on stderr, when neither worked).
    std::optional<int> startOrExit(const QStringList &arguments);

Q_SIGNALS:
    // In the running copy: the command line of a later start.
    void received(const QStringList &arguments);

private:
    bool handOver(const QStringList &arguments, int timeoutMs);
    void serve();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
