#pragma once
// One running copy per program and user. A later start hands its command line
// to the running copy, waits until that copy has taken it, and ends.
#include <QObject>
#include <QStringList>

#include <functional>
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
    // took the arguments (the caller then ends), or when a running copy did not
    // take them, or no server could be started (error says why).
    bool start(const QStringList &arguments, QString *error = nullptr, int timeoutMs = 5000);
    // start() for a program's main(): the exit code when this start ends here
    // (0 after a hand-over; 1 when neither worked, the reason on stderr and
    // told, so that a start from the desktop does not end unseen).
    std::optional<int> startOrExit(const QStringList &arguments, const std::function<void(const QString &reason)> &tell = {},
                                   int timeoutMs = 5000);

    // Another program asks the running copy a question (a list of words) and
    // gets one text back. Nothing when no copy runs or it does not answer.
    static std::optional<QString> ask(const QString &name, const QStringList &question, int timeoutMs = 2000);
    // True when a running copy listens under the name.
    static bool runs(const QString &name, int timeoutMs = 1000);
    // In the running copy: what answers the questions (none: an empty answer).
    using Answer = std::function<QString(const QStringList &question)>;
    // Prodex asks VLM before a device's files go: the answer is "1" when that
    // settings file is open there with unsaved changes.
    static QStringList unsavedQuestion(const QString &settingsFile)
    {
        return {QStringLiteral("unsaved"), settingsFile};
    }
    void setAnswer(Answer answer) { m_answer = std::move(answer); }

    // The hand-over message: the size of the serialised list (32 bits), then
    // the list. Bounded on both sides; encode gives nothing for a longer list.
    static constexpr qint32 kMaxMessage = 1 << 20;
    static QByteArray encodeMessage(const QStringList &arguments);
    enum class Decoded { Incomplete, Complete, Bad };
    static Decoded decodeMessage(const QByteArray &bytes, QStringList *arguments);

Q_SIGNALS:
    // In the running copy: the command line of a later start.
    void received(const QStringList &arguments);

private:
    enum class HandOver { NoServer, Delivered, Failed };
    HandOver handOver(const QStringList &arguments, int timeoutMs, QString *why);
    bool nobodyListens(int timeoutMs) const;
    void serve();

    QString m_name;
    QLocalServer *m_server = nullptr;
    Answer m_answer;
};
