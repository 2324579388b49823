#pragma once
// A record as COMTRADE files: the configuration (".CFG"), the data (".DAT")
// and the information file (".INF"). Two forms:
// - 1991: the configurator's own layout, Windows-1251, ASCII data;
// - 2013: revision year 2013 with 13-field analog lines, dd/mm/yyyy dates,
//   the time multiplier and the time-zone lines, UTF-8, BINARY or ASCII data.
// Both list the analog channels first, then one status channel per recorded
// bit, so that the counts agree with the data's columns.
#include "recorder/oscconfig.h"
#include "recorder/recorddata.h"

#include <QByteArray>
#include <QString>

struct ComtradeFormat
{
    enum Revision { Rev1991, Rev2013 };
    Revision revision = Rev1991;
    bool binary = true;        // 2013 only: BINARY data, else ASCII
    int utcOffsetMinutes = 0;  // 2013 only: the zone of the device's clock

    // "1991" / "2013", "binary" / "ascii" as the settings and the command line write them.
    static bool parseRevision(const QString &text, Revision *out);
    static QString revisionName(Revision revision);
};

struct RecordToStore
{
    const TOscCfg &cfg;
    const RecordData &data;
    QString deviceName;
    QString station;  // the connection's name
    QString reason;   // the start reason
    bool complete = true;
};

struct ComtradeFiles
{
    QByteArray cfg, dat, inf;
};

ComtradeFiles buildComtrade(const RecordToStore &record, const ComtradeFormat &format);

// A text as one field of a configuration line: no field separator, no line break.
QString comtradeField(const QString &text);

// The form of new files, kept in Config.ini ("[COMTRADE]", "Revision" 1991 or
// 2013, "Data" BINARY or ASCII); 1991 when the file says nothing.
ComtradeFormat loadComtradeFormat(const QString &iniPath);
bool saveComtradeFormat(const QString &iniPath, const ComtradeFormat &format);

// The ".INF" line that marks a record whose download broke off.
QString partialRecordKey(); // "Record_Status=Partial"
