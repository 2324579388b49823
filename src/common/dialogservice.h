#pragma once
// Every message and question of both programs goes through ShowDialog.
// Windows, vlmctl and tests each give their own implementation.
#include <QList>
#include <QString>

// Icon kinds (the number also picks the sound).
enum DialogIcon : int { IconNone = 0, IconInformation = 1, IconQuestion = 2, IconWarning = 3, IconError = 4 };

// Button sets, left to right.
enum DialogButtons : int {
    ButtonsYes = 0,         // "Да"
    ButtonsYesNo = 1,       // "Да", "Нет"
    ButtonsCancel = 2,      // "Отмена"
    ButtonsYesCancel = 3,   // "Да", "Отмена"
    ButtonsYesNoCancel = 4, // "Да", "Нет", "Отмена"
    ButtonsNone = 5,
};

// What the user answered. YesAll is "Да" with "Все" chosen in the scope choice.
// Cancel also stands for the close box, the timeout and a dialog that could not be shown.
enum class DialogResult { YesAll, Yes, No, Cancel };

// The result bytes of the two programs' dialogs.
int vlmResultCode(DialogResult result);    // 0 yes-for-all, 1 yes, 2 no, 3 other
int prodexResultCode(DialogResult result); // 0 yes, 1 no, 2 other

struct DialogRequest
{
    QString caption;
    QString text;         // lines separated by "\n"
    int icon = IconNone;
    int buttons = ButtonsYes;
    bool scopeChoice = false;    // show "Текущее" / "Все"
    bool currentAllowed = false; // "Текущее" enabled and selected
    QString details;             // a list behind "Список…" (the settings a write changes)

    bool isNotice() const { return buttons == ButtonsYes && !scopeChoice; }
};

class DialogService
{
public:
    virtual ~DialogService() = default;

    virtual DialogResult ShowDialog(const DialogRequest &request) = 0;

    DialogResult ShowDialog(const QString &caption, const QString &text, int icon, int buttons = ButtonsYes,
                            bool scopeChoice = false, bool currentAllowed = false)
    {
        return ShowDialog(DialogRequest{caption, text, icon, buttons, scopeChoice, currentAllowed, {}});
    }
    // A plain message: only "Да".
    void message(const QString &caption, const QString &text, int icon)
    {
        ShowDialog(DialogRequest{caption, text, icon, ButtonsYes, false, false, {}});
    }
};

// Answers from a script, for tests: each call takes the next answer (Cancel when
// the script has run out) and is recorded.
class ScriptedDialogService : public DialogService
{
public:
    DialogResult ShowDialog(const DialogRequest &request) override;
    using DialogService::ShowDialog;

    void answer(DialogResult result) { m_answers.append(result); }
    void answer(std::initializer_list<DialogResult> results) { m_answers.append(results); }
    const QList<DialogRequest> &shown() const { return m_shown; }
    const DialogRequest &last() const { return m_shown.last(); }
    QStringList texts() const;
    void clear();

private:
    QList<DialogResult> m_answers;
    QList<DialogRequest> m_shown;
};
