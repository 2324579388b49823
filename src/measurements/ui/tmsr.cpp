/*
 * Builds the measurement window: a toolbar and menus over up to three columns. The columns hold
 * the measurement rows, a shared panel showing either the vector diagram or the control panel, and
 * the checks with the device clock. MeasurementBoard signals drive the widgets, rebuilding them
 * when rows or checks change and refreshing texts and colours when values change. Each refresh
 * first rebuilds if the widget count no longer matches the model. User actions go to
 * MeasurementDevice and the board. Auto reading, operations, map saving and sounds go through
 * callbacks, and each is tested before it is called.
 */
#include "measurements/ui/tmsr.h"

#include "common/dialogservice.h"
#include "common/ui/helpwindow.h"
#include "measurements/device/measurementdevice.h"
#include "measurements/ui/controlview.h"
#include "measurements/ui/msrdialogs.h"
#include "measurements/ui/vectorview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// Every measurement and check row is 35 pixels high, and row positions are multiples of it.
constexpr int kRowHeight = 35;
constexpr int kMsrWidth = 460, kCtrWidth = 270, kArrowWidth = 300; // the control panel needs 262
// This is the operation code of the clock's synchronise button.
constexpr int kOperationClock = 12;

// adjustSize after the move sizes the label to its text.
QLabel *label(const QString &text, QWidget *parent, int x, int y = 8)
{
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// The field is read-only and takes no focus, so it only displays values.
QLineEdit *field(QWidget *parent, const char *name, int x, int width, int y = 6)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    f->setReadOnly(true);
    f->setGeometry(x, y, width, 22);
    f->setFocusPolicy(Qt::NoFocus);
    return f;
}

void setBackground(QLineEdit *f, quint32 rgb)
{
    // 0: the system window colour (no alarm).
    f->setStyleSheet(rgb == 0 ? QString() : QStringLiteral("QLineEdit { background: %1; }").arg(QColor::fromRgb(rgb).name()));
}

// Builds a framed column with a bold centred heading over content that takes the spare height.
// caption returns the heading so its text can be changed later.
QWidget *panel(const QString &heading, QWidget *content, QWidget *parent, QLabel **caption = nullptr)
{
    auto *frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *title = new QLabel(heading, frame);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(content, 1);
    if (caption)
        *caption = title;
    return frame;
}

} // namespace

