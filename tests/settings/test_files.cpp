// The settings file commands with scripted answers and file choices.
#include "fixture.h"

#include "settings/settingsfiles.h"

#include "common/container.h"
#include "common/filechooser.h"
#include "common/inifile.h"
#include "common/operationhost.h"

#include <QDir>
#include <QTemporaryDir>

using namespace fixture;

namespace {

// Host that ignores every operation call except ShowStatus, whose texts it collects in statuses
// for the tests to compare.
class StatusHost : public OperationHost
{
public:
    void SetControlsEnabled(bool) override {}
    void FinishOperation() override {}
    void ShowStatus(const QString &text, int) override { statuses.append(text); }
    void SetProgressMaximum(int) override {}
    void StepProgress(const QString &) override {}
    void ScheduleAutoRead() override {}
    QStringList statuses;
};

// One isolated setup per test: a temporary folder as DataFolder, a fresh Configuration, and
// scripted dialogs and a scripted file chooser. The members are built in declaration order, so
// config, dialogs, chooser and host already exist when files is built from them.
struct Bench
{
    QTemporaryDir dir;
    Configuration config;
    ScriptedDialogService dialogs;
    ScriptedFileChooser chooser;
    StatusHost host;
    SettingsFiles files{config, dialogs, chooser, &host};
    SettingsFolders folders;

    // DataFolder ends with a slash because paths such as deviceFolder are appended to it directly.
    Bench() { folders.DataFolder = dir.path() + QLatin1Char('/'); }
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    QString copyDemo(const QString &name)
    {
        const QString target = path(name);
        // Tests load a copy in the temporary folder, so the demo profile itself is never written.
        QFile::copy(demoPath(), target);
        return target;
    }
    QString deviceFolder() const
    {
        // A folder four levels below Проекты; the save-as tests expect its parts as the Object,
        // Substation, Connection and Device keys of Path.ini.
        return folders.DataFolder + QStringLiteral("Проекты/Демо-объект/ПС Северная/Ввод Т1 10кВ/ТЗР-7-0042/");
    }
};

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openDemo();
    void openDialog();
    void openBadFiles_data();
    void openBadFiles();
    void openWithBrokenLinksStaysOpen();
    void closeAsksWhenModified();
    void saveAsIntoTheTree();
    void saveAsNames_data();
    void saveAsNames();
    void saveAsExistingFile();
    void saveAsShortSerialWritesPathIni();
    void saveAsOutsideTheTree();
    void saveFailureIsReported();
    void convertBothWays();
    void reportAndMapFiles();
};

void TestFiles::openDemo()
{
    Bench b;
    const QString path = b.copyDemo(QStringLiteral("demo.xml"));
    // Loading from a path must report done, show exactly one status and open no dialog.
    const FlowResult r = b.files.LoadSettingsFile(b.folders, path);
    QVERIFY(r.done);
    QCOMPARE(b.config.MenuCount(), 10);
    QVERIFY(b.config.isComplete());
    QCOMPARE(ConfigurationTitle(b.config), QStringLiteral("ТЗР-7 - ") + path);
    QCOMPARE(b.host.statuses, QStringList{QStringLiteral("Файл успешно загружен")});
    QVERIFY(b.dialogs.shown().isEmpty());
    QVERIFY(b.config.SettingsFileName().isEmpty()); // the first save asks for a name
}

void TestFiles::openDialog()
{
    Bench b;
    // Cancelling the chooser yields cancelled; outside admin mode the chooser starts in DataFolder
    // and offers only .suz.
    b.chooser.cancel();
    QVERIFY(b.files.OpenSettingsFile(b.folders).cancelled);
    QCOMPARE(b.chooser.last().startFolder, b.folders.DataFolder);
    QCOMPARE(b.chooser.last().filter, QStringLiteral("Файл уставок (*.suz)|*.suz"));
    QVERIFY(QDir().mkpath(b.path(QStringLiteral("Проекты"))));
    // With admin mode on and a Проекты folder present, the chooser starts inside Проекты and
    // offers .xml too; the result reports DataFolder as the moved data folder.
    b.folders.AdminMode = true;
    b.chooser.answer(b.copyDemo(QStringLiteral("Проекты/d.xml")));
    const FlowResult r = b.files.OpenSettingsFile(b.folders);
    QVERIFY(r.done);
    QCOMPARE(b.chooser.last().startFolder, b.path(QStringLiteral("Проекты/")));
    QCOMPARE(b.chooser.last().filter, QStringLiteral("Файл уставок (*.suz;*.xml)|*.suz;*.xml"));
    QCOMPARE(r.movedDataFolder, b.folders.DataFolder);
}

