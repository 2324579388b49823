/*
 * Holds the two dialogs of the measurement window. AlarmDialog edits one quantity's four limits,
 * each with an enable box tied to a kFlag bit, a key-filtered number field and a sound choice.
 * Fields that are not numbers get marked, and "Да" closes only when every enabled limit parses and
 * limitOrderViolation returns nothing. limits() then builds the mask, values and sounds from the
 * widgets. ChannelDialog shows one visibility box per row.
 */
#include "measurements/ui/msrdialogs.h"

#include "common/dialogservice.h"
#include "common/ui/fonts.h"
#include "common/numbers.h"
#include "measurements/measurementboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// This maps field k to its mask bit, and alarmColor(k + 1) and limitCaption(k) use the same k.
const int kFlag[4] = {CheckErrUp, CheckWarUp, CheckWarDown, CheckErrDown};

QString numberText(double v)
{
    return numbers::format(v);
}

} // namespace

QStringList alarmSoundNames()
{
    // ".Default" comes first, so index 0 is the fallback choice.
    return {QStringLiteral(".Default"),          QStringLiteral("SystemAsterisk"), QStringLiteral("SystemExclamation"),
            QStringLiteral("SystemHand"),        QStringLiteral("SystemQuestion"), QStringLiteral("SystemDefault"),
            QStringLiteral("WindowsUAC"),        QStringLiteral("SystemNotification")};
}

AlarmDialog::AlarmDialog(const QString &name, const QString &unit, const AlarmLimits &limits, DialogService &dialogs,
                         QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs), m_old(limits)
{
    setObjectName(QStringLiteral("AlarmDialog"));
    setWindowTitle(QStringLiteral("Сигнализация для ") + name + QStringLiteral(", ") + unit);
    setFixedSize(450, 270);
    const QStringList sounds = alarmSoundNames();
    for (int k = 0; k < 4; ++k) {
        m_check[k] = new QCheckBox(limitCaption(k), this);
        m_check[k]->setFont(fonts::points(fonts::Family::Arial, 10));
        m_check[k]->setGeometry(20, 20 + 25 * k, 200, 20);
        m_check[k]->setChecked(limits.mask & kFlag[k]);
        m_edit[k] = new QLineEdit(numberText(limits.limit[k]), this);
        m_edit[k]->setObjectName(QStringLiteral("Limit%1").arg(k));
        m_edit[k]->setFont(fonts::points(fonts::Family::Arial, 8));
        m_edit[k]->setGeometry(225, 17 + 25 * k, 90, 21);
        m_edit[k]->setMaxLength(13);
        // The filter restricts which keys the field accepts; see eventFilter.
        m_edit[k]->installEventFilter(this);
        connect(m_edit[k], &QLineEdit::editingFinished, this, [this, k] { normalise(k); });
        m_sound[k] = new QComboBox(this);
        m_sound[k]->setFont(fonts::points(fonts::Family::Arial, 8));
        m_sound[k]->setGeometry(335, 17 + 25 * k, 100, 21);
        m_sound[k]->addItems(sounds);
        // A stored sound that is not in the list gives indexOf -1, which qMax turns into 0,
        // ".Default".
        m_sound[k]->setCurrentIndex(qMax(0, int(sounds.indexOf(limits.sound[k]))));
        // Only a user's choice plays a sound, because setting the current index in code does not
        // emit textActivated.
        connect(m_sound[k], &QComboBox::textActivated, this, [this](const QString &s) {
            if (playSound)
                playSound(s);
        });
        connect(m_check[k], &QCheckBox::toggled, this, &AlarmDialog::updateEnabled);
    }
    m_play = new QCheckBox(QStringLiteral("Проигрывать звук"), this);
    m_play->setGeometry(25, 150, 140, 20);
    m_play->setChecked(limits.mask & AlarmSound);
    connect(m_play, &QCheckBox::toggled, this, &AlarmDialog::updateEnabled);
    auto *yes = new QPushButton(QStringLiteral("Да"), this);
    // The buttons sit 40 pixels above the bottom, and "Отмена" lands at x 280 for the fixed width
    // of 450.
    yes->setGeometry(100, height() - 40, 70, 25);
    yes->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setGeometry(width() - 170, height() - 40, 70, 25);
    connect(yes, &QPushButton::clicked, this, &AlarmDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &AlarmDialog::reject);
    updateEnabled();
}

void AlarmDialog::updateEnabled()
{
    for (int k = 0; k < 4; ++k) {
        const bool on = m_check[k]->isChecked();
        m_edit[k]->setEnabled(on);
        // A sound can be chosen only for an enabled limit, and only while sound playing is
        // checked.
        m_sound[k]->setEnabled(on && m_play->isChecked());
        const QColor back = on ? QColor::fromRgb(alarmColor(k + 1)) : QColor(Qt::white);
        // Fields 0 and 3 get white text on their colour, while fields 1 and 2 get black.
        const QColor text = (k == 0 || k == 3) ? QColor(Qt::white) : QColor(Qt::black);
        // A limit that is not a number keeps a red frame until it is mended.
        m_edit[k]->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2;%3 }")
                                     .arg(back.name(), on ? text.name() : QStringLiteral("gray"),
                                          m_edit[k]->toolTip().isEmpty() ? QString()
                                                                         : QStringLiteral(" border: 2px solid red;")));
    }
}

