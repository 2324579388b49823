/*
 * Turns the command line into Options: the profile, the line protocol and timing, and the fault
 * injection settings. QCommandLineParser handles the syntax; each value is then checked here. The
 * first bad value ends parsing with a message naming the option, and the caller's Options stay
 * untouched. RequestSet holds request-number ranges such as "1,4-6" or "4+" for the per-request
 * faults, and contains tells whether a request number falls in one of them. The fault options are
 * hidden from the generated help and explained by a separate text appended to it.
 */
#include "options.h"

#include "common/programdata.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

bool RequestSet::parse(const QString &text, RequestSet *out)
{
    RequestSet set;
    // Empty parts are skipped, so "1,,3" is the same as "1,3". For example, "2-5,8+" gives the
    // ranges {2,5} and {8,-1}.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok1 = true, ok2 = true;
        int first = 0, last = 0;
        if (part.endsWith(QLatin1Char('+'))) {
            first = part.chopped(1).toInt(&ok1);
            // -1 marks a range with no upper end.
            last = -1;
        } else if (part.contains(QLatin1Char('-'))) {
            first = part.section(QLatin1Char('-'), 0, 0).toInt(&ok1);
            // The second part is everything after the first dash. So "2-5-7" leaves "5-7", which
            // fails to parse, and "-3" has an empty first part, which fails too.
            last = part.section(QLatin1Char('-'), 1).toInt(&ok2);
        } else {
            first = last = part.toInt(&ok1);
        }
        // A single bad part rejects the whole set, and numbers below 1 are refused.
        if (!ok1 || !ok2 || first < 1 || (last != -1 && last < first))
            return false;
        set.m_ranges.append({first, last});
    }
    // A text made only of commas yields no ranges and is refused; out is written only on success.
    if (set.m_ranges.isEmpty())
        return false;
    *out = set;
    return true;
}

bool RequestSet::contains(int request) const
{
    for (const auto &r : m_ranges)
        if (request >= r.first && (r.second == -1 || request <= r.second))
            return true;
    return false;
}

static const char *const kFaultHelp = R"(
Requests are counted from 1 over the whole run, text lines and Modbus frames
alike. SET is "3", "2-5", "4+" (4 and every later one) or a list "1,4-6".
With --faults-on only the matching requests are counted and faulted.

Fault options:
  --faults-on WHAT    count only requests of this Modbus function (5) or text
                      command (TIMESET); the others are answered normally
  --drop N            the first N replies are not sent (the device stays silent)
  --lose-reply RE     the reply to the first request whose logged line (text,
                      or Modbus hex as in --log) matches the regular expression
                      RE is not sent; the request itself is carried out
  --silent-after K    requests after the K-th get no reply at all
  --split P[:MS]      every reply is sent in P pieces, MS ms apart (default 50)
  --lf-inside SET     the line feed is put in the middle of the reply text and
                      none is sent at its end (a piece that holds a line feed
                      that is not its last byte)
  --no-lf SET         the reply is sent without its line feed
  --error-reply SET   the reply is "ERROR"
  --nul-reply SET     the reply is one NUL byte and a line feed
  --bad-crc SET       Modbus: the reply's checksum is wrong; text: the CRC of a
                      samples block ("GETSMPLS") is wrong
  --exception C:SET   Modbus: exception reply with code C instead of the reply
  --late-id MS        GETID and the Modbus name read are answered MS ms late
                      (150 is past the configurator's identification window)
  --stray MS          after MS ms without traffic, two stray bytes are sent
  --busy N            the next N signal recorder requests get "Busy" (Modbus:
                      status 1)
  --record-error N    the download of record N (1 = first in the list) ends in
                      "Error" after the first block (Modbus: status 2)
  --unplug K[:MS]     after the reply to request K the pseudo-terminal is
                      closed (unplugged); with MS a new one is opened MS ms
                      later, its path printed and the --symlink moved to it

Signals: SIGTERM and SIGINT stop the device; so does the end of standard input
when it is a pipe or a terminal. SIGUSR1 unplugs and replugs the line.
)";

