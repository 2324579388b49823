#pragma once
// Before settings are read or written: identify (with the password when
// writing), check the connected device against the open configuration (its
// name, then its order code) and ask whether to go on.
#include "common/dialogservice.h"

#include <QString>

class Identification;
class Link;

struct ConfirmTarget
{
    bool reading = true;
    bool configurationOpen = false;
    QString configurationOrderCode; // the file column's order code
    QString deviceOrderCode;        // the one the device reported
    QString note;                   // a line the write question adds (how many settings change)
    QString details;                // the list behind the question's "Список…"
};

// The user's answer: YesAll all menus, Yes the current one; No or Cancel stop
// (also when the device did not fit and no question was asked). On Yes or
// YesAll identification.DeviceName names the device the chain expects.
DialogResult ConfirmDevice(Link &link, Identification &identification, const ConfirmTarget &target);
