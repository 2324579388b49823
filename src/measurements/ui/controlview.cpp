/*
 * Draws the breaker panel and keeps its widgets in step with the ControlPanel model. Each changed
 * signal runs refresh, which sets the command buttons' enabled states and the countdown text, then
 * updates the SWITCH rows and repaints the breaker picture. Clicks go straight to
 * MeasurementDevice for select, on, off and the choices. The two reset buttons go through the
 * startOperation callback instead.
 */
#include "measurements/ui/controlview.h"

#include "common/ui/fonts.h"
#include "measurements/controlpanel.h"
#include "measurements/device/measurementdevice.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const QPoint kPictureAt(30, 13);
// This offset puts the 51 × 51 state picture between the cabinet's two vertical lines, which break
// from y 84 to 135. Its contact at x 19 + 25 = 44 lands on their axis.
const QPoint kStateAt(19, 84); // inside the background picture
// The rows start below the cabinet, which ends at 13 + 239 = 252.
constexpr int kRowsTop = 270;
// Of these codes, the reset buttons send 14 and 15 to startOperation.
constexpr int kOperationControl = 13, kOperationRelays = 14, kOperationLeds = 15;

// Status 0 is green, 1 is yellow and any other value is red.
QColor indicatorColour(int status)
{
    switch (status) {
    case 0: return QColor(0, 160, 0);
    case 1: return QColor(255, 220, 0);
    default: return QColor(220, 0, 0);
    }
}

} // namespace

QImage breakerImage(const QString &name)
{
    if (name == QLatin1String("SWFON")) {
        // The cell: a grey cabinet with the bus above and the cable below.
        QImage image(89, 239, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::darkGray, 2));
        p.setBrush(QColor(225, 225, 225));
        p.drawRoundedRect(QRectF(2, 2, 85, 235), 6, 6);
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(44, 10, 44, 84);
        p.drawLine(44, 135, 44, 228);
        p.drawLine(24, 10, 64, 10);
        p.drawLine(34, 228, 54, 228);
        p.drawLine(38, 233, 50, 233);
        return image;
    }
    QImage image(51, 51, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // "SW2ON" and "SW2OFF" draw the closed and open contacts on an orange-yellow field with a
    // diagonal. Any name not matched, "SWOFF" included, draws the open contact on green.
    const bool closed = name == QLatin1String("SWON") || name == QLatin1String("SW2ON");
    const bool fault = name == QLatin1String("SW2ON") || name == QLatin1String("SW2OFF");
    const QColor fill = name == QLatin1String("SWNONE") ? QColor(160, 160, 160)
                        : fault                         ? QColor(255, 200, 0)
                        : closed                        ? QColor(220, 0, 0)
                                                        : QColor(0, 170, 0);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(fill);
    p.drawRect(QRectF(3, 3, 45, 45));
    p.setPen(QPen(Qt::white, 4));
    // The unknown state draws a "?" with a thinner pen instead of a contact.
    if (name == QLatin1String("SWNONE")) {
        p.setPen(QPen(Qt::white, 2));
        p.setFont(fonts::points(fonts::Family::Arial, 20, true));
        p.drawText(QRect(3, 3, 45, 45), Qt::AlignCenter, QStringLiteral("?"));
    } else if (closed) {
        p.drawLine(25, 8, 25, 43); // the contact bridges the gap
    } else {
        p.drawLine(25, 43, 12, 12); // the contact stands open
    }
    if (fault) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(8, 8, 43, 43);
    }
    return image;
}

ControlView::ControlView(MeasurementDevice &device, QWidget *parent)
    : QWidget(parent), m_device(device), m_panel(device.panel)
{
    setObjectName(QStringLiteral("ControlView"));
    setMinimumWidth(262);
    m_select = commandButton("ButSel", QStringLiteral("ВЫБОР"), 20);
    m_on = commandButton("ButOn", QStringLiteral("ВКЛ"), 60);
    m_off = commandButton("ButOff", QStringLiteral("ОТКЛ"), 100);
    m_delay = new QLabel(this);
    m_delay->setObjectName(QStringLiteral("DelayLab"));
    m_delay->setGeometry(130, 140, 100, 20);
    m_relays = commandButton("ButConfirmRel", QStringLiteral("СБРОС ФИКСАЦИИ"), 175);
    m_relays->setToolTip(QStringLiteral("Сброс фиксации срабатывания выходных реле"));
    m_leds = commandButton("ButConfirmLed", QStringLiteral("СБРОС ИНДИКАЦИИ"), 215);
    m_leds->setToolTip(QStringLiteral("Сброс фиксации срабатывания светодиодных индикаторов"));
    // The two reset buttons are wider than commandButton makes them, so they start 8 pixels
    // further left.
    for (QPushButton *b : {m_relays, m_leds})
        b->setGeometry(122, b->y(), 136, 30);
    connect(m_select, &QPushButton::clicked, this, [this] { m_device.Select(); });
    connect(m_on, &QPushButton::clicked, this, [this] { m_device.SwitchBreaker(true); });
    connect(m_off, &QPushButton::clicked, this, [this] { m_device.SwitchBreaker(false); });
    connect(m_relays, &QPushButton::clicked, this, [this] {
        if (startOperation)
            startOperation(kOperationRelays);
    });
    connect(m_leds, &QPushButton::clicked, this, [this] {
        if (startOperation)
            startOperation(kOperationLeds);
    });
    // The refresh below fills the buttons and rows before the panel's first change.
    connect(&m_panel, &ControlPanel::changed, this, &ControlView::refresh);
    refresh();
}

