/*
 * TMenuPanel shows one settings row: its number, name, read-only current value boxes, range and
 * step labels, and an editor picked once from the row's line type. That editor is a drop-down list
 * per phase (up to three), a line edit, or a strip of clickable bit boxes. User input goes to
 * Configuration (userSelect, userEditText, userLeaveEditor, userToggleBit, RevertRow). Refresh
 * reads the row back and rewrites every widget, with m_refreshing set so the widgets' own signals
 * during that rewrite are not sent back as user input. The page sets a shared value width through
 * setValueWidth, and each row widens to at least what it needs itself.
 */
#include "settings/ui/menupanel.h"

#include "settings/configuration.h"

#include "common/ui/fonts.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyleOptionComboBox>

namespace {

// Geometry of a row, in pixels inside the panel.
constexpr int kEditorLeft = 450;
// Also the lower bound of valueWidthNeeded.
constexpr int kEditorWidth = 120;      // the narrowest value box
// Upper bound of valueWidthNeeded.
constexpr int kWidestValue = 165;      // a wider box would run into the next column
constexpr int kCurrentLeft = 270;
constexpr int kLineHeight = 38;
constexpr int kBitsHeight = 48;
// Vertical distance between phase lines: three phases give 30 * 3 + 8 = 98 pixels of row height.
constexpr int kPhasePitch = 30;
constexpr int kBoxHeight = 22;

// A drop-down list that says when it opens and closes.
class RowComboBox : public QComboBox
{
public:
    RowComboBox(QWidget *parent, std::function<void(bool)> opened) : QComboBox(parent), m_opened(std::move(opened))
    {
    }
    // The callback runs before the list opens and, in hidePopup, after it has closed; it must not
    // be empty, since it is called unchecked.
    void showPopup() override
    {
        m_opened(true);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        m_opened(false);
    }

private:
    std::function<void(bool)> m_opened;
};

// Digits with "," or "." as the decimal separator, as a user types a number:
// letters never get in.
QValidator *numberValidator(QObject *parent)
{
    // Every part of the pattern may be empty, so half-typed numbers such as "-", "1," or "2e"
    // still match in full and typing is never blocked midway.
    static const QRegularExpression number(QStringLiteral("\\s*[-+]?\\d*([.,]\\d*)?([eE][-+]?\\d*)?\\s*"));
    return new QRegularExpressionValidator(number, parent);
}

} // namespace

QFont settingsFont()
{
    return fonts::pixels(fonts::Family::SansSerif, 13);
}

TMenuPanel::TMenuPanel(Configuration &config, RowRef ref, QWidget *parent, bool followRow)
    : QFrame(parent), m_config(config), m_ref(ref), m_type(config.row(ref).lineType)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setFont(settingsFont());
    m_number = label(QString(), 20, 10);
    m_name = label(QString(), 80, 10);
    m_current[0] = currentValueBox(7);
    m_range = label(QString(), 620, 10);
    m_step = label(QString(), 750, 10);

    switch (m_type) {
    case Fsel:
    case Fdiscrete:
    case FmsrInp:
    case FlistSel: CreateSel(1); break;
    // The count is clamped to 1..3, the phase slots that the loops over m_lists and m_current
    // walk.
    case Fphases: CreateSel(qBound(1, config.row(ref).phaseCount, 3)); break;
    case Ffloat:
    case Fstring:
    case ForderCode: CreateFloat(); break;
    case Fbitfield: CreateBitfield(); break;
    // A void row gets no editor, only its labels and current value box.
    case Fvoid: break;
    }
    resize(width(), rowHeight());
    // Without followRow the owner must call refresh itself; the pages do this through one shared
    // rowChanged connection.
    if (followRow) {
        connect(&m_config, &Configuration::rowChanged, this, [this](int menu, int row) {
            if (menu == m_ref.menu && row == m_ref.row)
                refresh();
        });
    }
    refresh();
}

