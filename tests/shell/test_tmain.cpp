// The main window with scripted dialogs and file choices: the start action and
// handed-over command lines, the file commands, the close questions, the
// wheel rule, the control lock, progress and the manuals menu.
#include "common/container.h"
#include "common/desktop.h"
#include "common/dialogservice.h"
#include "common/filechooser.h"
#include "common/inifile.h"
#include "common/messagelog.h"
#include "common/programdata.h"
#include "common/ui/helpwindow.h"
#include "common/ui/messagelogwindow.h"
#include "common/singleinstance.h"
#include "common/xmldocument.h"
#include "settings/ui/findsettingwindow.h"
#include "settings/ui/menupanel.h"
#include "shell/programfolders.h"
#include "settings/ui/menupages.h"
#include "shell/ui/startpage.h"
#include "shell/ui/tmain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QUuid>
#include <QWheelEvent>

#include <future>
#include <memory>

// Tests of the main window built through make with scripted dialogs, a scripted file chooser and a
// recording desktop in place of real ones; init puts a fresh demo file into a new temporary folder
// before each test.
class TestTMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startActionOpensTheFile();
    void startActionWaitsUntilIdleAndRunsOnce();
    void adminWordThenFile();
    void serviceFilesAreRefused_data();
    void serviceFilesAreRefused();
    void badFilesLeaveTheProgramUsable_data();
    void badFilesLeaveTheProgramUsable();
    void handedOverCommandLines();
    void secondStartOpensItsFile();
    void saveAsThenSave();
    void saveOntoAFileThatCannotBeWritten();
    void focusedEditorIsCommittedBeforeSaving();
    void titleMarksUnsavedChanges();
    void folderOfTheOpenFileGoes();
    void shortcutsInTheMenus();
    void closeAsksAboutChanges();
    void closeWithRequestPendingStillOffersToSave();
    void failedOrCancelledSaveKeepsTheConfiguration();
    void failedLinksMayBeSavedButNotWritten();
    void wheelNeverChangesADropDown();
    void activePageByPosition();
    void everyPageStaysReachable();
    void controlsLockAndProgress();
    void manualsOpenTheirOwnFiles();
    void helpOpensTheCallingWindowsChapter();
    void messagesStayReadable();
    void startPageWithRecentFiles();
    void findJumpsToTheRow();
    void revertRestoresTheReadValue();
    void featureWindowsToggleBesideTheMainWindow();

private:
    // Builds a new window from the given start arguments, replacing any earlier one, and returns
    // it.
    TMain *make(const QStringList &arguments = {});
    // Looks an action up by object name; null when the window has none by that name.
    QAction *action(const char *name) const;
    // Creates a window if none exists and loads the demo file directly, without the start queue.
    void openDemo();
    // First float row with ro 0, scanning menus and then rows in order; an invalid RowRef when
    // there is none.
    RowRef firstEditableFloat() const;
    // The demo settings file that init writes into the temporary folder.
    QString demoPath() const { return work->path() + QStringLiteral("/demo.suz"); }

    // A new temporary folder per test: it is the window's work and program folder and holds
    // demo.suz and the other test files.
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<ScriptedDialogService> dialogs;
    std::unique_ptr<ScriptedFileChooser> chooser;
    // Records the paths it is asked to open instead of opening them.
    RecordingDesktop desktop;
    // Reset in cleanup, so the window never outlives the scripted services it was given pointers
    // to.
    std::unique_ptr<TMain> main;
};