void TestFiles::openBadFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Each row names a file and its bytes; an empty name means the file is never written.
    QTest::newRow("not XML") << "a.xml" << QByteArray("<MENU><S");
    QTest::newRow("container of junk") << "a.suz" << QByteArray("////AAAA====");
    QTest::newRow("other extension") << "a.txt" << QByteArray("<MENU name=\"x\" />");
    QTest::newRow("missing") << "" << QByteArray();
    // 3 MB of one letter, 17 MB of spaces and 10000 nested MENU elements must each be refused with
    // the same form of message.
    QTest::newRow("big junk") << "b.suz" << QByteArray(3 * 1024 * 1024, 'Q');
    QTest::newRow("larger than any settings file") << "c.xml" << QByteArray(17 * 1024 * 1024, ' ');
    QTest::newRow("nested 10000 levels") << "e.xml" << QByteArray("<MENU>").repeated(10000) + QByteArray("</MENU>").repeated(10000);
    // A description never carries a DTD: its entities would stay in the values as text.
    QTest::newRow("document type") << "d.xml"
                                   << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\" ?>"
                                                 "<!DOCTYPE MENU [<!ENTITY l9 \"x\">]><MENU name=\"&l9;\" />");
}

void TestFiles::openBadFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    Bench b;
    // For the missing case none.suz is only a path; it is never created.
    QString path = b.path(name.isEmpty() ? QStringLiteral("none.suz") : name);
    if (!name.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const FlowResult r = b.files.LoadSettingsFile(b.folders, path);
    QVERIFY(!r.done);
    QVERIFY(!b.config.isOpen());
    // The dialog text has three lines: the message, the path, and a reason that must not be empty.
    QCOMPARE(b.dialogs.last().caption, QStringLiteral("Ошибка открытия файла"));
    // The message, then one line with the reason.
    const QStringList lines = b.dialogs.last().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0) + QLatin1Char('\n') + lines.at(1), QStringLiteral("Неверный формат файла:\n") + path);
    QVERIFY(!lines.at(2).isEmpty());
    // The folder must hold only the written file, or nothing in the missing case, so a refused
    // open leaves no other file behind.
    QCOMPARE(QDir(b.dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), name.isEmpty() ? 0 : 1);
}

void TestFiles::openWithBrokenLinksStaysOpen()
{
    Bench b;
    const QString path = b.path(QStringLiteral("links.xml"));
    // maxStage 99 goes into maxStageStngID, an id no setting in this document has, so computing
    // interdependencies fails.
    XmlDocument doc = parse(menuDoc(smenu(QStringLiteral("<S name=\"s\" id=\"1\" type=\"string\" V=\"\" />"), 1, 1, 0, 99)));
    QVERIFY(SaveDocumentFile(doc, path));
    QVERIFY(b.files.LoadSettingsFile(b.folders, path).done);
    // Both the detail message and the critical message are shown, and the configuration still
    // stays open.
    QCOMPARE(b.dialogs.texts(), (QStringList{QStringLiteral("Ошибка вычисления взаимосвязей\nуставка: \"Sel\""),
                                             QStringLiteral("Критическая ошибка вычисления взаимосвязей файла:\n") + path}));
    QVERIFY(b.config.isOpen());
}

