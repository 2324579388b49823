// Each type's setup from a description, and the update of a row from a new
// value (a description's "V", a register read).
#include "settings/configuration.h"
#include "settings/txmldata.h"
#include "settings/valuecodec.h"

#include "common/numbers.h"

#include <cmath>

namespace {

QList<quint32> toIds(const QList<qint64> &in)
{
    QList<quint32> out;
    out.reserve(in.size());
    // Each id is cut to 32 bits by the cast.
    for (qint64 v : in)
        out.append(quint32(v));
    return out;
}

// The bit numbers a description appends to a bit field's name: "12…k".
QString bitDigits(int k)
{
    QString s;
    for (int i = 1; i <= k; ++i)
        s += QString::number(i);
    return s;
}

// A bit field's name loses the digits "12…k" only when they are exactly
// those of its shown or its described bit count.
void splitBitName(SettingRow &row)
{
    row.nameSuffix.clear();
    // The shown count is tried first. Example: a field of 12 described bits shown as 8 loses
    // "12345678" if the name ends in it, otherwise "123456789101112".
    for (int k : {row.bits, row.originalBits}) {
        const QString digits = bitDigits(k);
        if (k > 0 && row.name.endsWith(digits)) {
            row.name.chop(digits.size());
            row.nameSuffix = digits;
            return;
        }
    }
}

bool readValue16(const QString &V, qint64 lo, qint64 &out)
{
    bool ok = false;
    // Text that does not parse counts as 0. The result must lie in lo..65535, so lo -1 also admits
    // -1, and "70000" fails.
    out = numbers::parseInt(V, &ok);
    if (!ok)
        out = 0;
    return out >= lo && out <= 0xFFFF;
}

// A phase's position is "Нет" (0) or one of the inputs that phase offers.
template <typename List>
bool phaseOffers(const List &PLI, qint64 PV, int phase, qint64 position)
{
    // PLI holds PV entries per phase, so phase j offers PLI[j*PV] to PLI[j*PV + PV - 1]. Example:
    // with PV 2, phase 1 offers PLI[2] and PLI[3].
    return position == 0 || PLI.mid(phase * PV, PV).contains(position);
}

} // namespace

bool Configuration::setupSetting(RowRef r, const TXMLdata &d, bool firstTime)
{
    const TLineType type = row(r).lineType;
    // Phases and order codes take everything from the description every time.
    if ((firstTime || type == Fphases || type == ForderCode) && !setupStatic(r, d))
        return false;
    // A phases row gets its selection from PLS inside setupPhases, so it only clears its mark
    // here.
    if (type == Fphases) {
        UnChange(r);
        return true;
    }
    // The name comes with its bit digits on every load (a re-read too).
    if (type == Fbitfield)
        splitBitName(rowRef(r));
    // A value that fails the check is not applied, and the row keeps its earlier value.
    if (!checkValue(row(r), d.V))
        return false;
    applyValue(r, d.V);
    return true;
}

