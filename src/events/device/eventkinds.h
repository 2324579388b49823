#pragma once
// The event recorder's request kinds on the link.
namespace eventkind {
enum : int {
    // Text link.
    Count = 1,        // "GETEVENTSQTY": how many events in a time window
    Page = 2,         // "GETEVENTS": up to 20 events
    DeleteDay = 3,    // "DELDATEEVENTS"
    DeleteAll = 4,    // "DELALLEVENTS"
    Description = 5,  // "GETEVENTLOGDSCR"
    // Modbus.
    WindowWrite = 6,  // the window and command (function 16)
    CommandWrite = 7, // the command word alone: the next event (function 6)
    ReadBack = 8,     // the command word after a read command (function 3)
    EventCount = 9,   // the event count (function 4)
    Record = 10,      // one event record (function 4)
    DayReadBack = 11, // the command word after a day delete
    AllReadBack = 12, // the command word after a delete of everything
};
}
