/*
 * Drives the project window with real widgets over a ProjectEditor whose work folder holds one
 * device, Север/ПС 1/РЗ-1-0001. Messages go to a ScriptedDialogService and program starts to a
 * RecordingDesktop, while device questions open the real DeviceDialog through WidgetDeviceChooser.
 * Those dialogs block in their own modal loops, so onNextDeviceDialog arms a timer before each
 * step that opens one, and the scripted action runs inside that loop. init builds every object
 * afresh for each test, and cleanup destroys the window before the editor it was built on.
 */
#include "projectfixture.h"

#include "common/desktop.h"
#include "common/dialogservice.h"
#include "common/messagelog.h"
#include "common/programdata.h"
#include "common/ui/helpwindow.h"
#include "common/ui/messagelogwindow.h"
#include "projects/ui/devicedialog.h"
#include "projects/ui/listsel.h"
#include "projects/ui/projectwindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>

namespace {

// Runs action on the next device dialog that opens modally.
void onNextDeviceDialog(std::function<void(DeviceDialog *)> action)
{
    // The timer has no parent and removes itself with deleteLater once a dialog is found. Polling
    // every 10 ms is needed because the dialog's exec() does not return until the dialog closes.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (auto *dialog = qobject_cast<DeviceDialog *>(QApplication::activeModalWidget())) {
            // Stopping before action runs matters: action may open the next modal dialog, and a
            // running timer would fire inside that loop and act on it a second time.
            timer->deleteLater();
            timer->stop();
            action(dialog);
        }
    });
    timer->start();
}

void moveMouse(QWidget *widget, const QPoint &pos)
{
    // A move with no buttons pressed lets the view react to hover, such as changing the cursor,
    // without clicking. The global position is derived from the same point.
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

} // namespace

class TestProdexWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void insertDeviceThroughTheDialog();
    void renameInPlace();
    void twinNameOpensTheEditAgain();
    void handOverDeviceStartsConfigurator();
    void menusFollowTheSelection();
    void orderCodeEditorPopup();
    void dialogModesAndSingleLetterCells();
    void messagesStayReadable();

private:
    QModelIndex node(const QStringList &texts) const;

    // Replaced in init for every test, which removes the previous test's folder and gives each
    // test an empty one.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    ScriptedDialogService m_dialogs;
    RecordingDesktop m_desktop;
    // One chooser serves every test; init hands it the new window each time.
    WidgetDeviceChooser m_chooser;
    std::unique_ptr<ProjectEditor> m_editor;
    std::unique_ptr<ProjectWindow> m_window;
};

void TestProdexWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dialogs.clear();
    m_desktop = RecordingDesktop();
    const QString work = makeWorkFolder(m_dir->path());
    m_editor = std::make_unique<ProjectEditor>(work, m_dialogs, m_desktop, m_chooser);
    // A fixed path, so a test can compare exactly which program was started.
    m_editor->setConfigurator(QStringLiteral("/opt/vlm/VLM"));
    m_root = m_editor->projectRoot();
    // Put on disk before reload, which builds the tree from the files.
    makeDevice(m_root, {QStringLiteral("Север"), QStringLiteral("ПС 1")}, kType + "-0001");
    m_editor->reload();
    m_window = std::make_unique<ProjectWindow>(*m_editor, m_dialogs, m_desktop);
    m_chooser.setOwner(m_window.get());
    m_window->show();
    // Mouse positions and visual rectangles only mean something once the window is shown on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestProdexWindow::cleanup()
{
    // The window was built on the editor, so it is destroyed first.
    m_window.reset();
    m_editor.reset();
}

QModelIndex TestProdexWindow::node(const QStringList &texts) const
{
    return nodeAt(*m_editor, texts);
}

