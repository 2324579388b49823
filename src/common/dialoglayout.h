#pragma once
// Where the dialog's parts go, computed from the text alone. The window then
// grows further only when the font needs more room than this.
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

enum class DialogVariant {
    Vlm,    // countdown, one dialog at a time, results 0..3
    Prodex, // no countdown, results 0..2
};

struct DialogLayout
{
    QSize window;
    QPoint icon;
    QPoint label;
    QList<QString> buttonCaptions;
    QList<int> buttonLefts;
    int buttonTop = 0;
    int currentTop = -1; // radio "Текущее", -1 when there is no scope choice
    int allTop = -1;     // radio "Все"
    int longestLine = 0; // L: longest line with its line feed
    int lineFeeds = 0;   // N
};

DialogLayout computeDialogLayout(DialogVariant variant, const QString &text, int buttons, bool scopeChoice);
// Moves the buttons so that they stay centred in a window of this width.
void centreButtons(DialogLayout &layout, DialogVariant variant, int width, int buttons);