bool Configuration::setupStatic(RowRef r, const TXMLdata &d)
{
    SettingRow &row = rowRef(r);
    switch (row.lineType) {
    case Fsel:
        row.lists[0].exists = true;
        row.lists[0].choices.clear();
        // The idx of a choice is its position in L.
        for (int i = 0; i < d.L.size(); ++i)
            row.lists[0].choices.append(TItems{d.L.at(i), i});
        row.defaultNumber = double(numbers::parseInt(d.D));
        row.ProviderIds = toIds(d.providers);
        break;
    case Ffloat:
        row.pr = int(d.pr);
        row.min = d.min;
        row.max = d.max;
        row.defaultNumber = numbers::parseDouble(d.D);
        row.ProviderIds = toIds(d.providers);
        break;
    case Fstring:
        row.defaultText = d.D;
        break;
    case Fbitfield:
        row.originalBits = int(d.bits);
        row.bits = qMin(int(d.bits), kMaxShownBits);
        row.LSBFirst = int(d.LSBFirst);
        row.captionList = d.L;
        row.defaultNumber = double(numbers::parseInt(d.D));
        break;
    case Fphases:
        if (!setupPhases(r, d))
            return false;
        break;
    case Fdiscrete:
        row.lists[0].exists = true;
        row.pr = int(d.pr);
        row.min = d.min;
        row.max = d.max;
        row.defaultNumber = numbers::parseDouble(d.D);
        row.lists[0].choices.clear();
        for (int i = 0; i < m_discSel.size(); ++i)
            row.lists[0].choices.append(TItems{m_discSel.entries.at(i).label, i + 1});
        break;
    case FmsrInp:
        row.lists[0].exists = true;
        row.ProviderIds = toIds(d.providers);
        row.ExcludeIds = toIds(d.excludes);
        row.nomCoefIStngID = quint32(d.nomCoefIStngID);
        row.nomCoefUStngID = quint32(d.nomCoefUStngID);
        break;
    case FlistSel:
        row.lists[0].exists = true;
        row.enumLists = d.enumLists;
        row.lists[0].choices.clear();
        for (int i = 0; i < d.enumLists.size(); ++i)
            row.lists[0].choices.append(TItems{d.enumLists.at(i).name, i});
        row.ProviderIds = toIds(d.providers);
        break;
    case ForderCode:
        row.cells = d.cells;
        row.defaultText = d.D;
        // ro 1 keeps an order code read-only, and canRevert refuses rows with ro other than 0.
        row.ro = 1;
        break;
    case Fvoid:
        return false;
    }
    return true;
}

// What a value must be before it is taken from a description. A device's
// value must also be one the row can hold as it is: a threshold inside its
// range, a signal the list knows. Taking it otherwise would show, and write
// back, another value than the device holds. Files keep the old leniency.
bool Configuration::checkValue(const SettingRow &row, const QString &V) const
{
    qint64 v = 0;
    bool clean = true;
    // Every load mode except File uses the device rules.
    const bool device = m_loadMode != File;
    switch (row.lineType) {
    case Fsel:
        // A list without choices has no position to name.
        return readValue16(V, -1, v) &&
               (row.lists[0].choices.isEmpty() || (v >= 0 && v < row.lists[0].choices.size()));
    case FlistSel:
        return readValue16(V, -1, v) && (row.enumLists.isEmpty() || (v >= 0 && v < row.enumLists.size()));
    case Fdiscrete:
        // From a device, a nonzero code must map to a signal entry above 0.
        return readValue16(V, 0, v) && (!device || v == 0 || m_discSel.isEmpty() ||
                                        m_discSel.signalEntry(quint16(v)) > 0);
    case FmsrInp:
        return readValue16(V, 0, v);
    case Ffloat: {
        if (!device)
            return true;
        const double x = numbers::parseDouble(V);
        // The slack grows with the range: min 0 and max 100 allow 1e-7 past either end.
        const double slack = 1e-9 * qMax(1.0, std::fabs(row.max - row.min));
        return x >= row.min - slack && x <= row.max + slack;
    }
    case Fstring:
    case ForderCode:
        cleanTextValue(V, &clean);
        return clean;
    case Fbitfield:
        if (V.contains(QLatin1Char('x'))) {
            bool ok = false;
            v = V.mid(2).toLongLong(&ok, 16);
            return !ok || (v >= 0 && v <= 0xFFFF);
        }
        return readValue16(V, 0, v);
    default:
        return true;
    }
}

