/*
 * Builds the recorder window around the recorder's record list. A grid shows that list. A menu bar
 * and toolbar hold device commands that only pass a code to the startOperation callback. A format
 * menu stays in step with the recorder's format, and a status bar is fed by showProgress and
 * showStatus. The grid's viewport is filtered so that hovering a stored file name sets m_linkRow,
 * which CellDelegate reads by reference to underline it, and a left release on that name opens the
 * file with the desktop. Double clicks and the preview action open a RecordView for a row's stored
 * files, and closing the window calls the recorder's cancelByUser.
 */
#include "recorder/ui/tosc.h"

#include "common/desktop.h"
#include "common/dialogservice.h"
#include "common/ui/helpwindow.h"
#include "recorder/device/signalrecorder.h"
#include "recorder/ui/recordview.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("РЕГИСТРАТОР СИГНАЛОВ");
const QString kCaption = QStringLiteral("Регистратор сигналов");
const QString kViewCaption = QStringLiteral("Просмотр осциллограммы");

// Cells drawn as the list wants them: text 2 pixels in, the file name under
// the mouse as a link.
class CellDelegate : public QStyledItemDelegate
{
public:
    // Keeps a reference to the window's m_linkRow, so each paint sees the current hover row
    // without the window telling the delegate; the delegate is parented to the grid, which the
    // window's layout places inside the window.
    CellDelegate(const int &linkRow, QObject *parent) : QStyledItemDelegate(parent), m_linkRow(linkRow) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style draws the item background, focus and selection with the text cleared; the text
        // is then drawn here so its position, colour and underline can be chosen.
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        painter->save();
        const bool link = index.column() == RecordList::ColFile && index.row() == m_linkRow && !text.isEmpty();
        QFont font = o.font;
        font.setUnderline(link);
        painter->setFont(font);
        // The number column keeps black text on a selected row, any other selected cell gets white
        // text, and the blue link colour wins over both.
        const bool selected = o.state & QStyle::State_Selected && index.column() != RecordList::ColNumber;
        painter->setPen(link ? QColor(Qt::blue) : selected ? QColor(Qt::white) : QColor(Qt::black));
        // Text starts 2 pixels in from the left and top and is aligned to the top rather than
        // centred vertically.
        painter->drawText(o.rect.adjusted(2, 2, -2, 0), Qt::AlignLeft | Qt::AlignTop, text);
        painter->restore();
    }

private:
    const int &m_linkRow;
};

} // namespace

TOsc::TOsc(SignalRecorder &recorder, DialogService &dialogs, Desktop &desktop, QWidget *parent)
    : QWidget(parent, Qt::Window), m_recorder(recorder), m_dialogs(dialogs), m_desktop(desktop)
{
    setObjectName(QStringLiteral("TOsc"));
    setHelpPage(this, QStringLiteral("guide-recorder.md"));
    setWindowTitle(kTitle);
    setMinimumSize(610, 200);
    resize(1010, 320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    createMenus(layout);

    // The grid shows the recorder's list model directly, so grid row numbers are row numbers of
    // that list.
    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("OscGrid"));
    m_grid->setModel(&m_recorder.list());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->setItemDelegate(new CellDelegate(m_linkRow, m_grid));
    // Mouse tracking makes the viewport receive move events with no button held, which the event
    // filter needs to follow the hovered file name.
    m_grid->setMouseTracking(true);
    // Mouse events of an item view arrive at its viewport, not the view itself, so the filter is
    // installed there.
    m_grid->viewport()->installEventFilter(this);
    for (int c = 0; c < RecordList::ColumnCount; ++c)
        m_grid->setColumnWidth(c, RecordList::columnWidth(c));
    // A stored record opens in the view; one only on the device is downloaded.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // A non-empty file cell means the row is stored locally and opens in the view; otherwise
        // the read command (code 4, the same code as the read action) is requested, but only when
        // the list has rows and a callback is set.
        if (!m_recorder.list().cell(index.row(), RecordList::ColFile).isEmpty())
            viewRecord(index.row());
        else if (!m_recorder.list().isEmpty() && startOperation)
            startOperation(4);
    });
    layout->addWidget(m_grid, 1);

    auto *bar = new QStatusBar;
    m_status = new QLabel;
    m_status->setMinimumWidth(180);
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(14);
    bar->addWidget(m_status);
    bar->addWidget(m_progress, 1);
    layout->addWidget(bar);

    // The suffix is always appended to the fixed title, so earlier suffixes never accumulate.
    connect(&m_recorder, &SignalRecorder::captionChanged, this,
            [this](const QString &suffix) { setWindowTitle(kTitle + suffix); });
}

