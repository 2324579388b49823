/*
 * Builds a fixed-size modal password window and shows it through AskPassword, which allows only
 * one such window at a time. OK accepts only text that passes both the length check and
 * isCommandArgument. Anything else raises a warning through DialogService and the window stays
 * open. Cancel rejects.
 */
#include "link/ui/passworddialog.h"

#include "common/dialogservice.h"
#include "common/ui/fonts.h"
#include "link/identification.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

const int kWidth = 270;
const int kHeight = 170;

// Set only while AskPassword's exec runs. QPointer also turns null by itself if the dialog is
// destroyed.
QPointer<PasswordDialog> g_open;

} // namespace

PasswordDialog::PasswordDialog(DialogService &dialogs, QWidget *parent) : QDialog(parent), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Ввод пароля"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFixedSize(kWidth, kHeight);
    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setGeometry(5, 5, kWidth - 10, kHeight - 60);
    auto *label = new QLabel(QStringLiteral("Введите пароль:"), this);
    label->setFont(fonts::points(fonts::Family::SansSerif, 9));
    label->move(kWidth / 2 - 90, 40);
    // Empty: a mask offered as text would go out as the password on Enter.
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Password"));
    m_edit->setFont(fonts::points(fonts::Family::SansSerif, 10));
    // The maximum of four, together with the more-than-three test in ButOkClick, means only
    // exactly four characters pass.
    m_edit->setMaxLength(4);
    m_edit->setGeometry(kWidth / 2 + 30, 36, 35, 24);
    m_edit->setFocus();
    auto *ok = new QPushButton(QStringLiteral("Да"), this);
    ok->setObjectName(QStringLiteral("ButOk"));
    ok->move(35, kHeight - 40);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->move(kWidth - 105, kHeight - 40);
    for (QPushButton *button : {ok, cancel})
        button->setCursor(Qt::PointingHandCursor);
    // Enter in the field presses this button, so it goes through ButOkClick's checks instead of
    // accepting directly.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &PasswordDialog::ButOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A password that would break the identification line (a quote) is refused
// like a short one.
void PasswordDialog::ButOkClick()
{
    const QString text = m_edit->text();
    if (text.size() > 3 && isCommandArgument(text)) {
        accept();
        return;
    }
    m_dialogs.message(QStringLiteral("Ошибка ввод пароля"), QStringLiteral("Проверьте правильность ввода пароля"),
                      IconWarning);
}

QString AskPassword(DialogService &dialogs, QWidget *parent)
{
    // A second call made while exec's event loop is running returns empty at once, as if
    // cancelled.
    if (g_open)
        return {};
    PasswordDialog dialog(dialogs, parent);
    g_open = &dialog;
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    g_open = nullptr;
    // The dialog still lives on the stack here, so its text can be read after exec returns.
    return confirmed ? dialog.edit()->text() : QString();
}
