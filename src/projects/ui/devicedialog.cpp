/*
 * Builds the "Выбор устройства" dialog in two forms that share the frame and buttons made by
 * build(): a list of type names, or a serial number and order code entry. WidgetDeviceChooser runs
 * each form modally and turns the result into the DeviceChooser answers: empty text on cancel,
 * otherwise the chosen type, or the number entry with order.code updated. All controls sit at
 * fixed pixel positions.
 */
#include "projects/ui/devicedialog.h"

#include "projects/ui/listsel.h"

#include "common/ui/fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// The window is 240 by 270 with its frame; controls sit in the client area.
constexpr int kClientWidth = 224;
constexpr int kClientHeight = 240;
// The button row is counted from the outer height of 270.
constexpr int kButtonTop = 270 - 62;

// Places a label at fixed coordinates and sizes it to its text; the parent widget owns it.
QLabel *label(QWidget *parent, const QString &text, int left, int top, const QFont &font)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->move(left, top);
    l->adjustSize();
    return l;
}

} // namespace

void DeviceDialog::build(QWidget *owner)
{
    setWindowTitle(QStringLiteral("Выбор устройства"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("DeviceDialog"));
    // A fixed client size keeps the hand-placed controls where they are.
    setFixedSize(kClientWidth, kClientHeight);
    m_yes = new QPushButton(QStringLiteral("Да"), this);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_yes->setGeometry(30, kButtonTop, 70, 25);
    m_cancel->setGeometry(140, kButtonTop, 70, 25);
    for (QPushButton *b : {m_yes, m_cancel}) {
        b->setCursor(Qt::PointingHandCursor);
        // With autoDefault off on both buttons and "Да" as default, Enter accepts from anywhere,
        // the number field included.
        b->setAutoDefault(false);
    }
    m_yes->setDefault(true);
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (owner) {
        const QRect frame = owner->window()->geometry();
        // Centres the dialog on the owner's window; without an owner the system places it.
        move(frame.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }
}

DeviceDialog::DeviceDialog(const QStringList &types, QWidget *owner) : QDialog(owner)
{
    build(owner);
    m_types = new QListWidget(this);
    m_types->setFont(fonts::points(fonts::Family::Arial, 9, true));
    m_types->addItems(types);
    // The list leaves 50 pixels free at the bottom for the buttons.
    m_types->setGeometry(5, 5, kClientWidth - 10, kClientHeight - 5 - 50);
    // Preselects the first type so "Да" returns it at once; with an empty list there is no current
    // item and chosenType returns empty.
    if (!types.isEmpty())
        m_types->setCurrentRow(0);
    // A double-click accepts with the clicked item current.
    connect(m_types, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

DeviceDialog::DeviceDialog(const QString &type, const QString &number, int mode, const TOrderData &order,
                           QWidget *owner)
    : QDialog(owner)
{
    build(owner);
    label(this, QStringLiteral("Введите серийный номер\nи код заказа устройства\n") + type, 25, 10, fonts::points(fonts::Family::Arial, 10));
    QLabel *numberLabel = label(this, QStringLiteral("Серийный номер:"), 25, 80, font());
    QLabel *mask = label(this, QStringLiteral("XXXXXXXX"), 25, 103, fonts::points(fonts::Family::Arial, 10, true));
    m_number = new QLineEdit(number, this);
    m_number->setFont(fonts::points(fonts::Family::Arial, 10, true));
    // The length limit and the validator let in at most four digits, e.g. "0123". An empty field
    // is allowed and turned into the entry by deviceEntryFromText.
    m_number->setMaxLength(4);
    // The field starts where the prefix ends and holds four digits, whatever the font.
    const QFontMetrics digits(m_number->font());
    // 37 and 20 are the minimum width and height for small fonts.
    m_number->setGeometry(mask->geometry().right() + 3, 100,
                          qMax(37, digits.horizontalAdvance(QStringLiteral("0000")) + 12), qMax(20, digits.height() + 6));
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
    // The given number starts selected, so typing replaces it.
    m_number->selectAll();
    QLabel *orderLabel = label(this, QStringLiteral("Код заказа:"), 25, 135, font());
    m_order = new TListSel(this);
    m_order->move(25, 155);
    m_order->SetText(order.code);
    for (const TCell &cell : order.cells) {
        // Only cells with more than one letter get their letters added through ListAdd at
        // cell.pos.
        if (cell.letters.size() > 1) {
            for (const QChar letter : cell.letters)
                m_order->ListAdd(cell.pos, letter);
        }
    }
    // ModeNewDevice enables both parts, ModeSerialNumber only the number, and ModeOrderCode only
    // the order code.
    const bool numberOn = mode != ModeOrderCode, orderOn = mode != ModeSerialNumber;
    for (QWidget *w : {static_cast<QWidget *>(numberLabel), static_cast<QWidget *>(mask),
                       static_cast<QWidget *>(m_number)})
        w->setEnabled(numberOn);
    orderLabel->setEnabled(orderOn);
    m_order->setEnabled(orderOn);
    if (numberOn)
        m_number->setFocus();
}

QString DeviceDialog::chosenType() const
{
    // In the number form m_types stays null, so this returns empty.
    return m_types && m_types->currentItem() ? m_types->currentItem()->text() : QString();
}

QString DeviceDialog::entry() const
{
    return m_number ? deviceEntryFromText(m_number->text()) : QString();
}

QString DeviceDialog::orderCode() const
{
    return m_order ? m_order->GetText() : QString();
}

QString WidgetDeviceChooser::chooseType(const QStringList &types)
{
    DeviceDialog dialog(types, m_owner);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenType() : QString();
}

QString WidgetDeviceChooser::enterNumber(const QString &type, const QString &number, int mode, TOrderData &order)
{
    DeviceDialog dialog(type, number, mode, order, m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // order.code is written only on accept, so a cancel leaves the caller's order data as it was.
    order.code = dialog.orderCode();
    return dialog.entry();
}
