#pragma once
// "Сравнение уставок": the list of differences between the open configuration
// and another (a file, the device), "only differences" on at first, a filter
// by text, and the export of what is shown to ".txt" or ".csv". A double
// click shows the row on its page.
#include "compare/compareexport.h"
#include "compare/settingscompare.h"

#include <QWidget>

class ComparisonFilter;
class ComparisonModel;
class DialogService;
class FileChooser;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

class CompareWindow : public QWidget
{
    Q_OBJECT
public:
    CompareWindow(DialogService &dialogs, FileChooser &chooser, QWidget *parent = nullptr);

    void setComparison(const SettingsComparison &comparison, const CompareTitles &titles);
    // Where the export dialog starts (ends in "/").
    void setExportFolder(const QString &folder) { m_exportFolder = folder; }

    // "Экспорт…": the shown lines into a file the user chooses.
    void exportShown();

    QTableView *view() const { return m_view; }
    QCheckBox *onlyDifferences() const { return m_only; }
    QLineEdit *filterBox() const { return m_filter; }
    QLabel *summary() const { return m_summary; }
    ComparisonFilter *filter() const { return m_proxy; }

Q_SIGNALS:
    // A line of a setting the open configuration has: show it on its page.
    void rowChosen(RowRef row);

private:
    void updateSummary();

    DialogService &m_dialogs;
    FileChooser &m_chooser;
    ComparisonModel *m_model;
    ComparisonFilter *m_proxy;
    QLabel *m_sides;
    QLabel *m_summary;
    QCheckBox *m_only;
    QLineEdit *m_filter;
    QTableView *m_view;
    QString m_exportFolder;
};