void TestTMain::init()
{
    work = std::make_unique<QTemporaryDir>();
    dialogs = std::make_unique<ScriptedDialogService>();
    chooser = std::make_unique<ScriptedFileChooser>();
    // A fresh recorder, so the opened list starts empty.
    desktop = RecordingDesktop();
    // The demo profile's XML from the source tree is parsed and saved as a .suz container in the
    // temporary folder.
    QFile file(QStringLiteral(VLM_SOURCE_DIR "/profiles/demo/settings.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    XmlDocument document;
    QVERIFY(document.parse(file.readAll()));
    QVERIFY(SaveDocumentFile(document, demoPath()));
}

void TestTMain::cleanup()
{
    // The window goes before init replaces the dialogs and chooser it points to.
    main.reset();
}

TMain *TestTMain::make(const QStringList &arguments)
{
    TMainSetup setup;
    // The work folder ends with a slash; the program folder does not.
    setup.WorkFolder = work->path() + QLatin1Char('/');
    setup.programFolder = work->path();
    // The arguments go through the same parser as at program start.
    setup.commandLine = ParseCommandLine(arguments);
    setup.dialogs = dialogs.get();
    setup.chooser = chooser.get();
    setup.desktop = &desktop;
    main = std::make_unique<TMain>(setup);
    return main.get();
}

QAction *TestTMain::action(const char *name) const
{
    return main->findChild<QAction *>(QString::fromLatin1(name));
}

void TestTMain::openDemo()
{
    if (!main)
        make();
    QVERIFY(main->LoadSettingsFile(demoPath()));
    QVERIFY(main->config().isOpen());
}

RowRef TestTMain::firstEditableFloat() const
{
    for (int m = 0; m < main->config().MenuCount(); ++m)
        for (int r = 0; r < main->config().menu(m).rows.size(); ++r)
            if (main->config().row(m, r).lineType == Ffloat && main->config().row(m, r).ro == 0)
                return RowRef{m, r};
    return RowRef{};
}

void TestTMain::startActionOpensTheFile()
{
    // The file argument is not opened in the constructor but by the start action on the system
    // timer.
    make({demoPath()});
    QVERIFY(!main->config().isOpen());
    // The system timer runs at 10 ms until the start action has run, then at 500 ms.
    QCOMPARE(main->TimerSys().interval(), 10);
    QTRY_VERIFY(main->config().isOpen());
    QCOMPARE(main->TimerSys().interval(), 500);
    QVERIFY(main->windowTitle().endsWith(QStringLiteral(" - ") + demoPath()));
    QVERIFY(main->pages()->isVisibleTo(main.get()));
    QVERIFY(main->startQueue().isEmpty());
    QCOMPARE(main->gate().status(), QStringLiteral("Файл успешно загружен"));
}

void TestTMain::startActionWaitsUntilIdleAndRunsOnce()
{
    bool pending = true;
    make({demoPath()});
    // While a request is reported outstanding the gate is not idle, so the start action stays in
    // the queue.
    main->gate().setLinkHooks([&] { return pending; }, {});
    // 100 ms is well past the 10 ms timer, yet nothing has been opened.
    QTest::qWait(100);
    QVERIFY(!main->config().isOpen());
    QCOMPARE(main->startQueue().size(), 1);
    pending = false;
    QTRY_VERIFY(main->config().isOpen());
    QVERIFY(main->startQueue().isEmpty());
    // Edited afterwards: a second run of the action would ask to save.
    main->config().MarkChanged(RowRef{1, 0});
    // 1100 ms covers more than two 500 ms ticks; no dialog shows that the action did not run again
    // and ask to save the edit.
    QTest::qWait(1100);
    QVERIFY(dialogs->shown().isEmpty());
    // The hook captures a local, so it is cleared before the function returns.
    main->gate().setLinkHooks({}, {});
}

void TestTMain::adminWordThenFile()
{
    make({QStringLiteral("kwerd"), demoPath()});
    QVERIFY(main->AdminMode());
    // Admin mode makes visible the conversion action that stays hidden otherwise.
    QVERIFY(action("xmlTosuzsmesmr")->isVisible());
    QVERIFY(main->linkStatusText().startsWith(QStringLiteral("AdminMode, ")));
    // In admin mode the title is "Admin" instead of the file path, and the file still opens.
    QCOMPARE(main->windowTitle(), QStringLiteral("Admin"));
    QTRY_VERIFY(main->config().isOpen());
}

void TestTMain::serviceFilesAreRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::newRow("smr") << "VLM.smr" << "Файлы *.smr служебные";
    QTest::newRow("sme") << "VLM.sme" << "Файлы *.sme служебные";
}

void TestTMain::serviceFilesAreRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    make({file});
    // Not in admin mode, so the conversion action stays hidden.
    QVERIFY(!action("xmlTosuzsmesmr")->isVisible());
    // A service file is refused with one warning dialog instead of being opened.
    QTRY_COMPARE(dialogs->shown().size(), 1);
    QCOMPARE(dialogs->last().caption, QStringLiteral("Ошибка открытия файла"));
    QCOMPARE(dialogs->last().text, text);
    QCOMPARE(dialogs->last().icon, int(IconWarning));
}

void TestTMain::badFilesLeaveTheProgramUsable_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    // Three bad inputs: a file never created, bytes that are not a container, and the content this
    // row gives.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("not a container") << QByteArray("\x01\x02garbage") << true;
    QTest::newRow("not a settings description") << QByteArray("PD94bWwgdmVyc2lvbj0iMS4wIj8+PGE+PC9hPg==") << true;
}

void TestTMain::badFilesLeaveTheProgramUsable()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    const QString path = work->path() + QStringLiteral("/bad.suz");
    if (create) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    make({path});
    QTRY_COMPARE(dialogs->shown().size(), 1);
    QCOMPARE(dialogs->last().icon, int(IconError));
    // The error dialog names the path that failed.
    QVERIFY(dialogs->last().text.contains(path));
    QVERIFY(!main->config().isOpen());
    QVERIFY(main->gate().controlsEnabled());
    QVERIFY(main->isIdle());
    // A failed open leaves the window able to open the next file.
    openDemo(); // and the next file opens
}

void TestTMain::handedOverCommandLines()
{
    make();
    openDemo();
    const QString missing = work->path() + QStringLiteral("/missing.suz");
    // receiveCommandLine handles a list as a later start hands it over.
    main->receiveCommandLine({missing});
    QTRY_COMPARE(dialogs->shown().size(), 1);
    QCOMPARE(dialogs->last().text, QStringLiteral("Файл не найден:\n") + missing);
    // A handed-over file that is missing does not close the configuration already open.
    QVERIFY(main->config().isOpen()); // what was open stays open
    main->CloseConfiguration();
    dialogs->clear();

    // Unusable arguments give only the "already running" notice.
    main->receiveCommandLine({QStringLiteral("\x01garbage")});
    QCOMPARE(dialogs->last().caption, QStringLiteral("Внимание"));
    QCOMPARE(dialogs->last().text, QStringLiteral("Программа уже запущена"));

    // The word switches admin mode on and says so with its own notice.
    main->receiveCommandLine({QStringLiteral("kwerd")});
    QVERIFY(main->AdminMode());
    QCOMPARE(dialogs->last().caption, QStringLiteral("Admin"));
    QCOMPARE(dialogs->last().text, QStringLiteral("Включен режим администратора"));
    QVERIFY(action("suzsmesmrToxml")->isVisible());

    // The mode is already on, so the word gives only the plain notice.
    main->receiveCommandLine({QStringLiteral("kwerd")});
    QCOMPARE(dialogs->last().text, QStringLiteral("Программа уже запущена"));

    main->receiveCommandLine({QStringLiteral("\"") + demoPath() + QStringLiteral("\"")});
    QTRY_VERIFY(main->config().isOpen());
    // The three notices since clear; opening the quoted file added none.
    QCOMPARE(dialogs->shown().size(), 3);
}

