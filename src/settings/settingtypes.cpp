/*
 * Maps line types to and from their names in a settings description, and finds a drop-down choice
 * by value or by label. Each lookup is a linear scan that returns the first match.
 */
#include "settings/settingtypes.h"

#include <array>

namespace {

const std::array<const char *, 10> kTypeNames = {"",         "sel",      "float",  "string",  "bitfield",
                                                 "phases",   "discrete", "msrInp", "listSel", "orderCode"};

} // namespace

TLineType lineTypeFromName(const QString &type)
{
    for (int i = 1; i < int(kTypeNames.size()); ++i) {
        if (type == QLatin1String(kTypeNames[i]))
            return TLineType(i);
    }
    return Fvoid;
}

QString lineTypeName(TLineType type)
{
    // A type outside 0..9 falls back to entry 0, the empty name of Fvoid, instead of reading past
    // the table.
    return QLatin1String(kTypeNames[type >= 0 && type < int(kTypeNames.size()) ? type : 0]);
}

QString LabelOfIdx(qint32 idx, const ChoiceList &choices)
{
    for (const TItems &c : choices) {
        if (c.idx == idx)
            return c.label;
    }
    return QString();
}

qint32 IdxOfLabel(const QString &label, const ChoiceList &choices)
{
    for (const TItems &c : choices) {
        if (c.label == label)
            return c.idx;
    }
    return -1;
}
