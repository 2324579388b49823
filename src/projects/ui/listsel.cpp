/*
 * Shows an order code as a row of read-only one-character cells. Each cell can hold a list of
 * alternative letters, and clicking or typing into a cell opens a pop-up list of them. The frame's
 * event filter watches both the cells and the open pop-up. Clicks and keys on a cell lead to
 * openPopup. Enter, a click or Escape in the pop-up leads through choose or closePopup. Only one
 * pop-up exists at a time, tracked by m_popup and the 1-based m_popupPos.
 */
#include "projects/ui/listsel.h"

#include "common/ui/fonts.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

namespace {

// Cells are kCellWidth wide but placed kStep apart, so neighbours overlap by 3 pixels and share a
// border: the first spans x 2–22 and the second starts at x 19.
constexpr int kCellWidth = 20;
constexpr int kCellHeight = 25;
constexpr int kStep = 17;
// Height of one pop-up row; at most kVisibleRows rows show before the list scrolls.
constexpr int kRowHeight = 16;
constexpr int kVisibleRows = 5;

// Marks the cell whose pop-up is open by recolouring its letter; closePopup restores the frame's
// text colour.
void setLetterColour(QLineEdit *edit, const QColor &colour)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, colour);
    edit->setPalette(palette);
}

} // namespace

TListSel::TListSel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // Starts 4 pixels wide and hidden; CellAdd shows the frame and sizes it to its cells.
    setFixedSize(4, kCellHeight);
    hide(); // shown with its first cell
}

QLineEdit *TListSel::cell(int pos) const
{
    // Positions are 1-based, so position 1 is m_cells[0]; 0 and anything past the last cell give
    // null.
    return pos >= 1 && pos <= m_cells.size() ? m_cells.at(pos - 1).edit : nullptr;
}

QList<QChar> TListSel::alternatives(int pos) const
{
    return pos >= 1 && pos <= m_cells.size() ? m_cells.at(pos - 1).letters : QList<QChar>();
}

TListSel::Cell *TListSel::find(int pos)
{
    return pos >= 1 && pos <= m_cells.size() ? &m_cells[pos - 1] : nullptr;
}

void TListSel::CellAdd()
{
    auto *edit = new QLineEdit(this);
    edit->setReadOnly(true);
    edit->setMaxLength(1);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(fonts::points(fonts::Family::Arial, 10, true));
    edit->setFrame(true);
    edit->setCursor(Qt::PointingHandCursor);
    // The n-th cell (from 0) sits at x = 2 + 17·n; with two cells the frame becomes 17·2 + 6 = 40
    // wide.
    edit->setGeometry(2 + kStep * int(m_cells.size()), 0, kCellWidth, kCellHeight);
    edit->installEventFilter(this);
    edit->show();
    m_cells.append(Cell{edit, {}});
    // A new cell has no alternatives yet, so updateCell disables it until ListAdd gives it one.
    updateCell(m_cells.last());
    setFixedSize(kStep * int(m_cells.size()) + 6, kCellHeight);
    show();
}

void TListSel::CellRem()
{
    if (m_cells.isEmpty())
        return;
    // Deleting the edit also removes it from the frame; removing the last cell leaves a visible
    // 6-pixel-wide frame.
    delete m_cells.takeLast().edit;
    setFixedSize(kStep * int(m_cells.size()) + 6, kCellHeight);
}

void TListSel::SetText(const QString &text)
{
    // Only grows the row: cells past the text's length are never removed and keep their current
    // text.
    while (m_cells.size() < text.size())
        CellAdd();
    for (qsizetype i = 0; i < text.size(); ++i)
        m_cells[i].edit->setText(text.at(i));
}

QString TListSel::GetText() const
{
    QString text;
    // An empty cell adds nothing, so the result can be shorter than cellCount.
    for (const Cell &c : m_cells)
        text += c.edit->text();
    return text;
}

void TListSel::ListAdd(int pos, QChar letter)
{
    if (Cell *c = find(pos)) {
        c->letters.append(letter);
        updateCell(*c);
    }
}

void TListSel::ListRem(int pos, QChar letter)
{
    if (Cell *c = find(pos)) {
        c->letters.removeOne(letter);
        updateCell(*c);
    }
}

void TListSel::ListClear(int pos)
{
    if (Cell *c = find(pos)) {
        c->letters.clear();
        updateCell(*c);
    }
}

void TListSel::updateCell(Cell &cell)
{
    // A cell is usable only when it has at least one alternative and the frame itself is enabled.
    cell.edit->setEnabled(!cell.letters.isEmpty() && isEnabled());
}

