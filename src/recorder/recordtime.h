#pragma once
// The times of a record as texts: in the list, in file names and in the
// configuration files. Device time is seconds since 1 January 1970 in the
// device's local time, taken as it is (no zone shift).
#include <QString>
#include <QtGlobal>

namespace recordtime {

// "dd.mm.yyyy  hh:nn:ss.mmm", the list's key of a record.
QString listText(quint32 sec, int ms);
// "ddmmyyyy_hhnnssmmm", the base of a record's file names.
QString baseName(quint32 sec, int ms);
// "mm/dd/yy,hh:nn:ss.mmm000" (1991) and "dd/mm/yyyy,hh:nn:ss.mmm000" (2013).
QString comtrade1991(quint32 sec, int ms);
QString comtrade2013(quint32 sec, int ms);
// A time line of a configuration file of either form as a list text; empty
// when it is not one.
QString listTextFromComtrade(const QString &line);

} // namespace recordtime
