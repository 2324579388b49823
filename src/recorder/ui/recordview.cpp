/*
 * Provides the record viewer window. RecordCanvas paints a PlotView that it shares by reference
 * with its RecordView; it builds a fresh RecordPlot from the current widget size for every paint
 * and hit test. Mouse, wheel, keys and the toolbar change the view only through setRange,
 * setCursorAt and stepCursor, which repaint and emit viewChanged. viewChanged makes RecordView
 * refill its value table and status text at the cursors. The table lists the analog channels
 * first, then the digital ones, and the check boxes in its first column choose which traces are
 * drawn.
 */
#include "recorder/ui/recordview.h"

#include "common/ui/helpwindow.h"
#include "recorder/fundamental.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

const QString kTitle = QStringLiteral("Просмотр осциллограммы");
constexpr double kZoomStep = 1.25;

// About four significant digits, at most three decimals (a relay shows no
// more), "." as the decimal point.
QString shortNumber(double v)
{
    if (std::isnan(v))
        return QStringLiteral("—");
    // The decimals fall as the magnitude grows: 123.456 gives "123.5", 0.01234 gives "0.012" and
    // 5000 gives "5000". QString::number always writes "." as the decimal point.
    const int magnitude = v == 0 ? 0 : int(std::floor(std::log10(std::abs(v))));
    return QString::number(v, 'f', qBound(0, 3 - magnitude, 3));
}

QString msText(double ms)
{
    return QString::number(ms, 'f', 3) + QStringLiteral(" мс");
}

} // namespace

// ---- the canvas ----

RecordCanvas::RecordCanvas(const ComtradeRecord &record, PlotView &view, QWidget *parent)
    : QWidget(parent), m_record(record), m_view(view)
{
    setObjectName(QStringLiteral("RecordCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(400, 200);
    // RecordPlot::paint fills its whole area white, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

RecordPlot RecordCanvas::plot() const
{
    return RecordPlot(m_record, m_view, rect());
}

void RecordCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    plot().paint(painter);
}

void RecordCanvas::setRange(double fromMs, double toMs)
{
    // Never closer than a few samples across the view, never beyond the record's length either side.
    const double first = m_record.msFromTrigger(0), last = m_record.msFromTrigger(m_record.samples() - 1);
    const double length = qMax(last - first, 1e-3);
    const double rate = m_record.rateAt(0);
    // At a rate of 1000 the narrowest view is 4 ms, and never more than the whole record; with no
    // rate it is a thousandth of the length.
    const double least = rate > 0 ? qMin(length, 4000.0 / rate) : length / 1000;
    double span = qBound(least, toMs - fromMs, 2 * length);
    double centre = (fromMs + toMs) / 2;
    // The centre may move at most half a record length beyond either end: for samples from 0 to
    // 100 ms it stays within -50..150.
    centre = qBound(first - length / 2, centre, last + length / 2);
    m_view.fromMs = centre - span / 2;
    m_view.toMs = centre + span / 2;
    update();
    Q_EMIT viewChanged();
}

void RecordCanvas::zoom(double factor, double aroundMs)
{
    // Both distances from aroundMs are scaled, so that moment stays under the same pixel; factors
    // below 1 zoom in.
    setRange(aroundMs - (aroundMs - m_view.fromMs) * factor, aroundMs + (m_view.toMs - aroundMs) * factor);
}

void RecordCanvas::fit()
{
    const PlotView all = PlotView::all(m_record);
    setRange(all.fromMs, all.toMs);
}

double RecordCanvas::snap(double ms) const
{
    const double us = ms * 1000 + double(m_record.triggerOffsetUs());
    int s = m_record.sampleAt(us);
    // Picks the nearer of the sample found and the next one, and a tie keeps the earlier sample.
    if (s + 1 < m_record.samples() && m_record.time[s + 1] - us < us - m_record.time[s])
        ++s;
    return m_record.msFromTrigger(s);
}

void RecordCanvas::setCursorAt(double ms, bool second)
{
    (second ? m_view.cursor2 : m_view.cursor) = snap(ms);
    update();
    Q_EMIT viewChanged();
}

void RecordCanvas::stepCursor(int samples)
{
    // Without a cursor, stepping starts at the trigger.
    const double now = m_view.cursor.value_or(0);
    // Half a microsecond is added so that a cursor sitting exactly on a sample's time is not read
    // back as the sample before it after rounding.
    const int s = m_record.sampleAt(now * 1000 + double(m_record.triggerOffsetUs()) + 0.5);
    const int to = qBound(0, s + samples, m_record.samples() - 1);
    m_view.cursor = m_record.msFromTrigger(to);
    // Keep the cursor in view.
    const double span = m_view.toMs - m_view.fromMs;
    // A cursor leaving the view recentres the range on it and keeps the span.
    if (*m_view.cursor < m_view.fromMs || *m_view.cursor > m_view.toMs)
        setRange(*m_view.cursor - span / 2, *m_view.cursor + span / 2);
    update();
    Q_EMIT viewChanged();
}

void RecordCanvas::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position().toPoint();
    m_pressFrom = m_view.fromMs;
    m_pressTo = m_view.toMs;
    m_dragging = false;
}

void RecordCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int dx = event->position().toPoint().x() - m_pressAt.x();
    // The button must move 4 px before a press counts as a drag, so a click still places the
    // cursor.
    if (!m_dragging && std::abs(dx) < 4)
        return;
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    // The shift is measured from the range at the press, not added up per event, so dragging the
    // full trace width moves the view by one span.
    const double shift = dx * (m_pressTo - m_pressFrom) / qMax(1, plot().traces().width());
    setRange(m_pressFrom - shift, m_pressTo - shift);
}

void RecordCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    unsetCursor();
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    const RecordPlot p = plot();
    // A click over the names column sets no cursor; a right click sets the second cursor, and any
    // other button the first.
    if (event->position().x() >= p.traces().left())
        setCursorAt(p.msAt(event->position().x()), event->button() == Qt::RightButton);
}

void RecordCanvas::wheelEvent(QWheelEvent *event)
{
    // A standard notch is 120 units; one notch forward gives a factor of 1/1.25 = 0.8, zooming in
    // around the time under the pointer.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    zoom(std::pow(kZoomStep, -notches), plot().msAt(event->position().x()));
    event->accept();
}

void RecordCanvas::keyPressEvent(QKeyEvent *event)
{
    // Shift makes the arrow keys move ten samples instead of one.
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    const double middle = m_view.cursor.value_or((m_view.fromMs + m_view.toMs) / 2);
    switch (event->key()) {
    case Qt::Key_Left:
        stepCursor(-step);
        break;
    case Qt::Key_Right:
        stepCursor(step);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoom(1 / kZoomStep, middle);
        break;
    case Qt::Key_Minus:
        zoom(kZoomStep, middle);
        break;
    case Qt::Key_Home:
        fit();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// ---- the window ----

RecordView::RecordView(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("RecordView"));
    setHelpPage(this, QStringLiteral("guide-recorder.md"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    resize(1200, 700);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *tools = new QToolBar;
    // The canvas is given references to this window's record and view, so every later change to
    // either is seen by it directly.
    m_canvas = new RecordCanvas(m_record, m_view);
    QAction *fit = tools->addAction(QStringLiteral("Вписать"), m_canvas, &RecordCanvas::fit);
    fit->setObjectName(QStringLiteral("FitM"));
    fit->setToolTip(QStringLiteral("Вся запись (Home)"));
    tools->addAction(QStringLiteral("Крупнее"), this, [this] {
        m_canvas->zoom(1 / kZoomStep, m_view.cursor.value_or((m_view.fromMs + m_view.toMs) / 2));
    })->setToolTip(QStringLiteral("Увеличить по времени (+, колесо мыши)"));
    tools->addAction(QStringLiteral("Мельче"), this, [this] {
        m_canvas->zoom(kZoomStep, m_view.cursor.value_or((m_view.fromMs + m_view.toMs) / 2));
    })->setToolTip(QStringLiteral("Уменьшить по времени (-, колесо мыши)"));
    tools->addSeparator();
    m_secondary = tools->addAction(QStringLiteral("Вторичные величины"));
    m_secondary->setObjectName(QStringLiteral("SecondaryM"));
    m_secondary->setCheckable(true);
    // Switching between primary and secondary values only repaints the canvas and refills the
    // table; the time range is kept.
    connect(m_secondary, &QAction::toggled, this, [this](bool on) {
        m_view.primary = !on;
        m_canvas->update();
        fillValues();
    });
    layout->addWidget(tools);

    m_values = new QTableWidget;
    m_values->setObjectName(QStringLiteral("CursorValues"));
    m_values->setColumnCount(5);
    m_values->setHorizontalHeaderLabels({QStringLiteral("Канал"), QStringLiteral("Мгновенное"),
                                         QStringLiteral("Действующее"), QStringLiteral("Угол, °"),
                                         QStringLiteral("Курсор 2")});
    m_values->verticalHeader()->hide();
    m_values->verticalHeader()->setDefaultSectionSize(20);
    m_values->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_values->setSelectionMode(QAbstractItemView::NoSelection);
    m_values->setFocusPolicy(Qt::NoFocus);
    m_values->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {110, 88, 92, 60, 88};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_values->setColumnWidth(c, widths[c]);

    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(m_canvas);
    split->addWidget(m_values);
    split->setStretchFactor(0, 1);
    split->setSizes({760, 460});
    layout->addWidget(split, 1);

    auto *bar = new QStatusBar;
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("CursorStatus"));
    bar->addWidget(m_status, 1);
    bar->addPermanentWidget(new QLabel(QStringLiteral("Курсор: левая кнопка, ←/→; второй курсор: правая кнопка; "
                                                      "колесо: масштаб; перетаскивание: сдвиг")));
    layout->addWidget(bar);
    connect(m_canvas, &RecordCanvas::viewChanged, this, &RecordView::fillValues);
    // The check box of a channel's name shows or hides its trace.
    connect(m_values, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == 0)
            applyChoice();
    });
}

