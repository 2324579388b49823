/*
 * Tests the dialog layout arithmetic and the modal WidgetDialogService. The layout tests call
 * computeDialogLayout directly and compare the window size, the button positions and, for the
 * scope form, the radio rows. The service tests drive a real modal dialog. whenOpen queues a
 * zero-delay timer that runs inside the dialog's own event loop, finds the open dialog through
 * WidgetDialogService::openDialog and presses buttons found by object name. RecordingSound keeps
 * the sound aliases so a test can see which sounds were asked for.
 */
#include "common/dialoglayout.h"
#include "common/ui/sound.h"
#include "common/ui/widgetdialog.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Keeps each alias passed to play, in order, so a test can check which sound a dialog asked for
// and how often.
class RecordingSound : public SoundPlayer
{
public:
    void play(const QString &alias) override { played.append(alias); }
    QStringList played;
};

// Runs action on the dialog once it is open (the dialog is modal: this is the only way in).
void whenOpen(std::function<void(QDialog *)> action)
{
    // The timer fires inside the modal loop of ShowDialog. While no dialog is open yet it queues
    // itself again, so the action runs on the first pass after the dialog appears.
    QTimer::singleShot(0, [action] {
        QDialog *d = WidgetDialogService::openDialog();
        if (!d) {
            whenOpen(action); // not shown yet
            return;
        }
        action(d);
    });
}

void click(QDialog *d, const QString &caption)
{
    // Each button's object name is its caption, so the caption finds the button.
    d->findChild<QPushButton *>(caption)->click();
}

} // namespace

class TestDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resultCodes();
    void layout_data();
    void layout();
    void scopeLayout();
    void buttonsAnswer_data();
    void buttonsAnswer();
    void scopeChoice_data();
    void scopeChoice();
    void countdownClosesAsCancel();
    void secondDialogIsRefused();
    void noticeWaitsForTheOpenDialog();
    void longLineWidensTheWindow();
    void prodexHasNoCountdown();
    void listStopsTheCountdown();
};

void TestDialog::resultCodes()
{
    // The two variants number the same answers differently: Vlm puts YesAll at 0 and Yes at 1,
    // while Prodex starts with Yes at 0 and this table gives it no YesAll.
    QCOMPARE(vlmResultCode(DialogResult::YesAll), 0);
    QCOMPARE(vlmResultCode(DialogResult::Yes), 1);
    QCOMPARE(vlmResultCode(DialogResult::No), 2);
    QCOMPARE(vlmResultCode(DialogResult::Cancel), 3);
    QCOMPARE(prodexResultCode(DialogResult::Yes), 0);
    QCOMPARE(prodexResultCode(DialogResult::No), 1);
    QCOMPARE(prodexResultCode(DialogResult::Cancel), 2);
}

void TestDialog::layout_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QList<int>>("lefts");
    QTest::addColumn<int>("buttonTop");
    const int vlm = int(DialogVariant::Vlm), prodex = int(DialogVariant::Prodex);
    // Empty text gives the base window of 180 by 130, with its single button at 52 and the button
    // row at 60.
    QTest::newRow("empty text") << vlm << "" << 0 << QSize(180, 130) << QList<int>{52} << 60;
    // One line feed adds 12 to the height and moves the button row down by the same 12, from 60 to
    // 72.
    QTest::newRow("one line feed adds 12") << vlm << "a\nb" << 0 << QSize(180, 142) << QList<int>{52} << 72;
    QTest::newRow("yes/no, 19 chars") << vlm << QString(19, 'x') << 1 << QSize(230, 130) << QList<int>{37, 117} << 60;
    // Two more characters than the row above widen the window by 12 and move each button right by
    // 6, keeping the pair centred; the buttons stay 80 apart.
    QTest::newRow("yes/no, 21 chars") << vlm << QString(21, 'x') << 1 << QSize(242, 130) << QList<int>{43, 123} << 60;
    QTest::newRow("three buttons") << vlm << "x" << 4 << QSize(300, 130) << QList<int>{32, 112, 192} << 60;
    QTest::newRow("cancel only, 13 chars") << vlm << QString(13, 'x') << 2 << QSize(192, 130) << QList<int>{58} << 60;
    QTest::newRow("no buttons") << vlm << "x" << 5 << QSize(180, 130) << QList<int>{} << 60;
    // The Prodex variant has its own sizes: the two-line text gives 200 by 122, and in the next
    // row the buttons start at 48 instead of 60.
    QTest::newRow("prodex") << prodex << "a\nb" << 1 << QSize(200, 122) << QList<int>{22, 102} << 60;
    QTest::newRow("prodex threshold 20") << prodex << QString(21, 'x') << 3 << QSize(206, 110) << QList<int>{25, 105} << 48;
}

