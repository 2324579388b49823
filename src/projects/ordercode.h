#pragma once
// Device settings files as the project editor sees them: the order code and its
// cells, and the rewrite that stamps a device's place, serial number and order
// code into a copy of a settings file. Everything else in the file is left as it is.
#include "common/pathini.h"

#include <QChar>
#include <QList>
#include <QString>

// One position of the order code and the letters admissible there.
struct TCell
{
    int pos = 0; // 1-based character position
    QList<QChar> letters;
};

// The order code being edited.
struct TOrderData
{
    QString code;
    QList<TCell> cells;

    void clear()
    {
        code.clear();
        cells.clear();
    }
};


// Fills order from a settings file (".suz" or ".xml"). A file that cannot be
// read leaves order empty and returns false.
bool LoadOrderCode(const QString &path, TOrderData &order);

// Writes target from source with the names of place, the serial number ending
// number (NNNN) and order's code. An empty order code leaves the file's code as
// it is. False when the source cannot be read or holds nothing, or the target
// cannot be written (it is then left as it was).
bool RewriteConfiguration(const QString &source, const QString &target, const DevicePlaceNames &place,
                          const QString &number, const TOrderData &order);

// The serial number with its last four characters replaced by number; an empty
// one becomes eight zeros followed by number.
QString serialWithEnding(const QString &serial, const QString &number);

// The entry of the number field: a whole number padded to four digits, or
// "11111" when the text is not a whole number of at most four digits.
QString deviceEntryFromText(const QString &text);
inline constexpr const char kNotANumber[] = "11111";