void TestTMain::secondStartOpensItsFile()
{
    make();
    const QString name = QStringLiteral("vlm-shell-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(name);
    QVERIFY(first.start({}));
    // Wired as the program wires it, so a handed-over list reaches the window.
    connect(&first, &SingleInstance::received, main.get(), &TMain::receiveCommandLine);
    // The later start waits for the running copy, so it runs on another thread.
    const QStringList arguments{demoPath()};
    std::future<bool> second = std::async(std::launch::async, [&] { return SingleInstance(name).start(arguments); });
    QTRY_VERIFY(main->config().isOpen());
    // The second start returns false: it handed its file over.
    QVERIFY(!second.get());
}

void TestTMain::saveAsThenSave()
{
    openDemo();
    const QString target = work->path() + QStringLiteral("/copy");
    chooser->answer(target);
    // The chooser's answer has no extension; ".suz" is added to the saved file name.
    action("SaveM")->trigger(); // no file name yet: save as
    QCOMPARE(chooser->last().mode, FileChooserRequest::Save);
    // The filter is given as caption and pattern separated by "|".
    QCOMPARE(chooser->last().filter, QStringLiteral("Файл уставок (*.suz)|*.suz"));
    QVERIFY(QFile::exists(target + QStringLiteral(".suz")));
    QCOMPARE(dialogs->last().text, QStringLiteral("Файл успешно сохранен"));
    QCOMPARE(main->config().SettingsFileName(), target + QStringLiteral(".suz"));

    // The number of chooser requests before the second save; an equal count afterwards proves no
    // file dialog was shown.
    const int asked = int(chooser->requests().size());
    dialogs->clear();
    action("SaveM")->trigger(); // onto the same file without a word
    QCOMPARE(int(chooser->requests().size()), asked);
    QVERIFY(dialogs->shown().isEmpty());
}

void TestTMain::saveOntoAFileThatCannotBeWritten()
{
    openDemo();
    const QString folder = work->path() + QStringLiteral("/gone");
    QVERIFY(QDir().mkpath(folder));
    chooser->answer(folder + QStringLiteral("/a.suz"));
    // Saving as into the folder makes this the file name that later plain saves use.
    main->SaveSettingsAs();
    // A folder in the file's place: the write fails.
    QVERIFY(QFile::remove(folder + QStringLiteral("/a.suz")));
    // mkpath of "a.suz/x" creates a folder named a.suz where the file was.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/a.suz/x")));
    dialogs->clear();
    // The plain save writes to the remembered name without asking, and it fails there.
    main->SaveSettings();
    QCOMPARE(dialogs->shown().size(), 1);
    QCOMPARE(dialogs->last().text, QStringLiteral("Не удалось сохранить или создать файл\n") + folder +
                                       QStringLiteral("/a.suz"));
    QCOMPARE(dialogs->last().icon, int(IconError));
}

void TestTMain::focusedEditorIsCommittedBeforeSaving()
{
    openDemo();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // A float row on the active page: type a value beyond its range, do not leave.
    const RowRef ref = firstEditableFloat();
    QVERIFY(ref.isValid());
    main->pages()->setActiveMenu(ref.menu);
    TMenuPanel *row = main->pages()->panel(ref);
    // The editor takes the focus and the text is typed into it, but the focus never leaves it.
    row->editor()->setFocus();
    QTRY_VERIFY(row->editor()->hasFocus());
    row->editor()->selectAll();
    QTest::keyClicks(row->editor(), QStringLiteral("99999"));
    const double max = main->config().row(ref).max;
    chooser->answer(work->path() + QStringLiteral("/edited.suz"));
    // Saving first commits the focused editor, so the value beyond the range is limited to the
    // row's maximum.
    main->SaveSettingsAs();
    QCOMPARE(main->config().row(ref).value, max); // limited as on leaving the box
    // The editor is redrawn with the limited value, scaled by Scale and rounded by RoundVal with
    // the row's pr.
    QCOMPARE(row->editor()->text(), RoundVal(main->config().row(ref).pr, max * main->config().row(ref).Scale));
}

void TestTMain::titleMarksUnsavedChanges()
{
    openDemo();
    QVERIFY(!main->windowTitle().startsWith(QLatin1Char('*')));
    // A float typed beyond its range: marked changed, and the limit is told in the status bar.
    const RowRef ref = firstEditableFloat();
    // Typing and then leaving the editor, as the user does.
    main->config().userEditText(ref, QStringLiteral("99999"));
    main->config().userLeaveEditor(ref);
    QVERIFY(main->windowTitle().startsWith(QLatin1Char('*')));
    QVERIFY2(main->gate().status().contains(QStringLiteral("вне диапазона")), qPrintable(main->gate().status()));
    chooser->answer(work->path() + QStringLiteral("/edited.suz"));
    main->SaveSettingsAs();
    // Saving clears the unsaved mark from the title.
    QVERIFY2(!main->windowTitle().startsWith(QLatin1Char('*')), qPrintable(main->windowTitle()));
}

// The project editor deletes the device whose settings are open with changes:
// it learns of the changes first; then the window says the folder is gone, and
// "Сохранить" asks where to instead of writing into a folder made anew.
void TestTMain::folderOfTheOpenFileGoes()
{
    const QString folder = work->path() + QStringLiteral("/РЗ-1-0001/Уставки");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/demo.suz");
    QVERIFY(QFile::copy(demoPath(), path));
    make();
    QVERIFY(main->LoadSettingsFile(path));
    QVERIFY(!main->holdsUnsavedChanges(path));
    const RowRef ref = firstEditableFloat();
    main->config().userEditText(ref, QStringLiteral("99999"));
    main->config().userLeaveEditor(ref);
    // A path through ".." to the same file still counts as the open file.
    QVERIFY(main->holdsUnsavedChanges(folder + QStringLiteral("/../Уставки/demo.suz")));
    // A file with the same name in another folder does not count.
    QVERIFY(!main->holdsUnsavedChanges(demoPath()));
    // Saved there under its name: the next "Сохранить" goes there without a question.
    dialogs->answer(DialogResult::Yes); // overwrite
    chooser->answer(path);
    main->SaveSettingsAs();
    QVERIFY(!main->holdsUnsavedChanges(path));
    main->config().userEditText(ref, QStringLiteral("-99999"));
    main->config().userLeaveEditor(ref);
    QVERIFY(main->holdsUnsavedChanges(path));

    dialogs->clear();
    QVERIFY(QDir(work->path() + QStringLiteral("/РЗ-1-0001")).removeRecursively());
    // The window is expected to notice the deleted folder within 10 s and tell so in one dialog.
    QTRY_VERIFY_WITH_TIMEOUT(!dialogs->shown().isEmpty() &&
                                 dialogs->last().text.startsWith(QStringLiteral("Папка открытого файла уставок удалена")),
                             10000);
    // 1.2 s more pass and there is still only one dialog.
    QTest::qWait(1200); // said once
    QCOMPARE(dialogs->shown().size(), 1);
    // The cancelled chooser stands for the user closing the save dialog.
    chooser->cancel();
    main->SaveSettings();
    QVERIFY(dialogs->last().text.startsWith(QStringLiteral("Папка файла уставок больше не существует")));
    // Two chooser requests: the save as before, and the one that this plain save made instead of
    // writing.
    QCOMPARE(chooser->requests().size(), 2);
    // The deleted folder was not created again.
    QVERIFY(!QFileInfo::exists(folder));
    // The edits are still marked unsaved.
    QVERIFY(main->windowTitle().startsWith(QLatin1Char('*')));
}

void TestTMain::shortcutsInTheMenus()
{
    make();
    // File commands use the platform's standard key sequences; reading and writing use F5 and F6.
    QCOMPARE(action("OpenM")->shortcut(), QKeySequence(QKeySequence::Open));
    QCOMPARE(action("SaveM")->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(action("SaveAsM")->shortcut(), QKeySequence(QKeySequence::SaveAs));
    QCOMPARE(action("ExitM")->shortcut(), QKeySequence(QKeySequence::Quit));
    QCOMPARE(action("Helpmm")->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QCOMPARE(action("ReadM")->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(action("WriteM")->shortcut(), QKeySequence(Qt::Key_F6));
}

void TestTMain::closeAsksAboutChanges()
{
    openDemo();
    main->config().MarkChanged(RowRef{1, 0});
    // Cancel in the close question keeps the window open with the configuration loaded.
    dialogs->answer(DialogResult::Cancel);
    QVERIFY(!main->close());
    QCOMPARE(dialogs->last().caption, QStringLiteral("Закрытие конфигурации"));
    QVERIFY(main->config().isOpen());

    // No closes without saving, and the closing signal fires once.
    dialogs->answer(DialogResult::No);
    QSignalSpy closing(main.get(), &TMain::closing);
    QVERIFY(main->close());
    QCOMPARE(closing.size(), 1);
    IniFile ini;
    // On closing, the data folder is written under Path/Dir in Config.ini.
    QVERIFY(ini.load(configIniPath(main->WorkFolder())));
    QCOMPARE(ini.value(QStringLiteral("Path"), QStringLiteral("Dir")), main->DataFolder());
}

void TestTMain::closeWithRequestPendingStillOffersToSave()
{
    openDemo();
    main->config().MarkChanged(RowRef{1, 0});
    bool pending = true;
    int cancelled = 0;
    // A request is reported outstanding; the cancel hook counts its calls and clears it.
    main->gate().setLinkHooks([&] { return pending; }, [&] { ++cancelled; pending = false; });

    // Cancel in the question about aborting operations keeps the request and the window.
    dialogs->answer(DialogResult::Cancel);
    QVERIFY(!main->close());
    QCOMPARE(dialogs->last().caption, QStringLiteral("Закрытие программы"));
    QCOMPARE(dialogs->last().text, QStringLiteral("Вы действительно хотите прервать все операции?"));
    QCOMPARE(dialogs->last().buttons, int(ButtonsYesCancel));
    QCOMPARE(cancelled, 0);

    // Two answers are queued: Yes to cut the request, then Cancel to the question about the
    // changes.
    dialogs->answer({DialogResult::Yes, DialogResult::Cancel});
    QVERIFY(!main->close()); // the request is cut, but the edits are not dropped
    QCOMPARE(cancelled, 1);
    QCOMPARE(dialogs->last().caption, QStringLiteral("Закрытие конфигурации"));
    QVERIFY(main->config().isOpen());
    main->gate().setLinkHooks({}, {});
}

void TestTMain::failedOrCancelledSaveKeepsTheConfiguration()
{
    openDemo();
    main->config().MarkChanged(RowRef{1, 0});
    // Yes to saving, but the file dialog is cancelled, so the configuration must stay open.
    dialogs->answer(DialogResult::Yes); // save: then the file dialog is cancelled
    chooser->cancel();
    QVERIFY(!main->CloseConfiguration());
    QVERIFY(main->config().isOpen());

    dialogs->clear();
    // Yes again, but the chosen folder is missing, so writing fails and the configuration stays
    // open.
    dialogs->answer(DialogResult::Yes); // save into a folder that does not exist
    chooser->answer(work->path() + QStringLiteral("/no/such/folder/a.suz"));
    QVERIFY(!main->CloseConfiguration());
    QVERIFY(main->config().isOpen());
    QVERIFY(dialogs->texts().join(QLatin1Char('\n')).contains(QStringLiteral("Не удалось сохранить или создать файл")));
}

void TestTMain::failedLinksMayBeSavedButNotWritten()
{
    // A list setting that limits itself: the links cannot be computed.
    XmlDocument document;
    // The single setting 65537 names itself in maxItemIdxStngID.
    QVERIFY(document.parseText(QStringLiteral(
        "<MENU name=\"T\"><SMENU name=\"A\" note=\"n\" index=\"1\" stage=\"0\" maxStageStngID=\"0\" menuID=\"1\">"
        "<S name=\"s\" id=\"65537\" type=\"sel\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" L=\"a;b;\" D=\"0\" V=\"1\""
        " maxItemIdxStngID=\"65537;\" /></SMENU></MENU>")));
    const QString path = work->path() + QStringLiteral("/loop.suz");
    QVERIFY(SaveDocumentFile(document, path));
    make();
    int writes = 0;
    // The fake write counts and ends its operation at once, so the gate returns to idle.
    main->gate().setOperation(OpWriteSettings, [&] { ++writes; main->gate().FinishOperation(); });
    // The file still loads; the error is reported in a dialog.
    QVERIFY(main->LoadSettingsFile(path));
    QVERIFY(main->config().isOpen());
    QVERIFY(dialogs->last().text.startsWith(QStringLiteral("Критическая ошибка вычисления взаимосвязей файла:\n")));

    // Writing is refused with a warning and no operation is started.
    action("WriteM")->trigger();
    QCOMPARE(writes, 0);
    QCOMPARE(dialogs->last().icon, int(IconWarning));
    QVERIFY(main->gate().isIdle());

    chooser->answer(work->path() + QStringLiteral("/kept.suz"));
    // Saving the configuration to a file is still allowed.
    main->SaveSettingsAs();
    QVERIFY(QFile::exists(work->path() + QStringLiteral("/kept.suz")));

    openDemo(); // a sound configuration is written as usual
    action("WriteM")->trigger();
    QCOMPARE(writes, 1);
}

void TestTMain::wheelNeverChangesADropDown()
{
    openDemo();
    // A low window, so that a long page has to scroll.
    main->resize(850, 300);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // The page with the most rows, so that it scrolls.
    int menu = 0;
    for (int m = 0; m < main->config().MenuCount(); ++m)
        if (main->config().menu(m).visible && main->config().menu(m).rows.size() > main->config().menu(menu).rows.size())
            menu = m;
    main->pages()->setActiveMenu(menu);
    QComboBox *list = nullptr;
    // The first enabled drop-down on that page.
    for (int r = 0; r < main->config().menu(menu).rows.size() && !list; ++r)
        if (TMenuPanel *row = main->pages()->panel(RowRef{menu, r}); row && row->list() && row->list()->isEnabled())
            list = row->list();
    QVERIFY(list);
    list->setFocus();
    const int index = list->currentIndex();
    QScrollBar *bar = main->pages()->activeScrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    const int before = bar->value();
    const QPoint at = list->rect().center();
    // One wheel notch downwards, an angle delta of -120.
    QWheelEvent down(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &down);
    // The drop-down keeps its item; the page scrolls by 20 pixels and the focus leaves the list.
    QCOMPARE(list->currentIndex(), index);
    QCOMPARE(bar->value(), before + 20);
    QVERIFY(!list->hasFocus()); // the scroll box took the focus

    // While a list is open the page stays where it is.
    list->showPopup();
    // While the popup is open, wheel scrolling is not allowed.
    QVERIFY(!main->wheelAllowed());
    QApplication::sendEvent(list, &down);
    QCOMPARE(bar->value(), before + 20);
    QCOMPARE(list->currentIndex(), index);
    list->hidePopup();
    QVERIFY(main->wheelAllowed());
}

void TestTMain::activePageByPosition()
{
    openDemo();
    Configuration &config = main->config();
    // Hide the second page: the tabs after it change their numbers and places.
    config.ShowMenu(1, false);
    QTabBar *tabs = main->pages()->tabBar();
    int last = config.MenuCount() - 1;
    // The last menu that is still visible.
    while (!config.menu(last).visible)
        --last;
    // It must lie after the hidden menu for the check to test anything.
    QVERIFY(last > 1);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        if (tabs->tabData(tab).toInt() == last)
            tabs->setCurrentIndex(tab);
    }
    QCOMPARE(main->pages()->activeMenu(), last);
    // The title is the menu's caption, a space and its hint.
    QCOMPARE(main->pages()->activeTitle(), config.menu(last).caption + QLatin1Char(' ') + config.menu(last).hint);
}

// Pages switched back and forth with some tabs hidden (the last among them):
// every shown page is still reached by the keyboard and by a click where its
// tab is drawn, and the strip never leaves its left part empty.
void TestTMain::everyPageStaysReachable()
{
    openDemo();
    Configuration &config = main->config();
    // The narrowest width makes the tab bar show its scroll arrows.
    main->resize(main->minimumWidth(), 400); // as narrow as the window goes
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main.get()));
    config.ShowMenu(1, false);
    // The last menu is hidden as well, so the last tab is a hidden one.
    config.ShowMenu(config.MenuCount() - 1, false);
    QList<int> shown;
    for (int m = 0; m < config.MenuCount(); ++m) {
        if (config.menu(m).visible)
            shown.append(m);
    }
    QVERIFY(shown.size() >= 5);
    MenuPages *pages = main->pages();
    // Two rounds forwards and backwards move the tab bar's scroll position back and forth.
    for (int round = 0; round < 2; ++round) {
        for (int m : shown)
            pages->setActiveMenu(m);
        for (auto m = shown.crbegin(); m != shown.crend(); ++m)
            pages->setActiveMenu(*m);
    }
    pages->setActiveMenu(shown.at(shown.size() / 2));

    // Both Ctrl+PageDown and Ctrl+Tab, starting from the first shown page, step through every
    // shown page in order and skip the hidden ones.
    for (const QKeyCombination next : {QKeyCombination(Qt::CTRL, Qt::Key_PageDown), QKeyCombination(Qt::CTRL, Qt::Key_Tab)}) {
        pages->setActiveMenu(shown.first());
        for (int i = 1; i < shown.size(); ++i) {
            QTest::keyClick(main.get(), next.key(), next.keyboardModifiers());
            QCOMPARE(pages->activeMenu(), shown.at(i));
        }
    }
    // The reverse keys step back from the last shown page to the first.
    for (const QKeyCombination previous : {QKeyCombination(Qt::CTRL, Qt::Key_PageUp), QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Backtab)}) {
        pages->setActiveMenu(shown.last());
        for (int i = shown.size() - 2; i >= 0; --i) {
            QTest::keyClick(main.get(), previous.key(), previous.keyboardModifiers());
            QCOMPARE(pages->activeMenu(), shown.at(i));
        }
    }

    QTabBar *tabs = pages->tabBar();
    // The part of the tab bar not covered by a visible scroll arrow; its right edge ends just left
    // of the leftmost visible arrow.
    const auto strip = [tabs] {
        QRect area = tabs->rect();
        for (QToolButton *arrow : tabs->findChildren<QToolButton *>()) {
            if (arrow->isVisible())
                area.setRight(qMin(area.right(), arrow->x() - 1));
        }
        return area;
    };
    // The visible arrow button of the given direction, or null.
    const auto arrow = [tabs](Qt::ArrowType type) {
        for (QToolButton *button : tabs->findChildren<QToolButton *>()) {
            if (button->isVisible() && button->arrowType() == type)
                return button;
        }
        return static_cast<QToolButton *>(nullptr);
    };
    for (int m : shown) {
        // Index of the visible tab whose data is menu m, or -1.
        const auto tabOf = [tabs, m] {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                if (tabs->isTabVisible(tab) && tabs->tabData(tab).toInt() == m)
                    return tab;
            }
            return -1;
        };
        QVERIFY(tabOf() >= 0);
        // At most 50 arrow clicks until the tab lies wholly in the strip: the left arrow when the
        // tab starts left of the bar, the right one otherwise.
        for (int i = 0; i < 50 && !strip().contains(tabs->tabRect(tabOf())); ++i) {
            QToolButton *button = arrow(tabs->tabRect(tabOf()).left() < 0 ? Qt::LeftArrow : Qt::RightArrow);
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QVERIFY2(strip().contains(tabs->tabRect(tabOf())), qPrintable(config.menu(m).caption));
        // A click on the tab's centre must make its page active.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabOf()).center());
        QCOMPARE(pages->activeMenu(), m);
        // Except on the first page, a tab is still drawn at x = 3, so the left end of the strip is
        // not empty.
        if (m != shown.first())
            QVERIFY2(tabs->tabAt(QPoint(3, tabs->height() / 2)) >= 0, qPrintable(config.menu(m).caption));
    }
}

