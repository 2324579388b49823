/*
 * Tests ProjectEditor and the projectfiles helpers without widgets. It covers the scan that turns
 * the Path.ini files below the project root into a tree, the naming rules, inserting, renaming and
 * deleting levels and devices, changing a device's serial number or order code, and starting or
 * opening things on the desktop. init gives each test a new temporary work folder with one base
 * configuration. It also sets up a ScriptedDialogService whose queued answers reply to questions
 * in order and whose shown list records each message, a RecordingDesktop that records started
 * programs, opened folders and trashed paths, and a ScriptedChooser that answers for the device
 * dialog. Devices put on disk with makeDevice appear only after reload(), whereas nodes made with
 * addChild exist only in the tree.
 */
#include "projectfixture.h"

#include "common/desktop.h"
#include "common/dialogservice.h"
#include "projects/projectfiles.h"

#include <QSignalSpy>
#include <memory>

class TestProjectEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void names_data();
    void names();
    void insideRoot();
    void scanMergesPathIniFiles();
    void scanSkipsDamagedFilesAndLinks();
    void scanBuildsNodesFromFolders_data();
    void scanBuildsNodesFromFolders();
    void copiedDeviceFolderIsItsOwnNode();
    void deleteOfWhatIsGoneNeverReportsSuccess();
    void insertNodeNamesTwins();
    void editRefusesNames_data();
    void editRefusesNames();
    void editFindsTwinsOfAnyKindAndCase();
    void renameWithoutDevicesChangesOnlyTheTree();
    void renameRewritesEveryDeviceOfTheSubtree();
    void renameRefusesExistingFolder();
    void renameUndoneWhenARewriteFails();
    void renameUndoneWhenPathIniCannotBeWritten();
    void insertDeviceProposesFreeNumber();
    void insertDeviceAsksAgainForNoNumberAndDuplicates();
    void insertDeviceWithoutBaseConfigurations();
    void firstStartSeedsBaseConfigurations();
    void insertDeviceNeverWritesThroughALink();
    void changeSerialNumber();
    void changeOrderCodeKeepsFolder();
    void changeNumberFailureLeavesEverything();
    void deleteLastDeviceRemovesEmptyParents();
    void deleteDeviceWhoseFileIsGone();
    void deleteLevelNeverFollowsLinks();
    void deleteAllKeepsRoot();
    void deleteSaysWhatGoesAndUsesTheTrash();
    void deleteNamesAConfiguratorThatDoesNotAnswer();
    void deleteWithoutATrashAsksFirst();
    void startConfiguratorGivesOneArgument();
    void openFolderOfDevice();

private:
    QModelIndex node(const QStringList &texts) const;
    ProjectTree *tree() { return m_editor->tree(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    ScriptedDialogService m_dialogs;
    RecordingDesktop m_desktop;
    ScriptedChooser m_chooser;
    std::unique_ptr<ProjectEditor> m_editor;
};

void TestProjectEditor::init()
{
    // A new temporary directory for each test; replacing the old one removes its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dialogs.clear();
    m_desktop = RecordingDesktop();
    // Reset by assignment, which clears the previous test's answers and records while the member
    // stays the same object that each editor is given.
    m_chooser = ScriptedChooser();
    const QString work = makeWorkFolder(m_dir->path());
    m_editor = std::make_unique<ProjectEditor>(work, m_dialogs, m_desktop, m_chooser);
    // A fixed path, so started programs can be compared.
    m_editor->setConfigurator(QStringLiteral("/opt/vlm/VLM"));
    m_root = m_editor->projectRoot();
}

QModelIndex TestProjectEditor::node(const QStringList &texts) const
{
    return nodeAt(*m_editor, texts);
}

void TestProjectEditor::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    // Names become folder names. Empty names, dot names, separators, leading or trailing blanks
    // and characters that Windows-1251 cannot encode are refused, but three dots pass.
    QTest::newRow("plain") << "ПС Северная" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("leading blank") << " ПС" << false;
    QTest::newRow("trailing blank") << "ПС " << false;
    QTest::newRow("outside Windows-1251") << "ПС ✓" << false;
    QTest::newRow("three dots") << "..." << true;
}

void TestProjectEditor::names()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(projectfiles::isValidName(name), valid);
}

void TestProjectEditor::insideRoot()
{
    using projectfiles::isStrictlyInside;
    // The root must exist before a link can be planted in it below.
    QDir().mkpath(m_root);
    QVERIFY(isStrictlyInside(m_root, m_root + QStringLiteral("a/b")));
    // The root itself is not strictly inside, and neither is a path that climbs out through ..,
    // however it is spelled.
    QVERIFY(!isStrictlyInside(m_root, m_root));
    QVERIFY(!isStrictlyInside(m_root, m_root + QStringLiteral("a/../..")));
    QVERIFY(!isStrictlyInside(m_root, m_root + QStringLiteral("../Проекты2/x")));
    // A link planted in the tree does not carry a write outside it.
    QVERIFY(QFile::link(m_dir->path(), m_root + QStringLiteral("link")));
    // The link's own path lies inside the root, but a path through it leads outside and is
    // refused.
    QVERIFY(isStrictlyInside(m_root, m_root + QStringLiteral("link")));
    QVERIFY(!isStrictlyInside(m_root, m_root + QStringLiteral("link/x/y")));
}

void TestProjectEditor::scanMergesPathIniFiles()
{
    makeDevice(m_root, {QStringLiteral("Объект"), QStringLiteral("ПС"), QStringLiteral("Ввод")}, kType + "-0001");
    makeDevice(m_root, {QStringLiteral("Объект"), QStringLiteral("ПС"), QStringLiteral("Отход")}, kType + "-0002");
    // No object: the substation hangs below the root; an empty value is "---".
    makeDevice(m_root, {QStringLiteral("---"), QStringLiteral("ПС2")}, kType + "-0003");
    // A Path.ini with no settings file, whose empty Object and Connection count as ---, so device
    // 0004 joins 0003 under ПС2 at the top level.
    writePathIni(m_root + QStringLiteral("ПС2/РЗ-1-0004/Уставки/Path.ini"),
                 {QString(), QStringLiteral("ПС2"), QString(), kType + "-0004"});
    // Each reload asks the view, once, to expand the whole tree.
    QSignalSpy expand(m_editor.get(), &ProjectEditor::expandAllRequested);
    m_editor->reload();
    QCOMPARE(expand.count(), 1);
    // The top level holds the object Объект and the substation ПС2, which has no object.
    QCOMPARE(tree()->rowCount(tree()->rootIndex()), 2);
    QCOMPARE(tree()->rowCount(node({QStringLiteral("Объект")})), 1);
    QCOMPARE(tree()->rowCount(node({QStringLiteral("Объект"), QStringLiteral("ПС")})), 2);
    const QModelIndex ps2 = node({QStringLiteral("ПС2")});
    QCOMPARE(tree()->kind(ps2), int(KindSubstation));
    QCOMPARE(tree()->rowCount(ps2), 2);
    QCOMPARE(tree()->kind(node({QStringLiteral("ПС2"), kType + "-0004"})), int(KindDevice));
    // NodePath gives the folder path below the root, ending in a slash.
    QCOMPARE(tree()->NodePath(node({QStringLiteral("Объект"), QStringLiteral("ПС"), QStringLiteral("Ввод"), kType + "-0001"})),
             QStringLiteral("Объект/ПС/Ввод/РЗ-1-0001/"));
}