void TestProdexWindow::insertDeviceThroughTheDialog()
{
    QTreeView *view = m_window->treeView();
    // The new device is placed below the selected object.
    view->setCurrentIndex(node({QStringLiteral("Север")}));
    bool sawLetters = false, sawProposal = false, prefixApart = false;
    // The first dialog is the type list, holding the one base type. Each nested onNextDeviceDialog
    // is armed before the click that opens the next dialog, so it is already waiting when that
    // dialog starts.
    onNextDeviceDialog([&](DeviceDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Выбор устройства"));
        QCOMPARE(dialog->typeList()->count(), 1);
        QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
        onNextDeviceDialog([&](DeviceDialog *entry) {
            // The test expects 0000 to be proposed while 0001 is already taken.
            sawProposal = entry->numberField()->text() == QLatin1String("0000");
            for (QLabel *label : entry->findChildren<QLabel *>()) {
                // The label showing the serial's fixed prefix must sit beside the number field,
                // not over it.
                if (label->text() == QLatin1String("XXXXXXXX"))
                    prefixApart = !label->geometry().intersects(entry->numberField()->geometry());
            }
            // Letters do not go in; the empty field is no number and the dialog comes again.
            entry->numberField()->clear();
            QTest::keyClicks(entry->numberField(), QStringLiteral("ab"));
            // The field takes no letters, so it stays empty, and confirming an empty field brings
            // the entry dialog back.
            sawLetters = entry->numberField()->text().isEmpty();
            QTest::mouseClick(entry->yesButton(), Qt::LeftButton);
            onNextDeviceDialog([](DeviceDialog *again) {
                again->numberField()->clear();
                QTest::keyClicks(again->numberField(), QStringLiteral("7"));
                TListSel *code = again->orderEditor();
                // Cell 1 has the alternatives A, B and C. Row 2 picks C, so the code becomes C-1,
                // as checked below.
                QTest::mouseClick(code->cell(1), Qt::LeftButton);
                QVERIFY(code->popup());
                code->popup()->setCurrentRow(2);
                QTest::keyClick(code->popup(), Qt::Key_Return);
                QTest::mouseClick(again->yesButton(), Qt::LeftButton);
            });
        });
    });
    // All the scripted steps run while trigger() is still inside the modal dialogs, so the checks
    // after it see the finished insert.
    m_window->action(QStringLiteral("Устройство"))->trigger();
    QVERIFY(sawProposal);
    QVERIFY(prefixApart); // the serial number's prefix never covers its first digit
    QVERIFY(sawLetters);
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Новая конфигурация успешно создана"));
    const QModelIndex device = node({QStringLiteral("Север"), kType + "-0007"});
    QVERIFY(device.isValid());
    TOrderData order;
    // The entry 7 was padded to 0007, which names the new device folder.
    QVERIFY(LoadOrderCode(m_root + QStringLiteral("Север/РЗ-1-0007/Уставки/РЗ-1.suz"), order));
    QCOMPARE(order.code, QStringLiteral("C-1"));
}

void TestProdexWindow::renameInPlace()
{
    QTreeView *view = m_window->treeView();
    const QModelIndex ps = node({QStringLiteral("Север"), QStringLiteral("ПС 1")});
    view->setCurrentIndex(ps);
    // The node's flags do not allow editing by double click; the command starts the edit itself.
    QVERIFY(!(m_editor->tree()->flags(ps) & Qt::ItemIsEditable)); // never editable but by the command
    m_window->action(QStringLiteral("Переименовать"))->trigger();
    // The inline editor the view opened is a line edit child of its viewport.
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("ПС 2")); // key clicks carry Latin letters only
    QTest::keyClick(editor, Qt::Key_Return);
    // The edit is committed after the editor closes, so the test waits for the text to change.
    QTRY_COMPARE(m_editor->tree()->text(ps), QStringLiteral("ПС 2"));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Подстанция успешно переименована"));
    // The status bar names the node as it is now.
    auto *path = m_window->findChild<QLabel *>(QStringLiteral("NodePath"));
    QVERIFY(path);
    QVERIFY2(path->text().contains(QStringLiteral("ПС 2")), qPrintable(path->text()));
    // The rename also moved the device's folder on disk.
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("Север/ПС 2/РЗ-1-0001/Уставки/РЗ-1.suz")));
    // Edit mode is over once the rename is done.
    QVERIFY(!m_editor->tree()->isEditable());
}