bool RecordView::open(const QString &cfgPath, QString *error)
{
    ComtradeRecord record;
    if (!readComtradeRecord(cfgPath, &record, error))
        return false;
    display(std::move(record), cfgPath);
    return true;
}

void RecordView::display(ComtradeRecord record, const QString &path)
{
    m_record = std::move(record);
    m_view = PlotView::all(m_record);
    m_view.cursor = 0; // the trigger
    m_secondary->setChecked(false);
    // Without ratios the toggle is disabled, since primary and secondary values would be the same.
    m_secondary->setEnabled(m_record.hasRatios());
    m_secondary->setToolTip(m_record.hasRatios() ? QString()
                                                 : QStringLiteral("Первичные и вторичные величины записи совпадают"));
    setWindowTitle(kTitle + QStringLiteral(" - ") + QDir::toNativeSeparators(QFileInfo(path).fileName()));
    {
        // Blocked while the rows are rebuilt, so that creating the checked name items does not run
        // applyChoice once per row.
        const QSignalBlocker quiet(m_values);
        // Clearing to zero rows first throws away the old items, so every channel starts out
        // checked.
        m_values->setRowCount(0);
        m_values->setRowCount(int(m_record.analog.size() + m_record.digital.size()));
        for (int row = 0; row < m_values->rowCount(); ++row) {
            auto *name = new QTableWidgetItem;
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            name->setCheckState(Qt::Checked);
            m_values->setItem(row, 0, name);
        }
    }
    m_canvas->update();
    fillValues();
    QWidget::show();
    raise();
    activateWindow();
    m_canvas->setFocus();
}

QString RecordView::cursorText() const
{
    return m_status->text();
}

void RecordView::applyChoice()
{
    m_view.analog.clear();
    m_view.digital.clear();
    const int analog = int(m_record.analog.size());
    for (int row = 0; row < m_values->rowCount(); ++row) {
        if (m_values->item(row, 0)->checkState() != Qt::Checked)
            continue;
        // Rows map to channels by position: analog channels come first, then digital rows, whose
        // index is the row minus the analog count.
        if (row < analog)
            m_view.analog.append(row);
        else
            m_view.digital.append(row - analog);
    }
    m_canvas->update();
    fillValues();
}

