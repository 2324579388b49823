#pragma once
// "Выбор устройства": the type choice, or the serial number ending and order
// code entry of a device.
#include "projects/projecteditor.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TListSel;

class DeviceDialog : public QDialog
{
    Q_OBJECT
public:
    // Choosing the type.
    DeviceDialog(const QStringList &types, QWidget *owner);
    // Entering number and order code; mode is a DeviceDialogMode.
    DeviceDialog(const QString &type, const QString &number, int mode, const TOrderData &order, QWidget *owner);

    QString chosenType() const;
    QString entry() const; // NNNN, or "11111" when the field holds no number
    QString orderCode() const;

    QListWidget *typeList() const { return m_types; }
    QLineEdit *numberField() const { return m_number; }
    TListSel *orderEditor() const { return m_order; }
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void build(QWidget *owner);

    QListWidget *m_types = nullptr;
    QLineEdit *m_number = nullptr;
    TListSel *m_order = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The device dialog as the editor asks for it.
class WidgetDeviceChooser : public DeviceChooser
{
public:
    void setOwner(QWidget *owner) { m_owner = owner; }
    QString chooseType(const QStringList &types) override;
    QString enterNumber(const QString &type, const QString &number, int mode, TOrderData &order) override;

private:
    QWidget *m_owner = nullptr;
};
