// The comparison in VLM: "Сравнить с файлом…" and "Сравнить с устройством"
// mark the differing rows and their tabs and list them in the comparison
// window; a device that stops answering marks nothing; the write question
// counts the changes and a write keeps the device's settings as found.
#include "windowrig.h"

#include "common/container.h"
#include "compare/asfoundfile.h"
#include "compare/ui/comparewindow.h"
#include "compare/ui/comparisonmodel.h"
#include "shell/programfolders.h"
#include "shell/ui/comparewindows.h"
#include "settings/ui/menupages.h"
#include "settings/ui/menupanel.h"

#include "demoedits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

class TestCompareWindow : public QObject, private WindowRig
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void compareWithFile();
    void listFilterAndExport();
    void compareWithDevice();
    void deviceStopsAnswering();
    void writeQuestionCountsAndAsFoundIsKept();

private:
    bool openDemo(const QStringList &edits);
    CompareWindow *compareWindow() const;
    QString path(const QString &name) const { return work->filePath(name); }
};

void TestCompareWindow::init()
{
    QVERIFY(device.start("usb"));
    openWindow();
    main->show();
}

void TestCompareWindow::cleanup()
{
    closeWindow();
}

bool TestCompareWindow::openDemo(const QStringList &edits)
{
    return demoedits::writeEdited(path("open.xml"), edits) && main->LoadSettingsFile(path("open.xml"));
}

CompareWindow *TestCompareWindow::compareWindow() const
{
    return main->findChild<CompareWindow *>();
}

// Marks on the rows that differ (the other value in the tooltip), on the tabs
// that hold them, nowhere else; the open configuration stays as it was.
void TestCompareWindow::compareWithFile()
{
    QVERIFY(openDemo({}));
    QVERIFY(demoedits::writeEdited(path("other.xml"), {"327684 V 3", "196610 V 5"}));
    chooser.answer(path("other.xml"));
    trigger("CompareFileM");
    CompareWindow *window = compareWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->view()->model()->rowCount(), 2);

    MenuPages *pages = main->pages();
    const RowRef tsr = fixture::find(main->config(), QStringLiteral("Tср, с"), 4);
    const RowRef relays = fixture::find(main->config(), QStringLiteral("Инверсия реле"));
    QCOMPARE(pages->rowMark(tsr), QStringLiteral("other.xml: 3"));
    QCOMPARE(pages->rowMark(relays), QStringLiteral("бит 1, other.xml: 1"));
    QVERIFY(pages->rowMark(fixture::find(main->config(), QStringLiteral("Tср, с"), 5)).isEmpty());
    TMenuPanel *panel = pages->panel(tsr);
    QVERIFY(panel);
    QCOMPARE(panel->toolTip(), QStringLiteral("other.xml: 3"));
    QCOMPARE(panel->currentBox()->toolTip(), QStringLiteral("other.xml: 3"));
    for (int m = 0; m < main->config().MenuCount(); ++m)
        QCOMPARE(pages->tabMarked(m), m == tsr.menu || m == relays.menu);
    QCOMPARE(main->config().row(tsr).shownValue(), QStringLiteral("2.5"));
    QVERIFY(!main->config().ConfigModified());

    window->close();
    QTRY_VERIFY(!compareWindow());
    QVERIFY(pages->rowMark(tsr).isEmpty()); // the marks go with their window
    QVERIFY(!pages->tabMarked(tsr.menu));
}

void TestCompareWindow::listFilterAndExport()
{
    QVERIFY(openDemo({}));
    QVERIFY(demoedits::writeEdited(path("other.xml"), {"327684 V 3", "393220 V 2", "262145 V Другой"}));
    chooser.answer(path("other.xml"));
    trigger("CompareFileM");
    CompareWindow *window = compareWindow();
    QVERIFY(window);
    QAbstractItemModel *list = window->view()->model();
    QCOMPARE(list->rowCount(), 3);
    window->filterBox()->setText(QStringLiteral("tср"));
    QCOMPARE(list->rowCount(), 2);
    window->onlyDifferences()->setChecked(false);
    QCOMPARE(list->rowCount(), 5); // Tср of МТЗ-1, -2, -3 and ЗЗ, Tсраб. входов
    window->filterBox()->clear();
    QCOMPARE(list->rowCount(), main->config().settingCount());
    window->onlyDifferences()->setChecked(true);
    window->filterBox()->setText(QStringLiteral("МТЗ-2"));
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->index(0, ComparisonModel::ThisColumn).data().toString(), QStringLiteral("1"));
    QCOMPARE(list->index(0, ComparisonModel::OtherColumn).data().toString(), QStringLiteral("2"));

    chooser.answer(path("shown"), 2); // no extension: the chosen filter's
    window->exportShown();
    QFile csv(path("shown.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(cp1251::decode(csv.readAll()),
             QStringLiteral("Меню;Уставка;Часть;open.xml;other.xml;Отличие;Только чтение\r\n"
                            "МТЗ-2;Tср, с;;1;2;различается;\r\n"));
    window->filterBox()->clear();
    chooser.answer(path("all.txt"), 2);
    window->exportShown();
    QFile txt(path("all.txt"));
    QVERIFY(txt.open(QIODevice::ReadOnly));
    QVERIFY(cp1251::decode(txt.readAll()).contains(QStringLiteral("Различий: 3\r\n")));

    // A double click on a line shows its row on its page.
    window->filterBox()->setText(QStringLiteral("Объект"));
    Q_EMIT window->view()->activated(list->index(0, 0));
    QCOMPARE(main->pages()->activeMenu(), fixture::find(main->config(), QStringLiteral("Объект")).menu);
}

