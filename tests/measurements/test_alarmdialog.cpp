// The limits dialog: numbers as a Russian keyboard types them, and a limit
// that is not a number named instead of silently replaced.
#include "common/dialogservice.h"
#include "measurements/ui/msrdialogs.h"

#include <QLineEdit>
#include <QtTest>

namespace {

class RecordingDialogs : public DialogService
{
public:
    QStringList texts;
    DialogResult ShowDialog(const DialogRequest &request) override
    {
        texts << request.text;
        return DialogResult::Yes;
    }
};

} // namespace

class TestAlarmDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedLimits_data();
    void typedLimits();
};

void TestAlarmDialog::typedLimits_data()
{
    QTest::addColumn<QString>("keys");     // typed into the emptied upper error limit
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("limit");     // what the dialog gives back when accepted
    QTest::newRow("decimal comma") << "12,5" << true << 12.5;
    QTest::newRow("decimal point") << "0.4" << true << 0.4;
    QTest::newRow("leading comma") << ",25" << true << 0.25;
    QTest::newRow("letters refused as typed") << "1a2" << true << 12.0;
    QTest::newRow("signs only") << "+-" << false << 0.0;
    QTest::newRow("two separators") << "1,2.3" << false << 0.0;
}

void TestAlarmDialog::typedLimits()
{
    QFETCH(QString, keys);
    QFETCH(bool, accepted);
    QFETCH(double, limit);
    AlarmLimits old;
    old.mask = CheckErrUp;
    old.limit[0] = 100;
    RecordingDialogs dialogs;
    AlarmDialog dialog(QStringLiteral("Ia"), QStringLiteral("А"), old, dialogs);
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("Limit0"));
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, keys);
    dialog.accept();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    if (accepted) {
        QVERIFY(dialogs.texts.isEmpty());
        QCOMPARE(dialog.limits().limit[0], limit);
        QVERIFY(edit->toolTip().isEmpty());
    } else {
        QCOMPARE(dialogs.texts, QStringList{QStringLiteral("Верхний аварийный: «%1» не число").arg(keys)});
        QCOMPARE(edit->text(), keys); // kept as typed, to be mended
        QVERIFY(!edit->toolTip().isEmpty());
    }
}

QTEST_MAIN(TestAlarmDialog)
#include "test_alarmdialog.moc"