void TestFiles::closeAsksWhenModified()
{
    Bench b;
    QVERIFY(b.files.LoadSettingsFile(b.folders, b.copyDemo(QStringLiteral("d.xml"))).done);
    b.config.userEditText(find(b.config, QStringLiteral("Объект")), QStringLiteral("Другой"));
    // Cancel at the question keeps the configuration open; the question offers Yes, No and Cancel.
    b.dialogs.answer(DialogResult::Cancel);
    QVERIFY(!b.files.CloseConfiguration(b.folders));
    QVERIFY(b.config.isOpen());
    QCOMPARE(b.dialogs.last().text, QStringLiteral("Текущая конфигурация ТЗР-7\nбыла изменена. Сохранить?"));
    QCOMPARE(b.dialogs.last().buttons, int(ButtonsYesNoCancel));
    // "Да", then the save is cancelled or fails: the edits stay open.
    b.dialogs.answer(DialogResult::Yes);
    b.chooser.cancel();
    QVERIFY(!b.files.CloseConfiguration(b.folders));
    b.dialogs.answer(DialogResult::Yes);
    // no/such/folder is never created, so this save fails.
    b.chooser.answer(b.path(QStringLiteral("no/such/folder/a.suz")));
    QVERIFY(!b.files.CloseConfiguration(b.folders));
    QVERIFY(b.config.isOpen());
    QVERIFY(b.config.ConfigModified());
    // Only No closes without saving; the title then falls back to the plain default.
    b.dialogs.answer(DialogResult::No);
    QVERIFY(b.files.CloseConfiguration(b.folders));
    QVERIFY(!b.config.isOpen());
    QCOMPARE(ConfigurationTitle(b.config), QStringLiteral("VLM"));
    // A device read that was not saved asks too.
    QVERIFY(b.files.LoadSettingsFile(b.folders, b.path(QStringLiteral("d.xml"))).done);
    // The unsaved-read flag alone is enough to trigger the question, which then has its own
    // wording.
    b.config.setReadNotSaved(true);
    b.dialogs.answer(DialogResult::No);
    QVERIFY(b.files.CloseConfiguration(b.folders));
    QCOMPARE(b.dialogs.last().text,
             QStringLiteral("Текущая конфигурация ТЗР-7\nбыла считана с устройства но не сохранена. Сохранить?"));
}

void TestFiles::saveAsIntoTheTree()
{
    Bench b;
    QVERIFY(b.files.LoadSettingsFile(b.folders, b.copyDemo(QStringLiteral("d.xml"))).done);
    const QString folder = b.deviceFolder() + QStringLiteral("Уставки/");
    // The chosen name has no extension; the returned path has .suz added.
    b.chooser.answer(folder + QStringLiteral("ТЗР-7"));
    const FlowResult r = b.files.SaveSettingsAs(b.folders);
    QVERIFY2(r.done, qPrintable(b.dialogs.texts().join(QLatin1Char('|')) + QLatin1Char(' ') + b.chooser.last().startFolder));
    // The chooser starts in the Уставки folder under the device folder and proposes the device
    // name.
    QCOMPARE(b.chooser.last().startFolder, folder);
    QCOMPARE(b.chooser.last().proposedName, QStringLiteral("ТЗР-7"));
    QCOMPARE(b.chooser.last().filter, QStringLiteral("Файл уставок (*.suz)|*.suz"));
    QCOMPARE(r.path, folder + QStringLiteral("ТЗР-7.suz"));
    QCOMPARE(b.config.SettingsFileName(), r.path);
    QCOMPARE(r.movedDataFolder, b.folders.DataFolder);
    // The Path.ini written next to the file records the four folders that lie between Проекты and
    // Уставки.
    IniFile ini;
    QVERIFY(ini.load(folder + QStringLiteral("Path.ini")));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Object")), QStringLiteral("Демо-объект"));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Substation")), QStringLiteral("ПС Северная"));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Connection")), QStringLiteral("Ввод Т1 10кВ"));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Device")), QStringLiteral("ТЗР-7-0042"));
    QCOMPARE(b.dialogs.last().text, QStringLiteral("Файл успешно сохранен"));
    QVERIFY(b.host.statuses.contains(QStringLiteral("Файл успешно сохранен")));
    XmlDocument back;
    QVERIFY(ReadDocumentFile(r.path, back));
    // The saved file must read back as the demo profile.
    QCOMPARE(back.renderText(), demoDocument().renderText());
}

void TestFiles::saveAsNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("saved");
    // Under filter 1, .suz is added unless the name already ends in it, even after .xml; filter 2
    // adds .xml. Admin mode is switched on in saveAsNames so that both filters are offered.
    QTest::newRow("no extension") << "a" << 1 << "a.suz";
    QTest::newRow("xml under suz filter") << "a.xml" << 1 << "a.xml.suz";
    QTest::newRow("suz kept") << "a.suz" << 1 << "a.suz";
    QTest::newRow("xml filter") << "a" << 2 << "a.xml";
}

