/*
 * Presents a SettingsComparison as a five-column table and filters it. ComparisonModel keeps its
 * own copy of the comparison and the two side titles; setComparison replaces both at once, and
 * item() looks a line up by model row. ComparisonFilter reads lines straight from that model, so
 * its source must be a ComparisonModel, and shown() rebuilds a comparison from the lines that
 * pass, for export.
 */
#include "compare/ui/comparisonmodel.h"

#include <QBrush>
#include <QColor>

void ComparisonModel::setComparison(const SettingsComparison &comparison, const CompareTitles &titles)
{
    // The reset makes attached views and the proxy drop every index before the copy changes.
    beginResetModel();
    m_comparison = comparison;
    m_titles = titles;
    endResetModel();
    // The this-side and other-side column titles come from m_titles, so the header is told to read
    // them again.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

int ComparisonModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : int(m_comparison.items.size());
}

int ComparisonModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ComparisonModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // The index is valid and within rowCount here, so the at() lookup in item() stays in range.
    const SettingDifference &d = item(index.row());
    // The tooltip repeats the cell text, so a value cut off by the column width can still be read
    // in full.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case MenuColumn: return d.menu;
        // A bit or phase is added after the row name, e.g. row "Уставка" with part "бит 3" shows
        // "Уставка (бит 3)".
        case RowColumn: return d.part.isEmpty() ? d.row : d.row + QStringLiteral(" (") + d.part + QLatin1Char(')');
        case ThisColumn: return d.thisValue;
        case OtherColumn: return d.otherValue;
        case KindColumn: {
            // The flags follow the kind text, e.g. "<kind>, только чтение, скрыта" for a hidden
            // read-only setting.
            QString kind = differenceKindText(d, m_titles);
            if (d.readOnly)
                kind += QStringLiteral(", только чтение");
            if (d.hidden)
                kind += QStringLiteral(", скрыта");
            return kind;
        }
        }
    }
    // Lines that do not differ are greyed in every column.
    if (role == Qt::ForegroundRole && !d.differs())
        return QBrush(QColor(0x70, 0x70, 0x70));
    // Only the two value cells of a differing line get the highlight; menu, setting and kind cells
    // keep the default background.
    if (role == Qt::BackgroundRole && d.differs() && (index.column() == ThisColumn || index.column() == OtherColumn))
        return QBrush(QColor(0xff, 0xe4, 0xb5));
    return QVariant();
}

QVariant ComparisonModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and any role other than display go to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case MenuColumn: return QStringLiteral("Меню");
    case RowColumn: return QStringLiteral("Уставка");
    case ThisColumn: return m_titles.thisSide;
    case OtherColumn: return m_titles.otherSide;
    case KindColumn: return QStringLiteral("Отличие");
    }
    return QVariant();
}

void ComparisonFilter::setOnlyDifferences(bool on)
{
    m_onlyDifferences = on;
    // Filtering again calls filterAcceptsRow for every model row.
    invalidateRowsFilter();
}

void ComparisonFilter::setText(const QString &text)
{
    // The text is trimmed, so spaces typed around a word do not stop it matching.
    m_text = text.trimmed();
    invalidateRowsFilter();
}

// The difference test comes first; then the text is searched, ignoring case, in menu, row, part
// and both values, but not in the kind column. E.g. "фаз" matches any line whose part is "фаза 2".
bool ComparisonFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *model = static_cast<const ComparisonModel *>(sourceModel());
    const SettingDifference &d = model->item(sourceRow);
    if (m_onlyDifferences && !d.differs())
        return false;
    if (m_text.isEmpty())
        return true;
    for (const QString &field : {d.menu, d.row, d.part, d.thisValue, d.otherValue}) {
        if (field.contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

SettingsComparison ComparisonFilter::shown() const
{
    const auto *model = static_cast<const ComparisonModel *>(sourceModel());
    // Copying the whole comparison keeps ok, error and both device names; only the list of lines
    // is replaced by the shown lines, in proxy order.
    SettingsComparison out = model->comparison();
    out.items.clear();
    for (int r = 0; r < rowCount(); ++r)
        out.items.append(model->item(mapToSource(index(r, 0)).row()));
    return out;
}
