#pragma once
// Command line of the virtual device: the profile, the link, pacing and the
// fault options that make it misbehave on purpose.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Which requests (1-based, counted over the whole run) a fault applies to:
// "3", "2-5", "4+" (4 and all later), or a comma list of these.
class RequestSet
{
public:
    static bool parse(const QString &text, RequestSet *out);
    bool contains(int request) const;
    bool isEmpty() const { return m_ranges.isEmpty(); }

private:
    QList<QPair<int, int>> m_ranges; // inclusive; second -1 = open
};

struct FaultOptions
{
    int dropReplies = 0;      // the first N replies are not sent
    QString loseReply;        // the reply to the first request that matches this pattern is not sent
    int silentAfter = -1;     // no reply at all after this many requests
    int splitPieces = 1;      // each reply in this many pieces...
    int splitGapMs = 0;       // ...with this gap between them
    RequestSet lfInside;      // line feed in the middle of the reply, none at its end
    RequestSet noLineFeed;    // reply without its line feed
    RequestSet errorReply;    // "ERROR" instead of the reply
    RequestSet nulReply;      // a single NUL byte instead of the reply
    RequestSet badCrc;        // Modbus reply, or a samples block, with a wrong checksum
    int exceptionCode = 0;    // Modbus exception reply with this code...
    RequestSet exceptionOn;   // ...to these requests
    int lateIdMs = 0;         // identification answered this late
    int strayMs = 0;          // stray bytes after this long idle
    int busyCount = 0;        // recorder answers "Busy" this many times
    int recordError = 0;      // download of this record (1-based in the list) ends in "Error"
    QString faultsOn;         // counted requests: only this Modbus function or text command
    int unplugAfter = -1;     // the line is closed after this many requests...
    int replugMs = -1;        // ...and a new one opened after this long (-1: never)
};

struct Options
{
    QString profileDir;
    bool modbus = false;
    int address = 0; // 0: the profile's Modbus address
    QString symlink;
    QString logFile;
    int paceBaud = 0;
    int turnaroundMs = 0;
    FaultOptions faults;
};

enum class ParseResult { Run, Help, Error };

// Reads the arguments (without the program name handled by the caller).
ParseResult parseOptions(const QStringList &arguments, Options *options, QString *message);