int TMenuPanel::rowHeight() const
{
    if (m_type == Fbitfield)
        return kBitsHeight;
    // One phase gives max(38, 38) = 38, two give max(38, 68) = 68.
    if (m_type == Fphases)
        return qMax(kLineHeight, kPhasePitch * qBound(1, m_config.row(m_ref).phaseCount, 3) + 8);
    return kLineHeight;
}

QLabel *TMenuPanel::label(const QString &text, int left, int top)
{
    auto *l = new QLabel(text, this);
    l->move(left, top);
    return l;
}

QLineEdit *TMenuPanel::currentValueBox(int top)
{
    auto *box = new QLineEdit(this);
    box->setGeometry(kCurrentLeft, top, kEditorWidth, kBoxHeight);
    box->setReadOnly(true);
    // Disabled and without focus, so Tab passes over it.
    box->setEnabled(false);
    box->setFocusPolicy(Qt::NoFocus);
    box->setBackgroundRole(QPalette::Button);
    return box;
}

void TMenuPanel::placeNumberAndName(int top)
{
    m_number->move(20, top);
    m_name->move(80, top);
}

void TMenuPanel::CreateSel(int phases)
{
    static const char *const phaseNames[] = {"Фаза А", "Фаза В", "Фаза С"};
    for (int p = 0; p < phases; ++p) {
        // m_dropDown is checked at call time because the pages set it only after construction.
        auto *list = new RowComboBox(this, [this](bool open) {
            if (m_dropDown)
                m_dropDown(open);
        });
        list->setGeometry(kEditorLeft, 7 + kPhasePitch * p, kEditorWidth, kBoxHeight);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setFocusPolicy(Qt::StrongFocus);
        connect(list, &QComboBox::activated, this, [this, p](int entry) {
            // p tells the configuration which phase's list was used.
            if (!m_refreshing)
                m_config.userSelect(m_ref, p, entry);
        });
        m_lists[p] = list;
        // Phase captions and extra current boxes appear only for two or three phases; phase 0 uses
        // the box made in the constructor.
        if (phases >= 2) {
            label(QString::fromUtf8(phaseNames[p]), 210, 10 + kPhasePitch * p);
            if (p > 0)
                m_current[p] = currentValueBox(7 + kPhasePitch * p);
        }
    }
    // The number and name move down to sit level with the middle of the phase lines.
    if (phases == 2)
        placeNumberAndName(25);
    else if (phases == 3)
        placeNumberAndName(40);
}

void TMenuPanel::CreateFloat()
{
    m_editor = new QLineEdit(this);
    m_editor->setGeometry(kEditorLeft, 7, kEditorWidth, kBoxHeight);
    // Text types are limited in length, while numbers get the validator instead.
    if (m_type != Ffloat)
        m_editor->setMaxLength(kMaxTextLength);
    else
        m_editor->setValidator(numberValidator(m_editor));
    m_editor->installEventFilter(this);
    // A refusal turns the editor red with the message until the next edit or refresh.
    connect(&m_config, &Configuration::inputRefused, this, [this](RowRef row, const QString &message) {
        if (row == m_ref)
            markRefused(message);
    });
    // textEdited fires on user typing only, so setText in refresh or editText does not loop back
    // here.
    connect(m_editor, &QLineEdit::textEdited, this, &TMenuPanel::editText);
    connect(m_editor, &QLineEdit::returnPressed, this, &TMenuPanel::editorReturn);
}

void TMenuPanel::CreateBitfield()
{
    placeNumberAndName(16);
    // The name goes above the bit caption, which sits below it at 24.
    m_name->move(80, 5);
    m_caption = label(QString(), 80, 24);
    m_current[0]->move(kCurrentLeft, 18);
    m_bitLine = label(QString(), 273, 3);
    for (int i = 1; i <= kMaxShownBits; ++i) {
        // Boxes are numbered from 1 and stored at i - 1; box 1 lands at x = 450, kEditorLeft, and
        // each next box is 17 pixels right.
        m_positions[i - 1] = label(QString::number(i), 437 + 17 * i, 3);
        auto *box = new QLineEdit(QStringLiteral("0"), this);
        box->setGeometry(433 + 17 * i, 18, 15, kBoxHeight);
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignCenter);
        box->setCursor(Qt::PointingHandCursor);
        QFont bold = box->font();
        bold.setBold(true);
        box->setFont(bold);
        box->setTextMargins(0, 0, 0, 0);
        box->installEventFilter(this);
        m_boxes[i - 1] = box;
        m_positions[i - 1]->hide();
        // They stay hidden until refreshBits shows the first row.bits of them.
        box->hide();
    }
}