void TestTMain::controlsLockAndProgress()
{
    make();
    OperationGate &gate = main->gate();
    // Locked controls disable the menu bar, the toolbar and the port settings action.
    gate.SetControlsEnabled(false);
    QVERIFY(!main->findChild<QMenu *>()->isEnabled());
    QVERIFY(!main->findChild<QWidget *>(QStringLiteral("ToolBar"))->isEnabled());
    QVERIFY(!action("SetupM")->isEnabled());
    gate.setAutoRead(AutoReadKind::Measurements, true);
    gate.SetControlsEnabled(true);
    QVERIFY(main->findChild<QWidget *>(QStringLiteral("ToolBar"))->isEnabled());
    QVERIFY(!action("SetupM")->isEnabled()); // port settings stay locked while auto-read runs
    gate.setAutoRead(AutoReadKind::Measurements, false);
    gate.SetControlsEnabled(true);
    QVERIFY(action("SetupM")->isEnabled());

    auto *bar = main->findChild<QProgressBar *>(QStringLiteral("ProgressBar"));
    // The bar shows no text until an operation has made a step.
    QVERIFY(!bar->isTextVisible()); // no step before an operation has one
    gate.SetProgressMaximum(3);
    // Step 1 of 3 shows 33% in the status text and "1 из 3" on the bar.
    gate.StepProgress(QStringLiteral("Считывание данных...        "));
    QCOMPARE(bar->value(), 1);
    QCOMPARE(bar->maximum(), 3);
    QCOMPARE(main->findChild<QLabel *>(QStringLiteral("StatusText"))->text(),
             QStringLiteral("Считывание данных...        33%"));
    QVERIFY(bar->isTextVisible());
    QCOMPARE(bar->text(), QStringLiteral("1 из 3")); // the step

    // "Отмена" shows while a chain offers it, is taken once and goes with the operation.
    main->show();
    auto *cancel = main->findChild<QPushButton *>(QStringLiteral("ButCancel"));
    QVERIFY(cancel && !cancel->isVisible());
    // The chain offers cancelling, which shows the button.
    gate.offerCancel();
    QVERIFY(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(gate.cancelRequested());
    // After one click the button is disabled, so the request is taken once.
    QVERIFY(!cancel->isEnabled());
    gate.FinishOperation();
    // Finishing the operation clears the request and hides the button.
    QVERIFY(!gate.cancelRequested());
    QVERIFY(!cancel->isVisible());
}

void TestTMain::manualsOpenTheirOwnFiles()
{
    make();
    // With no manuals folder the manuals menu is disabled.
    QVERIFY(!action("AboutDev")->isEnabled());
    QVERIFY(QDir(work->path()).mkdir(manualsFolderName()));
    const QString manual = work->path() + QLatin1Char('/') + manualsFolderName() + QStringLiteral("/ТЗР-7.pdf");
    QFile file(manual);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The menu is built when the window is made, so a new window is made after the file appears.
    make();
    QVERIFY(action("AboutDev")->isEnabled());
    QList<QAction *> items = action("AboutDev")->menu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(), QStringLiteral("ТЗР-7"));
    items.first()->trigger();
    // The item opens its own file through the desktop.
    QCOMPARE(desktop.opened, QStringList{manual});
    // No help file beside the program: the shipped guide's chapter in the help window.
    action("Helpmm")->trigger();
    // The help went to the help window, not through the desktop.
    QCOMPARE(desktop.opened.size(), 1);
    QVERIFY(HelpWindow::instance() && HelpWindow::instance()->isVisible());
    QCOMPARE(HelpWindow::instance()->browser()->source(),
             QUrl::fromLocalFile(userGuidePath(QStringLiteral("guide-vlm.md"))));
    QVERIFY(HelpWindow::instance()->browser()->toPlainText().contains(QStringLiteral("VLM")));
    HelpWindow::instance()->close();
    // A help file installed beside the program (Windows) is opened by the system.
    QFile help(work->path() + QStringLiteral("/VLM_help.chm"));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    action("Helpmm")->trigger();
    // Now the help file in the program folder is opened through the desktop.
    QCOMPARE(desktop.opened.last(), help.fileName());
}