TMsr::TMsr(MeasurementDevice &device, DialogService &dialogs, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_device(device), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TMsr"));
    setHelpPage(this, QStringLiteral("guide-measurements.md"));
    setWindowTitle(device.caption());
    createActions();

    auto *central = new QWidget(this);
    auto *columns = new QHBoxLayout(central);
    columns->setContentsMargins(2, 2, 2, 2);

    // Measurements: headings, then the rows.
    auto *msrBox = new QWidget(central);
    auto *msrLayout = new QVBoxLayout(msrBox);
    msrLayout->setContentsMargins(0, 0, 0, 0);
    auto *headings = new QWidget(msrBox);
    headings->setFixedHeight(36);
    // The headings are placed over the row columns that rebuildRows builds.
    label(QStringLiteral("№"), headings, 5, 10);
    label(QStringLiteral("Параметр"), headings, 30, 10);
    label(QStringLiteral("Первичное\nзначение"), headings, 110, 2);
    label(QStringLiteral("Вторичное\nзначение"), headings, 245, 2);
    label(QStringLiteral("φ"), headings, 365, 10);
    m_all = new QCheckBox(QStringLiteral("Всё"), headings);
    m_all->move(405, 8);
    // "Всё" sets the vector mark of every row on the board.
    connect(m_all, &QCheckBox::clicked, this, [this](bool on) { m_device.board.setAllVectorChecked(on); });
    msrLayout->addWidget(headings);
    m_msrRows = new QWidget;
    m_msrScroll = new QScrollArea(msrBox);
    m_msrScroll->setWidget(m_msrRows);
    // The scroll area does not resize the rows widget. rebuildRows sets its height from the
    // visible rows, and that height is what scrolls.
    m_msrScroll->setWidgetResizable(false);
    m_msrRows->resize(kMsrWidth, 10);
    // Context menus that reach the scroll area open the row menu with no row selected.
    m_msrScroll->installEventFilter(this);
    msrLayout->addWidget(m_msrScroll, 1);
    m_soundOff = new QPushButton(QStringLiteral("КВИТИРОВАТЬ"), msrBox);
    m_soundOff->setObjectName(QStringLiteral("ButSoundOff"));
    m_soundOff->setEnabled(false);
    // Acknowledging changes the alarm state, so the rows are refreshed at once.
    connect(m_soundOff, &QPushButton::clicked, this, [this] {
        m_device.board.acknowledge();
        refreshRows();
    });
    msrLayout->addWidget(m_soundOff);
    columns->addWidget(panel(QStringLiteral("ИЗМЕРЕНИЕ"), msrBox, central), 0);
    msrBox->setMinimumWidth(kMsrWidth + 24);

    // Vector diagram or control panel.
    m_stack = new QStackedWidget;
    m_vector = new VectorView(device.board, m_stack);
    m_control = new ControlView(device, m_stack);
    // The window's startOperation is read at call time, so it can be set after construction.
    m_control->startOperation = [this](int code) {
        if (startOperation)
            startOperation(code);
    };
    auto *controlScroll = new QScrollArea;
    controlScroll->setWidget(m_control);
    controlScroll->setWidgetResizable(true);
    // Page 0 is the diagram and page 1 the control panel, and showVector and showControl rely on
    // this order.
    m_stack->addWidget(m_vector);
    m_stack->addWidget(controlScroll);
    m_arrowPanel = panel(QStringLiteral("ВЕКТОРНАЯ ДИАГРАММА"), m_stack, central, &m_arrowCaption);
    m_arrowPanel->setMinimumWidth(kArrowWidth);
    // Both side panels start hidden, matching the false flags set on the device at the end of the
    // constructor.
    m_arrowPanel->hide();
    columns->addWidget(m_arrowPanel, 1);

    // Checks and the clock.
    m_ctrRows = new QWidget;
    m_ctrRows->resize(kCtrWidth - 10, 10);
    m_ctrScroll = new QScrollArea;
    m_ctrScroll->setWidget(m_ctrRows);
    m_ctrPanel = panel(QStringLiteral("КОНТРОЛЬ"), m_ctrScroll, central);
    m_ctrPanel->setMinimumWidth(kCtrWidth);
    m_ctrPanel->hide();
    columns->addWidget(m_ctrPanel, 0);
    setCentralWidget(central);
    resize(570, 520);

    MeasurementBoard &board = device.board;
    connect(&board, &MeasurementBoard::rowsChanged, this, &TMsr::rebuildRows);
    // valuesChanged refreshes both lists. A clock change rebuilds the checks, since the clock
    // panel is built only when a date is known.
    connect(&board, &MeasurementBoard::valuesChanged, this, &TMsr::refreshRows);
    connect(&board, &MeasurementBoard::checksChanged, this, &TMsr::rebuildChecks);
    connect(&board, &MeasurementBoard::valuesChanged, this, &TMsr::refreshChecks);
    connect(&board, &MeasurementBoard::clockChanged, this, &TMsr::rebuildChecks);
    connect(&device, &MeasurementDevice::diagramChanged, m_vector, &VectorView::DrawVectorDiagram);
    connect(&device, &MeasurementDevice::captionChanged, this, &QWidget::setWindowTitle);
    connect(&device, &MeasurementDevice::indicatorChanged, this, [this](bool on) {
        m_led->setStyleSheet(on ? QStringLiteral("background: red; border-radius: 7px;")
                                : QStringLiteral("background: #600000; border-radius: 7px;"));
    });
    connect(&device, &MeasurementDevice::autoReadControlsEnabled, this, [this](bool on) {
        m_startMsr->setEnabled(on);
        m_autoReadM->setEnabled(on);
    });
    // When the device refuses the control panel, the diagram takes its place and both control
    // switches are disabled.
    connect(&device, &MeasurementDevice::controlPanelRefused, this, [this] {
        showVector(true);
        m_swich->setEnabled(false);
        m_swichM->setEnabled(false);
    });
    device.checksShown = false;
    device.controlShown = false;
}

