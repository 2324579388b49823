#pragma once
// The signal recorder's request chains over both links: the record list,
// downloading records (description, channels, samples) into COMTRADE files,
// starting a recording and deleting all records.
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

class SignalRecorder : public QObject
{
    Q_OBJECT
public:
    SignalRecorder(Link &link, Identification &identification, QObject *parent = nullptr);
    ~SignalRecorder() override;

    // What the wiring fills in.
    // Identify and read the device information, then call onDeviceInformation().
    std::function<void()> queryDeviceInfo;
    // Object, substation, connection and serial number of the connected device.
    std::function<DevicePlace()> devicePlace;
    // The open configuration's file column, when settings are loaded: read
    // into the information store (and cleared again by clearInfo).
    std::function<std::optional<DevicePlace>()> configurationPlace;
    std::function<void()> readConfigurationInfo;
    std::function<void()> clearInfo;
    // The zone of the device's clock for the 2013 time lines (minutes east of UTC).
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
    // The continuation of PendingFeature 3.
    void onDeviceInformation();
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
    enum class Phase { Idle, List, Download, Command };

    void registerHandlers();
    bool ConfirmRecorderCommand(const QString &question, bool withScope, bool needAccess);
    void end(const QString &text = QString(), int icon = 0, bool done = false,
             const QString &caption = QString());
    void abandon(bool dataError);
    bool accepted(bool good, const QString &failure);
    void scanStored(const DevicePlace &place);
    void retryWhenBusy(const std::function<void()> &again);

    // The list.
    void onTextList(const QString &reply);
    void endList(int skipped);
    void onListStep(const QByteArray &reply);
    void onListStatus(const QByteArray &reply);
    void onListEntry(const QByteArray &reply);

    // Downloading.
    bool PickRecord(int row);
    void RequestRecord();
    void startRecord();
    void onRecordConfig(const QString &reply);
    bool acceptConfig();
    void requestChannel();
    void onChannelInfo(const QString &reply);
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
    void samplesFailed();
    void StoreRecord(bool complete);
    void storeFailed(const QString &file, int icon);
    void nextRecord();

    // Start and delete.
    void onTextCommand(const QString &reply, bool deleting);
    void onStartCommand(const QByteArray &reply);
    void onStartStatus(const QByteArray &reply);
    void onDeleteCommand(const QByteArray &reply);
    void deleted();

    bool modbus() const;
    int station() const;
    void sendModbus(const QByteArray &frame, int kind, bool repeatable = true);
    void progress();

    Link &m_link;
    Identification &m_identification;
    RecordList m_list;
    RecordStore m_store;
    std::unique_ptr<LinkTimer> m_busyTimer;
    Outcome m_outcome;
    Phase m_phase = Phase::Idle;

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
