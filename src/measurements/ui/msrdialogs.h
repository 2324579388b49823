#pragma once
// The two dialogs of the measurement window: "Сигнализация для ..." (the
// limits, sounds and switches of one quantity) and "Выбор каналов" (which
// quantities are shown).
#include "measurements/displaylist.h"

#include <QDialog>
#include <functional>

class DialogService;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The sound names offered (the system's sound scheme is not listed on this platform).
QStringList alarmSoundNames();

class AlarmDialog : public QDialog
{
    Q_OBJECT
public:
    AlarmDialog(const QString &name, const QString &unit, const AlarmLimits &limits, DialogService &dialogs,
                QWidget *parent = nullptr);

    // Choosing a sound plays it.
    std::function<void(const QString &)> playSound;
    // What was accepted (limits not read as numbers keep their old values).
    AlarmLimits limits() const;

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateEnabled();
    void normalise(int k);
    QString notANumber(int k) const;

    DialogService &m_dialogs;
    AlarmLimits m_old;
    QCheckBox *m_check[4];
    QLineEdit *m_edit[4];
    QComboBox *m_sound[4];
    QCheckBox *m_play;
};

// "Выбор каналов": one box per row; the result is the visibility of each.
class ChannelDialog : public QDialog
{
    Q_OBJECT
public:
    ChannelDialog(const QStringList &labels, const QList<bool> &visible, QWidget *parent = nullptr);
    QList<bool> visible() const;

private:
    QList<QCheckBox *> m_boxes;
};