void TestProdexWindow::twinNameOpensTheEditAgain()
{
    QTreeView *view = m_window->treeView();
    const QModelIndex object = node({QStringLiteral("Север")});
    view->setCurrentIndex(object);
    // Inserting a substation adds a node with the default name and opens an inline edit on it.
    m_window->action(QStringLiteral("Подстанция"))->trigger();
    const QModelIndex fresh = node({QStringLiteral("Север"), QStringLiteral("Подстанция")});
    QVERIFY(fresh.isValid());
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    // The name differs from the existing ПС 1 only in letter case, which still counts as a twin.
    editor->setText(QStringLiteral("пс 1"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(m_dialogs.shown().size(), 1);
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Такая подстанция уже существует"));
    // The refused name is not kept, so the node keeps its default name.
    QCOMPARE(m_editor->tree()->text(fresh), QStringLiteral("Подстанция"));
    QLineEdit *again = nullptr;
    // The test waits until an editor is open and visible again on the same node.
    QTRY_VERIFY((again = view->viewport()->findChild<QLineEdit *>()) && again->isVisible());
    again->setText(QStringLiteral("ПС 3"));
    QTest::keyClick(again, Qt::Key_Return);
    QTRY_COMPARE(m_editor->tree()->text(fresh), QStringLiteral("ПС 3"));
    QCOMPARE(m_dialogs.shown().size(), 1); // a new node: nothing on disk, nothing to report
    // Naming a node that exists only in the tree makes no folder.
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("Север/ПС 3")));
}

void TestProdexWindow::handOverDeviceStartsConfigurator()
{
    QTreeView *view = m_window->treeView();
    const QModelIndex device = node({QStringLiteral("Север"), QStringLiteral("ПС 1"), kType + "-0001"});
    // Row centres in viewport coordinates, used both for hovering and for clicking.
    const QPoint overObject = view->visualRect(node({QStringLiteral("Север")})).center();
    const QPoint overDevice = view->visualRect(device).center();
    moveMouse(view->viewport(), overObject);
    // Over an object the cursor stays an arrow and a click starts nothing. Over a device it
    // becomes a pointing hand, and a single click starts the configurator.
    QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, overObject);
    QVERIFY(m_desktop.started.isEmpty());
    moveMouse(view->viewport(), overDevice);
    QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, overDevice);
    QCOMPARE(m_desktop.started, QStringList{QStringLiteral("/opt/vlm/VLM")});
    const QStringList args = m_desktop.startedArguments.first();
    // The only argument is the device's settings file, inside its substation folder.
    QCOMPARE(args.size(), 1);
    QVERIFY(args.first().endsWith(QStringLiteral("/Уставки/") + kType + QStringLiteral(".suz")));
    QVERIFY(args.first().contains(QStringLiteral("/ПС 1/")));
}

