#pragma once
// The table of vlmctl's commands. One file per command (cmd_*.cpp).
#include "cli.h"

#include <span>

int runConvert(const QStringList &args);

inline std::span<const cli::Command> commands()
{
    static const cli::Command table[] = {
        {"convert", "IN OUT", "plain XML <-> container (.suz .sme .smr .slg), by the extensions", runConvert},
    };
    return table;
}