void TOsc::createMenus(QVBoxLayout *layout)
{
    m_menuBar = new QMenuBar;
    QMenu *device = m_menuBar->addMenu(QStringLiteral("Устройство"));
    QMenu *view = m_menuBar->addMenu(QStringLiteral("Вид"));
    QMenu *format = m_menuBar->addMenu(QStringLiteral("Формат"));
    m_toolBar = new QToolBar;
    m_toolBar->setIconSize(QSize(20, 20));
    // Commands differ only in their texts, icon and the operation code handed to startOperation;
    // the actions carry no logic of their own.
    struct Command { const char *name, *menu, *tip; QStyle::StandardPixmap icon; int operation; };
    const Command commands[] = {
        {"ButRefresh", "Обновить список", "Обновить список осциллограмм", QStyle::SP_BrowserReload, 3},
        {"ButRead", "Считать осциллограммы", "Считать осциллограммы с устройства", QStyle::SP_ArrowDown, 4},
        {"ButDelete", "Удалить", "Удалить осциллограммы с устройства", QStyle::SP_TrashIcon, 5},
        {"ButStart", "Пуск осциллографа", "Запустить запись осциллограмм", QStyle::SP_MediaPlay, 6},
    };
    for (const Command &c : commands) {
        auto *action = new QAction(style()->standardIcon(c.icon), QString::fromUtf8(c.menu), this);
        action->setObjectName(QString::fromLatin1(c.name));
        action->setToolTip(QString::fromUtf8(c.tip));
        // The code is copied into the lambda by value because commands is a local array that is
        // gone by the time the action fires.
        const int operation = c.operation;
        connect(action, &QAction::triggered, this, [this, operation] {
            // startOperation is an empty std::function until the owner sets it, and calling an
            // empty one throws std::bad_function_call.
            if (startOperation)
                startOperation(operation);
        });
        device->addAction(action);
        m_toolBar->addAction(action);
        m_deviceActions.append(action);
    }
    // Viewing is not added to m_deviceActions, so the toolbar button stays usable while device
    // commands are disabled, even though the View menu that also holds it gets disabled.
    auto *preview = new QAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Просмотр"), this);
    preview->setObjectName(QStringLiteral("ButView"));
    preview->setToolTip(QStringLiteral("Просмотр выбранной осциллограммы"));
    connect(preview, &QAction::triggered, this, [this] { viewRecord(selectedRow()); });
    m_toolBar->addSeparator();
    m_toolBar->addAction(preview);
    view->addAction(preview);
    view->addAction(QStringLiteral("Очистить окно"), this, &TOsc::ClearRecordList);
    QAction *onTop = view->addAction(QStringLiteral("Всегда сверху"));
    onTop->setObjectName(QStringLiteral("OnTop"));
    onTop->setCheckable(true);
    connect(onTop, &QAction::triggered, this, [this](bool on) {
        // Changing a window flag hides a visible top-level Qt window, so show() brings it back
        // with the new flag.
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
    });
    m_onTop = onTop;
    // A QActionGroup is exclusive by default, so checking one format unchecks the others.
    auto *group = new QActionGroup(this);
    const std::tuple<const char *, ComtradeFormat::Revision, bool> forms[] = {
        {"COMTRADE 1991, ASCII", ComtradeFormat::Rev1991, false},
        {"COMTRADE 2013, BINARY", ComtradeFormat::Rev2013, true},
        {"COMTRADE 2013, ASCII", ComtradeFormat::Rev2013, false},
    };
    // The order of forms fixes the indexes setFormat uses: 0 for 1991 ASCII, 1 for 2013 binary, 2
    // for 2013 ASCII.
    for (const auto &[text, revision, binary] : forms) {
        QAction *action = format->addAction(QString::fromLatin1(text));
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, revision, binary] { chooseFormat(revision, binary); });
        m_formatActions.append(action);
    }
    // The Device and View menu actions join the list, so EnableRecorderControls also greys those
    // whole menus; the Format menu is not in it.
    m_deviceActions.append({device->menuAction(), view->menuAction()});
    layout->addWidget(m_menuBar);
    layout->addWidget(m_toolBar);
    // Runs last because setFormat indexes m_formatActions, which must already hold all three
    // actions.
    setFormat(m_recorder.format);
}

void TOsc::setFormat(const ComtradeFormat &format)
{
    m_recorder.format = format;
    // Rev1991 maps to entry 0 whatever binary says, since only an ASCII 1991 entry exists; for
    // Rev2013, binary true gives 1 and false gives 2.
    const int index = format.revision == ComtradeFormat::Rev1991 ? 0 : format.binary ? 1 : 2;
    m_formatActions[index]->setChecked(true);
}

void TOsc::chooseFormat(ComtradeFormat::Revision revision, bool binary)
{
    // Starts from the current format so fields other than revision and binary are kept, stores it
    // through setFormat, then tells the owner if a callback is set.
    ComtradeFormat f = m_recorder.format;
    f.revision = revision;
    f.binary = binary;
    setFormat(f);
    if (formatChosen)
        formatChosen(f);
}

