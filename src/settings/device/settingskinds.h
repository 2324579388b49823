#pragma once
// The settings chains' request kinds (numbered within this feature).
namespace settingskind {
enum : int {
    GetDescSel = 1,
    GetAnalogSel = 2,
    GetMain = 3,
    ReadAllMenus = 4,  // GETSUBITEMS, one menu per request
    ReadMenu = 5,      // GETSUBITEMS, the current menu or the read-back
    WriteSetting = 6,  // SETSVAL, SETSSTR, SETPHASES
    Save = 7,
    RegisterRead = 8,  // Modbus: one row's registers
    RegisterWrite = 9, // Modbus: one row's registers
    Store = 10,        // Modbus: the store command
};
}