// The field's number ("," or "." as the decimal separator) rounded to three
// decimals. A text that is not a number stays as typed, marked, with the reason
// in its tool tip; "Да" names it instead of closing.
void AlarmDialog::normalise(int k)
{
    bool ok = false;
    const double v = numbers::parseTyped(m_edit[k]->text(), &ok);
    // The tool tip doubles as the error flag, and updateEnabled draws the red frame exactly while
    // it is non-empty. For example, "12,34567" becomes 12.346.
    m_edit[k]->setToolTip(ok ? QString() : notANumber(k));
    if (ok)
        m_edit[k]->setText(numberText(numbers::roundHalfEven(v, 3)));
    updateEnabled();
}

QString AlarmDialog::notANumber(int k) const
{
    return QStringLiteral("%1: «%2» не число").arg(limitCaption(k), m_edit[k]->text());
}

bool AlarmDialog::eventFilter(QObject *watched, QEvent *event)
{
    for (int k = 0; k < 4; ++k) {
        if (watched != m_edit[k])
            continue;
        // Other events of the fields pass through unchanged.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste))
            return false;
        // Enter normalises in place and is consumed, so it never reaches the dialog's default
        // button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            normalise(k);
            m_edit[k]->selectAll();
            return true;
        }
        const QString t = key->text();
        // Letters, Delete, Home and any other key not listed are swallowed. Pasted text passes
        // unfiltered and is checked later by normalise and accept.
        const bool allowed = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left ||
                             key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab ||
                             (t.size() == 1 && (t[0].isDigit() || QStringLiteral(".,-+").contains(t[0])));
        return !allowed; // other keys are dropped
    }
    return QDialog::eventFilter(watched, event);
}

void AlarmDialog::accept()
{
    bool enabled[4];
    double values[4];
    for (int k = 0; k < 4; ++k) {
        enabled[k] = m_check[k]->isChecked();
        bool ok = false;
        values[k] = numbers::parseTyped(m_edit[k]->text(), &ok);
        // Only enabled limits must be numbers. The first bad one is marked, named in a warning and
        // given focus, and the dialog stays open.
        if (enabled[k] && !ok) {
            normalise(k);
            m_dialogs.ShowDialog(QStringLiteral("Проверка значений"), notANumber(k), IconWarning);
            m_edit[k]->setFocus();
            return;
        }
    }
    // Any non-empty text from the order check also keeps the dialog open.
    const QString violation = limitOrderViolation(enabled, values);
    if (!violation.isEmpty()) {
        m_dialogs.ShowDialog(QStringLiteral("Проверка значений"), violation, IconWarning);
        return;
    }
    QDialog::accept();
}

AlarmLimits AlarmDialog::limits() const
{
    AlarmLimits a;
    a.mask = m_play->isChecked() ? AlarmSound : 0;
    for (int k = 0; k < 4; ++k) {
        if (m_check[k]->isChecked())
            a.mask |= kFlag[k];
        bool ok = false;
        const double v = numbers::parseTyped(m_edit[k]->text(), &ok);
        // A field that does not parse, which is possible for a disabled limit, keeps the value the
        // dialog opened with.
        a.limit[k] = ok ? v : m_old.limit[k];
        a.sound[k] = m_sound[k]->currentText();
    }
    return a;
}

ChannelDialog::ChannelDialog(const QStringList &labels, const QList<bool> &visible, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChannelDialog"));
    setWindowTitle(QStringLiteral("Выбор каналов"));
    setFixedSize(200, 270);
    auto *layout = new QVBoxLayout(this);
    auto *all = new QCheckBox(QStringLiteral("Все"), this);
    QFont bold = all->font();
    bold.setBold(true);
    all->setFont(bold);
    all->setStyleSheet(QStringLiteral("color: navy"));
    layout->addWidget(all);
    auto *scroll = new QScrollArea(this);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    for (int i = 0; i < labels.size(); ++i) {
        auto *box = new QCheckBox(labels[i], list);
        // Rows beyond the given visibility list start checked.
        box->setChecked(visible.value(i, true));
        listLayout->addWidget(box);
        m_boxes.append(box);
    }
    listLayout->addStretch();
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    // "Все" sets every box to its own state, but it does not follow changes to single boxes.
    connect(all, &QCheckBox::toggled, this, [this](bool on) {
        for (QCheckBox *box : m_boxes)
            box->setChecked(on);
    });
    auto *buttons = new QHBoxLayout;
    auto *yes = new QPushButton(QStringLiteral("Да"), this);
    auto *cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(yes);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QList<bool> ChannelDialog::visible() const
{
    QList<bool> out;
    for (const QCheckBox *box : m_boxes)
        out.append(box->isChecked());
    return out;
}