void TestProjectEditor::scanSkipsDamagedFilesAndLinks()
{
    makeDevice(m_root, {QStringLiteral("Good")}, kType + "-0001");
    const QString bad = m_root + QStringLiteral("Bad/Path.ini");
    // The object names .., a/b and . cannot be folder names, so these three devices are left out.
    writePathIni(bad, {QStringLiteral(".."), QStringLiteral("x"), QStringLiteral("y"), kType + "-0009"});
    writePathIni(m_root + QStringLiteral("Bad2/Path.ini"), {QStringLiteral("a/b"), QString(), QString(), kType + "-0009"});
    writePathIni(m_root + QStringLiteral("Bad3/Path.ini"), {QStringLiteral("."), QString(), QString(), kType + "-9"});
    writeBytes(m_root + QStringLiteral("Stray/path.ini"), "[Dirs]\r\nObject=Stray\r\n"); // not "Path.ini"
    // A link to a project elsewhere is not followed.
    const QString outside = m_dir->path() + QStringLiteral("/outside/");
    makeDevice(outside, {QStringLiteral("Чужой")}, kType + "-0005");
    QVERIFY(QFile::link(outside, m_root + QStringLiteral("link")));
    m_editor->reload();
    // Only Good is shown: the damaged entries, the lowercase file and the linked project are all
    // skipped.
    QCOMPARE(tree()->rowCount(tree()->rootIndex()), 1);
    QVERIFY(node({QStringLiteral("Good")}).isValid());
    QVERIFY(QFileInfo::exists(bad)); // skipped, never deleted
}

void TestProjectEditor::scanBuildsNodesFromFolders_data()
{
    QTest::addColumn<QString>("deviceFolder"); // below the root
    QTest::addColumn<QStringList>("pathIni");  // Object, Substation, Connection, Device
    QTest::addColumn<QStringList>("shownAt");  // node texts from the root; empty: skipped
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<bool>("marked");
    const QString dev = kType + "-0001";
    // Folders and Path.ini agree, so nothing is marked.
    QTest::newRow("agrees") << "А/ПС/" + dev << QStringList{"А", "ПС", "---", dev} << QStringList{"А", "ПС", dev}
                            << QList<int>{KindObject, KindSubstation, KindDevice} << false;
    QTest::newRow("skipped level agrees") << "ПС/" + dev << QStringList{"---", "ПС", "---", dev}
                                          << QStringList{"ПС", dev} << QList<int>{KindSubstation, KindDevice} << false;
    // The folder name wins over the Path.ini name, and the node is marked as not matching its
    // Path.ini.
    QTest::newRow("other object name") << "Копия/" + dev << QStringList{"А", "---", "---", dev}
                                       << QStringList{"Копия", dev} << QList<int>{KindObject, KindDevice} << true;
    QTest::newRow("other device name") << "А/" + kType + "-0002" << QStringList{"А", "---", "---", dev}
                                       << QStringList{"А", kType + "-0002"} << QList<int>{KindObject, KindDevice} << true;
    // Path.ini names more levels than there are folders; the nodes follow the folders and the
    // device is marked.
    QTest::newRow("fewer folders than names") << "А/" + dev << QStringList{"А", "ПС", "Ввод", dev}
                                              << QStringList{"А", dev} << QList<int>{KindObject, KindDevice} << true;
    QTest::newRow("damaged names") << "А/" + dev << QStringList{"..", "a/b", "---", dev} << QStringList{"А", dev}
                                   << QList<int>{KindObject, KindDevice} << true;
    // Four folders above the device is one level too many, so the device is skipped and reported.
    QTest::newRow("too deep") << "1/2/3/4/" + dev << QStringList{"1", "2", "3", dev} << QStringList{} << QList<int>{}
                              << false;
    // A device directly below the root, with all three levels set to ---.
    QTest::newRow("beside the root") << dev << QStringList{"---", "---", "---", dev} << QStringList{dev}
                                     << QList<int>{KindDevice} << false;
}

void TestProjectEditor::scanBuildsNodesFromFolders()
{
    QFETCH(QString, deviceFolder);
    QFETCH(QStringList, pathIni);
    QFETCH(QStringList, shownAt);
    QFETCH(QList<int>, kinds);
    QFETCH(bool, marked);
    // Only a Path.ini is written; the scan needs no settings file.
    writePathIni(m_root + deviceFolder + QStringLiteral("/Уставки/Path.ini"), pathIni);
    m_editor->reload();
    if (shownAt.isEmpty()) {
        // A skipped device leaves the tree empty and is named, with native separators, in a
        // message.
        QCOMPARE(tree()->rowCount(tree()->rootIndex()), 0);
        QCOMPARE(m_dialogs.last().caption, QStringLiteral("Поиск проектов"));
        QVERIFY(m_dialogs.last().text.contains(QDir::toNativeSeparators(m_root + deviceFolder)));
        return;
    }
    // Accepted devices produce no message.
    QVERIFY(m_dialogs.shown().isEmpty());
    // Each prefix of shownAt must reach a node of the expected kind, level by level.
    for (int i = 1; i <= shownAt.size(); ++i) {
        const QModelIndex at = node(shownAt.mid(0, i));
        QVERIFY2(at.isValid(), qPrintable(shownAt.mid(0, i).join('/')));
        QCOMPARE(tree()->kind(at), kinds.at(i - 1));
    }
    const QModelIndex device = node(shownAt);
    // MismatchRole marks a device whose folders differ from its Path.ini names.
    QCOMPARE(tree()->data(device, ProjectTree::MismatchRole).toBool(), marked);
    QCOMPARE(tree()->NodePath(device), deviceFolder + '/');
    // The settings file lies in the device folder's Уставки and is named by the type part of the
    // device name: РЗ-1-0001 gives РЗ-1.suz.
    QCOMPARE(m_editor->settingsFileOf(device), m_root + deviceFolder + QStringLiteral("/Уставки/РЗ-1.suz"));
}