void RecordView::fillValues()
{
    // Setting texts would fire itemChanged and run applyChoice; blocking prevents that.
    const QSignalBlocker quiet(m_values);
    const auto sampleOf = [this](double ms) {
        return m_record.sampleAt(ms * 1000 + double(m_record.triggerOffsetUs()) + 0.5);
    };
    const int at = sampleOf(m_view.cursor.value_or(0));
    const int at2 = m_view.cursor2 ? sampleOf(*m_view.cursor2) : -1;
    // Samples per cycle of the line frequency; 0 when the record gives no line frequency.
    const double spc = m_record.lineFreq > 0 ? m_record.rateAt(at) / m_record.lineFreq : 0;
    // Angles are shown from the first channel that has a fundamental, so that
    // the phases of a fault read directly.
    std::optional<double> reference;
    int row = 0;
    const auto set = [this](int r, int c, const QString &text) {
        QTableWidgetItem *item = m_values->item(r, c);
        if (!item)
            m_values->setItem(r, c, item = new QTableWidgetItem);
        item->setText(text);
        item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    };
    for (int c = 0; c < m_record.analog.size(); ++c, ++row) {
        const ComtradeAnalog &a = m_record.analog[c];
        const double factor = a.a * a.factor(m_view.primary);
        // Passes the samples from the first one up to and including the cursor's sample.
        const Phasor p = fundamental(a.raw.constData(), at + 1, spc);
        // The fundamental of a·x + b: b is DC and drops out, a scales.
        const double rms = p.rms * std::abs(factor);
        // A negative factor inverts the wave, which turns its phase by 180°.
        double angle = p.angle + (factor < 0 ? 180 : 0);
        if (p.valid && rms > 0 && !reference)
            reference = angle;
        // Relative to the reference and folded into -180..180: reference 30° and angle 270° give
        // remainder(240, 360) = -120. The reference channel itself shows 0, and every earlier
        // channel shows a dash because it lacks a valid non-zero fundamental.
        angle = std::remainder(angle - reference.value_or(angle), 360.0);
        const QString unit = a.unit.isEmpty() ? QString() : QLatin1Char(' ') + a.unit;
        set(row, 0, a.name);
        // The name in its trace's colour; grey while it is hidden.
        const qsizetype shown = m_view.analog.indexOf(c);
        // indexOf gives the shown position, the same index RecordPlot::analogColor uses for the
        // trace.
        m_values->item(row, 0)->setForeground(shown >= 0 ? RecordPlot::analogColor(int(shown)) : QColor(Qt::gray));
        set(row, 1, shortNumber(a.value(at, m_view.primary)) + unit);
        set(row, 2, p.valid ? shortNumber(rms) + unit : QStringLiteral("—"));
        set(row, 3, p.valid && rms > 0 ? QString::number(angle, 'f', 1) : QStringLiteral("—"));
        set(row, 4, at2 >= 0 ? shortNumber(a.value(at2, m_view.primary)) + unit : QString());
    }
    // Digital rows show the state at each cursor as 0 or 1; the RMS and angle columns stay blank.
    for (int d = 0; d < m_record.digital.size(); ++d, ++row) {
        const QByteArray &states = m_record.digital[d].states;
        set(row, 0, m_record.digital[d].name);
        set(row, 1, QString::number(int(states[at])));
        set(row, 2, QString());
        set(row, 3, QString());
        set(row, 4, at2 >= 0 ? QString::number(int(states[at2])) : QString());
    }
    // With no cursor the status reads from the trigger, and Δt is the second cursor minus the
    // first.
    QString text = QStringLiteral("Курсор: ") + msText(m_view.cursor.value_or(0));
    if (m_view.cursor2)
        text += QStringLiteral("   Курсор 2: ") + msText(*m_view.cursor2) + QStringLiteral("   Δt = ") +
                msText(*m_view.cursor2 - m_view.cursor.value_or(0));
    m_status->setText(text);
}