bool TMenuPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the editor commits the value, except while refresh disables widgets; returning false
    // lets the edit still handle the focus loss.
    if (watched == m_editor && event->type() == QEvent::FocusOut && !m_refreshing) {
        commitEdit();
        return false;
    }
    for (int i = 0; i < kMaxShownBits; ++i) {
        // Boxes of read-only rows are disabled and so ignore clicks and keys.
        if (watched != m_boxes[i] || !m_boxes[i]->isEnabled())
            continue;
        if (event->type() == QEvent::MouseButtonPress) {
            // toggleBox takes the 1-based box number.
            toggleBox(i + 1);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                toggleBox(i + 1);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TMenuPanel::markRefused(const QString &message)
{
    m_editor->setStyleSheet(message.isEmpty() ? QString() : QStringLiteral("QLineEdit { background: #ffd6d6; }"));
    m_editor->setToolTip(message);
}

void TMenuPanel::editText(const QString &text)
{
    if (m_refreshing)
        return;
    markRefused(QString());
    // The configuration may return changed text; the editor then shows it with the cursor kept,
    // clamped to the new length, e.g. cursor 5 in a 3-character result goes to 3.
    const QString accepted = m_config.userEditText(m_ref, text);
    if (accepted != m_editor->text()) {
        const int cursor = m_editor->cursorPosition();
        m_editor->setText(accepted);
        m_editor->setCursorPosition(qMin(cursor, int(accepted.size())));
    }
}

void TMenuPanel::editorReturn()
{
    // Return commits a number at once; for text it only selects the text, and the commit waits for
    // focus to leave.
    if (m_type == Ffloat)
        commitEdit();
    else
        m_editor->selectAll();
}

void TMenuPanel::commitEdit()
{
    // Only rows with an enabled line edit commit; read-only rows disable theirs in refresh.
    if (m_editor && m_editor->isEnabled())
        m_config.userLeaveEditor(m_ref);
}

QMenu *TMenuPanel::createRevertMenu()
{
    auto *menu = new QMenu(this);
    const auto add = [this, menu](const QString &text, Configuration::RevertTo to) {
        QAction *item = menu->addAction(text, this, [this, to] { m_config.RevertRow(m_ref, to); });
        // Each revert entry is disabled when the configuration says that target can't be reverted.
        item->setEnabled(m_config.canRevert(m_ref, to));
    };
    add(QStringLiteral("Вернуть считанное значение"), Configuration::RevertTo::Read);
    add(QStringLiteral("Значение по умолчанию"), Configuration::RevertTo::Default);
    return menu;
}

void TMenuPanel::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createRevertMenu();
    // A new menu is made on each right click, so it deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TMenuPanel::focusEditor()
{
    // The line edit comes first, then the first list, then the first bit box.
    QWidget *editor = m_editor ? static_cast<QWidget *>(m_editor)
                      : m_lists[0] ? static_cast<QWidget *>(m_lists[0])
                                   : static_cast<QWidget *>(m_boxes[0]);
    if (editor && editor->isEnabled())
        editor->setFocus(Qt::OtherFocusReason);
}

void TMenuPanel::toggleBox(int box)
{
    m_config.userToggleBit(m_ref, box);
}

void TMenuPanel::refresh()
{
    const SettingRow &row = m_config.row(m_ref);
    m_refreshing = true;
    m_number->setText(QString::number(row.shownNumber));
    QFont numberFont = m_number->font();
    // A changed row shows its number in bold red.
    numberFont.setBold(row.changed);
    m_number->setFont(numberFont);
    m_number->setStyleSheet(row.changed ? QStringLiteral("color: red") : QString());
    m_number->adjustSize();
    m_name->setText(row.name);
    m_name->setToolTip(row.name); // a long name runs under the value box
    m_name->adjustSize();
    for (int p = 0; p < 3; ++p) {
        if (m_current[p])
            m_current[p]->setText(row.currentValue[p]);
    }
    // Only number rows have a range and a step.
    if (m_type == Ffloat) {
        m_range->setText(row.rangeLabel());
        m_step->setText(row.stepLabel());
    }
    m_range->adjustSize();
    m_step->adjustSize();
    const bool active = row.ro == 0;
    if (m_editor) {
        // Writing only on a difference keeps the cursor and selection while the user types.
        if (m_editor->text() != row.editorText)
            m_editor->setText(row.editorText);
        // A refresh clears any refusal mark.
        markRefused(QString());
        m_editor->setEnabled(active);
    }
    refreshLists(row);
    if (m_type == Fbitfield)
        refreshBits(row);
    // The current values and list entries may have changed, so the width is worked out again.
    applyValueWidth();
    m_refreshing = false;
}

int TMenuPanel::valueWidthNeeded() const
{
    const SettingRow &row = m_config.row(m_ref);
    const QFontMetrics metrics(font());
    int text = 0;
    for (int p = 0; p < 3; ++p) {
        if (m_current[p])
            text = qMax(text, metrics.horizontalAdvance(row.currentValue[p]));
        if (!m_lists[p])
            continue;
        for (const QString &entry : row.list(p).entryLabels())
            text = qMax(text, metrics.horizontalAdvance(entry));
    }
    int needed = text + 12; // an edit box's frame and margins
    // A list also needs room for its arrow, so the style's combo box size may be wider.
    if (m_lists[0]) {
        QStyleOptionComboBox option;
        option.initFrom(m_lists[0]);
        needed = qMax(needed, m_lists[0]->style()
                                  ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(text, kBoxHeight), m_lists[0])
                                  .width());
    }
    // The result lies in 120..165; text needing 200 pixels gets 165.
    return qBound(kEditorWidth, needed, kWidestValue);
}

void TMenuPanel::setValueWidth(int width)
{
    m_pageValueWidth = width;
    applyValueWidth();
}

void TMenuPanel::applyValueWidth()
{
    const int width = qMax(m_pageValueWidth, valueWidthNeeded());
    for (int p = 0; p < 3; ++p) {
        for (QWidget *box : {static_cast<QWidget *>(m_current[p]), static_cast<QWidget *>(m_lists[p])}) {
            if (box)
                box->resize(width, box->height());
        }
    }
    if (m_editor)
        m_editor->resize(width, m_editor->height());
}

void TMenuPanel::refreshLists(const SettingRow &row)
{
    for (int p = 0; p < 3; ++p) {
        QComboBox *list = m_lists[p];
        if (!list)
            continue;
        const QStringList labels = row.list(p).entryLabels();
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown.append(list->itemText(i));
        // The list is filled again only when its labels differ from the row's.
        if (shown != labels) {
            list->clear();
            list->addItems(labels);
        }
        list->setCurrentIndex(row.list(p).selected);
        list->setEnabled(row.ro == 0);
    }
}

void TMenuPanel::refreshBits(const SettingRow &row)
{
    // Only the first entry of captionList, up to its first ';', becomes the caption.
    const QString caption = row.captionList.isEmpty() ? QString() : row.captionList.first();
    m_caption->setText(caption.section(QLatin1Char(';'), 0, 0));
    m_caption->adjustSize();
    m_bitLine->setText(row.bitNumberLine());
    m_bitLine->adjustSize();
    for (int box = 1; box <= kMaxShownBits; ++box) {
        // Boxes past row.bits are hidden, and a row with more bits than kMaxShownBits shows only
        // that many.
        const bool shown = box <= row.bits;
        m_positions[box - 1]->setVisible(shown);
        m_boxes[box - 1]->setVisible(shown);
        m_boxes[box - 1]->setEnabled(row.ro == 0);
        if (shown)
            m_boxes[box - 1]->setText(row.boxValue(box) ? QStringLiteral("1") : QStringLiteral("0"));
    }
}