void TMsr::createActions()
{
    QToolBar *bar = addToolBar(QStringLiteral("Измерение"));
    bar->setMovable(false);
    // Makes one toolbar button with an object name, text, hint and optional toggling.
    auto tool = [&](const char *name, const QString &text, const QString &hint, bool checkable) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setCheckable(checkable);
        bar->addWidget(b);
        return b;
    };
    m_getMsr = tool("ButGetMsr", QStringLiteral("Считать"), QStringLiteral("Считать значения"), false);
    m_startMsr = tool("ButStartMsr", QStringLiteral("Авто"), QStringLiteral("Авто считывание значений"), true);
    m_led = new QLabel(bar);
    m_led->setObjectName(QStringLiteral("MsrAutoLed"));
    m_led->setFixedSize(14, 14);
    m_led->setStyleSheet(QStringLiteral("background: #600000; border-radius: 7px;"));
    bar->addWidget(m_led);
    bar->addSeparator();
    m_arrow = tool("ButArrow", QStringLiteral("Диаграмма"), QStringLiteral("Векторная диаграмма"), true);
    m_swich = tool("ButSwich", QStringLiteral("Управление"), QStringLiteral("Управление"), true);
    m_ctr = tool("ButCtr", QStringLiteral("Контроль"), QStringLiteral("Контроль"), true);

    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    m_readFileM = file->addAction(QStringLiteral("Обновить конфигурацию"), this, [this] { m_device.ReadDescription(); });
    m_saveRepM = file->addAction(QStringLiteral("Сохр. карту памяти"), this, [this] {
        if (saveMap)
            saveMap();
    });
    QMenu *dev = menuBar()->addMenu(QStringLiteral("Устройство"));
    m_readM = dev->addAction(QStringLiteral("Считать"), this, [this] { m_device.PollMeasurements(); });
    m_autoReadM = dev->addAction(QStringLiteral("Авто Обновление"), this, &TMsr::ToggleMeasurementAutoRead);
    m_autoReadM->setCheckable(true);
    QMenu *view = menuBar()->addMenu(QStringLiteral("Вид"));
    m_vektorM = view->addAction(QStringLiteral("Векторная диаграмма"));
    m_swichM = view->addAction(QStringLiteral("Управление"));
    m_controlM = view->addAction(QStringLiteral("Контроль"));
    for (QAction *a : {m_vektorM, m_swichM, m_controlM})
        a->setCheckable(true);
    m_clearM = view->addAction(QStringLiteral("Очистить окно"), this, [this] { m_device.ClearMeasurementWindow(); });
    m_onTopM = view->addAction(QStringLiteral("Всегда сверху"));
    m_onTopM->setCheckable(true);
    // Changing a window flag on a shown widget hides it in Qt, so show is called again.
    connect(m_onTopM, &QAction::toggled, this, [this](bool on) {
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
    });

    connect(m_getMsr, &QToolButton::clicked, this, [this] { m_device.PollMeasurements(); });
    connect(m_startMsr, &QToolButton::clicked, this, &TMsr::ToggleMeasurementAutoRead);
    // Toolbar buttons toggle by reading the matching menu action, which holds the current state.
    // The menu actions pass their new checked state directly.
    connect(m_arrow, &QToolButton::clicked, this, [this] { showVector(!m_vektorM->isChecked()); });
    connect(m_vektorM, &QAction::triggered, this, [this](bool on) { showVector(on); });
    connect(m_swich, &QToolButton::clicked, this, [this] { showControl(!m_swichM->isChecked()); });
    connect(m_swichM, &QAction::triggered, this, [this](bool on) { showControl(on); });
    connect(m_ctr, &QToolButton::clicked, this, [this] { showChecks(!m_controlM->isChecked()); });
    connect(m_controlM, &QAction::triggered, this, [this](bool on) { showChecks(on); });
}

void TMsr::ToggleMeasurementAutoRead()
{
    // Without an autoReadOn callback the state reads as off, so the toggle then always turns
    // reading on.
    const bool on = !(autoReadOn && autoReadOn());
    if (setAutoRead)
        setAutoRead(on);
    autoReadChanged(on);
}

void TMsr::autoReadChanged(bool on)
{
    m_startMsr->setChecked(on);
    m_autoReadM->setChecked(on);
    // The stored flag is applied again, because the reading state changes what is enabled.
    setControlsEnabled(m_controls);
}

