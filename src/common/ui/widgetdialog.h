#pragma once
// The message and question window, built in code and sized to its text.
#include "common/dialoglayout.h"
#include "common/dialogservice.h"

#include <QList>
#include <QPointer>

class QDialog;
class SoundPlayer;

class WidgetDialogService : public DialogService
{
public:
    explicit WidgetDialogService(DialogVariant variant, SoundPlayer *sound = nullptr);

    DialogResult ShowDialog(const DialogRequest &request) override;
    using DialogService::ShowDialog;

    // The open window, for tests; null when none is shown.
    static QDialog *openDialog();
    // One countdown tick; tests shorten it.
    void setTickInterval(int ms) { m_tickMs = ms; }

private:
    DialogResult run(const DialogRequest &request);
    void showQueued();

    DialogVariant m_variant;
    SoundPlayer *m_sound;
    int m_tickMs = 1000;
    QList<DialogRequest> m_queued; // notices that came while a window was open
};

// A later start whose command line the running copy did not take: said in a
// window too, since a start from the desktop has no terminal to read.
void tellHandOverFailure(const QString &reason);
