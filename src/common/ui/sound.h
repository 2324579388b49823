#pragma once
// The sound seam: dialogs and alarms ask for a sound by its system alias.
#include <QString>

class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &alias) = 0;
};

// Linux has no sound scheme behind the aliases: the desktop's bell stands in.
class BellSoundPlayer : public SoundPlayer
{
public:
    void play(const QString &alias) override;
};

// The alias of an icon kind, empty for none.
QString soundAliasOf(int icon);