// A device folder copied by hand beside its original: both show, each where
// it lies; deleting the original leaves the copy, and a second delete of a
// stale node reports an error.
void TestProjectEditor::copiedDeviceFolderIsItsOwnNode()
{
    const QString original = makeDevice(m_root, {QStringLiteral("ObjA")}, kType + "-0001");
    const QString copy = m_root + QStringLiteral("ObjA - копия/РЗ-1-0001/Уставки/");
    QDir().mkpath(copy);
    // Only the two files are copied, so the copy holds the original's Path.ini names.
    for (const QString &file : {kType + ".suz", QStringLiteral("Path.ini")})
        QVERIFY(QFile::copy(original + file, copy + file));
    m_editor->reload();
    const QModelIndex copied = node({QStringLiteral("ObjA - копия"), kType + "-0001"});
    QVERIFY(copied.isValid());
    // The copy's Path.ini still names ObjA, so the copy is marked and its tooltip shows those
    // names, with --- for each missing level.
    QVERIFY(tree()->data(copied, ProjectTree::MismatchRole).toBool());
    QVERIFY(tree()->data(copied, Qt::ToolTipRole).toString().contains(QStringLiteral("ObjA / --- / --- / РЗ-1-0001")));
    QVERIFY(!tree()->data(node({QStringLiteral("ObjA"), kType + "-0001"}), ProjectTree::MismatchRole).toBool());
    // The configurator is given the copy's own file, found from where the node lies rather than
    // from Path.ini.
    QVERIFY(m_editor->StartConfigurator(copied));
    QCOMPARE(m_desktop.startedArguments.last().first(), QDir::toNativeSeparators(copy + kType + ".suz"));

    // The user has the copy's files rewritten with its own folder's names.
    QVERIFY(m_editor->RewritePathIni(copied));
    QVERIFY(!tree()->data(copied, ProjectTree::MismatchRole).toBool());
    IniFile ini;
    QVERIFY(ini.load(copy + QStringLiteral("Path.ini")));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Object")), QStringLiteral("ObjA - копия"));
    QVERIFY(settingsText(copy + kType + ".suz").contains(QStringLiteral("V=\"ObjA - копия\"")));
    QVERIFY(!settingsText(original + kType + ".suz").contains(QStringLiteral("копия")));

    // Two answers: one for the delete question and one for the notice that follows.
    m_dialogs.answer({DialogResult::Yes, DialogResult::Yes});
    QVERIFY(m_editor->DeleteNode(node({QStringLiteral("ObjA")})));
    // Deleting the original object removes its folder, while the copy beside it stays.
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("ObjA")));
    m_editor->reload();
    QVERIFY(!node({QStringLiteral("ObjA")}).isValid());
    QVERIFY(node({QStringLiteral("ObjA - копия"), kType + "-0001"}).isValid());
    QVERIFY(QFileInfo::exists(copy + kType + ".suz"));
}

void TestProjectEditor::deleteOfWhatIsGoneNeverReportsSuccess()
{
    makeDevice(m_root, {QStringLiteral("А"), QStringLiteral("ПС")}, kType + "-0001");
    makeDevice(m_root, {QStringLiteral("Б")}, kType + "-0002");
    m_editor->reload();
    // Another copy of the editor (or the user) removed both behind this tree's back.
    QVERIFY(QDir(m_root + QStringLiteral("А")).removeRecursively());
    QVERIFY(QDir(m_root + QStringLiteral("Б/РЗ-1-0002")).removeRecursively());
    m_dialogs.answer(DialogResult::Yes);
    // Deleting a node whose folder is gone fails with an error message instead of a success
    // notice.
    QVERIFY(!m_editor->DeleteNode(node({QStringLiteral("А"), QStringLiteral("ПС")})));
    QCOMPARE(m_dialogs.last().icon, int(IconError));
    QVERIFY(m_dialogs.last().text.startsWith(QStringLiteral("Ошибка удаления\nПапка не найдена")));
    QVERIFY(!node({QStringLiteral("А")}).isValid()); // the tree is read again from disk
    m_editor->reload();
    // Б's folder is now empty, and an empty folder without a Path.ini gives no node.
    QVERIFY(!node({QStringLiteral("Б")}).isValid());

    makeDevice(m_root, {QStringLiteral("В")}, kType + "-0003");
    m_editor->reload();
    const QModelIndex device = node({QStringLiteral("В"), kType + "-0003"});
    // Removing the folder after reload leaves a device node with nothing behind it.
    QVERIFY(QDir(m_root + QStringLiteral("В")).removeRecursively());
    // Starting the configurator on it fails before anything is started, and the user is told the
    // device is not found.
    QVERIFY(!m_editor->StartConfigurator(device));
    QVERIFY(m_desktop.started.isEmpty());
    QCOMPARE(m_dialogs.last().caption, QStringLiteral("Поиск устройства"));
    m_dialogs.answer(DialogResult::Yes);
    QVERIFY(!m_editor->DeleteNode(device));
    QCOMPARE(m_dialogs.last().caption, QStringLiteral("Удаление конфигурации"));
    QCOMPARE(m_dialogs.last().icon, int(IconError));
    // After the failed delete the tree is read again and the stale object is gone.
    QCOMPARE(tree()->rowCount(tree()->rootIndex()), 0);
}

void TestProjectEditor::insertNodeNamesTwins()
{
    QSignalSpy edit(m_editor.get(), &ProjectEditor::editRequested);
    // A new object gets the default name, the tree enters edit mode, and the view is asked once to
    // open the editor.
    const QModelIndex object = m_editor->InsertNode(tree()->rootIndex(), KindObject);
    QCOMPARE(tree()->text(object), QStringLiteral("Объект"));
    QVERIFY(tree()->isEditable());
    QCOMPARE(edit.count(), 1);
    QStringList names;
    // Twins among siblings get numbers: Подстанция, then Подстанция1, Подстанция2 and Подстанция3.
    for (int i = 0; i < 4; ++i)
        names.append(tree()->text(m_editor->InsertNode(object, KindSubstation)));
    QCOMPARE(names, (QStringList{"Подстанция", "Подстанция1", "Подстанция2", "Подстанция3"}));
    const QModelIndex other = m_editor->InsertNode(tree()->rootIndex(), KindObject);
    QCOMPARE(tree()->text(other), QStringLiteral("Объект1"));
    // Numbering looks only at siblings, so under the other object the first substation is again
    // unnumbered.
    QCOMPARE(tree()->text(m_editor->InsertNode(other, KindSubstation)), QStringLiteral("Подстанция"));
    m_editor->InsertNode(other, KindConnection);
    // The second connection under the same parent is numbered 1.
    QCOMPARE(tree()->text(m_editor->InsertNode(other, KindConnection)), QStringLiteral("Присоед.1"));
    // Levels only go down; an object below an object is refused.
    QVERIFY(!m_editor->InsertNode(object, KindObject).isValid());
    // A sibling of another kind with the name in other letters is a twin too.
    tree()->addChild(tree()->rootIndex(), KindDevice, QStringLiteral("подстанция"));
    // The device sibling named подстанция differs in case and kind, yet it still pushes the new
    // substation to Подстанция1.
    QCOMPARE(tree()->text(m_editor->InsertNode(tree()->rootIndex(), KindSubstation)), QStringLiteral("Подстанция1"));
}

