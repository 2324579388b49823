#pragma once
// The password window ("Ввод пароля"): four characters, the field empty at
// first; too short or unusable text is refused with a message and the window
// stays. AskPassword returns the text, or empty when cancelled.
#include <QDialog>

class DialogService;
class QLineEdit;

class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    PasswordDialog(DialogService &dialogs, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    void ButOkClick();

private:
    DialogService &m_dialogs;
    QLineEdit *m_edit;
};

// Shows the window modally; empty when cancelled or when one is already open.
QString AskPassword(DialogService &dialogs, QWidget *parent);
