#pragma once
// One virtual protection terminal: its identity and access, clock, breaker,
// settings, measurements, event log and signal recorder, loaded from a
// profile folder. Both protocol handlers work on this one object.
#include "eventlog.h"
#include "measurements.h"
#include "recorder.h"
#include "settingsstore.h"

#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <cstdint>

class Device
{
public:
    // The files of a profile folder, parsed; settings and descsel may be empty.
    enum ProfileFile { MeasurementsFile, EventsFile, SettingsFile, DescSelFile, DeviceFile, kProfileFileCount };
    static const char *const kProfileFiles[kProfileFileCount];
    using Profile = std::array<XmlDocument, kProfileFileCount>;

    // Reads the profile folder; false with a message naming the bad file.
    bool load(const QString &folder, QString *error);
    bool load(const Profile &profile, QString *error);

    QString name;
    QString password;           // empty: writing is always allowed
    int modbusAddress = 1;
    QList<QPair<QString, QString>> info; // GETINFO elements in order, as the profile gives them
    // An information value: the matching setting when the settings have one
    // (so that a changed place name shows at once), else the profile's.
    QString infoValue(const QString &key) const;

    SettingsStore settings;
    Measurements measurements;
    EventLog events;
    Recorder recorder;

    // Write access, granted by the password; the text protocol reports it with
    // every identification, Modbus keeps it until the next password write.
    bool access = false;
    bool checkPassword(const QString &typed);

    // Device time: seconds since 1970 in local time, no zone; runs from the
    // time last set.
    int64_t nowMs() const;
    void setTime(int64_t seconds);

    // The breaker and its panel.
    struct Breaker
    {
        bool closed = true;
        uint16_t mode = 1;          // the control choice ("sel" row of the panel)
        bool commandOff = false;    // last opening was by command
        QHash<int, bool> inputs;    // panel indicators fixed by the profile
    } breaker;
    // 0 when done, else the Modbus exception code of the refusal.
    int operateBreaker(bool close);
    std::optional<bool> panelInput(int address) const;
    bool ownsPanelRegister(int address) const;

    // Something happened on the device: an event stamped now.
    void logEvent(const QString &name, const QString &prm1 = QString(), int act = 0, int lvl = 0);

    // The line was unplugged: what was not stored is lost, access is dropped.
    void reset();

private:
    // The device's own file: identity, breaker, quantities, events and records.
    bool loadData(const XmlDocument &document, const QString &path, QString *error);
    int64_t m_clockOffsetMs = 0;
};

// "yyyy-MM-dd hh:mm:ss[.zzz]" as device time in milliseconds; -1 when invalid.
int64_t parseDeviceTime(const QString &text);
