/*
 * Shows messages and questions in a QDialog that is placed in code from a computed layout and then
 * grown wherever the real text needs more room. In the VLM variant only one such window may be
 * open: a file-scope guarded pointer marks it, a question that arrives meanwhile is cancelled, and
 * a warning or error notice is queued and shown after the window closes. That variant also runs a
 * countdown: each tick removes a dot from the title, and the tenth tick cancels the dialog unless
 * the details list has been opened.
 */
#include "common/ui/widgetdialog.h"

#include "common/ui/sound.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace {

// Set only while run() waits in exec(). It points at a dialog on run()'s stack and is cleared
// right after.
QPointer<QDialog> s_open; // the one window of the VLM variant

QStyle::StandardPixmap pixmapOf(int icon)
{
    switch (icon) {
    case IconInformation: return QStyle::SP_MessageBoxInformation;
    case IconQuestion: return QStyle::SP_MessageBoxQuestion;
    case IconWarning: return QStyle::SP_MessageBoxWarning;
    case IconError: return QStyle::SP_MessageBoxCritical;
    // SP_CustomBase stands for no picture, and run() then leaves the icon label empty.
    default: return QStyle::SP_CustomBase;
    }
}

constexpr int kFrameWidth = 16;  // both borders
constexpr int kFrameHeight = 30; // title bar and borders

// These values are passed to QDialog::done(). Closing the window gives 0, which is read as cancel.
enum Outcome { OutcomeCancel = 0, OutcomeYes = 10, OutcomeNo = 11 };

// The list behind "Список…", over the question (which waits for it).
void showDetails(QWidget *over, const QString &caption, const QString &details)
{
    QDialog list(over);
    list.setObjectName(QStringLiteral("DialogDetails"));
    list.setWindowTitle(caption);
    auto *text = new QPlainTextEdit(details, &list);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), &list);
    QObject::connect(close, &QPushButton::clicked, &list, &QDialog::accept);
    text->setGeometry(8, 8, 624, 360);
    close->setGeometry(552, 376, 80, 26);
    // The text is 624 wide from x 8, and the close button ends at 552 + 80 = 632, which leaves the
    // same 8-pixel margin inside the 640-wide window.
    list.setFixedSize(640, 410);
    list.exec();
}

} // namespace

WidgetDialogService::WidgetDialogService(DialogVariant variant, SoundPlayer *sound)
    : m_variant(variant), m_sound(sound)
{
}

QDialog *WidgetDialogService::openDialog()
{
    return s_open.data();
}

DialogResult WidgetDialogService::ShowDialog(const DialogRequest &request)
{
    if (m_variant == DialogVariant::Vlm && s_open) {
        // Questions are refused (the caller sees "Отмена"); a warning or an error
        // must not be lost, so it waits for the open window to close.
        if (request.isNotice() && (request.icon == IconWarning || request.icon == IconError))
            m_queued.append(request);
        // A request refused here, including a queued one shown later, returns Cancel at once, so
        // its caller never gets the real answer.
        return DialogResult::Cancel;
    }
    const DialogResult result = run(request);
    if (!m_queued.isEmpty())
        QTimer::singleShot(0, [this] { showQueued(); });
    return result;
}

void WidgetDialogService::showQueued()
{
    // Another window may have opened before the timer fired. The notice then stays queued until
    // that dialog finishes and schedules the queue again.
    if (s_open || m_queued.isEmpty())
        return;
    // Showing one notice schedules the next one, because ShowDialog starts the timer again while
    // the queue is not empty.
    ShowDialog(m_queued.takeFirst());
}