int TOsc::selectedRow() const
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    // With no selected row the current index is used, so a cell focused by keyboard still counts;
    // -1 when neither exists.
    return rows.isEmpty() ? (m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1) : rows.first().row();
}

void TOsc::EnableRecorderControls(bool on)
{
    for (QAction *action : m_deviceActions)
        action->setEnabled(on);
}

void TOsc::showProgress(int position, int maximum)
{
    // A maximum below 1 becomes 1 so the bar never has an empty range, and the position is capped
    // to it: position 7 with maximum 0 shows as 1 of 1.
    m_progress->setMaximum(qMax(1, maximum));
    m_progress->setValue(qMin(position, qMax(1, maximum)));
}

void TOsc::showStatus(const QString &text)
{
    m_status->setText(text);
}

void TOsc::ClearRecordList()
{
    // An empty list gets an information message instead of the question; otherwise the list is
    // cleared only on an explicit Yes.
    if (m_recorder.list().isEmpty()) {
        m_dialogs.message(kCaption, QStringLiteral("Список осциллограмм пуст"), IconInformation);
        return;
    }
    if (m_dialogs.ShowDialog(kCaption, QStringLiteral("Очистить список осциллограмм?"), IconQuestion, ButtonsYes) ==
        DialogResult::Yes)
        m_recorder.clearList();
}

void TOsc::openFile(int row)
{
    // Rows without a stored file do nothing; a path the store can't resolve, or one the desktop
    // can't open, ends in a warning.
    const QString name = m_recorder.list().cell(row, RecordList::ColFile);
    if (name.isEmpty())
        return;
    const QString path = m_recorder.store().pathOf(name);
    if (path.isEmpty() || !m_desktop.openPath(path))
        m_dialogs.message(QStringLiteral("Открытие файла"), QStringLiteral("Не удалось открыть файл"), IconWarning);
}

RecordView *TOsc::viewRecord(int row)
{
    // Out-of-range rows, including -1 from selectedRow, are treated like rows with no file.
    const QString name = row >= 0 && row < m_recorder.list().count() ? m_recorder.list().cell(row, RecordList::ColFile)
                                                                      : QString();
    if (name.isEmpty()) {
        m_dialogs.message(kViewCaption, QStringLiteral("Осциллограмма не считана"), IconWarning);
        return nullptr;
    }
    ComtradeRecord record;
    QString error;
    // The record is read from the store's records folder before any window exists, so a failed
    // read shows the reader's error and creates nothing.
    if (!readComtradeRecordIn(m_recorder.store().recordsFolder(), name, &record, &error)) {
        m_dialogs.message(kViewCaption, error, IconWarning);
        return nullptr;
    }
    // The view is parented to this window and is destroyed with it; the returned pointer gives
    // access, not ownership.
    auto *window = new RecordView(this);
    window->display(std::move(record), name);
    return window;
}

void TOsc::setLinkRow(int row)
{
    // An unchanged row returns early, so mouse moves within the same cell repaint nothing.
    if (row == m_linkRow)
        return;
    const int old = m_linkRow;
    m_linkRow = row;
    // Both the old and the new file cell are repainted so the underline moves; -1 entries are
    // skipped.
    for (const int r : {old, row})
        if (r >= 0)
            m_grid->update(m_recorder.list().index(r, RecordList::ColFile));
    m_grid->viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool TOsc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
            // Move and release events share one hit test: each updates the link row, and only a
            // left-button release on a stored file name also opens it.
            const QModelIndex index = m_grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            const bool onFile = index.isValid() && index.column() == RecordList::ColFile &&
                                !m_recorder.list().cell(index.row(), RecordList::ColFile).isEmpty();
            setLinkRow(onFile ? index.row() : -1);
            if (onFile && event->type() == QEvent::MouseButtonRelease &&
                static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                openFile(index.row());
        } else if (event->type() == QEvent::Leave) {
            // Leaving the viewport drops the link so no cell stays underlined and the cursor
            // returns to an arrow.
            setLinkRow(-1);
        }
    }
    // The base filter returns false, so the grid still receives every event, including the release
    // that ends a selection.
    return QWidget::eventFilter(watched, event);
}

// The main window decides whether it opens on top; the mark follows.
void TOsc::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The mark is read back from the window's flags on each show, so it also reflects flags set by
    // others before the window appears.
    m_onTop->setChecked(windowFlags() & Qt::WindowStaysOnTopHint);
}

void TOsc::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Above 1002 pixels the connection column takes the window width minus 904: at 1200 it becomes
    // 296, at 1003 just 99; at 1002 or less it gets its default width.
    m_grid->setColumnWidth(RecordList::ColConnection,
                           width() > 1002 ? width() - 904 : RecordList::columnWidth(RecordList::ColConnection));
}

// Closing while a request of this window is outstanding cancels it.
void TOsc::closeEvent(QCloseEvent *event)
{
    m_recorder.cancelByUser();
    QWidget::closeEvent(event);
}
