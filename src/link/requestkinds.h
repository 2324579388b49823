#pragma once
// The kinds of PendingRequest. The text channel and the binary routing point
// (Modbus replies and the samples block) number them apart; a feature
// registers its handlers under these names.
namespace textkind {
enum : int {
    GetDescSel = 1,
    GetAnalogSel = 2,
    GetMain = 3,
    ReadAllMenus = 4,    // GETSUBITEMS, one menu per request
    ReadMenu = 5,        // GETSUBITEMS, the current menu or the read-back
    WriteSetting = 6,    // SETSVAL, SETSSTR, SETPHASES
    Save = 7,
    EventCount = 8,
    ReadEvents = 9,
    DeleteDayEvents = 10,
    DeleteAllEvents = 11,
    EventLogDescription = 12,
    GetCheck = 13,
    RecorderStart = 14,
    RecorderClearAll = 15,
    RecordList = 16,
    RecordConfig = 17,
    ChannelInfo = 18,
    Samples = 19,        // GETSMPLS: answered by a binary block, routed as binary
    GetInfo = 20,
    TimeGet = 21,
    TimeSet = 22,
    AllMeasurements = 23,
    AllChecks = 24,
    GetMeasurements = 25,
};
}

namespace binarykind {
enum : int {
    InfoFirst = 1,       // 1 to 6: device information texts, 8 registers each
    InfoLast = 6,
    Address = 7,
    ReadSetting = 8,
    WriteSetting = 10,
    StoreSettings = 11,
    EventsFirst = 12,    // 12 to 16: select, count and read events
    EventsLast = 16,
    DeleteDayEvents = 17,
    DeleteAllEvents = 18,
    Samples = 19,
    RecordsFirst = 20,   // 20 to 28: record list, configuration, channels, data
    RecordsLast = 28,
    RecorderStart = 29,
    RecorderDelete = 30,
    RecorderStateFirst = 31,
    RecorderStateLast = 32,
    MeasurementsFirst = 33, // 33 to 39: measurements and checks
    MeasurementsLast = 39,
    ClockRead = 40,
    ClockSet = 42,
    ControlFirst = 43,   // 43 to 45: control states and values
    ControlLast = 45,
    Breaker = 46,
    ControlValue = 47,
    ResetRelays = 48,
    ResetLeds = 49,
};
}
