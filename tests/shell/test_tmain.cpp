// The main window with scripted dialogs and file choices: the start action and
// handed-over command lines, the file commands, the close questions, the
// wheel rule, the control lock, progress and the manuals menu.
#include "common/container.h"
#include "common/desktop.h"
#include "common/dialogservice.h"
#include "common/filechooser.h"
#include "common/inifile.h"
#include "common/singleinstance.h"
#include "common/xmldocument.h"
#include "settings/ui/menupanel.h"
#include "shell/programfolders.h"
#include "settings/ui/menupages.h"
#include "shell/ui/tmain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QUuid>
#include <QWheelEvent>

#include <future>
#include <memory>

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
    void closeAsksAboutChanges();
    void closeWithRequestPendingStillOffersToSave();
    void failedOrCancelledSaveKeepsTheConfiguration();
    void failedLinksMayBeSavedButNotWritten();
    void wheelNeverChangesADropDown();
    void activePageByPosition();
    void controlsLockAndProgress();
    void manualsOpenTheirOwnFiles();
    void featureWindowsToggleBesideTheMainWindow();

private:
    TMain *make(const QStringList &arguments = {});
    QAction *action(const char *name) const;
    void openDemo();
    QString demoPath() const { return work->path() + QStringLiteral("/demo.suz"); }

    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<ScriptedDialogService> dialogs;
    std::unique_ptr<ScriptedFileChooser> chooser;
    RecordingDesktop desktop;
    std::unique_ptr<TMain> main;
};

