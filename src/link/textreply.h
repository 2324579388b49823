#pragma once
// What a reply line of the text protocol means before any feature reads it.
#include <QString>

// A reply that reports an error reaches the features as the empty text: a
// single NUL, or a plain (non-XML) reply that contains "ERROR". An XML reply
// is handed on whole, even when an event or a setting in it is named "ERROR".
QString FilterReply(const QString &reply);

namespace textreply {
// A reply line longer than this without a line feed fails the request.
const qsizetype kMaxLine = 4 * 1024 * 1024;
// The blocking identification reads at most this many bytes.
const int kMaxIdentification = 64;
} // namespace textreply