void TMsr::setControlsEnabled(bool enabled)
{
    m_controls = enabled;
    // Manual reading, clearing and re-reading the description are allowed only while controls are
    // enabled and auto reading is off. Re-reading the description is also refused in Modbus mode.
    // The control switch depends on Modbus mode alone.
    const bool reading = enabled && !(autoReadOn && autoReadOn());
    m_getMsr->setEnabled(reading);
    m_readM->setEnabled(reading);
    m_clearM->setEnabled(reading);
    m_readFileM->setEnabled(reading && !(modbusMode && modbusMode()));
    const bool modbus = modbusMode && modbusMode();
    m_swich->setEnabled(modbus);
    m_swichM->setEnabled(modbus);
}

void TMsr::showVector(bool on)
{
    m_vektorM->setChecked(on);
    m_arrow->setChecked(on);
    // Diagram and control share one panel, so showing the diagram unchecks the control switch and
    // clears controlShown, even when on is false.
    m_swichM->setChecked(false);
    m_swich->setChecked(false);
    m_device.controlShown = false;
    m_arrowCaption->setText(QStringLiteral("ВЕКТОРНАЯ ДИАГРАММА"));
    m_stack->setCurrentIndex(0);
    m_arrowPanel->setVisible(on);
    fitWidth();
    m_vector->DrawVectorDiagram();
}

void TMsr::showControl(bool on)
{
    m_swichM->setChecked(on);
    m_swich->setChecked(on);
    m_vektorM->setChecked(false);
    m_arrow->setChecked(false);
    m_device.controlShown = on;
    m_arrowCaption->setText(QStringLiteral("УПРАВЛЕНИЕ"));
    m_stack->setCurrentIndex(1);
    m_arrowPanel->setVisible(on);
    fitWidth();
}

void TMsr::showChecks(bool on)
{
    m_controlM->setChecked(on);
    m_ctr->setChecked(on);
    m_device.checksShown = on;
    m_ctrPanel->setVisible(on);
    fitWidth();
}

void TMsr::fitWidth()
{
    // A maximized window keeps its size.
    if (isMaximized())
        return;
    // The base width is 500, plus 310 for the side panel and 280 for the checks, so all three give
    // 1090.
    int w = kMsrWidth + 40;
    if (m_arrowPanel->isVisible())
        w += kArrowWidth + 10;
    if (m_ctrPanel->isVisible())
        w += kCtrWidth + 10;
    setMinimumWidth(w);
    resize(w, height());
}

// The rows were created or removed: the widgets follow the model.
void TMsr::rebuildRows()
{
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    const QList<MeasurementRow> &rows = m_device.board.rows();
    int shown = 0;
    for (int i = 0; i < rows.size(); ++i) {
        auto *w = new QWidget(m_msrRows);
        w->setObjectName(QStringLiteral("MsrRow%1").arg(i));
        // Hidden rows still get widgets so that indices match the board, but only visible rows
        // take a slot. With row 1 hidden, row 2 sits at y 35.
        w->setGeometry(0, kRowHeight * shown, kMsrWidth, kRowHeight);
        label(QString(), w, 5)->setObjectName(QStringLiteral("Number"));
        label(rows[i].values.name, w, 30)->setObjectName(QStringLiteral("Name"));
        QLineEdit *primary = field(w, "Primary", 100, 100);
        // Filters on the primary field, the swatch and the row itself feed the context menu and
        // colour clicks in eventFilter.
        primary->installEventFilter(this);
        label(rows[i].values.unit1, w, 202)->setObjectName(QStringLiteral("Unit1"));
        field(w, "Secondary", 250, 55);
        label(rows[i].values.unit2, w, 307)->setObjectName(QStringLiteral("Unit2"));
        field(w, "Angle", 350, 45);
        auto *check = new QCheckBox(w);
        check->setObjectName(QStringLiteral("Vector"));
        check->move(412, 9);
        connect(check, &QCheckBox::clicked, this, [this, i](bool on) { m_device.board.setVectorChecked(i, on); });
        auto *swatch = new QLabel(w);
        swatch->setObjectName(QStringLiteral("Colour"));
        swatch->setGeometry(432, 10, 16, 16);
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->installEventFilter(this);
        w->installEventFilter(this);
        w->setVisible(rows[i].visible);
        if (rows[i].visible)
            ++shown;
        m_rowWidgets.append(w);
    }
    m_msrRows->resize(kMsrWidth, qMax(10, kRowHeight * shown));
    m_all->setChecked(false);
    refreshRows();
}

