#pragma once
// The measurement window's device work, over both links: reading the
// description ("GETALLMSR", "GETALLCHECK"), the poll of measurements, checks
// and clock, the control panel with its select-before-operate commands, the
// latch resets and the clock synchronisation.
//
// Every command that changes the device is sent once and never repeated by
// the link: a missing or garbled reply ends the chain with its message. With
// automatic reading on, a command rides on the next poll, once.
#include "link/deviceentry.h"
#include "link/linkrequests.h"
#include "measurements/controlpanel.h"
#include "measurements/measurementboard.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Identification;

class MeasurementDevice : public QObject
{
    Q_OBJECT
public:
    MeasurementDevice(Link &link, Identification &identification, QObject *parent = nullptr);

    // What the window shows: the display list of Config.ini, the rows and the
    // control panel.
    DisplayList displayList;
    MeasurementBoard board{displayList};
    ControlPanel panel{board.description};

    // Filled by the device session: identify, refresh the device information,
    // then go on (the poll uses it once after each clearing, for the caption).
    DeviceEntry enterDevice;

    // What the chains read of the window and the program.
    QString workFolder;
    bool checksShown = true;   // the check panel ("Контроль")
    bool controlShown = false; // the control panel instead of the vector diagram
    std::function<bool()> autoReadOn = [] { return false; };
    std::function<bool()> eventAutoReadOn = [] { return false; };
    std::function<void()> switchAutoReadOff = [] {};
    // Starts an operation through the gate (13: the control panel with a command).
    std::function<void(int code)> startOperation;
    // The computer's local time (tests set it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // "Считать" and each automatic poll.
    void PollMeasurements();
    // "Обновить конфигурацию": the description from the device (USB).
    void ReadDescription();
    // "Сохр. карту памяти": makes sure a description is there, then calls
    // write (at once, or at the end of a description read). False when none
    // can be had (the message was shown).
    bool PrepareMeasurementMap(const std::function<void()> &write);
    // "Синхронизировать с ПК" (operation 12).
    void SyncClock();
    // Only the device clock, as a poll ends (vlmctl).
    void ReadClock();

    // The control panel (Modbus).
    void Select();                     // ButSel: select, or cancel a select
    bool SwitchBreaker(bool on);       // ButOn / ButOff within the select window
    void Choose(int row, int choice);  // a choice button: row of the SWITCH list, 0-based choice
    void ReadControlPanel();           // operation 13
    void ResetLatches(bool relays);    // operations 14 (relays) and 15 (LEDs)
    bool EnsureWriteAccess();

    // One tick of the system timer: the select countdown and the alarm
    // blinking; the alarm sound to play, if any.
    QString systemTick();
    // "Очистить окно" and closing the window.
    void ClearMeasurementWindow();
    // The window closes: a chain of the window stops where it is.
    void close();

    // Whether a request chain of this window runs (the red lamp).
    bool indicator() const { return m_indicator; }
    // The device's place once read since the window was last cleared.
    bool placeKnown() const { return m_placeKnown; }
    QString caption() const;

    // How the last chain ended, for vlmctl and the tests.
    struct Outcome
    {
        bool ok = false;
        QString message;  // the last message shown (empty: none)
    };
    const Outcome &outcome() const { return m_outcome; }

    static QString deviceTimeText(qint64 seconds, QString *time);

Q_SIGNALS:
    void indicatorChanged(bool on);
    void autoReadControlsEnabled(bool enabled);
    void captionChanged(const QString &caption);
    // A poll or command chain ended (any way).
    void chainEnded();
    // Redraw the vector diagram (end of a poll).
    void diagramChanged();
    // The device type has no control panel: the window shows the diagram.
    void controlPanelRefused();

private:
    enum class Group { Measured, Calculated, Checks };
    enum class Purpose { Poll, Report, Map };

    void registerHandlers();
    void setIndicator(bool on);
    void message(const QString &caption, const QString &text, int icon);
    void lockUnlessAutoRead();
    void unlockUnlessAutoRead();
    void refusedPollEnding();
    void successEnding();
    void modbusErrorEnding();
    void textErrorEnding(const QString &caption);
    void finish(bool ok);
    void abandoned();

    // The poll.
    void StartPoll();
    void continuePoll();
    void sendModbusRead(int function, int address, int count, int kind, bool once = false);
    std::optional<QByteArray> readData(const QByteArray &reply, int function) const;
    void onMeasurements(const QString &reply);
    void onChecks(const QString &reply);
    void onMask(int kind, const QByteArray &reply);
    void walk();
    void onQuantity(int kind, const QByteArray &reply);
    void afterQuantities();
    void readChecks();
    void onCheck(const QByteArray &reply);
    const QList<TMsrMask> &quantities() const;
    quint64 groupMask() const;
    int groupSize() const;

    // The description.
    void startDescriptionRead(Purpose purpose);
    void onAllMeasurements(const QString &reply);
    void onAllChecks(const QString &reply);
    void descriptionFailed(const QString &caption, const QString &text);

    // The clock.
    void readClock();
    bool clockKnown(const QString &caption);
    void onTextTime(const QString &reply);
    void onModbusTime(const QByteArray &reply);
    void onTimeSet(bool ok);

    // The control panel.
    void readPanelRows(int from);
    void onPanelRow(const QByteArray &reply);
    void onContact(int kind, const QByteArray &reply);
    void panelDone();
    void dropCommand(const QString &caption, const QString &text, int icon);
    void onCommand(int kind, const QByteArray &reply);
    void endCommand();
    bool noPanelFor(const QString &device) const;
    QString accessRefusal() const;

    MeasurementBoard &m_board;
    ControlPanel &m_panel;
    Link &m_link;
    Identification &m_identification;
    LinkRequests m_requests;
    Outcome m_outcome;

    bool m_indicator = false;
    bool m_placeKnown = false;
    QString m_caption;
    QString m_deviceName;    // DeviceName of the window's chains
    Purpose m_purpose = Purpose::Poll;
    std::function<void()> m_mapWriter;
    bool m_inPoll = false;   // the control panel is read as part of a poll
    bool m_inPanel = false;
    QString m_accessName;    // the device the last access loop found

    Group m_group = Group::Measured;
    int m_bit = 0;           // the entry being read (1-based bit of the mask)
    quint64 m_msrMask = 0;
    quint64 m_calcMask = 0;
    quint64 m_checkMask = 0;
    RowValues m_values;

    int m_panelRow = -1;     // the SWITCH row being read
    bool m_onContact = false;
    PendingCommand m_sent;   // the command on the line, taken off PendingCommand when sent
};
