#pragma once
// A small COMTRADE reader for the tests, written from the standard's
// description of the files (1991, 1999 and 2013 revisions), not from the
// program's writer: configuration lines, ASCII and BINARY data.
#include <QList>
#include <QString>
#include <QtGlobal>

struct ComtradeAnalog
{
    QString name, phase, circuit, unit;
    double a = 1, b = 0, skew = 0, min = 0, max = 0;
    double primary = 1, secondary = 1;
    QString ps;
};

struct ComtradeDigital
{
    QString name;
    QString normal;
};

struct ComtradeSample
{
    qint64 number = 0;
    qint64 timestamp = 0;
    QList<qint64> analog; // raw values
    QList<int> digital;
};

struct ComtradeRecording
{
    QString station, device;
    int revision = 1991;
    int total = 0, analogCount = 0, digitalCount = 0;
    QList<ComtradeAnalog> analog;
    QList<ComtradeDigital> digital;
    double lineFreq = 0;
    double rate = 0;
    qint64 endSample = 0;
    QString start, trigger;   // as "dd.mm.yyyy hh:mm:ss.ffffff"
    QString format;           // ASCII or BINARY
    double timeMult = 1;
    QList<ComtradeSample> samples;

    double value(int sample, int channel) const
    {
        return analog[channel].a * double(samples[sample].analog[channel]) + analog[channel].b;
    }
};

// Reads the configuration and its data file; false with a reason.
bool readComtrade(const QString &cfgPath, const QString &datPath, ComtradeRecording *out, QString *error);