// The device's settings are read aside: the open configuration keeps its
// values, the rows where the device differs are marked.
void TestCompareWindow::compareWithDevice()
{
    QVERIFY(openDemo({"327684 V 3", "262145 V Другой"}));
    trigger("CompareDeviceM");
    waitIdle();
    CompareWindow *window = compareWindow();
    QVERIFY(window);
    QCOMPARE(window->view()->model()->rowCount(), 2);
    const RowRef tsr = fixture::find(main->config(), QStringLiteral("Tср, с"), 4);
    QCOMPARE(main->pages()->rowMark(tsr), QStringLiteral("устройство: 2.5"));
    QCOMPARE(main->config().row(tsr).shownValue(), QStringLiteral("3"));
    QVERIFY(device.log().contains("GETSUBITEMS"));
    QVERIFY(!device.log().contains("SETSVAL"));
}

void TestCompareWindow::deviceStopsAnswering()
{
    device.stop();
    QVERIFY(device.start("usb", {"--silent-after", "8"}));
    QVERIFY(openDemo({"327684 V 3"}));
    trigger("CompareDeviceM");
    waitIdle();
    QCOMPARE(dialogs.shown.last().caption, QStringLiteral("Ошибка соединения"));
    QVERIFY(!compareWindow());
    for (int m = 0; m < main->config().MenuCount(); ++m)
        QVERIFY(!main->pages()->tabMarked(m));
    QVERIFY(main->config().isOpen());
    QCOMPARE(main->config().row(fixture::find(main->config(), QStringLiteral("Tср, с"), 4)).shownValue(),
             QStringLiteral("3"));
}

// The write question says how many settings the write changes and carries
// their list; after "Да" the device's settings as found are kept in the work
// folder (a file outside a project tree), holding the values before the write.
void TestCompareWindow::writeQuestionCountsAndAsFoundIsKept()
{
    QVERIFY(openDemo({"327684 V 3", "393220 V 2"}));
    main->findChild<QAction *>("AsFoundM")->setChecked(true);
    devices->session().identification.DevicePassword = QStringLiteral("1234");
    devices->session().identification.AskPassword = [] { return QStringLiteral("1234"); };
    dialogs.answers = {DialogResult::YesAll};
    trigger("WriteM");
    waitIdle();
    QCOMPARE(dialogs.lastText(), QStringLiteral("Данные успешно записаны"));
    const DialogRequest *question = nullptr;
    for (const DialogRequest &r : dialogs.shown) {
        if (r.text.endsWith(QStringLiteral("Записать данные?")))
            question = &r;
    }
    QVERIFY(question);
    QVERIFY2(question->text.contains(QStringLiteral("Уставок, отличных от устройства: 2\n")), qPrintable(question->text));
    QVERIFY(question->details.contains(QStringLiteral("МТЗ-1 / Tср, с: 3 | 2.5")));
    QVERIFY(question->details.contains(QStringLiteral("МТЗ-2 / Tср, с: 2 | 1")));

    const QStringList kept = QDir(work->path()).entryList({QStringLiteral("Как найдено ТЗР-7 *.suz")});
    QCOMPARE(kept.size(), 1);
    Configuration found;
    QVERIFY(fixture::load(found, [&] {
        XmlDocument doc;
        ReadDocumentFile(path(kept.first()), doc);
        return doc;
    }()));
    QCOMPARE(found.row(fixture::find(found, QStringLiteral("Tср, с"), 4)).shownValue(), QStringLiteral("2.5"));
    QVERIFY(device.log().indexOf("GETSUBITEMS") < device.log().indexOf("SETSVAL"));

    // The setting is kept in Config.ini.
    main->findChild<QAction *>("AsFoundM")->setChecked(false);
    QVERIFY(!loadAsFoundSetting(configIniPath(work->path() + '/')));
}

QTEST_MAIN(TestCompareWindow)
#include "test_compare_window.moc"
