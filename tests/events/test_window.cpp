// The event window on the offscreen platform: days newest first with their
// counts, expanding and collapsing, which commands are enabled, and closing
// the window during a read.
#include "devicerig.h"
#include "eventfixture.h"
#include "common/filechooser.h"
#include "events/eventdescription.h"
#include "events/eventfilecommands.h"
#include "events/device/eventrecorder.h"
#include "events/ui/tlog.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using eventfixture::logEvent;

namespace {

struct Window
{
    // Members are built in declaration order: work first, then started, so device.start runs
    // before the rig exists. Next come the rig, then recorder and list taken from it, and last the
    // chooser, files and window that depend on them.
    explicit Window(VDevice &device, const QStringList &faults = {})
        : started(device.start(QStringLiteral("usb"), faults)), rig(device), recorder(rig.session->events),
          list(recorder.list()), files(list, rig.dialogs, chooser), window(list, recorder, files, rig.dialogs)
    {
        // The recorder works under the temporary folder, which is removed when the Window is
        // destroyed.
        recorder.WorkFolder = work.path() + QLatin1Char('/');
        // Only operation 8 does anything here: it starts a full read.
        window.startOperation = [this](int code) {
            if (code == 8)
                recorder.ReadAllEvents();
        };
    }

    // Text with no matching action counts as disabled, so a misspelt name fails a positive check
    // instead of passing it.
    bool enabled(const QString &text) const
    {
        for (QAction *a : window.findChildren<QAction *>()) {
            if (a->text() == text)
                return a->isEnabled();
        }
        return false;
    }

    QTemporaryDir work;
    bool started;
    DeviceRig rig;
    EventRecorder &recorder;
    EventList &list;
    ScriptedFileChooser chooser;
    EventFileCommands files;
    TLog window;
};

} // namespace

class TestEventWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void daysNewestFirstWithCounts()
    {
        VDevice device;
        Window w(device);
        w.window.show();
        w.list.AppendEvent(logEvent(QDate(2026, 12, 7), 10, QStringLiteral("a")));
        w.list.AppendEvent(logEvent(QDate(2026, 12, 8), 10, QStringLiteral("b")));
        w.list.AppendEvent(logEvent(QDate(2026, 12, 8), 20, QStringLiteral("c")));
        QTreeView *tree = w.window.tree();
        QCOMPARE(tree->model()->rowCount(), 2);
        QCOMPARE(tree->model()->index(0, 0).data().toString(), QStringLiteral("08.12.2026 (2)"));
        // Days start collapsed.
        QVERIFY(!tree->isExpanded(tree->model()->index(0, 0)));
        // Every action with this text is triggered; it must expand both days.
        for (QAction *a : w.window.findChildren<QAction *>()) {
            if (a->text() == QStringLiteral("Показать все"))
                a->trigger();
        }
        QVERIFY(tree->isExpanded(tree->model()->index(0, 0)));
        QVERIFY(tree->isExpanded(tree->model()->index(1, 0)));
        for (QAction *a : w.window.findChildren<QAction *>()) {
            if (a->text() == QStringLiteral("Скрыть все"))
                a->trigger();
        }
        QVERIFY(!tree->isExpanded(tree->model()->index(0, 0)));
        // The second event under the newest day is selected; selectedDate gives that day's date.
        tree->setCurrentIndex(tree->model()->index(1, 0, tree->model()->index(0, 0)));
        QCOMPARE(w.window.selectedDate(), QDate(2026, 12, 8));
    }

    // Saving and deleting need events; nothing but the file and read
    // commands while the controls are locked.
    void enabling()
    {
        VDevice device;
        Window w(device);
        // With an empty list, reading is available but saving and deleting a day are not.
        QVERIFY(w.enabled(QStringLiteral("Считать все")));
        QVERIFY(!w.enabled(QStringLiteral("Сохранить как...")));
        QVERIFY(!w.enabled(QStringLiteral("Удалить текущий день")));
        w.list.AppendEvent(logEvent(QDate(2026, 12, 7), 10));
        QVERIFY(w.enabled(QStringLiteral("Сохранить как...")));
        QVERIFY(w.enabled(QStringLiteral("Удалить все")));
        // Locking disables reading and deleting alike.
        w.window.EnableEventControls(false);
        QVERIFY(!w.enabled(QStringLiteral("Считать все")));
        QVERIFY(!w.enabled(QStringLiteral("Удалить все")));
        // Automatic reading keeps "Считать новые" disabled even after the controls are enabled
        // again, while "Авто Обновление" stays usable to turn it off.
        w.window.ToggleAutoRead();
        w.window.EnableEventControls(true); // automatic reading keeps them locked
        QVERIFY(!w.enabled(QStringLiteral("Считать новые")));
        QVERIFY(w.enabled(QStringLiteral("Авто Обновление")));
        w.window.ToggleAutoRead();
        w.window.EnableEventControls(true);
        QVERIFY(w.enabled(QStringLiteral("Считать новые")));
    }

    // During a read the lamp is lit and the commands follow the lock; the
    // read ends with the newest day shown.
    void duringARead()
    {
        VDevice device;
        Window w(device);
        QVERIFY(w.started);
        w.window.show();
        bool checked = false, lockedDuring = false, lampDuring = false;
        // Runs once, at the first progress signal with text, while the read is under way.
        QObject::connect(&w.recorder, &EventRecorder::progressChanged, &w.window, [&](int, int, const QString &text) {
            if (checked || text.isEmpty())
                return;
            checked = true;
            // The window is given the rig host's current state, so the check sees the lock the
            // read has set.
            w.window.EnableEventControls(w.rig.host.enabled);
            lockedDuring = !w.enabled(QStringLiteral("Считать все"));
            lampDuring = w.window.findChild<QWidget *>(QStringLiteral("ReadLamp"))->property("lit").toBool();
        });
        // The whole read must finish within 60 s.
        QVERIFY(w.rig.run([&] { w.window.startOperation(8); }, 60000));
        QVERIFY(checked);
        QVERIFY(lockedDuring);
        QVERIFY(lampDuring);
        // The lamp is off once the read has ended.
        QVERIFY(!w.window.findChild<QWidget *>(QStringLiteral("ReadLamp"))->property("lit").toBool());
        QTreeView *tree = w.window.tree();
        QVERIFY(tree->isExpanded(tree->model()->index(0, 0)));
        // The newest day must be expanded and current.
        QCOMPARE(tree->currentIndex(), tree->model()->index(0, 0));
        // The read must yield four day rows.
        QCOMPARE(tree->model()->rowCount(), 4);
    }

    // Closing the window drops the read: no request stays outstanding, the
    // window is reset and the user is told.
    void closeCancelsTheRead()
    {
        VDevice device;
        Window w(device, {QStringLiteral("--turnaround"), QStringLiteral("100")});
        QVERIFY(w.started);
        w.window.show();
        bool cancelled = false;
        w.window.cancelled = [&] { cancelled = true; };
        int pages = 0;
        // Progress signals with text are counted as pages. At the second one the close is queued,
        // so the window closes outside the signal handler while the read is still running.
        QObject::connect(&w.recorder, &EventRecorder::progressChanged, &w.window, [&](int, int, const QString &text) {
            if (!text.isEmpty() && ++pages == 2)
                QMetaObject::invokeMethod(&w.window, [&] { w.window.close(); }, Qt::QueuedConnection);
        });
        QElapsedTimer t;
        t.start();
        w.window.startOperation(8);
        // Polls every 20 ms until the cancelled callback fires or 60 s have passed.
        while (!cancelled && t.elapsed() < 60000)
            QTest::qWait(20);
        QVERIFY(cancelled);
        QVERIFY(!w.recorder.busy());
        // No request may be left waiting on the link.
        QCOMPARE(w.rig.session->link.PendingRequest(), 0);
        QVERIFY(w.list.isEmpty());
        // The user must have been shown the message that the operation was interrupted.
        QVERIFY(w.rig.dialogs.showed(QStringLiteral("Операция была прервана пользователем")));
        QTest::qWait(500); // a reply still on its way is dropped
        QVERIFY(w.list.isEmpty());
    }
};

QTEST_MAIN(TestEventWindow)
#include "test_window.moc"