void TListSel::changeEvent(QEvent *event)
{
    // Re-evaluates every cell when the frame is enabled or disabled, since updateCell reads
    // isEnabled().
    if (event->type() == QEvent::EnabledChange) {
        for (Cell &c : m_cells)
            updateCell(c);
    }
    QFrame::changeEvent(event);
}

void TListSel::openPopup(int pos)
{
    const Cell *c = find(pos);
    // No pop-up for a missing cell, a cell without alternatives or a disabled cell.
    if (!c || c->letters.isEmpty() || !c->edit->isEnabled())
        return;
    // Closing first restores the previous cell's colour and drops the old list before m_popup is
    // replaced.
    closePopup();
    auto *list = new QListWidget;
    list->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    // The list deletes itself when closed, and m_popup, a QPointer, then reads as null.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setObjectName(QStringLiteral("ListSelPopup"));
    list->setFont(fonts::points(fonts::Family::Arial, 10));
    list->setStyleSheet(QStringLiteral("QListWidget { background: #fffbf0; }"));
    list->setCursor(Qt::PointingHandCursor);
    list->setMouseTracking(true);
    list->setFrameShape(QFrame::Box);
    list->setLineWidth(1);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    for (const QChar letter : c->letters) {
        auto *item = new QListWidgetItem(QString(letter), list);
        item->setSizeHint(QSize(0, kRowHeight));
        item->setTextAlignment(Qt::AlignCenter);
    }
    // One character per alternative: 7 pixels for it and 10 more, at least 20;
    // five rows show, more scroll and make room for the bar.
    const int rows = int(c->letters.size());
    // Always 20 pixels; with more than five alternatives the 16-pixel scroll bar is added, e.g. 8
    // letters give 20 + 16 + 2 = 38.
    int width = qMax(20, 7 * 1 + 10);
    if (rows > kVisibleRows) {
        width += 16;
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        list->verticalScrollBar()->setFixedWidth(16);
    } else {
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Height shows at most five rows plus the 2-pixel frame: 3 letters give 16·3 + 2 = 50, 8
    // letters give 16·5 + 2 = 82.
    list->setFixedSize(width + 2, kRowHeight * qMin(rows, kVisibleRows) + 2);
    // Preselects the cell's current letter; an empty cell or a letter not in the list gives
    // indexOf −1, which falls back to row 0.
    list->setCurrentRow(qMax(0, c->letters.indexOf(c->edit->text().isEmpty() ? QChar() : c->edit->text().at(0))));
    // Opens just below the cell, in screen coordinates because the list is a top-level pop-up.
    list->move(c->edit->mapToGlobal(QPoint(0, c->edit->height())));
    // Hovering moves the current row, so Enter picks the row under the pointer.
    connect(list, &QListWidget::itemEntered, list, [list](QListWidgetItem *item) { list->setCurrentItem(item); });
    connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem *item) { choose(list->row(item)); });
    list->installEventFilter(this);
    m_popup = list;
    m_popupPos = pos;
    setLetterColour(c->edit, Qt::blue);
    list->show();
    if (rows <= kVisibleRows)
        list->scrollToTop(); // all fit: nothing is scrolled away
    list->setFocus();
}

void TListSel::choose(int row)
{
    Cell *c = find(m_popupPos);
    if (c && row >= 0 && row < c->letters.size())
        c->edit->setText(c->letters.at(row));
    closePopup();
}

void TListSel::closePopup()
{
    if (Cell *c = find(m_popupPos))
        setLetterColour(c->edit, palette().color(QPalette::Text));
    // With m_popupPos at 0, a later choose or closePopup finds no cell. The filter is removed
    // before close so the Hide event from closing doesn't queue another closePopup.
    m_popupPos = 0;
    if (m_popup) {
        m_popup->removeEventFilter(this);
        m_popup->close();
    }
}

bool TListSel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter or Return takes the current row, set by the keyboard or by hovering.
                choose(m_popup->currentRow());
                return true;
            }
            if (key == Qt::Key_Escape) {
                closePopup();
                return true;
            }
        } else if (event->type() == QEvent::Hide) {
            // A Qt::Popup hides itself on an outside click; the cleanup is queued so it runs after
            // the hide has finished.
            QMetaObject::invokeMethod(this, [this] { closePopup(); }, Qt::QueuedConnection);
        }
        return false;
    }
    for (int i = 0; i < m_cells.size(); ++i) {
        if (watched != m_cells.at(i).edit)
            continue;
        // Presses and keys on a cell are consumed, so the read-only edit never handles them
        // itself; the cell at index i is position i + 1.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
            openPopup(i + 1);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
