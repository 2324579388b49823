#pragma once
// The measurement window's request kinds (numbered within this feature).
namespace msrkind {
enum : int {
    // Text channel.
    GetMeasurements = 1, // GETMSR
    GetChecks = 2,       // GETCHECK
    TimeGet = 3,
    TimeSet = 4,
    AllMeasurements = 5, // GETALLMSR
    AllChecks = 6,       // GETALLCHECK
    // Modbus.
    MsrMask = 7,
    CalcMask = 8,
    Primary = 9,         // two registers, IEEE single
    Secondary = 10,
    Angle = 11,
    CheckMask = 12,
    Check = 13,
    ClockRead = 14,
    ClockSet = 15,
    OnContact = 16,
    OffContact = 17,
    PanelRow = 18,
    Breaker = 19,        // a coil: switch on or off
    ControlValue = 20,   // a choice of a "sel" row
    ResetRelays = 21,
    ResetLeds = 22,
};
}