void TestDialog::layout()
{
    QFETCH(int, variant);
    QFETCH(QString, text);
    QFETCH(int, buttons);
    QFETCH(QSize, window);
    QFETCH(QList<int>, lefts);
    QFETCH(int, buttonTop);
    // The last argument, false, asks for no scope choice; scopeLayout passes true.
    const DialogLayout d = computeDialogLayout(DialogVariant(variant), text, buttons, false);
    QCOMPARE(d.window, window);
    QCOMPARE(d.buttonLefts, lefts);
    QCOMPARE(d.buttonTop, buttonTop);
}

void TestDialog::scopeLayout()
{
    // With the scope choice the window is 165 high, 35 more than the plain 130, and the two radio
    // rows sit at 40 and 60.
    const DialogLayout d = computeDialogLayout(DialogVariant::Vlm, QStringLiteral("Считать данные?"), 3, true);
    QCOMPARE(d.window, QSize(230, 165));
    QCOMPARE(d.currentTop, 40);
    QCOMPARE(d.allTop, 60);
    QCOMPARE(d.icon, QPoint(15, 20));
    QCOMPARE(d.label, QPoint(60, 17));
}

void TestDialog::buttonsAnswer_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    QTest::newRow("yes") << 1 << "Да" << int(DialogResult::Yes);
    QTest::newRow("no") << 4 << "Нет" << int(DialogResult::No);
    QTest::newRow("cancel") << 4 << "Отмена" << int(DialogResult::Cancel);
    // An empty caption means no button is pressed; rejecting the dialog, as its close box does,
    // answers Cancel.
    QTest::newRow("close box") << 1 << "" << int(DialogResult::Cancel);
}

void TestDialog::buttonsAnswer()
{
    QFETCH(int, buttons);
    QFETCH(QString, press);
    QFETCH(int, result);
    RecordingSound sound;
    WidgetDialogService service(DialogVariant::Vlm, &sound);
    whenOpen([press](QDialog *d) {
        if (press.isEmpty())
            d->reject();
        else
            click(d, press);
    });
    QCOMPARE(int(service.ShowDialog(QStringLiteral("Вопрос"), QStringLiteral("Продолжить?"), IconQuestion, buttons)),
             result);
    // A question plays "SystemQuestion" exactly once, and after ShowDialog returns no dialog is
    // open any more.
    QCOMPARE(sound.played, QStringList{QStringLiteral("SystemQuestion")});
    QVERIFY(!WidgetDialogService::openDialog());
}

void TestDialog::scopeChoice_data()
{
    QTest::addColumn<bool>("currentAllowed");
    QTest::addColumn<bool>("chooseAll");
    QTest::addColumn<int>("result");
    QTest::newRow("current left alone") << true << false << int(DialogResult::Yes);
    QTest::newRow("all chosen") << true << true << int(DialogResult::YesAll);
    // When the current choice is not allowed, both radio buttons are disabled, "current" is not
    // checked, and the answer Yes comes back as YesAll.
    QTest::newRow("current not allowed") << false << false << int(DialogResult::YesAll);
}

