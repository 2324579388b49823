// The signal recorder window over vdevice: the grid as the list fills it, the
// file link, the form of new files, and closing it during a download.
#include "devicerig.h"

#include "common/desktop.h"
#include "recorder/ui/recordview.h"
#include "recorder/ui/tosc.h"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

QAction *formatAction(TOsc &window, const QString &text)
{
    for (QAction *a : window.findChildren<QAction *>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// vdevice, the session over it and the window on a data folder of its own.
struct WindowRig
{
    VDevice device;
    std::unique_ptr<DeviceRig> rig;
    QTemporaryDir data;
    RecordingDesktop desktop;
    std::unique_ptr<TOsc> window;

    bool start(const QStringList &extra = {})
    {
        if (!device.start("usb", extra))
            return false;
        rig = std::make_unique<DeviceRig>(device);
        recorder().store().setDataFolder(data.path() + '/');
        window = std::make_unique<TOsc>(recorder(), rig->dialogs, desktop);
        window->show();
        return true;
    }
    SignalRecorder &recorder() { return rig->session->recorder; }
};

} // namespace

class TestRecorderWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gridFileLinkAndFormat();
    void closingCancelsTheDownload();
    void storedRecordsOpenInTheView();
};

void TestRecorderWindow::gridFileLinkAndFormat()
{
    WindowRig w;
    QVERIFY(w.start());
    DeviceRig &rig = *w.rig;
    SignalRecorder &recorder = w.recorder();
    TOsc &window = *w.window;
    RecordingDesktop &desktop = w.desktop;
    ComtradeFormat chosen;
    window.formatChosen = [&](const ComtradeFormat &f) { chosen = f; };
    window.startOperation = [&](int code) {
        if (code == 3)
            recorder.RefreshRecordList();
        if (code == 4)
            recorder.DownloadRecords(window.selectedRow());
    };
    QCOMPARE(window.caption(), QStringLiteral("РЕГИСТРАТОР СИГНАЛОВ"));
    QCOMPARE(window.grid()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral(" Cтатус"));

    rig.dialogs.answers = {DialogResult::Yes};
    QVERIFY(rig.run([&] { window.findChild<QAction *>("ButRefresh")->trigger(); }));
    QCOMPARE(window.grid()->model()->rowCount(), 3);
    QVERIFY(window.caption().startsWith(QStringLiteral("РЕГИСТРАТОР СИГНАЛОВ - ")));
    QVERIFY(window.caption().endsWith(QStringLiteral(" / ТЗР-7")));

    // The 2013 form chosen in the menu goes into the files and the settings.
    formatAction(window, QStringLiteral("COMTRADE 2013, BINARY"))->trigger();
    QCOMPARE(chosen.revision, ComtradeFormat::Rev2013);
    QCOMPARE(recorder.format.revision, ComtradeFormat::Rev2013);

    window.grid()->selectRow(0);
    rig.dialogs.answers = {DialogResult::Yes};
    QVERIFY(rig.run([&] { window.findChild<QAction *>("ButRead")->trigger(); }));
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Текущая осциллограмма считана и сохранена"));
    const QString file = window.grid()->model()->index(0, RecordList::ColFile).data().toString();
    QCOMPARE(file, QStringLiteral("09122026_101542125.CFG"));

    // A click on the file name opens it; a failure says so.
    QTableView *grid = window.grid();
    const QRect cell = grid->visualRect(grid->model()->index(0, RecordList::ColFile));
    QTest::mouseMove(grid->viewport(), cell.center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(desktop.opened.size(), 1);
    QCOMPARE(desktop.opened.first(), recorder.store().recordsFolder() + file);
    desktop.result = false;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Не удалось открыть файл"));
}

void TestRecorderWindow::closingCancelsTheDownload()
{
    WindowRig w;
    QVERIFY(w.start({"--pace", "9600"}));
    DeviceRig &rig = *w.rig;
    SignalRecorder &recorder = w.recorder();
    TOsc &window = *w.window;
    rig.dialogs.answers = {DialogResult::Yes};
    QVERIFY(rig.run([&] { recorder.RefreshRecordList(); }));
    rig.dialogs.answers = {DialogResult::Yes};
    // The 5000-sample record takes long at 9600 baud: close the window during it.
    QTimer::singleShot(1500, &window, [&] { window.close(); });
    QVERIFY(rig.run([&] { recorder.DownloadRecords(2); }));
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Операция была прервана пользователем"));
    QVERIFY(!recorder.active());
    QVERIFY(rig.host.enabled);
}

// A double click on a stored record opens the view, on a record only on the
// device downloads it; "Просмотр" without a stored record says so.
void TestRecorderWindow::storedRecordsOpenInTheView()
{
    WindowRig w;
    QVERIFY(w.start());
    DeviceRig &rig = *w.rig;
    TOsc &window = *w.window;
    QList<int> operations;
    window.startOperation = [&](int code) {
        operations.append(code);
        if (code == 3)
            w.recorder().RefreshRecordList();
        if (code == 4)
            w.recorder().DownloadRecords(window.selectedRow());
    };
    rig.dialogs.answers = {DialogResult::Yes};
    QVERIFY(rig.run([&] { window.findChild<QAction *>("ButRefresh")->trigger(); }));
    window.grid()->selectRow(1);
    window.findChild<QAction *>("ButView")->trigger();
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Осциллограмма не считана"));

    QTableView *grid = window.grid();
    const QModelIndex row1 = grid->model()->index(1, RecordList::ColTime);
    rig.dialogs.answers = {DialogResult::Yes};
    QVERIFY(rig.run([&] { Q_EMIT grid->doubleClicked(row1); }));
    QCOMPARE(operations.last(), 4);
    QCOMPARE(rig.dialogs.lastText(), QStringLiteral("Текущая осциллограмма считана и сохранена"));

    Q_EMIT grid->doubleClicked(row1);
    QCOMPARE(operations.last(), 4); // no second download
    auto *view = window.findChild<RecordView *>();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->windowTitle(), QStringLiteral("Просмотр осциллограммы - 10122026_032705480.CFG"));
    // 7 analog and 4 digital channels; at the trigger Ua shows its 57.7 V RMS.
    QTableWidget *values = view->values();
    QCOMPARE(values->rowCount(), 11);
    QCOMPARE(values->item(4, 0)->text(), QStringLiteral("Ua"));
    QVERIFY2(values->item(4, 2)->text().startsWith(QStringLiteral("57.")), qPrintable(values->item(4, 2)->text()));
    QCOMPARE(values->item(10, 0)->text(), QStringLiteral("МТЗ сраб."));
}

QTEST_MAIN(TestRecorderWindow)
#include "test_recorder_window.moc"