void TestProjectEditor::editRefusesNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Fourteen characters is one too many, and the message gives the limit of 13.
    QTest::newRow("fourteen characters") << "Подстанция 110" << "Введенное имя слишком длинное.\nМаксимум 13 символов.";
    QTest::newRow("parent folder") << ".." << "Недопустимое имя";
    QTest::newRow("slash") << "a/b" << "Недопустимое имя";
    QTest::newRow("empty") << "" << "Недопустимое имя";
    QTest::newRow("trailing blank") << "ПС " << "Недопустимое имя";
}

void TestProjectEditor::editRefusesNames()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    makeDevice(m_root, {QStringLiteral("Объект")}, kType + "-0001");
    m_editor->reload();
    const QModelIndex object = node({QStringLiteral("Объект")});
    // For an existing node the rename starts with startRename; TreeViewEdited then receives the
    // old and the new text.
    QVERIFY(m_editor->startRename(object));
    // A refused name returns false and shows a warning. It also keeps the text, ends edit mode and
    // leaves the folder where it was.
    QVERIFY(!m_editor->TreeViewEdited(object, QStringLiteral("Объект"), name));
    QVERIFY(m_dialogs.last().text.startsWith(message));
    QCOMPARE(m_dialogs.last().icon, int(IconWarning));
    QCOMPARE(tree()->text(object), QStringLiteral("Объект"));
    QVERIFY(!tree()->isEditable());
    QVERIFY(QFileInfo(m_root + QStringLiteral("Объект")).isDir());
}

void TestProjectEditor::editFindsTwinsOfAnyKindAndCase()
{
    const QModelIndex root = tree()->rootIndex();
    // Nodes that exist only in the tree are enough for the twin check.
    tree()->addChild(root, KindObject, QStringLiteral("Север"));
    const QModelIndex south = tree()->addChild(root, KindObject, QStringLiteral("Юг"));
    QSignalSpy again(m_editor.get(), &ProjectEditor::editAgainRequested);
    m_editor->startRename(south);
    // СЕВЕР matches Север regardless of case, so the rename is refused.
    QVERIFY(!m_editor->TreeViewEdited(south, QStringLiteral("Юг"), QStringLiteral("СЕВЕР")));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Такой объект уже существует"));
    QCOMPARE(m_dialogs.last().caption, QStringLiteral("Переименование объекта"));
    // The view is asked once to reopen the editor, so the user can type another name.
    QCOMPARE(again.count(), 1);
    QCOMPARE(tree()->text(south), QStringLiteral("Юг"));
}

void TestProjectEditor::renameWithoutDevicesChangesOnlyTheTree()
{
    const QModelIndex object = m_editor->InsertNode(tree()->rootIndex(), KindObject);
    // The first edit of a freshly inserted node only names it and shows no message.
    QVERIFY(m_editor->TreeViewEdited(object, QStringLiteral("Объект"), QStringLiteral("Новый"))); // a new node
    QVERIFY(m_dialogs.shown().isEmpty());
    m_editor->startRename(object);
    // A later rename of a node without a folder reports success but creates no folder.
    QVERIFY(m_editor->TreeViewEdited(object, QStringLiteral("Новый"), QStringLiteral("Другой")));
    QCOMPARE(tree()->text(object), QStringLiteral("Другой"));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Объект успешно переименован"));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("Другой")));
}

void TestProjectEditor::renameRewritesEveryDeviceOfTheSubtree()
{
    // Two devices under ПС, one of them below a connection, and a sibling substation whose file
    // must not change.
    const QString a = makeDevice(m_root, {QStringLiteral("Объект"), QStringLiteral("ПС"), QStringLiteral("Ввод")}, kType + "-0001");
    makeDevice(m_root, {QStringLiteral("Объект"), QStringLiteral("ПС")}, kType + "-0002");
    const QString other = makeDevice(m_root, {QStringLiteral("Объект"), QStringLiteral("ПС2")}, kType + "-0003");
    const QByteArray otherBytes = readBytes(other + kType + ".suz");
    m_editor->reload();
    const QModelIndex ps = node({QStringLiteral("Объект"), QStringLiteral("ПС")});
    m_editor->startRename(ps);
    // Renaming ПС moves its folder and rewrites every device beneath it.
    QVERIFY(m_editor->TreeViewEdited(ps, QStringLiteral("ПС"), QStringLiteral("ПС Новая")));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Подстанция успешно переименована"));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("Объект/ПС")));

    const QString moved = m_root + QStringLiteral("Объект/ПС Новая/Ввод/РЗ-1-0001/Уставки/");
    // Each rewritten file keeps the device's own values: the serial's D takes the current value
    // 261100420001, and the setting Q takes the device's order code A-1. The object and connection
    // names are written as well.
    QString expected = cp1251::decode(fixtureDocument().render());
    expected.replace(QStringLiteral("D=\"---\" V=\"Старый\""), QStringLiteral("D=\"Объект\" V=\"Объект\""));
    expected.replace(QStringLiteral("mbaddr=\"48\" V=\"---\" linkedMenuIdx=\"0\" ro=\"0\" D=\"---\""),
                     QStringLiteral("mbaddr=\"48\" V=\"Ввод\" linkedMenuIdx=\"0\" ro=\"0\" D=\"Ввод\""));
    expected.replace(QStringLiteral("D=\"000000000000\" V=\"261100420001\""),
                     QStringLiteral("D=\"261100420001\" V=\"261100420001\""));
    expected.replace(QStringLiteral("D=\"Q\" V=\"Q\""), QStringLiteral("D=\"A-1\" V=\"A-1\""));
    QCOMPARE(settingsText(moved + kType + ".suz"), expected);
    IniFile ini;
    QVERIFY(ini.load(moved + QStringLiteral("Path.ini")));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Substation")), QStringLiteral("ПС Новая"));
    // The device directly under ПС moved as well.
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("Объект/ПС Новая/РЗ-1-0002/Уставки/Path.ini")));
    // The sibling substation is outside the subtree and untouched.
    QCOMPARE(readBytes(other + kType + ".suz"), otherBytes);
    Q_UNUSED(a);
}

void TestProjectEditor::renameRefusesExistingFolder()
{
    makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    // Б already exists as a folder holding only records, so renaming А to Б must be refused.
    QDir().mkpath(m_root + QStringLiteral("Б/records"));
    m_editor->reload();
    const QModelIndex a = node({QStringLiteral("А")});
    m_editor->startRename(a);
    QVERIFY(!m_editor->TreeViewEdited(a, QStringLiteral("А"), QStringLiteral("Б")));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Ошибка переименования папки"));
    QCOMPARE(tree()->text(a), QStringLiteral("А"));
    // Nothing moved: А keeps its files and Б keeps its records.
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("А/РЗ-1-0001/Уставки/РЗ-1.suz")));
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("Б/records")));
}