void TestProdexWindow::menusFollowTheSelection()
{
    QTreeView *view = m_window->treeView();
    // Encodes an action's state as two characters: E or - for enabled, then V or - for visible,
    // for example EV or -V.
    const auto state = [this](const QString &text) {
        QAction *a = m_window->action(text);
        return QStringLiteral("%1%2").arg(a->isEnabled() ? 'E' : '-').arg(a->isVisible() ? 'V' : '-');
    };
    view->setCurrentIndex(m_editor->tree()->rootIndex());
    // With the root selected only an object can be inserted; renaming is shown but disabled.
    QCOMPARE(state(QStringLiteral("Объект")), QStringLiteral("EV"));
    QCOMPARE(state(QStringLiteral("Переименовать")), QStringLiteral("-V"));
    QCOMPARE(state(QStringLiteral("Изменить сер. номер")), QStringLiteral("--")); // hidden is disabled too
    view->setCurrentIndex(node({QStringLiteral("Север"), QStringLiteral("ПС 1")}));
    // Below a substation only the next level down, a connection, can be inserted; the higher
    // levels are shown but disabled.
    QCOMPARE(state(QStringLiteral("Объект")), QStringLiteral("-V"));
    QCOMPARE(state(QStringLiteral("Подстанция")), QStringLiteral("-V"));
    QCOMPARE(state(QStringLiteral("Присоединение")), QStringLiteral("EV"));
    // On a device nothing can be inserted, rename is hidden, and the order code can be changed.
    view->setCurrentIndex(node({QStringLiteral("Север"), QStringLiteral("ПС 1"), kType + "-0001"}));
    QCOMPARE(state(QStringLiteral("Устройство")), QStringLiteral("-V"));
    QCOMPARE(state(QStringLiteral("Переименовать")), QStringLiteral("--"));
    QCOMPARE(state(QStringLiteral("Изменить код заказа")), QStringLiteral("EV"));
    // The Delete key asks about the selected node ("Отмена" here: nothing goes).
    QTest::keyClick(view, Qt::Key_Delete);
    // The question names the device by its node text.
    QVERIFY(m_dialogs.last().text.startsWith(QStringLiteral("Вы действительно хотите удалить \"РЗ-1-0001\"?")));
    QVERIFY(node({QStringLiteral("Север"), QStringLiteral("ПС 1"), kType + "-0001"}).isValid());
    m_window->action(QStringLiteral("Свернуть все"))->trigger();
    // Collapse all keeps the root open and folds everything below it.
    QVERIFY(view->isExpanded(m_editor->tree()->rootIndex()));
    QVERIFY(!view->isExpanded(node({QStringLiteral("Север")})));
    // Without a help file beside the program the shipped guide's chapter opens in the help window.
    m_window->action(QStringLiteral("Справка"))->trigger();
    // The help window is a single shared instance; it is closed at the end so that later tests do
    // not find it open.
    QVERIFY(HelpWindow::instance() && HelpWindow::instance()->isVisible());
    QCOMPARE(HelpWindow::instance()->browser()->source(),
             QUrl::fromLocalFile(userGuidePath(QStringLiteral("guide-prodex.md"))));
    QVERIFY(HelpWindow::instance()->browser()->toPlainText().contains(QStringLiteral("Prodex")));
    HelpWindow::instance()->close();
}

