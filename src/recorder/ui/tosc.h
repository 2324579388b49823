#pragma once
// The signal recorder window ("РЕГИСТРАТОР СИГНАЛОВ"): the record list with
// its file links, the device commands (through the operation gate), the
// COMTRADE form of new files, progress and status.
#include "recorder/comtrade.h"

#include <QWidget>
#include <functional>

class Desktop;
class DialogService;
class QAction;
class QLabel;
class QProgressBar;
class QTableView;
class RecordView;
class SignalRecorder;

class TOsc : public QWidget
{
    Q_OBJECT
public:
    TOsc(SignalRecorder &recorder, DialogService &dialogs, Desktop &desktop, QWidget *parent = nullptr);

    // StartOperation of the gate with an operation code (3 to 6).
    std::function<void(int)> startOperation;
    // The chosen form is kept with the program's settings.
    std::function<void(const ComtradeFormat &)> formatChosen;
    void setFormat(const ComtradeFormat &format);

    // The grid's selected row (0-based; -1 none).
    int selectedRow() const;
    QTableView *grid() const { return m_grid; }
    // EnableRecorderControls.
    void EnableRecorderControls(bool on);
    // The gate's progress and status on this window's bar and first panel.
    void showProgress(int position, int maximum);
    void showStatus(const QString &text);
    void ClearRecordList();
    // "Просмотр" and a double click on a stored record: the record view of a
    // row's files (nullptr and a message when it has none or they are refused).
    RecordView *viewRecord(int row);
    QString caption() const { return windowTitle(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus(class QVBoxLayout *layout);
    void openFile(int row);
    void chooseFormat(ComtradeFormat::Revision revision, bool binary);
    void setLinkRow(int row);

    SignalRecorder &m_recorder;
    DialogService &m_dialogs;
    Desktop &m_desktop;
    QTableView *m_grid = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QList<QAction *> m_deviceActions;
    QList<QAction *> m_formatActions;
    class QMenuBar *m_menuBar = nullptr;
    class QToolBar *m_toolBar = nullptr;
    QAction *m_onTop = nullptr;
    int m_linkRow = -1;
};
