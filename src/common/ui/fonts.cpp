/*
 * Builds every window font from a fallback list of families, the Windows family first and its free
 * look-alikes after it, so that Qt uses the first one installed. pixels() and points() start from
 * the same font, bold or not, and differ only in how they set the size. bold() takes an existing
 * font instead and only makes it bold, keeping its size unless a positive pixel size is given.
 */
#include "common/ui/fonts.h"

#include <QStringList>

namespace fonts {

namespace {

QStringList familiesOf(Family family)
{
    switch (family) {
    case Family::ArialNarrow:
        return {QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"),
                QStringLiteral("DejaVu Sans Condensed")};
    case Family::Mono:
        return {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
    case Family::SansSerif:
        return {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    case Family::Arial:
        // Arial is handled after the switch, so any value outside the listed cases also gets the
        // Arial list.
        break;
    }
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
}

QFont of(Family family, bool bold)
{
    QFont font;
    font.setFamilies(familiesOf(family));
    // The typewriter hint lets Qt fall back to some fixed-pitch font when none of the three
    // families is installed, so columns still line up.
    if (family == Family::Mono)
        font.setStyleHint(QFont::TypeWriter);
    font.setBold(bold);
    return font;
}

} // namespace

QFont pixels(Family family, int size, bool bold)
{
    QFont font = of(family, bold);
    font.setPixelSize(size);
    return font;
}

QFont points(Family family, int size, bool bold)
{
    QFont font = of(family, bold);
    font.setPointSize(size);
    return font;
}

QFont bold(QFont base, int size)
{
    base.setBold(true);
    if (size > 0)
        base.setPixelSize(size);
    return base;
}

} // namespace fonts