void TMsr::refreshRows()
{
    const QList<MeasurementRow> &rows = m_device.board.rows();
    // A count mismatch triggers a rebuild, and the rebuild calls back here once the counts agree.
    if (rows.size() != m_rowWidgets.size()) {
        rebuildRows();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        const MeasurementRow &r = rows[i];
        QWidget *w = m_rowWidgets[i];
        // The number label is resized after each change so that longer numbers fit.
        w->findChild<QLabel *>(QStringLiteral("Number"))->setText(QString::number(r.number) + QLatin1Char('.'));
        w->findChild<QLabel *>(QStringLiteral("Number"))->adjustSize();
        auto *primary = w->findChild<QLineEdit *>(QStringLiteral("Primary"));
        primary->setText(r.values.primary);
        // A row with no alarm keeps the default background, and the white flag replaces the alarm
        // colour with kWhiteRgb.
        setBackground(primary, r.alarmState == 0 ? 0 : r.white ? kWhiteRgb : alarmColor(r.alarmState));
        w->findChild<QLineEdit *>(QStringLiteral("Secondary"))->setText(r.values.secondary);
        w->findChild<QLineEdit *>(QStringLiteral("Angle"))->setText(r.values.angle);
        auto *check = w->findChild<QCheckBox *>(QStringLiteral("Vector"));
        // Only rows with an angle can be marked for the diagram.
        check->setEnabled(r.hasAngle());
        check->setChecked(r.vectorChecked);
        w->findChild<QLabel *>(QStringLiteral("Colour"))
            ->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray;").arg(QColor::fromRgb(r.color).name()));
    }
    m_soundOff->setEnabled(m_device.board.acknowledgeEnabled());
    m_vector->update();
}