void TestDialog::scopeChoice()
{
    QFETCH(bool, currentAllowed);
    QFETCH(bool, chooseAll);
    QFETCH(int, result);
    WidgetDialogService service(DialogVariant::Vlm);
    whenOpen([currentAllowed, chooseAll](QDialog *d) {
        auto *current = d->findChild<QRadioButton *>(QStringLiteral("current"));
        auto *all = d->findChild<QRadioButton *>(QStringLiteral("all"));
        QCOMPARE(current->isEnabled(), currentAllowed);
        QCOMPARE(all->isEnabled(), currentAllowed);
        // "current" is preselected only when it is allowed; checking "all" instead turns the
        // answer into YesAll.
        QCOMPARE(current->isChecked(), currentAllowed);
        if (chooseAll)
            all->setChecked(true);
        click(d, QStringLiteral("Да"));
    });
    QCOMPARE(int(service.ShowDialog(QStringLiteral("Считывание"), QStringLiteral("Считать данные?"), IconQuestion,
                                    ButtonsYesCancel, true, currentAllowed)),
             result);
}

void TestDialog::countdownClosesAsCancel()
{
    WidgetDialogService service(DialogVariant::Vlm);
    // A tick every 20 ms lets the countdown end quickly, while the watch timer samples every 2 ms
    // so that it catches each title.
    service.setTickInterval(20);
    QStringList titles;
    QTimer watch;
    watch.setInterval(2);
    connect(&watch, &QTimer::timeout, [&] {
        if (QDialog *d = WidgetDialogService::openDialog()) {
            // Only changes of the title are kept, giving the sequence of titles the countdown went
            // through.
            if (titles.isEmpty() || titles.last() != d->windowTitle())
                titles.append(d->windowTitle());
        }
    });
    watch.start();
    QCOMPARE(service.ShowDialog(QStringLiteral("Ожидание"), QStringLiteral("Никто не ответит"), IconInformation),
             DialogResult::Cancel);
    QVERIFY(!titles.isEmpty());
    // The title starts with ten dots and loses them as the ticks pass; the five-dot title shows
    // the countdown got at least halfway.
    QCOMPARE(titles.first(), QStringLiteral("Ожидание .........."));
    QVERIFY(titles.contains(QStringLiteral("Ожидание .....")));
    QVERIFY(!titles.contains(QStringLiteral("Ожидание"))); // closed at the tenth tick
}

void TestDialog::secondDialogIsRefused()
{
    RecordingSound sound;
    WidgetDialogService service(DialogVariant::Vlm, &sound);
    DialogResult inner = DialogResult::Yes;
    whenOpen([&](QDialog *d) {
        // This second ShowDialog runs while the first is open and must return Cancel at once;
        // inner starts as Yes, so the check shows it was set.
        inner = service.ShowDialog(QStringLiteral("Второй"), QStringLiteral("?"), IconQuestion, ButtonsYesNo);
        click(d, QStringLiteral("Да"));
    });
    QCOMPARE(service.ShowDialog(QStringLiteral("Первый"), QStringLiteral("?"), IconQuestion, ButtonsYesNo),
             DialogResult::Yes);
    QCOMPARE(inner, DialogResult::Cancel);
    QCOMPARE(sound.played.size(), 1); // the refused one played nothing
}

void TestDialog::noticeWaitsForTheOpenDialog()
{
    WidgetDialogService service(DialogVariant::Vlm);
    QStringList shown;
    whenOpen([&](QDialog *d) {
        shown.append(d->windowTitle());
        // While a dialog is open, the error notice is held until that dialog closes and is then
        // shown, but the information notice is dropped.
        service.message(QStringLiteral("Ошибка соединения"), QStringLiteral("Устройство не отвечает"), IconError);
        service.message(QStringLiteral("Сведения"), QStringLiteral("Пропадёт"), IconInformation);
        // This is set up before the first dialog closes, so it catches the held notice when it
        // opens.
        whenOpen([&](QDialog *next) {
            shown.append(next->windowTitle());
            click(next, QStringLiteral("Да"));
        });
        click(d, QStringLiteral("Нет"));
    });
    QCOMPARE(service.ShowDialog(QStringLiteral("Вопрос"), QStringLiteral("?"), IconQuestion, ButtonsYesNo),
             DialogResult::No);
    QTRY_COMPARE(shown.size(), 2);
    // startsWith allows for countdown dots added to the title.
    QVERIFY(shown.at(1).startsWith(QStringLiteral("Ошибка соединения")));
    // Waiting 50 ms gives any second held notice time to appear.
    QTest::qWait(50);
    QCOMPARE(shown.size(), 2); // the information notice was not queued
}

