#pragma once
// The comparison as a list for the window: one line per difference (or per
// setting), filtered by "only differences" and by a text. Model and view, so
// that thousands of lines cost no widget each.
#include "compare/compareexport.h"
#include "compare/settingscompare.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

class ComparisonModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { MenuColumn, RowColumn, ThisColumn, OtherColumn, KindColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setComparison(const SettingsComparison &comparison, const CompareTitles &titles);
    const SettingsComparison &comparison() const { return m_comparison; }
    const CompareTitles &titles() const { return m_titles; }
    const SettingDifference &item(int row) const { return m_comparison.items.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SettingsComparison m_comparison;
    CompareTitles m_titles;
};

class ComparisonFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setOnlyDifferences(bool on);
    void setText(const QString &text);
    // The items shown, in order (what an export writes).
    SettingsComparison shown() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool m_onlyDifferences = true;
    QString m_text;
};