void TMsr::rebuildChecks()
{
    // Deletes every check row and the clock panel. m_date and m_time are cleared so refreshChecks
    // never touches deleted fields.
    qDeleteAll(m_ctrRows->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_checkFields.clear();
    m_date = m_time = nullptr;
    const QList<CheckRow> &checks = m_device.board.checks();
    for (int i = 0; i < checks.size(); ++i) {
        auto *w = new QWidget(m_ctrRows);
        w->setGeometry(0, kRowHeight * i, kCtrWidth - 20, kRowHeight);
        label(QString::number(i + 1) + QLatin1Char('.'), w, 5);
        // The name is cut to 118 pixels, and the tool tip shows it in full.
        QLabel *name = label(checks[i].name, w, 30);
        name->setFixedWidth(118);
        name->setToolTip(checks[i].name);
        m_checkFields.append(field(w, "Value", 150, 100));
        // Children added to a widget that is already shown stay hidden until they are shown.
        w->show();
    }
    int height = kRowHeight * int(checks.size());
    // The clock panel exists only when the board has a date. With 5 checks, its two lines are
    // numbered 6 and 7.
    if (!m_device.board.clockDate.isEmpty()) {
        // The clock continues the numbering below the last check.
        auto *clock = new QWidget(m_ctrRows);
        clock->setObjectName(QStringLiteral("ClockPanel"));
        const int n = int(checks.size());
        clock->setGeometry(0, kRowHeight * n + 4, kCtrWidth - 20, 90);
        label(QString::number(n + 1) + QLatin1Char('.'), clock, 5, 8);
        label(QString::number(n + 2) + QLatin1Char('.'), clock, 5, 32);
        label(QStringLiteral("Дата"), clock, 30, 8);
        label(QStringLiteral("Время"), clock, 30, 32);
        m_date = field(clock, "Date", 150, 100, 5);
        m_time = field(clock, "Time", 150, 100, 29);
        auto *sync = new QPushButton(QStringLiteral("Синхронизировать с ПК"), clock);
        sync->setObjectName(QStringLiteral("ButSync"));
        sync->setGeometry(50, 57, 160, 25);
        sync->setCursor(Qt::PointingHandCursor);
        connect(sync, &QPushButton::clicked, this, [this] {
            if (startOperation)
                startOperation(kOperationClock);
        });
        clock->show();
        // The panel's 90 pixels plus its 4-pixel gap.
        height += 94;
    }
    m_ctrRows->resize(kCtrWidth - 20, qMax(10, height));
    refreshChecks();
}

void TMsr::refreshChecks()
{
    const QList<CheckRow> &checks = m_device.board.checks();
    if (checks.size() != m_checkFields.size()) {
        rebuildChecks();
        return;
    }
    for (int i = 0; i < checks.size(); ++i)
        m_checkFields[i]->setText(checks[i].value);
    // The date and time fields exist only with the clock panel.
    if (m_date) {
        m_date->setText(m_device.board.clockDate);
        m_time->setText(m_device.board.clockTime);
    }
}

void TMsr::systemTick()
{
    // The device's tick returns either a sound name to play or an empty text.
    const QString sound = m_device.systemTick();
    if (!sound.isEmpty() && playSound)
        playSound(sound);
}

bool TMsr::eventFilter(QObject *watched, QEvent *event)
{
    // row is set when a child of a row widget was hit, and own when the row widget itself was.
    // Both are -1 for the scroll area, whose menu then offers no alarms.
    const int row = m_rowWidgets.indexOf(qobject_cast<QWidget *>(watched->parent()));
    const int own = m_rowWidgets.indexOf(qobject_cast<QWidget *>(watched));
    if (event->type() == QEvent::ContextMenu && (row >= 0 || own >= 0 || watched == m_msrScroll)) {
        const bool onPrimary = watched->objectName() == QLatin1String("Primary");
        rowMenu(row >= 0 ? row : own, onPrimary, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    // A click on a row's swatch opens a colour picker, and only the 24 colour bits are stored. The
    // click is consumed even when the picker is cancelled.
    if (event->type() == QEvent::MouseButtonPress && row >= 0 && watched->objectName() == QLatin1String("Colour")) {
        const QColor c = QColorDialog::getColor(QColor::fromRgb(m_device.board.rows()[row].color), this);
        if (c.isValid()) {
            m_device.board.setColor(row, c.rgb() & 0xFFFFFF);
            m_vector->DrawVectorDiagram();
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMsr::rowMenu(int row, bool onPrimary, const QPoint &at)
{
    QMenu menu(this);
    QAction *channels = menu.addAction(QStringLiteral("Выбор каналов"), this, &TMsr::SelectChannels);
    channels->setEnabled(!m_device.board.rows().isEmpty());
    QAction *alarms = menu.addAction(QStringLiteral("Сигнализация"), this, [this, row] { EditAlarms(row); });
    // Alarms can be edited only from a row's primary field.
    alarms->setEnabled(onPrimary && row >= 0);
    menu.exec(at);
}

void TMsr::EditAlarms(int row)
{
    if (row < 0 || row >= m_device.board.rows().size())
        return;
    m_device.board.alarmEditorOpened(row);
    // The row is copied because exec runs a nested event loop in which the board may change its
    // rows. For the same reason the index is checked again before the limits are stored.
    const MeasurementRow r = m_device.board.rows()[row];
    AlarmDialog dialog(r.values.name, r.values.unit1, r.alarms, m_dialogs, this);
    dialog.playSound = playSound;
    if (dialog.exec() == QDialog::Accepted && row < m_device.board.rows().size())
        m_device.board.setAlarms(row, dialog.limits());
}

void TMsr::SelectChannels()
{
    QStringList labels;
    QList<bool> visible;
    for (const MeasurementRow &r : m_device.board.rows()) {
        // Each box shows the row's name with its unit in brackets.
        labels.append(r.values.name + QStringLiteral(" (") + r.values.unit1 + QLatin1Char(')'));
        visible.append(r.visible);
    }
    ChannelDialog dialog(labels, visible, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_device.board.setVisibility(dialog.visible());
    // The view returns to the top after visibility changes.
    m_msrScroll->ensureVisible(0, 0);
    m_vector->DrawVectorDiagram();
}

void TMsr::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    setControlsEnabled(m_controls);
    // If auto reading ran when the window was closed, reopening restarts it once, unless it is
    // already on.
    if (m_remembered && setAutoRead && !(autoReadOn && autoReadOn())) {
        m_remembered = false;
        ToggleMeasurementAutoRead();
    }
}

void TMsr::closeEvent(QCloseEvent *event)
{
    // Closing remembers whether auto reading ran, stops it, clears its marks and closes the device
    // before closed is emitted.
    m_remembered = autoReadOn && autoReadOn();
    if (m_remembered && setAutoRead)
        setAutoRead(false);
    autoReadChanged(false);
    m_device.close();
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}