void TestDialog::longLineWidensTheWindow()
{
    WidgetDialogService service(DialogVariant::Vlm);
    // A long line of wide letters followed by a short line: the label must still fit inside the
    // window and end above the buttons.
    const QString text = QStringLiteral("Ш").repeated(40) + QStringLiteral("\nкоротко");
    whenOpen([](QDialog *d) {
        auto *label = d->findChild<QWidget *>(QStringLiteral("text"));
        QVERIFY(label->geometry().right() < d->width());
        QVERIFY(label->geometry().bottom() < d->findChild<QPushButton *>(QStringLiteral("Да"))->y());
        click(d, QStringLiteral("Да"));
    });
    service.ShowDialog(QStringLiteral("Сообщение"), text, IconWarning);
}

void TestDialog::prodexHasNoCountdown()
{
    WidgetDialogService service(DialogVariant::Prodex);
    // At 5 ms a tick, 150 ms is thirty ticks, well past the ten that close a Vlm dialog. A Prodex
    // dialog that is still visible then, with no dots in its title, has no countdown.
    service.setTickInterval(5);
    whenOpen([](QDialog *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Prodex"));
        QTimer::singleShot(150, d, [d] {
            QVERIFY(d->isVisible()); // still waiting for an answer
            click(d, QStringLiteral("Отмена"));
        });
    });
    const DialogResult r = service.ShowDialog(QStringLiteral("Prodex"), QStringLiteral("Удалить?"), IconQuestion,
                                              ButtonsYesNoCancel);
    // In Prodex numbering, Cancel is 2.
    QCOMPARE(prodexResultCode(r), 2);
}

// "Список…" shows the request's list; while it is read the question waits
// (no countdown), and it is answered afterwards.
void TestDialog::listStopsTheCountdown()
{
    WidgetDialogService service(DialogVariant::Vlm);
    service.setTickInterval(5);
    QString shownList;
    whenOpen([&shownList](QDialog *d) {
        // This is queued before the details button is clicked, so it runs inside the list's modal
        // loop, which the click enters and only leaves when the list closes.
        QTimer::singleShot(0, d, [d, &shownList] {
            auto *list = d->findChild<QDialog *>(QStringLiteral("DialogDetails"));
            QVERIFY(list);
            shownList = list->findChild<QPlainTextEdit *>()->toPlainText();
            QTimer::singleShot(150, list, [list, d] { // thirty ticks
                list->accept();
                // Twenty more ticks pass after the list closes and the question must still be
                // open, so the countdown does not start again.
                QTimer::singleShot(100, d, [d] {
                    QVERIFY(d->isVisible());
                    click(d, QStringLiteral("Да"));
                });
            });
        });
        d->findChild<QPushButton *>(QStringLiteral("details"))->click();
    });
    DialogRequest request{QStringLiteral("Поиск устройства"), QStringLiteral("Записать данные?"), IconQuestion,
                          ButtonsYesCancel};
    request.details = QStringLiteral("МТЗ-1 / Tср, с: 3 | 2.5");
    // The list must show the request's details text unchanged, and the question must then be
    // answered Yes.
    QCOMPARE(service.ShowDialog(request), DialogResult::Yes);
    QCOMPARE(shownList, request.details);
}

QTEST_MAIN(TestDialog)
#include "test_dialog.moc"