void TestProjectEditor::renameUndoneWhenARewriteFails()
{
    const QString good = makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    const QString bad = makeDevice(m_root, {QStringLiteral("А")}, kType + "-0002");
    // The second device's settings file cannot be read, so rewriting it fails during the rename.
    writeBytes(bad + kType + ".suz", "garbage that is no document");
    const QByteArray goodBytes = readBytes(good + kType + ".suz");
    const QByteArray goodIni = readBytes(good + "Path.ini");
    m_editor->reload();
    const QModelIndex a = node({QStringLiteral("А")});
    m_editor->startRename(a);
    QVERIFY(!m_editor->TreeViewEdited(a, QStringLiteral("А"), QStringLiteral("Б")));
    QCOMPARE(m_dialogs.last().caption, QStringLiteral("Перезепись файла"));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Ошибка перезаписи файла конфигурации"));
    QCOMPARE(tree()->text(a), QStringLiteral("А"));
    // The rename is undone: there is no folder Б, and the first device's settings and Path.ini are
    // byte-identical to before.
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("Б")));
    QCOMPARE(readBytes(good + kType + ".suz"), goodBytes);
    QCOMPARE(readBytes(good + "Path.ini"), goodIni);
}

void TestProjectEditor::renameUndoneWhenPathIniCannotBeWritten()
{
    const QString folder = makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    const QByteArray before = readBytes(folder + kType + ".suz");
    QFile::remove(folder + "Path.ini");
    // With Path.ini turned into a folder a reload would not find the device, so the tree is built
    // by hand instead.
    QDir().mkpath(folder + "Path.ini"); // a folder where the file should be
    m_editor->tree()->addChild(m_editor->tree()->addChild(tree()->rootIndex(), KindObject, QStringLiteral("А")),
                               KindDevice, kType + "-0001");
    const QModelIndex a = node({QStringLiteral("А")});
    m_editor->startRename(a);
    QVERIFY(!m_editor->TreeViewEdited(a, QStringLiteral("А"), QStringLiteral("Б")));
    // The Path.ini write fails, the rename is undone, and no success notice is shown.
    QVERIFY(m_dialogs.last().text.startsWith(QStringLiteral("Не удалось записать файл")));
    QVERIFY(!m_dialogs.texts().contains(QStringLiteral("Объект успешно переименован")));
    QCOMPARE(readBytes(folder + kType + ".suz"), before);
    QCOMPARE(tree()->text(a), QStringLiteral("А"));
}

void TestProjectEditor::insertDeviceProposesFreeNumber()
{
    makeDevice(m_root, {QStringLiteral("А")}, kType + "-0000");
    makeDevice(m_root, {QStringLiteral("Б")}, kType + "-0001");
    m_editor->reload();
    // The chooser's script: the type, then the entry 0007, and the order code B-1 put in place of
    // the one shown.
    m_chooser.typeAnswers = {kType};
    m_chooser.entries = {QStringLiteral("0007")};
    m_chooser.codeAnswers = {QStringLiteral("B-1")};
    const QModelIndex b = node({QStringLiteral("Б")});
    QVERIFY(m_editor->InsertDevice(b));
    QCOMPARE(m_chooser.offered, QStringList{kType});
    // 0000 and 0001 are taken, so 0002 is proposed.
    QCOMPARE(m_chooser.proposed, QStringList{QStringLiteral("0002")});
    QCOMPARE(m_chooser.modes, QList<int>{ModeNewDevice});
    // The dialog is shown the base configuration's code, A-1.
    QCOMPARE(m_chooser.shownCode, QStringLiteral("A-1"));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Новая конфигурация успешно создана"));
    QVERIFY(node({QStringLiteral("Б"), kType + "-0007"}).isValid());

    const QString settings = m_root + QStringLiteral("Б/РЗ-1-0007/Уставки/");
    const QString text = settingsText(settings + kType + ".suz");
    // The serial is the base value with the entry as its last four digits: 261100420007.
    QVERIFY(text.contains(QStringLiteral("V=\"261100420007\"")));
    QVERIFY(text.contains(QStringLiteral("V=\"B-1\"")));
    QVERIFY(text.contains(QStringLiteral("D=\"Б\" V=\"Б\"")));
    IniFile ini;
    QVERIFY(ini.load(settings + QStringLiteral("Path.ini")));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Object")), QStringLiteral("Б"));
    // A level the device does not have is stored as ---.
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Substation")), QStringLiteral("---"));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Device")), kType + "-0007");
}

void TestProjectEditor::insertDeviceAsksAgainForNoNumberAndDuplicates()
{
    makeDevice(m_root, {QStringLiteral("А")}, kType + "-0000");
    // A device deleted from the tree whose records stay on disk.
    QDir().mkpath(m_root + QStringLiteral("А/РЗ-1-0001/События"));
    m_editor->reload();
    m_chooser.typeAnswers = {kType};
    // 11111 is no number, so the entry is asked again without a question. 0000 and 0001 each raise
    // the duplicate question, answered Yes, and the entry is asked again. 0003 is free and is
    // used.
    m_chooser.entries = {QStringLiteral("11111"), QStringLiteral("0000"), QStringLiteral("0001"), QStringLiteral("0003")};
    m_dialogs.answer({DialogResult::Yes, DialogResult::Yes});
    QVERIFY(m_editor->InsertDevice(node({QStringLiteral("А")})));
    QCOMPARE(m_chooser.proposed.first(), QStringLiteral("0002"));
    // Four entries mean four dialogs, with one proposal each time.
    QCOMPARE(m_chooser.proposed.size(), 4);
    const QStringList texts = m_dialogs.texts();
    QCOMPARE(texts.at(0), QStringLiteral("Устройство \"РЗ-1\" с номером \"0000\"\nуже существует. Продолжить?"));
    QCOMPARE(texts.at(1), QStringLiteral("Устройство \"РЗ-1\" с номером \"0001\"\nуже существует. Продолжить?"));
    QVERIFY(node({QStringLiteral("А"), kType + "-0003"}).isValid());

    // "Отмена" to the duplicate question stops.
    m_dialogs.clear();
    m_chooser.typeAnswers = {kType};
    // 0003 now exists. With no answer scripted the duplicate question is refused and the insert
    // stops.
    m_chooser.entries = {QStringLiteral("0003")};
    QVERIFY(!m_editor->InsertDevice(node({QStringLiteral("А")})));
    QCOMPARE(m_dialogs.shown().size(), 1);
}

void TestProjectEditor::insertDeviceWithoutBaseConfigurations()
{
    // With the base folder removed, no device can be inserted.
    QVERIFY(projectfiles::removeTree(m_editor->baseFolder()));
    QVERIFY(!m_editor->InsertDevice(tree()->rootIndex()));
    QCOMPARE(m_dialogs.last().caption, QStringLiteral("Поиск конфигурации"));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Не удалось найти базовые конфигурации устройства"));
    // The failure comes before the chooser is asked for a type.
    QVERIFY(m_chooser.offered.isEmpty());
    // Changing a number does not need them.
    makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    m_editor->reload();
    m_chooser.entries = {QStringLiteral("0042")};
    // Changing a number works without the base folder.
    QVERIFY(m_editor->ChangeDeviceNumber(node({QStringLiteral("А"), kType + "-0001"}), false));
}

