#pragma once
// Reading and writing the settings with the device, over the text channel
// (whole description or one menu, row commands and "SAVE") and over Modbus
// (one register read or write per row, then the store command), with the
// read-back after every write, progress and the closing message.
#include "link/deviceentry.h"
#include "link/linkrequests.h"

#include "settings/settingtypes.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class Configuration;
class Identification;
class Link;
struct RowRef;

class SettingsTransfer : public QObject
{
    Q_OBJECT
public:
    SettingsTransfer(Configuration &config, Link &link, Identification &identification, QObject *parent = nullptr);

    // "Закрыть все" before a full read replaces the configuration; false when
    // the user kept it. Without it the configuration is simply cleared.
    std::function<bool()> closeConfiguration;
    // The active page's number (1-based; 0 none) for "Текущее".
    std::function<int()> activeMenu;
    // The way into the device (the shell's device session fills it).
    DeviceEntry enterDevice;

    // The "Считать" and "Записать" operations: through the device entry, then
    // the confirmation, then the chain.
    void ReadSettings();
    void WriteSettings();

    // Reads every setting of the device (over Modbus: the rows the
    // configuration holds) inside an operation that has entered it already,
    // without the question and without ending the operation: done(true)
    // hands control back. A read that fails ends the operation, its message
    // headed by failure, and done(false) follows.
    void ReadQuietly(const DeviceFacts &device, const QString &failure, std::function<void(bool read)> done);

    // The write's steps around its question (the as-found read): before it,
    // once the connected device is known to be the configuration's, a hook
    // that calls proceed with what the question adds, or never when the write
    // must not start (it has ended the operation then); after "Да", before the
    // first setting is sent, a hook whose false stops the write.
    struct WriteQuestionNote
    {
        QString text;    // a line of the question
        QString details; // behind its "Список…"
    };
    std::function<void(const DeviceFacts &, std::function<void(const WriteQuestionNote &)> proceed)>
        beforeWriteQuestion;
    std::function<bool()> beforeFirstWrite;

    // How the last operation ended, for vlmctl and tests.
    struct Outcome
    {
        bool done = false;     // the chain ran to its summary
        int failedCount = 0;   // settings that were not transferred
        QStringList failed;    // "menu caption / row number row name" of each
        QString message;       // the closing message
        bool cancelled = false; // the user's "Отмена" stopped it
        QStringList written;   // settings the device took, in order
    };
    const Outcome &outcome() const { return m_outcome; }

Q_SIGNALS:
    // The chain ended (any way): the window shows the configuration again.
    void finished();

private:
    enum class Phase { Idle, FullRead, Reread, TextWrite, ModbusRead, ModbusWrite };

    void registerHandlers();
    void enter(DeviceContinuation start);
    bool confirm(bool reading, const DeviceFacts &device, const WriteQuestionNote &note = {});
    void StartRead(const DeviceFacts &device);
    void beginRead();
    void StartWrite(const DeviceFacts &device);
    void writeAfterQuestion(const DeviceFacts &device, const WriteQuestionNote &note);
    void end(const QString &caption = QString(), const QString &text = QString(), int icon = 0, bool done = false);
    void abandon(bool dataError);
    bool cancelAt(int kind, bool replyOk);
    void endCancelled(bool stored);
    void noteWritten();

    // The full read over the text channel (textread.cpp).
    void onDescSel(const QString &reply);
    void onAnalogSel(const QString &reply);
    void onMain(const QString &reply);
    void onMenu(const QString &reply);
    void requestMenu(int menuNumber, int kind);
    void fullReadFailed();
    void finishFullRead();

    // Re-read of menus (current page read, read-back; textread.cpp).
    void onReread(const QString &reply);
    bool rereadFits(const QString &reply) const;

    // Writing row by row (settingswrite.cpp).
    bool WriteNextRow();
    bool writeFromMenu();
    bool nextWritableMenu();
    void onSetValue(const QString &reply);
    void onSave(const QString &reply);
    void startTextReadBack();
    void onRegisterWrite(const QByteArray &reply);
    void sendStore();
    void onStore(const QByteArray &reply);

    // Modbus reads (modbusread.cpp), in blocks of registers.
    void ModbusRead(bool all);
    bool stepToNextRead();
    bool sendNextRead();
    void sendRead();
    void onRegisterRead(const QByteArray &reply);
    bool applyBlock(const QByteArray &reply);
    void readFailed();
    bool askIgnore(const QByteArray &reply, bool writing);
    void summary(const QString &caption);

    // Menus and rows as the chains walk them (1-based; 0 none).
    int NextMenu(int after);
    int NextRow(int after, bool readOnlyCounts) const;
    bool rowTravels(const RowRef &ref, bool readOnlyCounts) const;
    int travellingRows(int menuNumber, bool readOnlyCounts) const;
    int allTravellingRows(bool readOnlyCounts) const;
    int transferMenus() const;
    RowRef currentRef() const;
    QString rowPlace() const;
    void notWritable(const QString &why);
    int errors() const { return m_ignored + m_outcome.failedCount; }

    Configuration &m_config;
    Link &m_link;
    Identification &m_identification;
    LinkRequests m_requests;
    Outcome m_outcome;
    Phase m_phase = Phase::Idle;
    bool m_writing = false;      // Writing
    bool m_allMenus = false;     // AllMenus
    bool m_ordinaryPass = false; // OrdinaryPass
    bool m_ignoreAll = false;
    bool m_currentMenuOnly = false; // the confirmation answered "Да", not "Все"
    bool m_everyRow = false;        // a quiet read: hidden menus and rows too, the device's whole state
    int m_currentMenu = 0;       // CurrentMenu
    int m_currentRow = 0;        // CurrentRow
    int m_ignored = 0;           // IgnoredErrorCount
    int m_unstored = 0;          // writes since the last "SAVE" or store command
    QString m_replyDocument;     // ReplyDocument
    // A quiet read (ReadQuietly): its continuation and the words its failure starts with.
    std::function<void(bool)> m_quietDone;
    QString m_quietFailure;
    // The registers of one Modbus read and the rows they hold, in read order.
    struct ReadBlock
    {
        int first = 0;
        int count = 0;
        QList<RowRef> rows;
    };
    ReadBlock m_block;
    QSet<int> m_readSingly;    // rows of blocks the device refused (2, 3), until the link closes
    QSet<int> m_readSinglyNow; // rows of a block refused otherwise, one by one this time
};