// F1 in a device feature's window opens that window's chapter of the guide.
void TestTMain::helpOpensTheCallingWindowsChapter()
{
    make();
    main->show();
    // A separate top-level window given its own help page; F1 in it must open that page and not
    // the main window's.
    QWidget events(main.get(), Qt::Window);
    setHelpPage(&events, QStringLiteral("guide-events.md"));
    events.show();
    events.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&events));
    QTest::keyClick(&events, Qt::Key_F1);
    QTRY_VERIFY(HelpWindow::instance() && HelpWindow::instance()->isVisible());
    QCOMPARE(HelpWindow::instance()->browser()->source(),
             QUrl::fromLocalFile(userGuidePath(QStringLiteral("guide-events.md"))));
    HelpWindow::instance()->close();
}

void TestTMain::messagesStayReadable()
{
    // The smr file is refused at start with a dialog.
    make({QStringLiteral("VLM.smr")});
    QTRY_COMPARE(dialogs->shown().size(), 1);
    // The dialog has gone; its text stays in the status bar and in the log.
    QCOMPARE(main->gate().status(), QStringLiteral("Ошибка открытия файла: Файлы *.smr служебные"));
    action("MessageLogM")->trigger();
    auto *log = main->findChild<MessageLogWindow *>();
    QVERIFY(log && log->isVisible());
    // One row: column 1 holds the caption and column 2 the text.
    QCOMPARE(log->table()->rowCount(), 1);
    QCOMPARE(log->table()->item(0, 1)->text(), QStringLiteral("Ошибка открытия файла"));
    QCOMPARE(log->table()->item(0, 2)->text(), QStringLiteral("Файлы *.smr служебные"));
    // Later messages join the open window.
    main->messages().message(QStringLiteral("Ошибка"), QStringLiteral("Устройство не отвечает"), IconError);
    QCOMPARE(log->table()->rowCount(), 2);
    // Column 0 of the new row is filled too.
    QVERIFY(!log->table()->item(1, 0)->text().isEmpty());
}

