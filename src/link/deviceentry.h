#pragma once
// The one way a feature enters the device: identify, refresh the device
// information, then run the feature's continuation with what the device said
// about itself. When no device of the family answers, the continuation never
// runs: the entry reports it and fails the operation (the one failure end).
#include <QString>
#include <functional>

struct DeviceFacts
{
    QString name;      // the identification's answer
    QString orderCode; // "Код заказа" as the device reported it
    QString serial;
    QString object;
    QString substation;
    QString connection;
};

using DeviceContinuation = std::function<void(const DeviceFacts &)>;
// Filled by the shell's device session; a feature keeps one and calls it to start.
using DeviceEntry = std::function<void(DeviceContinuation)>;
