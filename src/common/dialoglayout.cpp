/*
 * Computes a dialog's window size and the positions of its parts from the text, variant and button
 * set, without measuring any font. The longest line widens the window past a threshold that
 * depends on the button set. Each line feed adds 12 pixels of height. The buttons are placed by
 * fixed offsets around half the width.
 */
#include "common/dialoglayout.h"

#include "common/dialogservice.h"
#include "common/numbers.h"

namespace {

// base is the width added for the set, thresholdVlm is the line length beyond which width grows,
// and offsets are each button's left edge relative to the centre.
struct ButtonSet
{
    int base;
    int thresholdVlm;
    QList<QString> captions;
    QList<int> offsets;
};

ButtonSet buttonSet(int buttons)
{
    const QString yes = QStringLiteral("Да"), no = QStringLiteral("Нет"), cancel = QStringLiteral("Отмена");
    switch (buttons) {
    case ButtonsYes: return {0, 11, {yes}, {-38}};
    case ButtonsYesNo: return {50, 19, {yes, no}, {-78, 2}};
    case ButtonsCancel: return {0, 11, {cancel}, {-38}};
    case ButtonsYesCancel: return {50, 19, {yes, cancel}, {-78, 2}};
    case ButtonsYesNoCancel: return {120, 31, {yes, no, cancel}, {-118, -38, 42}};
    default: return {0, 11, {}, {}};
    }
}

} // namespace

void centreButtons(DialogLayout &layout, DialogVariant, int width, int buttons)
{
    const ButtonSet set = buttonSet(buttons);
    // Half the width is rounded half to even, so a width of 181 gives 90.5, which rounds to 90.
    const int half = int(numbers::roundHalfEven(width / 2.0));
    layout.buttonLefts.clear();
    for (int offset : set.offsets)
        layout.buttonLefts.append(half + offset);
}

DialogLayout computeDialogLayout(DialogVariant variant, const QString &text, int buttons, bool scopeChoice)
{
    const bool vlm = variant == DialogVariant::Vlm;
    DialogLayout d;
    int run = 0;
    for (const QChar c : text) {
        ++run;
        // run includes the line feed itself, so longestLine counts it.
        d.longestLine = qMax(d.longestLine, run);
        if (c == QLatin1Char('\n')) {
            ++d.lineFeeds;
            run = 0;
        }
    }
    int height = (vlm ? 130 : 110) + 12 * d.lineFeeds;
    int width = vlm ? 180 : 150;
    d.icon = QPoint(15, 12);
    d.label = QPoint(60, d.icon.y() + (vlm ? 10 : 5));
    if (scopeChoice && vlm) {
        d.label.ry() -= 5;
        height += 35;
        d.currentTop = height - 125;
        d.allTop = height - 105;
        d.icon.setY(20);
    }
    const ButtonSet set = buttonSet(buttons);
    // Prodex's threshold is one character higher than Vlm's.
    const int threshold = set.thresholdVlm + (vlm ? 0 : 1);
    // For example, Vlm with ButtonsYesNo and a longest line of 25 gives a threshold of 19 and a
    // width of 180 + 50 + 6*6 = 266.
    width += d.longestLine > threshold ? set.base + 6 * (d.longestLine - threshold) : set.base;
    d.window = QSize(width, height);
    d.buttonCaptions = set.captions;
    d.buttonTop = height - (vlm ? 70 : 62);
    centreButtons(d, variant, width, buttons);
    return d;
}