void TestProjectEditor::firstStartSeedsBaseConfigurations()
{
    const QString shipped = m_dir->path() + QStringLiteral("/shipped/");
    writeBytes(shipped + QStringLiteral("ТЗР-7.suz"), QByteArrayLiteral("shipped"));
    const QString mine = m_editor->baseFolder() + kType + QStringLiteral(".suz");

    // The user's folder is kept as it is, also when it is empty.
    QVERIFY(m_editor->seedBaseConfigurations(shipped));
    QCOMPARE(m_editor->baseTypes(), QStringList{kType});
    QVERIFY(QFile::remove(mine));
    QVERIFY(m_editor->seedBaseConfigurations(shipped));
    // Even after its only file is removed, the folder is kept, empty.
    QVERIFY(m_editor->baseTypes().isEmpty());

    // Without the folder the shipped ones are copied in.
    QVERIFY(projectfiles::removeTree(m_editor->baseFolder()));
    // Once the folder is gone, the shipped files are copied in and their names become the types.
    QVERIFY(m_editor->seedBaseConfigurations(shipped));
    QCOMPARE(m_editor->baseTypes(), QStringList{QStringLiteral("ТЗР-7")});
    QCOMPARE(readBytes(m_editor->baseFolder() + QStringLiteral("ТЗР-7.suz")), QByteArrayLiteral("shipped"));

    // Nothing shipped: nothing is made, and inserting a device says so as before.
    QVERIFY(projectfiles::removeTree(m_editor->baseFolder()));
    // With nothing shipped, seeding fails and makes no folder.
    QVERIFY(!m_editor->seedBaseConfigurations(m_dir->path() + QStringLiteral("/none/")));
    QVERIFY(!QFileInfo::exists(m_editor->baseFolder()));
}

void TestProjectEditor::insertDeviceNeverWritesThroughALink()
{
    // An object folder replaced by hand with a link to a folder elsewhere.
    const QString outside = m_dir->path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    QDir().mkpath(m_root);
    // The object's folder is a link to a folder outside the root, and the node is added to the
    // tree by hand.
    QVERIFY(QFile::link(outside, m_root + QStringLiteral("Чужой")));
    const QModelIndex object = tree()->addChild(tree()->rootIndex(), KindObject, QStringLiteral("Чужой"));
    m_chooser.typeAnswers = {kType};
    m_chooser.entries = {QStringLiteral("0001")};
    // Creating the device folder through the link is refused: the outside folder stays empty and
    // no node is added.
    QVERIFY(!m_editor->InsertDevice(object));
    QCOMPARE(m_dialogs.last().caption, QStringLiteral("Создание папки"));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Не удалось создать папку"));
    QVERIFY(QDir(outside).isEmpty());
    QCOMPARE(tree()->rowCount(object), 0);
}

void TestProjectEditor::changeSerialNumber()
{
    makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    makeDevice(m_root, {QStringLiteral("А")}, kType + "-0005");
    m_editor->reload();
    const QModelIndex device = node({QStringLiteral("А"), kType + "-0001"});
    // 11111 is refused and asked again. 0005 belongs to another device and raises the duplicate
    // question, answered Yes. Then 0042 is accepted.
    m_chooser.entries = {QStringLiteral("11111"), QStringLiteral("0005"), QStringLiteral("0042")};
    m_dialogs.answer(DialogResult::Yes);
    QVERIFY(m_editor->ChangeDeviceNumber(device, false));
    QCOMPARE(m_chooser.modes, (QList<int>{ModeSerialNumber, ModeSerialNumber, ModeSerialNumber}));
    // The first proposal is the device's current number.
    QCOMPARE(m_chooser.proposed.first(), QStringLiteral("0001"));
    QCOMPARE(tree()->text(device), kType + "-0042");
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Серийный номер успешно изменен."));
    const QString settings = m_root + QStringLiteral("А/РЗ-1-0042/Уставки/");
    // The device folder is renamed to the new number.
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("А/РЗ-1-0001")));
    // The serial and Path.ini follow the new number.
    QVERIFY(settingsText(settings + kType + ".suz").contains(QStringLiteral("V=\"261100420042\"")));
    IniFile ini;
    QVERIFY(ini.load(settings + QStringLiteral("Path.ini")));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Device")), kType + "-0042");

    // The same number or "Отмена" changes nothing.
    m_dialogs.clear();
    m_chooser.entries = {QStringLiteral("0042")};
    // Entering the current number again changes nothing and shows no message.
    QVERIFY(!m_editor->ChangeDeviceNumber(device, false));
    QVERIFY(m_dialogs.shown().isEmpty());
}

void TestProjectEditor::changeOrderCodeKeepsFolder()
{
    const QString folder = makeDevice(m_root, {QStringLiteral("А")}, kType + "-0042");
    m_editor->reload();
    const QModelIndex device = node({QStringLiteral("А"), kType + "-0042"});
    m_chooser.entries = {QStringLiteral("9999")}; // the number field is disabled in this mode
    m_chooser.codeAnswers = {QStringLiteral("C-1")};
    // true selects the order-code mode.
    QVERIFY(m_editor->ChangeDeviceNumber(device, true));
    QCOMPARE(m_chooser.modes, QList<int>{ModeOrderCode});
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Код заказа успешно изменен."));
    // The device name and folder keep number 0042; only the code changes, to C-1.
    QCOMPARE(tree()->text(device), kType + "-0042");
    TOrderData order;
    QVERIFY(LoadOrderCode(folder + kType + ".suz", order));
    QCOMPARE(order.code, QStringLiteral("C-1"));
    QVERIFY(settingsText(folder + kType + ".suz").contains(QStringLiteral("V=\"261100420042\"")));

    // An unchanged code stops without a word.
    m_dialogs.clear();
    m_chooser.entries = {QStringLiteral("0042")};
    // No code answer is scripted, so the dialog returns the code it showed.
    QVERIFY(!m_editor->ChangeDeviceNumber(device, true));
    QVERIFY(m_dialogs.shown().isEmpty());
}

void TestProjectEditor::changeNumberFailureLeavesEverything()
{
    const QString folder = makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    m_editor->reload();
    const QModelIndex device = node({QStringLiteral("А"), kType + "-0001"});
    // A settings file removed by hand.
    QFile::remove(folder + kType + ".suz");
    m_chooser.entries = {QStringLiteral("0002")};
    QVERIFY(!m_editor->ChangeDeviceNumber(device, false));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Файл: ") + QDir::toNativeSeparators(folder + kType + ".suz") +
                                        QStringLiteral("\nне найден."));
    // A damaged one: the rewrite fails and the folder keeps its name.
    writeBytes(folder + kType + ".suz", "no document");
    const QByteArray ini = readBytes(folder + "Path.ini");
    m_chooser.entries = {QStringLiteral("0002")};
    // The damaged file makes the rewrite fail. The file stays, no 0002 folder appears, and
    // Path.ini and the node text are unchanged.
    QVERIFY(!m_editor->ChangeDeviceNumber(device, false));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Ошибка изменения файла конфигурации"));
    QVERIFY(QFileInfo::exists(folder + kType + ".suz"));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("А/РЗ-1-0002")));
    QCOMPARE(readBytes(folder + "Path.ini"), ini);
    QCOMPARE(tree()->text(device), kType + "-0001");
}