QPushButton *ControlView::commandButton(const char *name, const QString &text, int top)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(130, top, 90, 30);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void ControlView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(kPictureAt, breakerImage(QStringLiteral("SWFON")));
    p.drawImage(kPictureAt + kStateAt, breakerImage(ControlPanel::breakerPicture(m_panel.breaker)));
}

void ControlView::refresh()
{
    m_on->setEnabled(m_panel.onEnabled);
    m_off->setEnabled(m_panel.offEnabled);
    // Select stays clickable while a select command is pending, even when selectEnabled is false.
    m_select->setEnabled(m_panel.selectEnabled || m_panel.pending.kind == PendingCommand::Select);
    m_relays->setEnabled(m_panel.relaysEnabled);
    m_leds->setEnabled(m_panel.ledsEnabled);
    m_delay->setText(m_panel.delayText());
    rebuildRows();
    update();
}

// The rows as the panel shows them: created once, their state set each time.
void ControlView::rebuildRows()
{
    const QList<TSWMask> &masks = m_device.board.description.switches;
    // Row widgets are kept and reused by SWITCH index, and they are deleted only when the panel
    // has no rows at all.
    if (m_panel.rows().isEmpty() && !m_rowWidgets.isEmpty()) {
        qDeleteAll(m_rowWidgets);
        m_rowWidgets.clear();
    }
    int top = kRowsTop;
    for (const ControlRow &row : m_panel.rows()) {
        // Rows whose index has no mask in the description are skipped.
        if (row.index >= masks.size())
            continue;
        const TSWMask &m = masks[row.index];
        QWidget *w = m_rowWidgets.value(row.index);
        if (m.type == QLatin1String("str")) {
            auto *label = qobject_cast<QLabel *>(w);
            if (!label) {
                label = new QLabel(m.name, this);
                QFont f = label->font();
                f.setPointSize(10);
                f.setBold(true);
                label->setFont(f);
                label->adjustSize();
                m_rowWidgets.insert(row.index, label);
            }
            // Headings are centred on x 117 and advance by their own height plus 10.
            label->move(117 - label->width() / 2, top + 2);
            label->show();
            top += label->height() + 10;
        } else if (m.type == QLatin1String("sel")) {
            auto *box = qobject_cast<QGroupBox *>(w);
            // Each choice takes 26 pixels, plus 34 for the title and margins, so three choices
            // give 112.
            const int height = 34 + 26 * int(m.buttons.size());
            if (!box) {
                box = new QGroupBox(m.name, this);
                QFont f = fonts::points(fonts::Family::Arial, 10, true);
                f.setItalic(true);
                box->setFont(f);
                for (int j = 0; j < m.buttons.size(); ++j) {
                    auto *b = new QPushButton(m.buttons[j].name, box);
                    b->setGeometry(10, 26 * (j + 1) - 2, 200, 26);
                    b->setCursor(Qt::PointingHandCursor);
                    b->setFont(fonts::points(fonts::Family::Arial, 10));
                    const int index = row.index;
                    // index and j are captured by value, so each button sends its own pair to
                    // Choose.
                    connect(b, &QPushButton::clicked, this, [this, index, j] { m_device.Choose(index, j); });
                }
                m_rowWidgets.insert(row.index, box);
            }
            box->setGeometry(5, top, 220, height);
            const QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
            for (int j = 0; j < buttons.size(); ++j) {
                // The active choice is flat, bold and navy while the others are grey. All of them
                // follow the row's buttonsEnabled.
                const bool active = j == m_panel.activeChoice(row.index);
                buttons[j]->setEnabled(row.buttonsEnabled);
                buttons[j]->setFlat(active);
                QFont f = buttons[j]->font();
                f.setBold(active);
                buttons[j]->setFont(f);
                buttons[j]->setStyleSheet(active ? QStringLiteral("color: navy") : QStringLiteral("color: grey"));
            }
            box->show();
            top += height + 5;
        } else {
            auto *label = qobject_cast<QLabel *>(w);
            if (!label) {
                label = new QLabel(m.name, this);
                label->setAlignment(Qt::AlignCenter);
                label->setFrameStyle(QFrame::Panel | QFrame::Raised);
                label->setAutoFillBackground(true);
                m_rowWidgets.insert(row.index, label);
            }
            label->setGeometry(5, top, 220, 27);
            const bool lit = m_panel.isLit(row.index);
            QFont f = label->font();
            f.setPointSize(10);
            f.setBold(lit);
            label->setFont(f);
            // A lit indicator is bold on its status colour, with grey text on yellow and white
            // text otherwise. An unlit one shows silver text on the window colour.
            const QString text = !lit ? QStringLiteral("silver") : m.status == 1 ? QStringLiteral("grey")
                                                                                 : QStringLiteral("white");
            const QString back = lit ? indicatorColour(m.status).name() : QStringLiteral("palette(window)");
            label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; }").arg(text, back));
            label->show();
            top += 27 + 5;
        }
    }
    // The minimum height lets the enclosing scroll area reach the last row.
    setMinimumHeight(top + 10);
}