static bool toInt(const QString &text, int min, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // out is written only when the value parses and is at least min.
    if (!ok || v < min)
        return false;
    *out = v;
    return true;
}

// "A[:B]" with B optional; B keeps its value when absent.
static bool toPair(const QString &text, int *a, int *b)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // More than one colon, or a negative or non-numeric A, is refused.
    if (parts.size() > 2 || !toInt(parts[0], 0, a))
        return false;
    // "4:100" sets a to 4 and b to 100. "4" leaves b as it was. "4:" has an empty B and fails,
    // after a has already been written.
    return parts.size() == 1 || toInt(parts[1], 0, b);
}

ParseResult parseOptions(const QStringList &arguments, Options *options, QString *message)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "A virtual protection relay on a pseudo-terminal. It serves the text protocol (\"USB\")\n"
        "or Modbus RTU from a device profile and prints the slave path as its first line."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    p.addOption(help);
    struct Opt { const char *name; const char *value; const char *text; };
    // An entry with no text is a fault option, explained in kFaultHelp instead.
    const Opt opts[] = {
        {"profile", "DIR", "Profile folder (see profiles/README.md), or the name of a shipped\n"
                            "profile such as \"demo\". Required."},
        {"link", "usb|modbus", "Protocol on the line (default usb)."},
        {"address", "N", "Modbus station address 1-247 (default: the profile's)."},
        {"symlink", "PATH", "Make PATH a symbolic link to the slave."},
        {"log", "FILE", "Write every command line or Modbus frame (hex) received."},
        {"pace", "BAUD", "Send replies at the line rate of BAUD (10 bits a byte)."},
        {"turnaround", "MS", "Wait MS ms before each reply."},
        {"drop", "N", nullptr},
        {"lose-reply", "RE", nullptr},
        {"silent-after", "K", nullptr},
        {"split", "P[:MS]", nullptr},
        {"lf-inside", "SET", nullptr},
        {"no-lf", "SET", nullptr},
        {"error-reply", "SET", nullptr},
        {"nul-reply", "SET", nullptr},
        {"bad-crc", "SET", nullptr},
        {"exception", "C:SET", nullptr},
        {"late-id", "MS", nullptr},
        {"stray", "MS", nullptr},
        {"busy", "N", nullptr},
        {"record-error", "N", nullptr},
        {"unplug", "K[:MS]", nullptr},
        {"faults-on", "WHAT", nullptr},
    };
    for (const Opt &o : opts) {
        // Every option is given a value name, so each one takes a value and only --help is a plain
        // flag.
        QCommandLineOption option(QString::fromLatin1(o.name), QString::fromLatin1(o.text), QString::fromLatin1(o.value));
        if (!o.text) // the fault options have their own section of the help
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        p.addOption(option);
    }
    // Parser errors, such as an unknown option or a missing value, are reported with the parser's
    // own text.
    if (!p.parse(arguments)) {
        *message = p.errorText();
        return ParseResult::Error;
    }
    if (p.isSet(help)) {
        *message = p.helpText() + QString::fromLatin1(kFaultHelp);
        return ParseResult::Help;
    }
    auto bad = [&](const char *name) {
        *message = QStringLiteral("invalid value for --%1: %2")
                       .arg(QLatin1String(name), p.value(QString::fromLatin1(name)));
        return ParseResult::Error;
    };
    auto val = [&](const char *name) { return p.value(QString::fromLatin1(name)); };
    auto set = [&](const char *name) { return p.isSet(QString::fromLatin1(name)); };

    Options o;
    o.profileDir = val("profile");
    if (o.profileDir.isEmpty()) {
        *message = QStringLiteral("--profile DIR is required (see --help)");
        return ParseResult::Error;
    }
    // A bare name that is no folder here names a profile shipped with the program.
    if (!o.profileDir.contains(QLatin1Char('/')) && !QFileInfo(o.profileDir).isDir())
        o.profileDir = profilesFolder() + o.profileDir;
    if (set("link")) {
        if (val("link") != QLatin1String("usb") && val("link") != QLatin1String("modbus"))
            return bad("link");
        // Any value other than usb or modbus is refused, case included.
        o.modbus = val("link") == QLatin1String("modbus");
    }
    // Station addresses run from 1 to 247. Without the option, main replaces an address of 0 with
    // the profile's.
    if (set("address") && (!toInt(val("address"), 1, &o.address) || o.address > 247))
        return bad("address");
    o.symlink = val("symlink");
    o.logFile = val("log");
    // The baud rate must be at least 1, and a turnaround of 0 is allowed.
    if (set("pace") && !toInt(val("pace"), 1, &o.paceBaud))
        return bad("pace");
    if (set("turnaround") && !toInt(val("turnaround"), 0, &o.turnaroundMs))
        return bad("turnaround");

    FaultOptions &f = o.faults;
    if (set("drop") && !toInt(val("drop"), 0, &f.dropReplies))
        return bad("drop");
    if (set("lose-reply")) {
        f.loseReply = val("lose-reply");
        if (!QRegularExpression(f.loseReply).isValid())
            return bad("lose-reply");
    }
    if (set("silent-after") && !toInt(val("silent-after"), 0, &f.silentAfter))
        return bad("silent-after");
    if (set("split")) {
        // The gap is set to 50 before parsing, so "3" alone means 3 pieces 50 ms apart and "3:20"
        // means 20 ms.
        f.splitGapMs = 50;
        if (!toPair(val("split"), &f.splitPieces, &f.splitGapMs) || f.splitPieces < 1)
            return bad("split");
    }
    // These five options take a plain SET and share one parse loop.
    const QPair<const char *, RequestSet *> sets[] = {{"lf-inside", &f.lfInside}, {"no-lf", &f.noLineFeed},
                                                      {"error-reply", &f.errorReply}, {"nul-reply", &f.nulReply},
                                                      {"bad-crc", &f.badCrc}};
    for (const auto &s : sets)
        if (set(s.first) && !RequestSet::parse(val(s.first), s.second))
            return bad(s.first);
    if (set("exception")) {
        const QString v = val("exception");
        // The code is everything before the first colon and must be 1 to 255; the set is
        // everything after it. For example, "4:2-5" gives code 4 on requests 2 to 5. Without a
        // colon the set is empty and is refused.
        if (!toInt(v.section(QLatin1Char(':'), 0, 0), 1, &f.exceptionCode) || f.exceptionCode > 255 ||
            !RequestSet::parse(v.section(QLatin1Char(':'), 1), &f.exceptionOn))
            return bad("exception");
    }
    if (set("late-id") && !toInt(val("late-id"), 0, &f.lateIdMs))
        return bad("late-id");
    // The stray delay must be at least 1 ms, and record numbers start at 1 for the first record.
    if (set("stray") && !toInt(val("stray"), 1, &f.strayMs))
        return bad("stray");
    if (set("busy") && !toInt(val("busy"), 0, &f.busyCount))
        return bad("busy");
    if (set("record-error") && !toInt(val("record-error"), 1, &f.recordError))
        return bad("record-error");
    // The --faults-on value is stored without checks and stays empty when the option is absent.
    f.faultsOn = val("faults-on");
    // K must be at least 1. Without ":MS", replugMs keeps the value it already has.
    if (set("unplug") && (!toPair(val("unplug"), &f.unplugAfter, &f.replugMs) || f.unplugAfter < 1))
        return bad("unplug");
    *options = o;
    // Options reach the caller only after every value has passed.
    return ParseResult::Run;
}
