/*
 * Maps dialog icon kinds to system sound alias names, and plays any non-empty alias as the desktop
 * bell.
 */
#include "common/ui/sound.h"

#include "common/dialogservice.h"

#include <QApplication>

void BellSoundPlayer::play(const QString &alias)
{
    if (!alias.isEmpty())
        QApplication::beep();
}

QString soundAliasOf(int icon)
{
    switch (icon) {
    case IconNone: return QStringLiteral("SystemDefault");
    case IconInformation: return QStringLiteral("SystemAsterisk");
    case IconQuestion: return QStringLiteral("SystemQuestion");
    case IconWarning: return QStringLiteral("SystemExclamation");
    case IconError: return QStringLiteral("SystemHand");
    // Unknown icon kinds get an empty alias, which the bell player turns into silence.
    default: return QString();
    }
}
