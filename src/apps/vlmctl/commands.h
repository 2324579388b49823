/*
 * Declares one entry function per vlmctl command and a static table binding each command name to
 * its usage text, one-line summary and runner. main prints every row for help and dispatches the
 * first argument through cli::find, handing the runner the remaining arguments. A device command
 * passes its own name to parseWithFile, which looks the row up again to print its usage, so that
 * string must match the table's name. loadSettingsFile is shared by the commands that open a
 * settings file.
 */
#pragma once
// The table of vlmctl's commands. One file per command (cmd_*.cpp).
#include "apps/vlmctl/cli.h"

#include <span>

class Configuration;

// Loads a settings file as the configurator opens it; on failure the
// system's messages go to stderr and false.
bool loadSettingsFile(Configuration &config, const QString &path);

// Each runner gets the arguments after the command name and returns the exit code, which main
// returns as it is.
int runConvert(const QStringList &args);
int runCheck(const QStringList &args);
int runReport(const QStringList &args);
int runMap(const QStringList &args);
int runInfo(const QStringList &args);
int runReadSettings(const QStringList &args);
int runWriteSettings(const QStringList &args);
int runEvents(const QStringList &args);
int runMeasure(const QStringList &args);
int runMeasureMap(const QStringList &args);
int runClock(const QStringList &args);
int runControl(const QStringList &args);
int runRecords(const QStringList &args);
int runRecordsPlot(const QStringList &args);
int runCompare(const QStringList &args);

// The table is a function-local static built on the first call, so the returned span stays valid
// for the whole run.
inline std::span<const cli::Command> commands()
{
    // Row order is the order help lists the commands; each row holds the name, usage, summary and
    // runner in that order.
    static const cli::Command table[] = {
        {"convert", "IN OUT", "plain XML <-> container (.suz .sme .smr .slg), by the extensions", runConvert},
        {"check", "FILE", "read a settings file (.suz .xml) and compute its interdependencies", runCheck},
        {"report", "FILE -o OUT", "the settings report of a settings file", runReport},
        {"map", "FILE -o OUT", "the Modbus memory map of a settings file", runMap},
        {"info", "[connection options]", "the device's identity beside --config's", runInfo},
        {"read-settings", "OUT [connection options]", "read all settings of the device into OUT (.suz or .xml)", runReadSettings},
        {"write-settings", "IN [--no-as-found] [connection options]", "write the settings file IN into the device (its settings as found kept beside IN first) and read them back", runWriteSettings},
        {"events", "read OUT [--new] | delete-day YYYY-MM-DD | delete-all [connection options] | export IN OUT.txt",
         "the device's events into an event file (.slg .xml), deleting them, an event file as text", runEvents},
        {"measure", "[--count N] [--interval MS] [--work DIR] [connection options]", "poll the measurements, checks and clock N times (description: DIR/VLM.smr)", runMeasure},
        {"measure-map", "-o OUT [--description FILE.smr] [--work DIR] [connection options]", "the measurement memory map, from a stored description or the device's", runMeasureMap},
        {"clock", "get | set [--now | \"YYYY-MM-DD HH:MM:SS\"] [connection options]", "read or set the device clock", runClock},
        {"control", "status | on | off | choose ROW CHOICE | reset-relays | reset-leds [connection options]", "the breaker and control panel (Modbus; select, then operate)", runControl},
        {"records", "list|start|delete-all|download N|all OUTDIR [--format 1991|2013] [--data ascii|binary] [connection options]"
                    " | plot IN.CFG -o OUT.png [--from MS] [--to MS] [--channels A,B,...] [--secondary] [--width PX] [--height PX]",
         "the signal recorder: list, start, delete all, download records as COMTRADE files; draw a stored record", runRecords},
        {"compare", "A B [-o OUT] [--format txt|csv] [--all] [--any-type] [connection options]",
         "compare two settings files, or one with the device (the word device for A or B); exit 0 same, 1 different, 2 failure",
         runCompare},
    };
    return table;
}