void TestFiles::saveAsNames()
{
    QFETCH(QString, chosen);
    QFETCH(int, filter);
    QFETCH(QString, saved);
    Bench b;
    b.folders.AdminMode = true;
    QVERIFY(b.files.LoadSettingsFile(b.folders, b.copyDemo(QStringLiteral("d.xml"))).done);
    b.chooser.answer(b.path(chosen), filter);
    QCOMPARE(b.files.SaveSettingsAs(b.folders).path, b.path(saved));
    QVERIFY(QFileInfo::exists(b.path(saved)));
}

void TestFiles::saveAsExistingFile()
{
    Bench b;
    QVERIFY(b.files.LoadSettingsFile(b.folders, b.copyDemo(QStringLiteral("d.xml"))).done);
    // An empty x.suz is created so that choosing it triggers the overwrite question.
    QFile(b.path(QStringLiteral("x.suz"))).open(QIODevice::WriteOnly);
    b.chooser.answer(b.path(QStringLiteral("x.suz")));
    b.chooser.answer(b.path(QStringLiteral("x.suz")));
    // No at the first question opens the chooser again, and Yes after the second choice saves,
    // which gives two chooser requests.
    b.dialogs.answer({DialogResult::No, DialogResult::Yes});
    QVERIFY(b.files.SaveSettingsAs(b.folders).done);
    QCOMPARE(b.chooser.requests().size(), 2);
    QCOMPARE(b.dialogs.shown().first().text,
             QStringLiteral("Файл: ") + b.path(QStringLiteral("x.suz")) + QStringLiteral(" уже существует.\nПерезаписать?"));
    // Cancel at the question: nothing written, no file name kept.
    b.chooser.answer(b.path(QStringLiteral("x.suz")));
    // Cancel at the question ends Save As as cancelled and keeps no file name.
    b.dialogs.answer(DialogResult::Cancel);
    QVERIFY(b.files.SaveSettingsAs(b.folders).cancelled);
    QVERIFY(b.config.SettingsFileName().isEmpty());
}

void TestFiles::saveAsShortSerialWritesPathIni()
{
    Bench b;
    QVERIFY(b.files.LoadSettingsFile(b.folders, b.copyDemo(QStringLiteral("d.xml"))).done);
    // Setting the serial to 42 is expected to switch the device folder to the one ending in -0000,
    // both as the chooser start and in Path.ini.
    b.config.userEditText(find(b.config, QStringLiteral("Серийн.номер")), QStringLiteral("42"));
    const QString folder = b.folders.DataFolder + QStringLiteral("Проекты/Демо-объект/ПС Северная/Ввод Т1 10кВ/ТЗР-7-0000/Уставки/");
    b.chooser.answer(folder + QStringLiteral("ТЗР-7.suz"));
    QVERIFY(b.files.SaveSettingsAs(b.folders).done);
    QCOMPARE(b.chooser.last().startFolder, folder);
    IniFile ini;
    QVERIFY(ini.load(folder + QStringLiteral("Path.ini")));
    QCOMPARE(ini.value(QStringLiteral("Dirs"), QStringLiteral("Device")), QStringLiteral("ТЗР-7-0000"));
}

void TestFiles::saveAsOutsideTheTree()
{
    Bench b;
    QVERIFY(b.files.LoadSettingsFile(b.folders, b.copyDemo(QStringLiteral("d.xml"))).done);
    // The target lies outside Проекты, so no data folder move is reported and no Path.ini is
    // written.
    b.chooser.answer(b.path(QStringLiteral("МоиПроекты/a.suz")));
    QDir().mkpath(b.path(QStringLiteral("МоиПроекты")));
    const FlowResult r = b.files.SaveSettingsAs(b.folders);
    QVERIFY(r.done);
    QVERIFY(r.movedDataFolder.isEmpty());
    QVERIFY(!QFileInfo::exists(b.path(QStringLiteral("МоиПроекты/Path.ini"))));
}

