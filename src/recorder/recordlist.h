#pragma once
// The record list: the records the device holds beside those stored on
// disk, one row each, identified by the record's time text. A table model
// (QtCore), so that the window's grid and vlmctl read the same rows.
#include "settings/projectplaces.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

struct RecordRow
{
    QString timeText;   // "dd.mm.yyyy  hh:nn:ss.mmm"
    QString reason;     // start reason
    QString status;
    QString fileName;   // the stored configuration file
    QString device, object, substation, connection;
    // TOscData: the record's time as the device gave it; a row known only
    // from the disk has none and cannot be downloaded.
    bool onDevice = false;
    quint32 sec = 0;
    int ms = 0;
    bool listed = false; // listed by the device since the list was cleared
    int listedAt = -1;   // its place in the device's list (from 0), while listed
};

namespace recordstatus {
QString fresh();          // "Новая"
QString read();           // "Считана"
QString stored();         // "На диске"
QString deleted();        // "Удалена из устройства"
QString partial();        // "Считана частично": the download broke off, what arrived is stored
QString storedPartial();  // "На диске (частично)"
} // namespace recordstatus

class RecordList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColNumber, ColTime, ColReason, ColStatus, ColFile, ColDevice, ColObject, ColSubstation,
                  ColConnection, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    static QString header(int column);
    static int columnWidth(int column);
    QString cell(int row, int column) const;

    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const RecordRow &row(int index) const { return m_rows.at(index); }
    int find(const QString &timeText) const;
    // The row of the device's n-th record (from 0) in the order the device
    // listed them, wherever stored records put it; -1 when there is none.
    int deviceRow(int n) const;
    int deviceCount() const { return m_listedCount; }

    void clear();
    // A record listed by the device: merged into the row of the same time
    // text (one not yet listed since the list was cleared), else a new row.
    void AddDeviceRecord(quint32 sec, int ms, const QString &reason);
    // A record found on disk, unless a row has its time text.
    void addStoredRecord(const RecordRow &row);
    // The row was stored (complete or what arrived before the download broke off).
    void markStored(int index, const QString &fileName, const QString &device, const DevicePlace &place, bool complete);
    void setStatus(int index, const QString &status);
    // "Сигналы удалены": every row is no longer on the device.
    void markAllDeleted();
    // The first row from index on with status "Новая"; -1 when none.
    int nextNew(int from) const;

private:
    void rowChanged(int index);

    QList<RecordRow> m_rows;
    int m_listedCount = 0;
};