void TestTMain::startPageWithRecentFiles()
{
    make();
    StartPage *start = main->startPage();
    // With no file open the start page shows, its recent list is empty and the recent menu is
    // disabled.
    QVERIFY(start->isVisibleTo(main.get()));
    QCOMPARE(start->recentList()->count(), 0);
    QVERIFY(!action("RecentM")->isEnabled());
    openDemo();
    QVERIFY(!start->isVisibleTo(main.get()));
    // Opening a file adds it to the recent files.
    QCOMPARE(main->recentFiles().files(), QStringList{demoPath()});
    chooser->answer(work->path() + QStringLiteral("/second.suz"));
    // Saving under a new name adds that file as well.
    main->SaveSettingsAs();
    // Kept for the next start, newest first; a file gone since is greyed.
    QVERIFY(QFile::remove(demoPath()));
    make();
    start = main->startPage();
    // The new window reads two entries, the saved copy first.
    QCOMPARE(start->recentList()->count(), 2);
    QCOMPARE(start->recentList()->item(0)->data(Qt::UserRole).toString(), work->path() + QStringLiteral("/second.suz"));
    QVERIFY(start->recentList()->item(0)->flags() & Qt::ItemIsEnabled);
    QVERIFY(!(start->recentList()->item(1)->flags() & Qt::ItemIsEnabled));
    // Activating an entry opens that file and hides the start page.
    Q_EMIT start->recentList()->itemActivated(start->recentList()->item(0));
    QVERIFY(main->config().isOpen());
    QVERIFY(!start->isVisibleTo(main.get()));
}