void TestTMain::init()
{
    work = std::make_unique<QTemporaryDir>();
    dialogs = std::make_unique<ScriptedDialogService>();
    chooser = std::make_unique<ScriptedFileChooser>();
    desktop = RecordingDesktop();
    QFile file(QStringLiteral(VLM_SOURCE_DIR "/profiles/demo/settings.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    XmlDocument document;
    QVERIFY(document.parse(file.readAll()));
    QVERIFY(SaveDocumentFile(document, demoPath()));
}

void TestTMain::cleanup()
{
    main.reset();
}

TMain *TestTMain::make(const QStringList &arguments)
{
    TMainSetup setup;
    setup.WorkFolder = work->path() + QLatin1Char('/');
    setup.programFolder = work->path();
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

void TestTMain::startActionOpensTheFile()
{
    make({demoPath()});
    QVERIFY(!main->config().isOpen());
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
    main->gate().setLinkHooks([&] { return pending; }, {});
    QTest::qWait(100);
    QVERIFY(!main->config().isOpen());
    QCOMPARE(main->startQueue().size(), 1);
    pending = false;
    QTRY_VERIFY(main->config().isOpen());
    QVERIFY(main->startQueue().isEmpty());
    // Edited afterwards: a second run of the action would ask to save.
    main->config().MarkChanged(RowRef{1, 0});
    QTest::qWait(1100);
    QVERIFY(dialogs->shown().isEmpty());
    main->gate().setLinkHooks({}, {});
}

void TestTMain::adminWordThenFile()
{
    make({QStringLiteral("kwerd"), demoPath()});
    QVERIFY(main->AdminMode());
    QVERIFY(action("xmlTosuzsmesmr")->isVisible());
    QVERIFY(main->linkStatusText().startsWith(QStringLiteral("AdminMode, ")));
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
    QVERIFY(!action("xmlTosuzsmesmr")->isVisible());
    QTRY_COMPARE(dialogs->shown().size(), 1);
    QCOMPARE(dialogs->last().caption, QStringLiteral("Ошибка открытия файла"));
    QCOMPARE(dialogs->last().text, text);
    QCOMPARE(dialogs->last().icon, int(IconWarning));
}

void TestTMain::badFilesLeaveTheProgramUsable_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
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
    QVERIFY(dialogs->last().text.contains(path));
    QVERIFY(!main->config().isOpen());
    QVERIFY(main->gate().controlsEnabled());
    QVERIFY(main->isIdle());
    openDemo(); // and the next file opens
}

void TestTMain::handedOverCommandLines()
{
    make();
    openDemo();
    const QString missing = work->path() + QStringLiteral("/missing.suz");
    main->receiveCommandLine({missing});
    QTRY_COMPARE(dialogs->shown().size(), 1);
    QCOMPARE(dialogs->last().text, QStringLiteral("Файл не найден:\n") + missing);
    QVERIFY(main->config().isOpen()); // what was open stays open
    main->CloseConfiguration();
    dialogs->clear();

    main->receiveCommandLine({QStringLiteral("\x01garbage")});
    QCOMPARE(dialogs->last().caption, QStringLiteral("Внимание"));
    QCOMPARE(dialogs->last().text, QStringLiteral("Программа уже запущена"));

    main->receiveCommandLine({QStringLiteral("kwerd")});
    QVERIFY(main->AdminMode());
    QCOMPARE(dialogs->last().caption, QStringLiteral("Admin"));
    QCOMPARE(dialogs->last().text, QStringLiteral("Включен режим администратора"));
    QVERIFY(action("suzsmesmrToxml")->isVisible());

    main->receiveCommandLine({QStringLiteral("kwerd")});
    QCOMPARE(dialogs->last().text, QStringLiteral("Программа уже запущена"));

    main->receiveCommandLine({QStringLiteral("\"") + demoPath() + QStringLiteral("\"")});
    QTRY_VERIFY(main->config().isOpen());
    QCOMPARE(dialogs->shown().size(), 3);
}

void TestTMain::secondStartOpensItsFile()
{
    make();
    const QString name = QStringLiteral("vlm-shell-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstance first(name);
    QVERIFY(first.start({}));
    connect(&first, &SingleInstance::received, main.get(), &TMain::receiveCommandLine);
    // The later start waits for the running copy, so it runs on another thread.
    const QStringList arguments{demoPath()};
    std::future<bool> second = std::async(std::launch::async, [&] { return SingleInstance(name).start(arguments); });
    QTRY_VERIFY(main->config().isOpen());
    QVERIFY(!second.get());
}

void TestTMain::saveAsThenSave()
{
    openDemo();
    const QString target = work->path() + QStringLiteral("/copy");
    chooser->answer(target);
    action("SaveM")->trigger(); // no file name yet: save as
    QCOMPARE(chooser->last().mode, FileChooserRequest::Save);
    QCOMPARE(chooser->last().filter, QStringLiteral("Файл уставок (*.suz)|*.suz"));
    QVERIFY(QFile::exists(target + QStringLiteral(".suz")));
    QCOMPARE(dialogs->last().text, QStringLiteral("Файл успешно сохранен"));
    QCOMPARE(main->config().SettingsFileName(), target + QStringLiteral(".suz"));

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
    main->SaveSettingsAs();
    QVERIFY(QDir(folder).removeRecursively());
    dialogs->clear();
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
    RowRef ref;
    for (int m = 0; m < main->config().MenuCount() && !ref.isValid(); ++m)
        for (int r = 0; r < main->config().menu(m).rows.size(); ++r)
            if (main->config().row(m, r).lineType == Ffloat && main->config().row(m, r).ro == 0) {
                ref = RowRef{m, r};
                break;
            }
    QVERIFY(ref.isValid());
    main->pages()->setActiveMenu(ref.menu);
    TMenuPanel *row = main->pages()->panel(ref);
    row->editor()->setFocus();
    QTRY_VERIFY(row->editor()->hasFocus());
    row->editor()->selectAll();
    QTest::keyClicks(row->editor(), QStringLiteral("99999"));
    const double max = main->config().row(ref).max;
    chooser->answer(work->path() + QStringLiteral("/edited.suz"));
    main->SaveSettingsAs();
    QCOMPARE(main->config().row(ref).value, max); // limited as on leaving the box
    QCOMPARE(row->editor()->text(), RoundVal(main->config().row(ref).pr, max * main->config().row(ref).Scale));
}

void TestTMain::closeAsksAboutChanges()
{
    openDemo();
    main->config().MarkChanged(RowRef{1, 0});
    dialogs->answer(DialogResult::Cancel);
    QVERIFY(!main->close());
    QCOMPARE(dialogs->last().caption, QStringLiteral("Закрытие конфигурации"));
    QVERIFY(main->config().isOpen());

    dialogs->answer(DialogResult::No);
    QSignalSpy closing(main.get(), &TMain::closing);
    QVERIFY(main->close());
    QCOMPARE(closing.size(), 1);
    IniFile ini;
    QVERIFY(ini.load(configIniPath(main->WorkFolder())));
    QCOMPARE(ini.value(QStringLiteral("Path"), QStringLiteral("Dir")), main->DataFolder());
}

void TestTMain::closeWithRequestPendingStillOffersToSave()
{
    openDemo();
    main->config().MarkChanged(RowRef{1, 0});
    bool pending = true;
    int cancelled = 0;
    main->gate().setLinkHooks([&] { return pending; }, [&] { ++cancelled; pending = false; });

    dialogs->answer(DialogResult::Cancel);
    QVERIFY(!main->close());
    QCOMPARE(dialogs->last().caption, QStringLiteral("Закрытие программы"));
    QCOMPARE(dialogs->last().text, QStringLiteral("Вы действительно хотите прервать все операции?"));
    QCOMPARE(dialogs->last().buttons, int(ButtonsYesCancel));
    QCOMPARE(cancelled, 0);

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
    dialogs->answer(DialogResult::Yes); // save: then the file dialog is cancelled
    chooser->cancel();
    QVERIFY(!main->CloseConfiguration());
    QVERIFY(main->config().isOpen());

    dialogs->clear();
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
    QVERIFY(document.parseText(QStringLiteral(
        "<MENU name=\"T\"><SMENU name=\"A\" note=\"n\" index=\"1\" stage=\"0\" maxStageStngID=\"0\" menuID=\"1\">"
        "<S name=\"s\" id=\"65537\" type=\"sel\" mbaddr=\"1\" linkedMenuIdx=\"0\" ro=\"0\" L=\"a;b;\" D=\"0\" V=\"1\""
        " maxItemIdxStngID=\"65537;\" /></SMENU></MENU>")));
    const QString path = work->path() + QStringLiteral("/loop.suz");
    QVERIFY(SaveDocumentFile(document, path));
    make();
    int writes = 0;
    main->gate().setOperation(OpWriteSettings, [&] { ++writes; main->gate().FinishOperation(); });
    QVERIFY(main->LoadSettingsFile(path));
    QVERIFY(main->config().isOpen());
    QVERIFY(dialogs->last().text.startsWith(QStringLiteral("Критическая ошибка вычисления взаимосвязей файла:\n")));

    action("WriteM")->trigger();
    QCOMPARE(writes, 0);
    QCOMPARE(dialogs->last().icon, int(IconWarning));
    QVERIFY(main->gate().isIdle());

    chooser->answer(work->path() + QStringLiteral("/kept.suz"));
    main->SaveSettingsAs();
    QVERIFY(QFile::exists(work->path() + QStringLiteral("/kept.suz")));

    openDemo(); // a sound configuration is written as usual
    action("WriteM")->trigger();
    QCOMPARE(writes, 1);
}

void TestTMain::wheelNeverChangesADropDown()
{
    openDemo();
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
    QWheelEvent down(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &down);
    QCOMPARE(list->currentIndex(), index);
    QCOMPARE(bar->value(), before + 20);
    QVERIFY(!list->hasFocus()); // the scroll box took the focus

    // While a list is open the page stays where it is.
    list->showPopup();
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
    const int last = config.MenuCount() - 1;
    for (int tab = 0; tab < tabs->count(); ++tab) {
        if (tabs->tabData(tab).toInt() == last)
            tabs->setCurrentIndex(tab);
    }
    QCOMPARE(main->pages()->activeMenu(), last);
    QCOMPARE(main->pages()->activeTitle(), config.menu(last).caption + QLatin1Char(' ') + config.menu(last).hint);
}

void TestTMain::controlsLockAndProgress()
{
    make();
    OperationGate &gate = main->gate();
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
    gate.SetProgressMaximum(3);
    gate.StepProgress(QStringLiteral("Считывание данных...        "));
    QCOMPARE(bar->value(), 1);
    QCOMPARE(bar->maximum(), 3);
    QCOMPARE(main->findChild<QLabel *>(QStringLiteral("StatusText"))->text(),
             QStringLiteral("Считывание данных...        33%"));
}

void TestTMain::manualsOpenTheirOwnFiles()
{
    make();
    QVERIFY(!action("AboutDev")->isEnabled());
    QVERIFY(QDir(work->path()).mkdir(manualsFolderName()));
    const QString manual = work->path() + QLatin1Char('/') + manualsFolderName() + QStringLiteral("/ТЗР-7.pdf");
    QFile file(manual);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    make();
    QVERIFY(action("AboutDev")->isEnabled());
    QList<QAction *> items = action("AboutDev")->menu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(), QStringLiteral("ТЗР-7"));
    items.first()->trigger();
    QCOMPARE(desktop.opened, QStringList{manual});
    action("Helpmm")->trigger();
    QCOMPARE(desktop.opened.last(), work->path() + QStringLiteral("/VLM_help.chm"));
}

void TestTMain::featureWindowsToggleBesideTheMainWindow()
{
    make();
    main->show();
    auto *measurements = main->findChild<QToolButton *>(QStringLiteral("ShowMsr"));
    auto *events = main->findChild<QToolButton *>(QStringLiteral("ShowEvent"));
    QVERIFY(!measurements->isEnabled()); // no window yet
    QWidget msr, log;
    main->setFeatureWindow(FeatureWindow::Measurements, &msr);
    main->setFeatureWindow(FeatureWindow::Events, &log);
    measurements->click();
    QVERIFY(msr.isVisible());
    QVERIFY(measurements->isChecked());
    QVERIFY(msr.windowFlags() & Qt::WindowStaysOnTopHint);
    events->click();
    QVERIFY(log.isVisible());
    QCOMPARE(log.pos(), main->pos() + QPoint(40, 90 + 35)); // below the open measurement window
    measurements->click();
    QVERIFY(!msr.isVisible());
    QVERIFY(!measurements->isChecked());
    main->setFeatureWindow(FeatureWindow::Measurements, nullptr);
    main->setFeatureWindow(FeatureWindow::Events, nullptr);
}

QTEST_MAIN(TestTMain)
#include "test_tmain.moc"
