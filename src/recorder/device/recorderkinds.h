#pragma once
// The signal recorder's request kinds (numbered within this feature).
namespace recorderkind {
enum : int {
    // Text channel.
    Start = 1,          // REGSTART
    ClearAll = 2,       // REGCLEARALL
    List = 3,           // GETRECLIST
    Config = 4,         // GETRECCFG
    Channel = 5,        // GETCHANNELINFO
    Samples = 6,        // GETSMPLS, answered by a binary block
    // Modbus: the command area 0xFF80-0xFF89, the data area 0xFE00-0xFE3E.
    ListStep = 7,       // list start or next entry
    ListStatus = 8,     // the status after a list step
    ListEntry = 9,      // one list entry
    Select = 10,        // the record selection
    Description = 11,   // the record description
    ChannelSelect = 12, // the channel number
    ChannelRead = 13,   // one channel description
    Rewind = 14,        // the sample rewind
    NextSample = 15,    // the next-sample command
    SampleRead = 16,    // the status and one sample
    StartCommand = 17,
    StartStatus = 18,
    DeleteCommand = 19,
};
}
