#pragma once
// The signal recorder's request chains over both links: the record list,
// downloading records (description, channels, samples) into COMTRADE files,
// starting a recording and deleting all records. Every command enters the
// device through the entry, then asks the user inside its continuation.
#include "link/deviceentry.h"
#include "link/linkrequests.h"
#include "recorder/comtrade.h"
#include "recorder/oscconfig.h"
#include "recorder/recorddata.h"
#include "recorder/recordlist.h"
#include "recorder/recordstore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Identification;
class Link;
class LinkTimer;

// The device the open settings describe: its records can be listed from
// disk when no device answers.
struct ConfiguredDevice
{
    QString name;
    DevicePlace place;
};

class SignalRecorder : public QObject
{
    Q_OBJECT
public:
    SignalRecorder(Link &link, Identification &identification, QObject *parent = nullptr);
    ~SignalRecorder() override;

    // Filled by the shell's device session.
    DeviceEntry enterDevice;
    std::function<std::optional<ConfiguredDevice>()> configuredDevice;
    // The zone of the device's clock for the 2013 time lines (minutes east of
    // UTC); the laptop's zone at that moment unless told otherwise.
    std::function<int(quint32 deviceSeconds)> utcOffsetMinutes;

    RecordList &list() { return m_list; }
    RecordStore &store() { return m_store; }
    ComtradeFormat format;
    // The pause before a "Busy" request is asked again, and how often.
    int busyDelayMs = 1000;
    int busyRetries = 10;

    // The window's commands (operations 3 to 6 and "Очистить окно").
    void RefreshRecordList();
    void DownloadRecords(int selectedRow);
    void DeleteAllRecords();
    void StartRecorder();
    void clearList();
    // The window closes: an outstanding request of this window is cancelled.
    bool cancelByUser();
    bool active() const { return m_phase != Phase::Idle; }

    // How the last operation ended, for vlmctl and tests.
    struct Outcome
    {
        bool done = false;      // ran to its closing message without a failure
        QString message;        // the closing message
        QStringList stored;     // configuration files written, complete or not
        int partial = 0;        // records stored incomplete
    };
    const Outcome &outcome() const { return m_outcome; }

Q_SIGNALS:
    void finished();
    // " - object / substation / connection / device", or empty for the plain caption.
    void captionChanged(const QString &suffix);

private:
    enum class Phase { Idle, Entering, List, Download, Command };

    void registerHandlers();
    void enter(bool listing, const std::function<void(const DeviceFacts &)> &then);
    bool ConfirmRecorderCommand(const DeviceFacts &device, const QString &question, bool withScope, bool needAccess);
    void end(const QString &text = QString(), int icon = 0, bool done = false);
    void notStarted(const QString &text = QString(), int icon = 0, const QString &caption = QString());
    void abandon(bool dataError);
    bool accepted(bool good, const QString &failure);
    void scanStored(const QString &deviceName, const DevicePlace &place);
    DevicePlace devicePlace() const; // of the device at the entry
    void retryWhenBusy(const std::function<void()> &again);

    // The list (recordlistread.cpp).
    void readList();
    void sendListRequest();
    void onTextList(const QString &reply);
    void endList();
    void onListStep(const QByteArray &reply);
    void onListStatus(const QByteArray &reply);
    void onListEntry(const QByteArray &reply);

    // Downloading (recorddownload.cpp).
    void startDownload(int selectedRow);
    bool PickRecord(int row);
    void startRecord();
    void RequestRecord();
    void onRecordConfig(const QString &reply);
    bool acceptConfig();
    void requestChannel();
    void onChannelInfo(const QString &reply);
    void takeChannel(const TChCfg &channel);
    void channelFailed(const QString &detail = QString());
    void startSamples();
    void requestBlock();
    void onBlock(const QByteArray &reply);
    void onSelect(const QByteArray &reply);
    void onDescription(const QByteArray &reply);
    void onChannelSelect(const QByteArray &reply);
    void onChannelRead(const QByteArray &reply);
    void onRewind(const QByteArray &reply);
    void requestNextSample();
    void onNextSample(const QByteArray &reply);
    void onSample(const QByteArray &reply);
    void progress();
    void samplesTaken();
    void samplesFailed();
    bool StoreRecord(bool complete);
    void nextRecord();

    // Start and delete.
    void sendCommand(const QString &question, const QString &command, int textKind, int reg, int modbusKind);
    void onTextCommand(const QString &reply, bool deleting);
    void onStartCommand(const QByteArray &reply);
    void onStartStatus(const QByteArray &reply);
    void onDeleteCommand(const QByteArray &reply);
    void deleted();

    bool modbus() const;
    int station() const;

    Link &m_link;
    LinkRequests m_requests;
    Identification &m_identification;
    RecordList m_list;
    RecordStore m_store;
    std::unique_ptr<LinkTimer> m_busyTimer;
    Outcome m_outcome;
    Phase m_phase = Phase::Idle;
    bool m_listing = false;      // the command entering is the list refresh
    DeviceFacts m_device;        // what the device said at the entry

    bool m_all = false;          // the download-all flag
    int m_current = -1;          // the row being downloaded (0-based)
    int m_recordNumber = 0;      // of the records of this download
    int m_recordCount = 0;
    int m_busyLeft = 0;
    TOscCfg m_cfg;
    RecordData m_data;
    int m_channel = 0;           // current channel
    int m_block = 0;             // samples per block
    int m_bytesPerSample = 0;
    int m_retriesLeft = 0;       // block retry allowance
    QByteArray m_lastEntry;      // Modbus: the previous list entry
    int m_entries = 0;
    int m_skipped = 0;           // list entries with an impossible time
};