bool Configuration::setupPhases(RowRef r, const TXMLdata &d)
{
    SettingRow &row = rowRef(r);
    // PC must be 1 to 3, PLI must hold PC*PV positions and PLS one per phase. Example: PC 2 and PV
    // 3 need 6 PLI entries.
    if (d.PC < 1 || d.PC > 3 || d.PLI.size() != d.PC * d.PV || d.PLS.size() != d.PC)
        return false;
    for (qint64 p : d.PLI) {
        if (p < 0 || p >= m_analogSel.size())
            return false;
    }
    for (qint64 p : d.PLS) {
        // A PLS of 0 passes even when the analog table is empty; other positions must index it.
        if (p < 0 || (p > 0 && p >= m_analogSel.size()))
            return false;
    }
    // Only device loads require each phase's selection to be one that the phase offers.
    for (int j = 0; m_loadMode != File && j < d.PLS.size(); ++j) {
        if (!phaseOffers(d.PLI, d.PV, j, d.PLS.at(j)))
            return false;
    }
    row.phaseCount = int(d.PC);
    row.PV = int(d.PV);
    row.phasesType = int(d.phasesType);
    row.ProviderIds = toIds(d.providers);
    row.ExcludeIds = toIds(d.excludes);
    row.PLI.clear();
    for (qint64 p : d.PLI)
        row.PLI.append(int(p));
    // All three lists are reset, and the lists of unused phases stay non-existent. A used list
    // holds the none label with idx 0, then its PV inputs with idx 1..PV.
    for (int j = 0; j < 3; ++j) {
        DropDown &list = row.lists[j];
        list = DropDown();
        if (j >= row.phaseCount)
            continue;
        list.exists = true;
        list.choices.append(TItems{noneLabel(), 0});
        for (int k = 0; k < row.PV; ++k)
            list.choices.append(TItems{m_analogSel.at(row.PLI.at(j * row.PV + k)), k + 1});
    }
    for (int j = 0; j < row.phaseCount; ++j) {
        const int pos = int(d.PLS.at(j));
        // Position 0 with an empty analog table shows the none label, and a position past the
        // table falls back to it through value().
        const QString label = pos > 0 || !m_analogSel.isEmpty() ? m_analogSel.value(pos, noneLabel()) : noneLabel();
        SetNumItemLabel(r, j, 0, label);
        // The label just set becomes the read value that RevertRow returns to.
        rowRef(r).currentValue[j] = row.lists[j].text();
    }
    return true;
}

void Configuration::applyValue(RowRef r, const QString &V)
{
    SettingRow &row = rowRef(r);
    switch (row.lineType) {
    case Fsel: {
        const qint64 position = numbers::parseInt(V);
        const int choice = position >= 0 && position < row.lists[0].choices.size() ? int(position)
                                                                                    : int(row.lists[0].choices.size());
        SetNumItem(r, 0, rowRef(r).lists[0].count(), choice);
        rowRef(r).currentValue[0] = rowRef(r).lists[0].text();
        break;
    }
    case Ffloat:
        row.value = numbers::parseDouble(V);
        // loadedValue equals value, so the row counts as at its read value.
        row.loadedValue = row.value;
        row.showScaledValue();
        break;
    case Fstring:
    case ForderCode: {
        const QString text = cleanTextValue(V).trimmed();
        // Text that is empty after cleaning shows as "---".
        row.editorText = text.isEmpty() ? QStringLiteral("---") : text;
        row.currentValue[0] = row.editorText;
        break;
    }
    case Fbitfield: {
        bool ok = false;
        const quint32 v = V.contains(QLatin1Char('x')) ? V.mid(2).toUInt(&ok, 16) : quint32(numbers::parseInt(V));
        // Only the low 16 bits are loaded.
        row.LoadBits(v & 0xFFFF);
        break;
    }
    case Fdiscrete: {
        const quint16 code = quint16(numbers::parseInt(V));
        row.value = code;
        SetNumItem(r, 0, rowRef(r).lists[0].count(), m_discSel.signalEntry(code));
        rowRef(r).currentValue[0] = rowRef(r).lists[0].text();
        break;
    }
    case FmsrInp: {
        const qint64 v = numbers::parseInt(V);
        // The first value for a list with no choices gets a single none entry, with the value
        // kept. Later values update the label only when the value differs and the first provider
        // is a real row.
        if (row.lists[0].choices.isEmpty()) {
            row.lists[0].choices.append(TItems{noneLabel(), 0});
            row.value = double(v);
            SetNumItem(r, 0, 0, 0);
        } else if (double(v) != row.value) {
            row.value = double(v);
            if (!row.ProviderIds.isEmpty() && FindSetting(row.ProviderIds.first()).lineType != Fvoid)
                SetNumItemLabel(r, 0, row.lists[0].count(), LabelOfIdx(qint32(v), row.lists[0].choices));
        }
        rowRef(r).currentValue[0] = rowRef(r).lists[0].text();
        break;
    }
    case FlistSel: {
        row.value = double(numbers::parseInt(V));
        const int position = int(row.value);
        SetNumItem(r, 0, rowRef(r).lists[0].count(),
                   position >= 0 && position < row.lists[0].choices.size() ? position
                                                                           : int(row.lists[0].choices.size()));
        rowRef(r).currentValue[0] = rowRef(r).lists[0].text();
        break;
    }
    case Fphases:
    case Fvoid:
        break;
    }
    notifyRow(r);
    // The mark is cleared after notifying, because a value taken from a description or a device is
    // not a change.
    UnChange(r);
}