void TestFiles::saveFailureIsReported()
{
    Bench b;
    QVERIFY(b.files.LoadSettingsFile(b.folders, b.copyDemo(QStringLiteral("d.xml"))).done);
    // The edit marks the configuration as modified; the failed save must leave that mark set.
    b.config.userEditText(find(b.config, QStringLiteral("Версия ПО")), QStringLiteral("2.0"));
    // A folder stands where the file would go: the write fails.
    const QString bad = b.path(QStringLiteral("blocked/a.suz"));
    QVERIFY(QDir().mkpath(bad + QStringLiteral("/x")));
    b.config.setSettingsFileName(bad);
    QVERIFY(!b.files.SaveSettings(b.folders).done);
    QCOMPARE(b.dialogs.last().text, QStringLiteral("Не удалось сохранить или создать файл\n") + bad);
    QVERIFY(b.config.ConfigModified());
    b.config.setSettingsFileName(b.path(QStringLiteral("ok.suz")));
    QVERIFY(b.files.SaveSettings(b.folders).done);
    QVERIFY(!b.config.ConfigModified());
    // Nothing open: Save As says so.
    b.config.ClearConfiguration();
    QVERIFY(!b.files.SaveSettingsAs(b.folders).done);
    QCOMPARE(b.dialogs.last().text, QStringLiteral("Нет открытой конфигурации."));
}

void TestFiles::convertBothWays()
{
    Bench b;
    const QString xml = b.copyDemo(QStringLiteral("conf.xml"));
    b.chooser.answer(b.path(QStringLiteral("conf")));        // ".xml" is added
    b.chooser.answer(b.path(QStringLiteral("conf.txt")));    // wrong: asked again
    b.chooser.answer(b.path(QStringLiteral("conf.suz")));
    b.dialogs.answer(DialogResult::Yes);
    // The second chooser request proposes the source path without an extension, and the wrong
    // extension brings up the question that lists the allowed ones.
    QVERIFY(b.files.ConvertFiles(b.folders, true).done);
    QCOMPARE(b.chooser.requests().at(1).proposedName, b.path(QStringLiteral("conf")));
    QCOMPARE(b.dialogs.shown().first().text, QStringLiteral("Уточните необходимое расширение файла: *.suz, *.sme, *.smr"));
    // The reverse conversion goes from conf.suz to back, with .xml added. Requests 0 to 2 belong
    // to the first conversion, so request 4 is the target prompt, and it proposes conf_suz, the
    // source name with its dot replaced.
    b.chooser.answer(b.path(QStringLiteral("conf.suz")));
    b.chooser.answer(b.path(QStringLiteral("back")));
    QVERIFY(b.files.ConvertFiles(b.folders, false).done);
    QCOMPARE(b.chooser.requests().at(4).proposedName, b.path(QStringLiteral("conf_suz")));
    QCOMPARE(b.dialogs.last().text, QStringLiteral("Файл:\n") + b.path(QStringLiteral("back.xml")) + QStringLiteral("\nуспешно сохранен"));
    XmlDocument a, c;
    QVERIFY(ReadDocumentFile(xml, a));
    QVERIFY(ReadDocumentFile(b.path(QStringLiteral("back.xml")), c));
    // The round trip from .xml to .suz and back to .xml must reproduce the original text.
    QCOMPARE(c.renderText(), a.renderText());
}

void TestFiles::reportAndMapFiles()
{
    Bench b;
    QVERIFY(b.files.LoadSettingsFile(b.folders, b.copyDemo(QStringLiteral("d.xml"))).done);
    const QString folder = b.deviceFolder() + QStringLiteral("Протокол/");
    b.chooser.answer(folder + QStringLiteral("report"));
    // false writes the text report and true writes the ModBus map; both take the proposed name
    // from the device name, and report gets .txt added.
    QVERIFY(b.files.WriteSettingsText(b.folders, false).done);
    QCOMPARE(b.chooser.last().proposedName, QStringLiteral("ТЗР-7.txt"));
    QCOMPARE(b.chooser.last().startFolder, folder);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("report.txt")));
    QCOMPARE(b.dialogs.last().text, QStringLiteral("Протокол успешно создан"));
    b.chooser.answer(folder + QStringLiteral("map.txt"));
    QVERIFY(b.files.WriteSettingsText(b.folders, true).done);
    QCOMPARE(b.chooser.last().proposedName, QStringLiteral("ТЗР-7_ModBus.txt"));
    QCOMPARE(b.dialogs.last().text, QStringLiteral("Карта памяти успешно создана"));
    // With nothing open, the map command fails and shows its own caption.
    b.config.ClearConfiguration();
    QVERIFY(!b.files.WriteSettingsText(b.folders, true).done);
    QCOMPARE(b.dialogs.last().caption, QStringLiteral("Создание карты памяти"));
    QCOMPARE(b.dialogs.last().text, QStringLiteral("Нет открытой конфигурации"));
}

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
