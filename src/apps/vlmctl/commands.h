#pragma once
// The table of vlmctl's commands. One file per command (cmd_*.cpp).
#include "cli.h"

#include <span>

int runConvert(const QStringList &args);
int runCheck(const QStringList &args);
int runReport(const QStringList &args);
int runMap(const QStringList &args);
int runInfo(const QStringList &args);
int runReadSettings(const QStringList &args);
int runWriteSettings(const QStringList &args);
int runRecords(const QStringList &args);

inline std::span<const cli::Command> commands()
{
    static const cli::Command table[] = {
        {"convert", "IN OUT", "plain XML <-> container (.suz .sme .smr .slg), by the extensions", runConvert},
        {"check", "FILE", "read a settings file (.suz .xml) and compute its interdependencies", runCheck},
        {"report", "FILE -o OUT", "the settings report of a settings file", runReport},
        {"map", "FILE -o OUT", "the Modbus memory map of a settings file", runMap},
        {"info", "[connection options]", "the device's identity beside --config's", runInfo},
        {"read-settings", "OUT [connection options]", "read all settings of the device into OUT (.suz or .xml)", runReadSettings},
        {"write-settings", "IN [connection options]", "write the settings file IN into the device and read them back", runWriteSettings},
        {"records", "list|start|delete-all|download N|all OUTDIR [--format 1991|2013] [--data ascii|binary] [connection options]",
         "the signal recorder: list, start, delete all, download records as COMTRADE files", runRecords},
    };
    return table;
}
