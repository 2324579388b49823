#pragma once
// The line-oriented text protocol of the USB link: one command line in, one
// reply line out (or a binary block for "GETSMPLS").
#include <QByteArray>
#include <QString>

class Device;

struct Reply
{
    QByteArray bytes;        // complete, line feed included
    bool identify = false;   // an identification (the late-id fault delays it)
    bool none = false;       // nothing is sent
};

namespace textprotocol {

Reply handle(Device &device, const QString &line);

// Splits a command line at blanks; a double-quoted part is one argument.
QStringList tokens(const QString &line);

} // namespace textprotocol
