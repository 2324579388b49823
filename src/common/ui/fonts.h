#pragma once
// The one way the windows build their fonts: the Windows family first, then
// its free look-alikes, so that a window keeps its proportions where the
// family is missing.
#include <QFont>

namespace fonts {

enum class Family {
    Arial,
    ArialNarrow,
    SansSerif, // "Microsoft Sans Serif", the settings rows
    Mono,      // "Courier New", lines that keep their columns
};

// A font of the family, its size in pixels.
QFont pixels(Family family, int size, bool bold = false);
// The same with the size in points.
QFont points(Family family, int size, bool bold = false);
// base made bold, and of size pixels when given (a caption over the text).
QFont bold(QFont base, int size = 0);

} // namespace fonts