void TestProjectEditor::deleteLastDeviceRemovesEmptyParents()
{
    makeDevice(m_root, {QStringLiteral("А"), QStringLiteral("ПС"), QStringLiteral("Ввод")}, kType + "-0001");
    const QString kept = makeDevice(m_root, {QStringLiteral("Б")}, kType + "-0002");
    // A records folder inside Б's device folder, beside Уставки.
    QDir().mkpath(kept + QStringLiteral("../События"));
    m_editor->reload();
    m_dialogs.answer({DialogResult::Yes, DialogResult::Yes, DialogResult::Yes}); // question, notice, question
    // Deleting the only device below А removes the now empty Ввод, ПС and А, but not the root.
    QVERIFY(m_editor->DeleteNode(node({QStringLiteral("А"), QStringLiteral("ПС"), QStringLiteral("Ввод"), kType + "-0001"})));
    QVERIFY(m_dialogs.shown().at(0).text.startsWith(QStringLiteral("Вы действительно хотите удалить \"РЗ-1-0001\"?")));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Конфигурация \"РЗ-1-0001\" успешно удалена"));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("А")));
    QVERIFY(QFileInfo(m_root).isDir());
    // A device folder that holds records of the configurator stays.
    QVERIFY(m_editor->DeleteNode(node({QStringLiteral("Б"), kType + "-0002"})));
    // Only the Уставки folder goes.
    QVERIFY(!QFileInfo::exists(kept));
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("Б/РЗ-1-0002/События")));
    QVERIFY(QFileInfo(m_root).isDir());
}

void TestProjectEditor::deleteDeviceWhoseFileIsGone()
{
    const QString folder = makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    m_editor->reload();
    // The settings file is gone, but the delete still succeeds and removes the empty parents.
    QFile::remove(folder + kType + ".suz");
    m_dialogs.answer(DialogResult::Yes);
    QVERIFY(m_editor->DeleteNode(node({QStringLiteral("А"), kType + "-0001"})));
    // А may be gone from the tree or left without children.
    QVERIFY(!node({QStringLiteral("А")}).isValid() || tree()->rowCount(node({QStringLiteral("А")})) == 0);
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("А")));
}

