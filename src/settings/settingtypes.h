#pragma once
// The plain records of a settings description: line types, choices,
// enumeration lists, order-code cells and references to rows.
#include <QList>
#include <QString>
#include <QtGlobal>

enum TLineType : int {
    Fvoid = 0,
    Fsel = 1,
    Ffloat = 2,
    Fstring = 3,
    Fbitfield = 4,
    Fphases = 5,
    Fdiscrete = 6,
    FmsrInp = 7,
    FlistSel = 8,
    ForderCode = 9,
};

// "sel" .. "orderCode" -> Fsel .. ForderCode; anything else Fvoid.
TLineType lineTypeFromName(const QString &type);
QString lineTypeName(TLineType type);

// One choice of a drop-down list: what it shows and the value it stands for.
struct TItems
{
    QString label;
    qint32 idx = 0;
    bool operator==(const TItems &) const = default;
};
using ChoiceList = QList<TItems>;

struct TEnumList
{
    QString name;
    ChoiceList items;
    bool operator==(const TEnumList &) const = default;
};

struct TLetter
{
    QChar chr;
    QList<QPair<quint32, quint16>> values; // (stngID, val)
    bool operator==(const TLetter &) const = default;
};

struct TCell
{
    quint16 pos = 0; // 1-based character position in the order code
    QList<TLetter> letters;
    bool operator==(const TCell &) const = default;
};

// A row of the configuration, 0-based menu and row.
struct RowRef
{
    int menu = -1;
    int row = -1;
    bool isValid() const { return menu >= 0 && row >= 0; }
    bool operator==(const RowRef &) const = default;
};

// The label of the first choice whose idx equals, or empty text.
QString LabelOfIdx(qint32 idx, const ChoiceList &choices);
// The idx of the first choice whose label equals, or -1.
qint32 IdxOfLabel(const QString &label, const ChoiceList &choices);

// The none choice of lists and phases.
inline const QString &noneLabel()
{
    static const QString none = QStringLiteral("Нет");
    return none;
}