void TestTMain::findJumpsToTheRow()
{
    openDemo();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    // The last shown row of the last shown page, looked for from the first page.
    RowRef wanted;
    // The loop overwrites wanted, so it ends on the last visible row of a visible menu that is not
    // Fvoid.
    for (int m = 0; m < main->config().MenuCount(); ++m)
        for (int r = 0; r < main->config().menu(m).rows.size(); ++r)
            if (main->config().menu(m).visible && main->config().row(m, r).visible &&
                main->config().row(m, r).lineType != Fvoid)
                wanted = RowRef{m, r};
    // It lies after page 0, so the jump has to change the page.
    QVERIFY(wanted.isValid() && wanted.menu > 0);
    main->pages()->setActiveMenu(0);
    // Ctrl+F opens the find window.
    QTest::keyClick(main.get(), Qt::Key_F, Qt::ControlModifier);
    auto *find = main->findChild<FindSettingWindow *>();
    QVERIFY(find && find->isVisible());
    const SettingRow &row = main->config().row(wanted);
    find->searchBox()->setText(row.name.toUpper()); // case does not matter
    QVERIFY(find->matches()->topLevelItemCount() >= 1);
    QTreeWidgetItem *match = nullptr;
    for (int i = 0; i < find->matches()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = find->matches()->topLevelItem(i);
        // Each match stores its menu number under UserRole and its row under UserRole + 1.
        if (item->data(0, Qt::UserRole).toInt() == wanted.menu && item->data(0, Qt::UserRole + 1).toInt() == wanted.row)
            match = item;
    }
    QVERIFY(match);
    QCOMPARE(match->text(0), main->config().menu(wanted.menu).caption);
    QCOMPARE(match->text(2), row.name);
    find->matches()->setCurrentItem(match);
    // Return in the search box jumps to the current match.
    QTest::keyClick(find->searchBox(), Qt::Key_Return);
    QCOMPARE(main->pages()->activeMenu(), wanted.menu);
    TMenuPanel *panel = main->pages()->panel(wanted);
    // The row is marked with a background colour and scrolled so part of it is visible.
    QVERIFY(panel->styleSheet().contains(QStringLiteral("background")));
    QVERIFY(panel->visibleRegion().boundingRect().height() > 0);
    // A Modbus address finds its row too, typed or as the memory map prints it.
    if (row.mbaddr != 65535) {
        // The address is typed in decimal and as lower-case hex with "0x".
        for (const QString &address : {QString::number(row.mbaddr), QStringLiteral("0x%1").arg(row.mbaddr, 0, 16)}) {
            find->searchBox()->setText(address);
            bool found = false;
            for (int i = 0; i < find->matches()->topLevelItemCount(); ++i)
                found = found || find->matches()->topLevelItem(i)->text(2) == row.name;
            QVERIFY2(found, qPrintable(address));
        }
    }
}

