#pragma once
// The device's event recorder over either link: fetching the description,
// reading all events or the new ones (text pages of 20; over Modbus the
// command window, the read-back of the command word and one record per
// event), and deleting one day or everything. Each request's reply goes to
// its handler, which sends the next request or ends the chain in one place.
#include "events/eventdescription.h"
#include "events/eventlist.h"
#include "link/deviceentry.h"
#include "link/linkrequests.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>

class Identification;
enum class DialogResult;

class EventRecorder : public QObject
{
    Q_OBJECT
public:
    EventRecorder(Link &link, Identification &identification, QObject *parent = nullptr);

    // Identify, refresh the device information, then read (filled by the session).
    DeviceEntry enterDevice;
    // The events read or opened (the event window's model).
    EventList &list() { return m_list; }

    // Where the description files lie, and whether administrator mode is on.
    QString WorkFolder;
    bool AdminMode = false;
    // Automatic reading is on: chains end in the next poll and keep the
    // controls as they are.
    bool AutoRead = false;
    // "Да" to the question before a delete with unsaved events: the save
    // command's own answer (Cancel when it did not save).
    std::function<DialogResult()> saveEvents;

    // Operations 8, 7, 10 and 9.
    void ReadAllEvents();
    void ReadNewEvents();
    void DeleteAllEvents();
    // Deletes the day of the date; the question names it.
    void DeleteDay(const QDate &date);
    // "Обновить конфигурацию": the description from the device (text link only).
    void RefreshDescription();
    // The window closes: an outstanding event request is dropped. True when
    // one was.
    bool cancel();
    bool busy() const { return m_phase != Phase::Idle; }

    const TLogMask &description() const { return m_mask; }

    struct Outcome
    {
        bool done = false; // the chain ended well
        int read = 0;      // events appended
        QString message;   // the closing message
    };
    const Outcome &outcome() const { return m_outcome; }

Q_SIGNALS:
    void readIndicator(bool on);
    // The read progress of the event window: position of maximum, the text.
    void progressChanged(int position, int maximum, const QString &text);
    // A read ended with events: the newest day is shown.
    void readFinished();
    // The caption gains the device's place after the information arrived.
    void placeKnown(const QString &suffix);
    // A failure switched automatic reading off.
    void autoReadStopped();
    void finished();

private:
    enum class Phase { Idle, Description, Count, Pages, Modbus, DeleteDay, DeleteAll };
    enum class Next { ReadAll, ReadNew, Refresh };

    void registerHandlers();
    void abandon();
    QString identify(bool forDelete);
    bool checkedName(const QString &name, const QString &caption, const QString &question);
    void startChain(Phase phase);
    void endOk(const QString &text);
    void endFail(const QString &caption, const QString &text);
    void end(const QString &caption, const QString &text, int icon, bool done);
    void setProgress(int maximum, const QString &text);
    void stepProgress(const QString &text);

    // Reading.
    bool ensureDescription(Next next);
    void requestDescription(Next next);
    void StartEventRead(bool first);
    void afterDeviceInfo(const DeviceFacts &device);
    void requestCount(quint32 sec, quint16 msec, quint32 idx);
    void RequestEventPage(bool first);
    void onCount(const QString &reply);
    void onPage(const QString &reply);
    void onDescription(const QString &reply);
    void readComplete();
    void appendEvents(const QList<TLogData> &events);

    // Modbus.
    void WriteEventWindow(quint32 sec, quint16 msec, quint16 command, quint32 idx);
    void WriteCommandWord(quint16 code);
    void ReadCommandWord();
    void ReadEventData(bool countOnly);
    void onWindowWritten(const QByteArray &reply);
    void onCommandWritten(const QByteArray &reply);
    void onReadBack(const QByteArray &reply);
    void onModbusCount(const QByteArray &reply);
    void onRecord(const QByteArray &reply);
    bool DecodeModbusEvent(const QByteArray &reply);
    void onDeleteReadBack(const QByteArray &reply, bool all);

    // Deleting.
    bool unsavedAnswered();
    bool deviceForDelete();
    void DeleteDayOnDevice(const TLogData &event);
    void onTextDelete(const QString &reply, bool all);
    void deleted(bool all);

    EventList m_list;
    Link &m_link;
    LinkRequests m_requests;
    Identification &m_identification;
    TLogMask m_mask;
    bool m_maskValid = false;
    Phase m_phase = Phase::Idle;
    Next m_afterDescription = Next::ReadAll;
    bool m_explicitRefresh = false; // ExplicitRefresh
    bool m_countFirst = false;      // CountFirst
    quint16 m_lastCommand = 0;      // LastCommand
    int m_retryAllowance = 0;       // RetryAllowance
    int m_readTotal = 0;            // ReadTotal
    int m_readCount = 0;            // ReadCount
    int m_progress = 0, m_maximum = 0;
    QDate m_deleteDate;
    Outcome m_outcome;
};
