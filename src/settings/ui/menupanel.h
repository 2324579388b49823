#pragma once
// One setting row on its menu's page: number, name, current value, the editor
// of the new value and, by type, range, step, bit boxes or one list per phase.
// The row's data and rules live in the Configuration; the panel shows them and
// forwards what the user does.
#include "settings/settingtypes.h"

#include <QFont>
#include <QFrame>

#include <functional>

class Configuration;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
struct SettingRow;

// The font of the rows and of the window around them.
QFont settingsFont();

class TMenuPanel : public QFrame
{
    Q_OBJECT
public:
    // followRow: the row widget refreshes itself on the row's changes; the page
    // control passes false and hands each change to its one row instead.
    TMenuPanel(Configuration &config, RowRef ref, QWidget *parent = nullptr, bool followRow = true);

    RowRef ref() const { return m_ref; }
    TLineType LineType() const { return m_type; }
    // The height its type needs (38 for one line, 48 for bit boxes, 30 per phase + 8).
    int rowHeight() const;

    // Called with true when one of the row's drop-down lists opens, false
    // when it closes (the window stops turning pages with the wheel meanwhile).
    void setDropDownNotification(std::function<void(bool)> notify) { m_dropDown = std::move(notify); }

    // Takes over what the model holds for the row.
    void refresh();
    // The edit box's text becomes the value, as when the user leaves the box.
    void commitEdit();
    // The keyboard focus to the row's editor (its first list or bit box).
    void focusEditor();

    // For tests and the window: the editors.
    QComboBox *list(int phase = 0) const { return m_lists[phase]; }
    QLineEdit *editor() const { return m_editor; }
    QLineEdit *bitBox(int box) const { return m_boxes[box - 1]; } // 1-based, left to right
    QLabel *numberLabel() const { return m_number; }
    QLabel *rangeLabel() const { return m_range; }
    QLineEdit *currentBox(int phase = 0) const { return m_current[phase]; }

    // The width its value boxes and lists need to show their longest text,
    // kept between the narrowest box and what still clears the next column.
    int valueWidthNeeded() const;
    // The page gives all its rows one width, the widest they need.
    void setValueWidth(int width);

    // The row's context menu: "Вернуть считанное значение", "Значение по умолчанию".
    QMenu *createRevertMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void CreateSel(int phases);
    void CreateFloat();
    void CreateBitfield();
    QLabel *label(const QString &text, int left, int top);
    QLineEdit *currentValueBox(int top);
    void placeNumberAndName(int top);
    void refreshLists(const SettingRow &row);
    void refreshBits(const SettingRow &row);
    // The editor marked (and its tool tip set) while a refused number stands; empty clears it.
    void markRefused(const QString &message);
    void editText(const QString &text);
    void editorReturn();
    void toggleBox(int box);
    void applyValueWidth();

    Configuration &m_config;
    RowRef m_ref;
    TLineType m_type;
    std::function<void(bool)> m_dropDown;
    bool m_refreshing = false;
    int m_pageValueWidth = 0;

    QLabel *m_number = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_range = nullptr;
    QLabel *m_step = nullptr;
    QLineEdit *m_current[3] = {};
    QComboBox *m_lists[3] = {};
    QLineEdit *m_editor = nullptr;
    QLabel *m_caption = nullptr;   // bit field: the caption line under the name
    QLabel *m_bitLine = nullptr;   // bit field: "1 2 3 ..."
    QLabel *m_positions[8] = {};
    QLineEdit *m_boxes[8] = {};
};