void TestProjectEditor::deleteLevelNeverFollowsLinks()
{
    const QString folder = makeDevice(m_root, {QStringLiteral("А"), QStringLiteral("ПС")}, kType + "-0001");
    const QString outside = m_dir->path() + QStringLiteral("/outside");
    writeBytes(outside + QStringLiteral("/keep.txt"), "keep");
    // Inside the device folder: a link to a folder outside the root and a read-only file.
    QVERIFY(QFile::link(outside, folder + QStringLiteral("link")));
    writeBytes(folder + QStringLiteral("readonly.txt"), "x");
    QFile::setPermissions(folder + QStringLiteral("readonly.txt"), QFile::ReadOwner);
    makeDevice(m_root, {QStringLiteral("А"), QStringLiteral("ПС2")}, kType + "-0002");
    m_editor->reload();
    m_dialogs.answer(DialogResult::Yes);
    // The substation is removed together with the read-only file, without entering the link, and
    // its sibling ПС2 stays.
    QVERIFY(m_editor->DeleteNode(node({QStringLiteral("А"), QStringLiteral("ПС")})));
    QCOMPARE(m_dialogs.shown().at(0).caption, QStringLiteral("Удаление подстанции"));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Все папки и файлы подстанции успешно удалены"));
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("А/ПС")));
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("А/ПС2")));
    // The file the link points to is intact.
    QCOMPARE(readBytes(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    // "Отмена" keeps everything.
    m_dialogs.clear();
    // With no answer scripted the question is refused and the delete stops.
    QVERIFY(!m_editor->DeleteNode(node({QStringLiteral("А")})));
    QVERIFY(QFileInfo::exists(m_root + QStringLiteral("А/ПС2")));
}

void TestProjectEditor::deleteAllKeepsRoot()
{
    // An empty root has nothing to delete, so the call returns false and asks no question.
    QVERIFY(!m_editor->DeleteNode(tree()->rootIndex())); // nothing to delete: no question
    QVERIFY(m_dialogs.shown().isEmpty());
    makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    makeDevice(m_root, {QStringLiteral("Б")}, kType + "-0002");
    m_editor->reload();
    m_dialogs.answer(DialogResult::Yes);
    // Deleting at the root removes all projects but keeps the root folder, now empty.
    QVERIFY(m_editor->DeleteNode(tree()->rootIndex()));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Все проекты успешно удалены"));
    QCOMPARE(tree()->rowCount(tree()->rootIndex()), 0);
    QVERIFY(QFileInfo(m_root).isDir());
    QVERIFY(QDir(m_root).isEmpty());
}

// The question counts what goes with a level and names a device whose settings
// a running configurator holds unsaved; the files go to the trash.
void TestProjectEditor::deleteSaysWhatGoesAndUsesTheTrash()
{
    const QString first = makeDevice(m_root, {QStringLiteral("А"), QStringLiteral("ПС 1")}, kType + "-0001");
    makeDevice(m_root, {QStringLiteral("А"), QStringLiteral("ПС 2")}, kType + "-0002");
    // Records of the first device: two oscillogram files and one event file.
    QDir().mkpath(first + QStringLiteral("../Осциллограммы"));
    QDir().mkpath(first + QStringLiteral("../События"));
    writeBytes(first + QStringLiteral("../Осциллограммы/1.cfg"), "cfg");
    writeBytes(first + QStringLiteral("../Осциллограммы/1.dat"), "dat");
    writeBytes(first + QStringLiteral("../События/1.slg"), "slg");
    m_editor->reload();
    QStringList asked;
    // Asked once for each settings file; only the first device's file reports unsaved changes.
    m_editor->setUnsavedCheck([&asked, first](const QString &file) {
        asked.append(file);
        return file.startsWith(first);
    });

    m_dialogs.answer(DialogResult::Cancel);
    QVERIFY(!m_editor->DeleteNode(node({QStringLiteral("А")})));
    const DialogRequest question = m_dialogs.shown().at(0);
    QVERIFY2(question.text.startsWith(QStringLiteral("Вы действительно хотите удалить: \"А\"?")), qPrintable(question.text));
    // The counts work out as follows: two devices give two settings files, and the .cfg and .dat
    // pair is one oscillogram. The total is 2 .suz + 2 Path.ini + 3 record files = 7.
    for (const QString &part : {QStringLiteral("устройств — 2"), QStringLiteral("файлов уставок — 2"),
                                QStringLiteral("осциллограмм — 1"), QStringLiteral("файлов событий — 1"),
                                QStringLiteral("всего файлов — 7"),
                                QStringLiteral("не сохранены: РЗ-1-0001"), QStringLiteral("в корзину")})
        QVERIFY2(question.text.contains(part), qPrintable(question.text));
    QCOMPARE(question.icon, int(IconWarning));
    // After Cancel the unsaved check has run for both files, but nothing is trashed and the folder
    // stays.
    QCOMPARE(asked.size(), 2);
    QVERIFY(QFileInfo::exists(first));
    QVERIFY(m_desktop.trashed.isEmpty());

    m_dialogs.clear();
    m_dialogs.answer({DialogResult::Yes, DialogResult::Yes});
    QVERIFY(m_editor->DeleteNode(node({QStringLiteral("А")})));
    // The whole object folder goes to the trash as one path.
    QCOMPARE(m_desktop.trashed, QStringList{m_root + QStringLiteral("А")});
    QVERIFY(!QFileInfo::exists(m_root + QStringLiteral("А")));
    QCOMPARE(m_dialogs.last().text, QStringLiteral("Все папки и файлы объекта успешно удалены"));
}

// A running configurator that does not answer is named as such: its unsaved
// settings may be among the files.
void TestProjectEditor::deleteNamesAConfiguratorThatDoesNotAnswer()
{
    makeDevice(m_root, {QStringLiteral("А"), QStringLiteral("ПС 1")}, kType + "-0001");
    m_editor->reload();
    // An empty optional means the configurator did not answer.
    m_editor->setUnsavedCheck([](const QString &) { return std::optional<bool>(); });
    m_dialogs.answer(DialogResult::Cancel);
    QVERIFY(!m_editor->DeleteNode(node({QStringLiteral("А")})));
    const QString text = m_dialogs.shown().at(0).text;
    QVERIFY2(text.contains(QStringLiteral("VLM запущен, но не ответил")) && text.contains(QStringLiteral("РЗ-1-0001")),
             qPrintable(text));
}

// Where the desktop has no trash, the files are deleted for good only after
// the user has said so; "Отмена" keeps them and the node.
void TestProjectEditor::deleteWithoutATrashAsksFirst()
{
    const QString folder = makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    QDir().mkpath(folder + QStringLiteral("../События"));
    writeBytes(folder + QStringLiteral("../События/1.slg"), "slg");
    m_editor->reload();
    // The desktop cannot trash files here.
    m_desktop.trashWorks = false;
    // Yes to the delete question, then Cancel to deleting for good.
    m_dialogs.answer({DialogResult::Yes, DialogResult::Cancel});
    QVERIFY(!m_editor->DeleteNode(node({QStringLiteral("А"), kType + "-0001"})));
    // The question says the device's records stay in its folder.
    QVERIFY2(m_dialogs.shown().at(0).text.contains(QStringLiteral("останутся в его папке")),
             qPrintable(m_dialogs.shown().at(0).text));
    QVERIFY(m_dialogs.last().text.startsWith(QStringLiteral("Корзина недоступна")));
    QVERIFY(QFileInfo::exists(folder + kType + ".suz"));
    QVERIFY(node({QStringLiteral("А"), kType + "-0001"}).isValid());

    m_dialogs.clear();
    // Three Yes answers: the question, deleting for good, and the notice.
    m_dialogs.answer({DialogResult::Yes, DialogResult::Yes, DialogResult::Yes});
    QVERIFY(m_editor->DeleteNode(node({QStringLiteral("А"), kType + "-0001"})));
    QVERIFY(!QFileInfo::exists(folder + kType + ".suz"));
    // Only the settings go; the event file beside them stays.
    QVERIFY(QFileInfo::exists(QDir::cleanPath(folder + QStringLiteral("../События/1.slg"))));
    QCOMPARE(m_dialogs.shown().size(), 3); // the question, "Корзина недоступна" once for both files, the notice
}

void TestProjectEditor::startConfiguratorGivesOneArgument()
{
    // No substation, so the connection hangs directly below the object named ПС Северная.
    makeDevice(m_root, {QStringLiteral("ПС Северная"), QStringLiteral("---"), QStringLiteral("Ввод 1")}, kType + "-0001");
    m_editor->reload();
    const QModelIndex device = node({QStringLiteral("ПС Северная"), QStringLiteral("Ввод 1"), kType + "-0001"});
    QVERIFY(m_editor->StartConfigurator(device));
    QCOMPARE(m_desktop.started, QStringList{QStringLiteral("/opt/vlm/VLM")});
    QCOMPARE(m_desktop.startedArguments.first().size(), 1);
    // The argument is the settings file, written with native separators.
    QCOMPARE(m_desktop.startedArguments.first().first(),
             QDir::toNativeSeparators(m_root + QStringLiteral("ПС Северная/Ввод 1/РЗ-1-0001/Уставки/РЗ-1.suz")));
    // A node that is not a device starts nothing.
    QVERIFY(!m_editor->StartConfigurator(node({QStringLiteral("ПС Северная")})));
    // The desktop now fails to start the program, and the user gets an error message.
    m_desktop.result = false;
    QVERIFY(!m_editor->StartConfigurator(device));
    QCOMPARE(m_dialogs.last().caption, QStringLiteral("Открытие конфигурации"));
    QCOMPARE(m_dialogs.last().icon, int(IconError));
}

void TestProjectEditor::openFolderOfDevice()
{
    makeDevice(m_root, {QStringLiteral("А")}, kType + "-0001");
    m_editor->reload();
    QVERIFY(m_editor->OpenFolder(node({QStringLiteral("А"), kType + "-0001"})));
    // The folder opened is the device's Уставки folder.
    QCOMPARE(m_desktop.opened.last(), m_root + QStringLiteral("А/РЗ-1-0001/Уставки/"));
    // A level that exists only in the tree has no folder yet.
    const QModelIndex fresh = m_editor->InsertNode(tree()->rootIndex(), KindObject);
    // A node that exists only in the tree has no folder, so nothing opens and a message is shown.
    QVERIFY(!m_editor->OpenFolder(fresh));
    QCOMPARE(m_desktop.opened.size(), 1);
    QCOMPARE(m_dialogs.last().caption, QStringLiteral("Открытие папки"));
    // No file manager to open it: the user is told, not left waiting.
    const int shown = m_dialogs.shown().size();
    m_desktop.result = false;
    QVERIFY(!m_editor->OpenFolder(node({QStringLiteral("А"), kType + "-0001"})));
    QCOMPARE(m_dialogs.shown().size(), shown + 1);
    QVERIFY(m_dialogs.last().text.startsWith(QStringLiteral("Не удалось открыть папку")));
}

QTEST_GUILESS_MAIN(TestProjectEditor)
#include "test_projecteditor.moc"
