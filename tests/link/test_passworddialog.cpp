// The password window: it starts empty, so that Enter never sends a mask as
// the password, and a short entry is refused with the window kept open.
#include "common/dialogservice.h"
#include "link/ui/passworddialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

class TestPasswordDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsEmptyAndRefusesShortEntries()
    {
        ScriptedDialogService dialogs;
        PasswordDialog window(dialogs);
        QVERIFY(window.edit()->text().isEmpty());
        QCOMPARE(window.edit()->maxLength(), 4);
        window.show();
        QTest::keyClick(window.edit(), Qt::Key_Return);
        QVERIFY(window.isVisible());
        QCOMPARE(dialogs.last().text, QStringLiteral("Проверьте правильность ввода пароля"));
        QTest::keyClicks(window.edit(), QStringLiteral("12345"));
        QCOMPARE(window.edit()->text(), QStringLiteral("1234"));
        QTest::keyClick(window.edit(), Qt::Key_Return);
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    // What AskPassword returns: the typed text, or empty when cancelled.
    void askPasswordReturnsWhatWasTyped()
    {
        ScriptedDialogService dialogs;
        QTimer::singleShot(0, [] {
            auto *w = qobject_cast<PasswordDialog *>(QApplication::activeModalWidget());
            QVERIFY(w);
            w->edit()->setText(QStringLiteral("7788"));
            w->ButOkClick();
        });
        QCOMPARE(AskPassword(dialogs, nullptr), QStringLiteral("7788"));
        QTimer::singleShot(0, [] {
            if (auto *w = qobject_cast<PasswordDialog *>(QApplication::activeModalWidget()))
                w->reject();
        });
        QVERIFY(AskPassword(dialogs, nullptr).isEmpty());
    }
};

QTEST_MAIN(TestPasswordDialog)
#include "test_passworddialog.moc"