void TestProdexWindow::orderCodeEditorPopup()
{
    TListSel code;
    // Without text the editor has no cells and stays hidden; SetText builds one cell per
    // character.
    QVERIFY(code.isHidden());
    code.SetText(QStringLiteral("A-1"));
    QVERIFY(!code.isHidden());
    QCOMPARE(code.GetText(), QStringLiteral("A-1"));
    // Each cell is 17 pixels wide, plus 6: the three characters of A-1 give 57.
    QCOMPARE(code.width(), 3 * 17 + 6);
    const QString letters = QStringLiteral("ABCDEFG");
    for (const QChar letter : letters)
        code.ListAdd(1, letter);
    code.ListAdd(0, u'x'); // no such cells: ignored
    code.ListAdd(9, u'x');
    code.show();
    // Only cells with alternatives can be clicked; cell 2 holds the dash and has none.
    QVERIFY(code.cell(1)->isEnabled());
    QVERIFY(!code.cell(2)->isEnabled());

    QTest::mouseClick(code.cell(1), Qt::LeftButton);
    QListWidget *popup = code.popup();
    QVERIFY(popup && popup->isVisible());
    QCOMPARE(popup->count(), 7);
    // Seven rows with room for five give a height of 5 × 16 + 2 = 82 pixels; the width is 20 + 16
    // + 2 = 38.
    QCOMPARE(popup->height(), 5 * 16 + 2); // five rows, then it scrolls
    QCOMPARE(popup->width(), 20 + 16 + 2);
    // The cell whose popup is open is drawn in blue. Escape closes the popup, keeps the letter and
    // restores the colour.
    QCOMPARE(code.cell(1)->palette().color(QPalette::Text), QColor(Qt::blue));
    QTest::keyClick(popup, Qt::Key_Escape);
    // The popup is removed later rather than at once, so the test waits for it.
    QTRY_VERIFY(!code.popup());
    QCOMPARE(code.GetText(), QStringLiteral("A-1"));
    QVERIFY(code.cell(1)->palette().color(QPalette::Text) != QColor(Qt::blue));

    QTest::keyClick(code.cell(1), Qt::Key_Space); // a key opens it too
    QVERIFY(code.popup());
    // Row 3 is D, so Enter turns A-1 into D-1.
    code.popup()->setCurrentRow(3);
    QTest::keyClick(code.popup(), Qt::Key_Enter);
    QCOMPARE(code.GetText(), QStringLiteral("D-1"));
    // CellRem drops the last cell, so D-1 becomes D-.
    code.CellRem();
    QCOMPARE(code.GetText(), QStringLiteral("D-"));
}

void TestProdexWindow::dialogModesAndSingleLetterCells()
{
    TOrderData order;
    QVERIFY(LoadOrderCode(QStringLiteral(VLM_TEST_DATA "/base.xml"), order));
    // In serial mode only the number field is enabled and its text is selected, so typing replaces
    // the proposal.
    DeviceDialog serial(kType, QStringLiteral("0042"), ModeSerialNumber, order, m_window.get());
    QVERIFY(serial.numberField()->isEnabled());
    QVERIFY(!serial.orderEditor()->isEnabled());
    QCOMPARE(serial.numberField()->selectedText(), QStringLiteral("0042"));
    DeviceDialog orderCode(kType, QStringLiteral("0042"), ModeOrderCode, order, m_window.get());
    // In order-code mode the number is fixed and only the code editor can be used.
    QVERIFY(!orderCode.numberField()->isEnabled());
    TListSel *code = orderCode.orderEditor();
    QVERIFY(code->isEnabled());
    QCOMPARE(code->GetText(), QStringLiteral("A-1"));
    // Cell 1 offers three letters.
    QCOMPARE(code->alternatives(1).size(), 3);
    QVERIFY(code->alternatives(3).isEmpty()); // one letter: nothing to choose
    QVERIFY(!code->cell(3)->isEnabled());
    // A cell with a single letter opens no popup, even when asked directly.
    code->openPopup(3);
    QVERIFY(!code->popup());
    // The dialog has a fixed size.
    QCOMPARE(orderCode.size(), QSize(224, 240));
}

// A message that closed itself stays in the status bar and in the message log.
void TestProdexWindow::messagesStayReadable()
{
    MessageLog log(m_dialogs);
    m_window->setMessageLog(log);
    // The message text spans two lines.
    log.message(QStringLiteral("Открыть папку"), QStringLiteral("Нет программы\nдля папок"), IconWarning);
    // The status bar joins caption and text with a colon and replaces the line break with a space.
    QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Открыть папку: Нет программы для папок"));
    // The action that shows the log is found by its object name.
    auto *show = m_window->findChild<QAction *>(QStringLiteral("MessageLogM"));
    QVERIFY(show);
    show->trigger();
    auto *window = m_window->findChild<MessageLogWindow *>();
    QVERIFY(window && window->isVisible());
    // The log window lists one row per message.
    QCOMPARE(window->table()->rowCount(), 1);
}

QTEST_MAIN(TestProdexWindow)
#include "test_prodexwindow.moc"
