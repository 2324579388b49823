#pragma once
// TListSel, the order code editor: one read-only cell per character; a cell
// with alternatives opens a pop-up list of them when clicked or typed into.
#include <QFrame>
#include <QList>
#include <QPointer>

#include <QLineEdit>
#include <QListWidget>

class TListSel : public QFrame
{
    Q_OBJECT
public:
    explicit TListSel(QWidget *parent = nullptr);

    void SetText(const QString &text);
    QString GetText() const;

    // Positions are 1-based; a position without a cell is ignored.
    void ListAdd(int pos, QChar letter);
    void ListRem(int pos, QChar letter);
    void ListClear(int pos);
    void CellAdd();
    void CellRem();

    int cellCount() const { return int(m_cells.size()); }
    QLineEdit *cell(int pos) const;
    QList<QChar> alternatives(int pos) const;

    void openPopup(int pos);
    QListWidget *popup() const { return m_popup; } // while open

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Cell
    {
        QLineEdit *edit = nullptr;
        QList<QChar> letters;
    };
    Cell *find(int pos);
    void updateCell(Cell &cell);
    void choose(int row);
    void closePopup();

    QList<Cell> m_cells;
    QPointer<QListWidget> m_popup;
    int m_popupPos = 0;
};