void TestTMain::revertRestoresTheReadValue()
{
    openDemo();
    RowRef ref;
    for (int m = 0; m < main->config().MenuCount() && !ref.isValid(); ++m)
        for (int r = 0; r < main->config().menu(m).rows.size(); ++r) {
            const SettingRow &row = main->config().row(m, r);
            // A float row that is editable, has a range, and whose default differs from the value
            // read, so the two menu actions give different values.
            if (row.lineType == Ffloat && row.ro == 0 && row.max > row.min && row.defaultNumber != row.loadedValue) {
                ref = RowRef{m, r};
                break;
            }
        }
    QVERIFY(ref.isValid());
    const double read = main->config().row(ref).value;
    const SettingRow &row = main->config().row(ref);
    // The value is set to the maximum, or to the minimum when the read value is already the
    // maximum, so it surely changes.
    main->config().userEditText(ref, RoundVal(row.pr, (read == row.max ? row.min : row.max) * row.Scale));
    main->config().userLeaveEditor(ref);
    QVERIFY(row.changed && row.value != read);
    QVERIFY(main->windowTitle().startsWith(QLatin1Char('*')));
    main->pages()->setActiveMenu(ref.menu);
    // The menu is owned here and deleted by the unique pointer.
    std::unique_ptr<QMenu> menu(main->pages()->panel(ref)->createRevertMenu());
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Вернуть считанное значение"));
    menu->actions().at(0)->trigger();
    // The first action restores the value read, clears the changed mark and the title mark, and
    // updates the editor.
    QCOMPARE(row.value, read);
    QVERIFY(!row.changed);
    QVERIFY(!main->windowTitle().startsWith(QLatin1Char('*')));
    QCOMPARE(main->pages()->panel(ref)->editor()->text(), row.shownValue());
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Значение по умолчанию"));
    menu->actions().at(1)->trigger();
    // The second action sets the default, bounded to the range, and marks the row changed.
    QCOMPARE(row.value, qBound(row.min, row.defaultNumber, row.max));
    QVERIFY(row.changed);
}

void TestTMain::featureWindowsToggleBesideTheMainWindow()
{
    make();
    main->show();
    auto *measurements = main->findChild<QToolButton *>(QStringLiteral("ShowMsr"));
    auto *events = main->findChild<QToolButton *>(QStringLiteral("ShowEvent"));
    // A window button stays disabled until a window is set for it.
    QVERIFY(!measurements->isEnabled()); // no window yet
    QWidget msr, log;
    main->setFeatureWindow(FeatureWindow::Measurements, &msr);
    main->setFeatureWindow(FeatureWindow::Events, &log);
    measurements->click();
    QVERIFY(msr.isVisible());
    QVERIFY(measurements->isChecked());
    // The window is shown with the stay-on-top flag.
    QVERIFY(msr.windowFlags() & Qt::WindowStaysOnTopHint);
    events->click();
    QVERIFY(log.isVisible());
    // The window's expected position is the main window's plus (40, 125).
    QCOMPARE(log.pos(), main->pos() + QPoint(40, 90 + 35)); // below the open measurement window
    measurements->click();
    QVERIFY(!msr.isVisible());
    QVERIFY(!measurements->isChecked());
    // The windows are unset before the local widgets are destroyed, so the main window keeps no
    // pointer to them.
    main->setFeatureWindow(FeatureWindow::Measurements, nullptr);
    main->setFeatureWindow(FeatureWindow::Events, nullptr);
}

QTEST_MAIN(TestTMain)
#include "test_tmain.moc"