bool Configuration::DecodeRegisterValue(RowRef r, const QByteArray &reply)
{
    // reply[2] is the byte count and data starts at reply[3], as in a Modbus read reply. The first
    // register is big-endian, so the bytes 0x01 0x43 give 323.
    if (!contains(r) || reply.size() < 5)
        return false;
    const int byteCount = quint8(reply.at(2));
    const QByteArray data = reply.mid(3, byteCount);
    if (data.size() < 2)
        return false;
    const quint16 reg = quint16((quint8(data.at(0)) << 8) | quint8(data.at(1)));
    SettingRow &row = rowRef(r);
    // The register in the description's form, checked as a device's value.
    auto apply = [&](const QString &V) {
        // m_loadMode is Reread only during the check, so device rules apply, and the earlier mode
        // comes back before the value is applied.
        const LoadMode before = m_loadMode;
        m_loadMode = Reread;
        const bool fits = checkValue(row, V);
        m_loadMode = before;
        if (fits)
            applyValue(r, V);
        return fits;
    };
    switch (row.lineType) {
    case Fsel:
        // A select row takes only a reply holding exactly one register.
        return byteCount == 2 && apply(QString::number(reg));
    case Ffloat:
        // The register becomes a number through pr, read as signed when min is below 0, and is
        // divided by Scale.
        return apply(numbers::format(floatFromRegister(reg, row.pr, row.min < 0) / row.Scale));
    case Fstring: {
        // A string needs 16 bytes. Text that cleaning would change is refused rather than cleaned.
        if (data.size() < 16)
            return false;
        const QString text = stringFromBytes(data.left(16));
        bool clean = true;
        cleanTextValue(text, &clean);
        if (!clean)
            return false;
        applyValue(r, text);
        return true;
    }
    case Fbitfield:
    case Fdiscrete:
    case FmsrInp:
    case FlistSel:
        return apply(QString::number(reg));
    case Fphases: {
        const QList<int> positions = unpackPhases(reg, row.phaseCount);
        // Every phase is checked before any is set, so one bad position leaves all phases
        // unchanged.
        for (int j = 0; j < row.phaseCount; ++j) {
            if (positions.at(j) >= m_analogSel.size() || !phaseOffers(row.PLI, row.PV, j, positions.at(j)))
                return false;
        }
        for (int j = 0; j < row.phaseCount; ++j) {
            SetNumItemLabel(r, j, rowRef(r).lists[j].count(), m_analogSel.value(positions.at(j), noneLabel()));
            rowRef(r).currentValue[j] = rowRef(r).lists[j].text();
        }
        UnChange(r);
        return true;
    }
    case ForderCode:
    case Fvoid:
        break;
    }
    return false;
}
