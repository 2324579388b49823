#pragma once
// The device's event log: events ordered by (sec, msec, idx), read by pages
// over the text protocol and one record at a time through the Modbus command
// window that the event recorder description lays out.
#include "common/xmldocument.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

struct Event
{
    uint32_t sec = 0;   // device time: seconds since 1970 in local time
    uint16_t msec = 0;
    uint16_t idx = 0;   // orders events of one time stamp
    int act = 0;        // position in the description's state list
    int lvl = 0;        // position in the priority list
    QString name, prm1, prm2;

    uint64_t key() const { return uint64_t(sec) << 32 | uint64_t(msec) << 16 | idx; }
};

class EventLog
{
public:
    bool loadDescription(const XmlDocument &document, QString *error);
    QString descriptionReply() const;

    // Inserts in time order; idx is chosen after any event of the same stamp.
    void add(Event event);
    void addAll(QList<Event> events);
    const QList<Event> &events() const { return m_events; }

    // Text protocol.
    int count(uint64_t from, uint64_t to) const;
    QString countReply(uint64_t from, uint64_t to) const;
    QString pageReply(uint64_t from, int size) const;
    int deleteDay(uint32_t sec);
    void clear() { m_events.clear(); }

    // Modbus: the command block (holding) and the data block (input).
    bool ownsHolding(int address) const;
    uint16_t readHolding(int address) const;
    bool writesDelete(int address, const QList<uint16_t> &values) const;
    int writeHolding(int address, const QList<uint16_t> &values); // 0 or exception code
    // The event count is always at the first data register.
    bool ownsInput(int address) const;
    uint16_t readInput(int address) const;

    static uint64_t key(uint32_t sec, uint32_t msec, uint32_t idx)
    {
        return uint64_t(sec) << 32 | uint64_t(msec & 0xFFFF) << 16 | (idx & 0xFFFF);
    }

private:
    int firstAtOrAfter(uint64_t from) const;
    uint64_t windowKey(int offset) const;
    bool layoutValid() const;

    static constexpr int kRecordRegisters = 33;

    XmlDocument m_description;
    int m_cmdBase = 0, m_fromOffset = 0, m_toOffset = 0, m_commandOffset = 0;
    int m_readCode = 0, m_deleteDayCode = 0, m_deleteAllCode = 0;
    int m_dataBase = 0, m_timeOffset = 0, m_actOffset = 0, m_lvlOffset = 0;
    int m_nameOffset = 0, m_nameLength = 0, m_prm1Offset = 0, m_prm1Length = 0, m_prm2Offset = 0, m_prm2Length = 0;

    QList<Event> m_events;
    QList<uint16_t> m_command;   // the command block as last written
    uint16_t m_lastCommand = 0;  // what the command word reads back
    int m_cursor = 0;            // event shown in the data block
    uint64_t m_windowEnd = 0;
    int m_windowCount = 0;
};