DialogResult WidgetDialogService::run(const DialogRequest &request)
{
    const bool vlm = m_variant == DialogVariant::Vlm;
    // The choice between the current and all items exists only in the VLM variant.
    const bool scope = vlm && request.scopeChoice;
    DialogLayout layout = computeDialogLayout(m_variant, request.text, request.buttons, scope);

    QDialog dialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(request.caption);
    dialog.setObjectName(QStringLiteral("ShowDialog"));

    auto *icon = new QLabel(&dialog);
    icon->setObjectName(QStringLiteral("icon"));
    if (pixmapOf(request.icon) != QStyle::SP_CustomBase)
        icon->setPixmap(dialog.style()->standardIcon(pixmapOf(request.icon)).pixmap(32, 32));
    icon->adjustSize();
    icon->move(layout.icon);

    auto *label = new QLabel(request.text, &dialog);
    label->setObjectName(QStringLiteral("text"));
    label->setTextFormat(Qt::PlainText);
    label->adjustSize();
    label->move(layout.label);

    // The layout's sizes are those of the whole window, frame and title bar
    // included, while the controls are placed in the client area.
    QSize size = layout.window - QSize(kFrameWidth, kFrameHeight);
    // Never clip the text: a font wider or taller than the layout assumes grows the window.
    const int needWidth = layout.label.x() + label->width() + 15;
    if (needWidth > size.width()) {
        size.setWidth(needWidth);
        // The buttons are centred again for the wider window, whose width is given again as a
        // whole-window width.
        centreButtons(layout, m_variant, needWidth + kFrameWidth, request.buttons);
    }
    // The first control below the text is the pair of radio buttons when they are shown, otherwise
    // the row of buttons.
    const int firstControlTop = scope ? layout.currentTop : layout.buttonTop;
    // "Список…" under the text, when the question carries a list.
    QPushButton *listButton = nullptr;
    int textBottom = layout.label.y() + label->height();
    if (!request.details.isEmpty()) {
        listButton = new QPushButton(QStringLiteral("Список…"), &dialog);
        listButton->setObjectName(QStringLiteral("details"));
        listButton->setAutoDefault(false);
        listButton->setFixedWidth(90);
        listButton->move(layout.label.x(), textBottom + 6);
        textBottom += 6 + listButton->sizeHint().height();
    }
    // Everything below the text moves down by grow: text ending at 90, plus the 8-pixel gap,
    // against controls at 80 gives a grow of 18, and text that fits gives 0.
    const int grow = qMax(0, textBottom + 8 - firstControlTop);
    size.rheight() += grow;

    QRadioButton *all = nullptr;
    if (scope) {
        auto *current = new QRadioButton(QStringLiteral("Текущее"), &dialog);
        all = new QRadioButton(QStringLiteral("Все"), &dialog);
        current->setObjectName(QStringLiteral("current"));
        all->setObjectName(QStringLiteral("all"));
        current->move(60, layout.currentTop + grow);
        all->move(60, layout.allTop + grow);
        // When the current item is not allowed, both radio buttons are disabled and "Все" is
        // checked, so yes then always answers for all.
        current->setEnabled(request.currentAllowed);
        all->setEnabled(request.currentAllowed);
        (request.currentAllowed ? current : all)->setChecked(true);
        current->setCursor(Qt::PointingHandCursor);
        all->setCursor(Qt::PointingHandCursor);
    }

    for (qsizetype i = 0; i < layout.buttonCaptions.size(); ++i) {
        const QString caption = layout.buttonCaptions.at(i);
        auto *button = new QPushButton(caption, &dialog);
        button->setObjectName(caption);
        button->setFixedWidth(70);
        button->move(layout.buttonLefts.at(i), layout.buttonTop + grow);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, caption, vlm] {
            // The VLM variant accepts any caption that contains the word, while the other variant
            // needs the exact caption. Any other button cancels.
            const bool yes = vlm ? caption.contains(QStringLiteral("Да")) : caption == QStringLiteral("Да");
            const bool no = vlm ? caption.contains(QStringLiteral("Нет")) : caption == QStringLiteral("Нет");
            dialog.done(yes ? OutcomeYes : no ? OutcomeNo : OutcomeCancel);
        });
    }
    dialog.setFixedSize(size);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));

    // The sound plays only when the icon kind has an alias and a player was given.
    if (m_sound && !soundAliasOf(request.icon).isEmpty())
        m_sound->play(soundAliasOf(request.icon));

    QTimer countdown;
    int counter = 10;
    if (vlm) {
        // Ten dots for ten ticks: each tick removes one, so with the default 1000 ms tick the
        // title shows the seconds left.
        dialog.setWindowTitle(request.caption + QStringLiteral(" .........."));
        countdown.setInterval(m_tickMs);
        // The lambdas capture by reference, which holds because the dialog, the timer and the
        // counter all live until run() returns.
        QObject::connect(&countdown, &QTimer::timeout, &dialog, [&] {
            --counter;
            QString title = dialog.windowTitle();
            title.chop(1);
            dialog.setWindowTitle(title);
            if (counter <= 0)
                dialog.done(OutcomeCancel);
        });
        countdown.start();
    }
    if (listButton) {
        // Reading the list stops the countdown: the question waits for the answer.
        QObject::connect(listButton, &QPushButton::clicked, &dialog, [&] {
            countdown.stop();
            dialog.setWindowTitle(request.caption);
            showDetails(&dialog, request.caption, request.details);
        });
    }
    // Marked before exec(), so any ShowDialog call made while this window waits sees it open.
    s_open = &dialog;
    const int outcome = dialog.exec();
    countdown.stop();
    s_open = nullptr;

    if (outcome == OutcomeYes)
        return scope && all && all->isChecked() ? DialogResult::YesAll : DialogResult::Yes;
    if (outcome == OutcomeNo)
        return DialogResult::No;
    return DialogResult::Cancel;
}

void tellHandOverFailure(const QString &reason)
{
    // A warning box with no parent, titled with the application's name.
    QMessageBox::warning(nullptr, QApplication::applicationName(),
                         QStringLiteral("Программа уже запущена, но не приняла команду:\n") + reason);
}
