/*
 * Implements the value rules that need only the row itself. A float is stored unscaled and shown
 * multiplied by Scale, rounded half to even to pr decimals. NewVarControl and showScaledValue both
 * clamp value to min..max and then rewrite editorText, so the editor shows the clamped stored
 * value. Text values lose control characters and double quotes and are cut to kMaxTextLength. A
 * bit field keeps its whole value in bitValue, and box numbers map to its low bits according to
 * LSBFirst.
 */
#include "settings/settingrow.h"

#include "common/numbers.h"

#include <cmath>

QString RoundVal(int pr, double x)
{
    return numbers::format(numbers::roundHalfEven(x, pr));
}

QString cleanTextValue(const QString &text, bool *valid)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Characters below 0x20, DEL and double quotes are dropped. Either this or the cut to 13
        // characters makes valid false.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('"'))
            continue;
        out.append(c);
    }
    out.truncate(kMaxTextLength);
    if (valid)
        *valid = out == text;
    return out;
}

bool SettingRow::hasDropDown() const
{
    return lists[0].exists;
}

void SettingRow::clearLinks()
{
    StageMenus.clear();
    for (QList<RowRef> *l : {&CountDependents, &ListSelUsers, &MsrInpUsers, &PhaseUsers, &PhaseExcluders,
                             &NomIUsers, &NomUUsers, &ScaledFloats, &ExcludedMsrInp, &RelatedRows})
        l->clear();
}

QString SettingRow::stepLabel() const
{
    return lineType == Ffloat ? numbers::format(1.0 / std::pow(10.0, pr)) : QString();
}

QString SettingRow::rangeLabel() const
{
    if (lineType != Ffloat)
        return QString();
    return QLatin1Char('(') + RoundVal(pr, min * Scale) + QStringLiteral(" .. ") + RoundVal(pr, max * Scale) +
           QLatin1Char(')');
}

QString SettingRow::shownValue() const
{
    return RoundVal(pr, value * Scale);
}

QString SettingRow::valueText() const
{
    switch (lineType) {
    case Fsel:
    case Fdiscrete:
    case FmsrInp:
    case FlistSel: return lists[0].text();
    case Ffloat: return shownValue();
    case Fstring:
    case ForderCode: return editorText;
    case Fbitfield: return boxesText();
    case Fphases: {
        QStringList texts;
        for (int j = 0; j < phaseCount; ++j)
            texts.append(lists[j].text());
        return texts.join(QStringLiteral("; "));
    }
    case Fvoid: break;
    }
    return QString();
}

void SettingRow::limitValue()
{
    // Written as !(value >= min) so that a NaN value also becomes min.
    if (!(value >= min))
        value = min;
    if (value > max)
        value = max;
}

void SettingRow::NewVarControl()
{
    bool ok = false;
    const double typed = numbers::parseTyped(editorText, &ok);
    // Only a value the user typed is rounded to what the row shows; the text
    // the row shows already stands for the exact stored value.
    if (ok && editorText != shownValue())
        value = numbers::roundHalfEven(typed, pr) / Scale;
    limitValue();
    editorText = shownValue();
}

QString SettingRow::typedProblem(const QString &typed) const
{
    if (lineType != Ffloat || typed == editorText)
        return QString();
    bool ok = false;
    const double number = numbers::parseTyped(typed, &ok);
    if (!ok)
        return QStringLiteral("«%1» не число: оставлено значение %2").arg(typed, editorText);
    const double wanted = numbers::roundHalfEven(number, pr) / Scale;
    if (wanted < min || wanted > max)
        return QStringLiteral("%1 вне диапазона %2: установлено %3").arg(typed.trimmed(), rangeLabel(), editorText);
    return QString();
}

void SettingRow::showScaledValue()
{
    // A loaded or rescaled value is kept exactly as stored: the editor rounds
    // it for the eye only.
    limitValue();
    editorText = shownValue();
    // The value as loaded is shown in the same scale as the editor, or the two
    // boxes would disagree on an unchanged setting.
    currentValue[0] = RoundVal(pr, qBound(min, loadedValue, max) * Scale);
}

int SettingRow::bitOfBox(int box) const
{
    // With LSBFirst 1, box 1 is bit 0. Otherwise, with 8 bits, box 1 is bit 7.
    return LSBFirst == 1 ? box - 1 : bits - box;
}

bool SettingRow::boxValue(int box) const
{
    return (bitValue >> bitOfBox(box)) & 1u;
}

void SettingRow::toggleBox(int box)
{
    if (box >= 1 && box <= bits)
        bitValue ^= 1u << bitOfBox(box);
}

void SettingRow::LoadBits(quint32 v)
{
    bitValue = v;
    QString label;
    for (int k = 1; k <= bits; ++k) {
        const QString digit = QString::number((v >> (k - 1)) & 1u) + QLatin1Char(' ');
        // Each bit adds a digit and a blank; with LSBFirst 1 bit 0 comes first. Example: 3 bits, v
        // = 6 gives "0 1 1 " with LSBFirst 1 and "1 1 0 " otherwise. bitValue keeps the bits above
        // those shown.
        label = LSBFirst == 1 ? label + digit : digit + label;
    }
    currentValue[0] = label;
}

QString SettingRow::SaveBits() const
{
    return QString::number(bitValue);
}

QString SettingRow::boxesText() const
{
    QString out;
    for (int box = 1; box <= bits; ++box)
        out.append(boxValue(box) ? QLatin1Char('1') : QLatin1Char('0'));
    return out;
}

QString SettingRow::bitNumberLine() const
{
    QString out;
    for (int k = 1; k <= bits; ++k)
        out += QString::number(k) + QLatin1Char(' ');
    return out;
}
