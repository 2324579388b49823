#pragma once
// A link over the fake port and clock, with a recording gate and scripted
// dialogs: what every link test starts from.
#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "link/connection.h"
#include "support/fakeclock.h"
#include "support/fakeserialport.h"
#include "link/link.h"

#include <QStringList>

class RecordingHost : public OperationHost
{
public:
    void SetControlsEnabled(bool enabled) override { calls << (enabled ? "enable" : "disable"); }
    void FinishOperation() override { calls << "finish"; }
    void ShowStatus(const QString &text, int) override { calls << "status " + text; }
    void SetProgressMaximum(int maximum) override { calls << QString("max %1").arg(maximum); }
    void StepProgress(const QString &text) override { calls << "step " + text; }
    void ScheduleAutoRead() override { calls << "autoread"; }
    QStringList calls;
};

struct LinkFixture
{
    FakeClock clock;
    FakeSerialPort port{clock};
    Connection connection;
    ScriptedDialogService dialogs;
    RecordingHost host;
    Link link{port, clock, connection, dialogs, host};

    QStringList texts;          // replies handed to text handlers, as "kind:text"
    QList<QByteArray> binaries; // replies handed to binary handlers
    int abandoned = 0;

    explicit LinkFixture(bool modbus = false, int timeOut = 1000)
    {
        connection.settings.ModbusMode = modbus;
        connection.settings.TimeOut = QString::number(timeOut);
        connection.FillPortLists(port.ports);
        for (int kind = 1; kind <= 25; ++kind)
            link.onTextReply(kind, [this, kind](const QString &r) { texts << QString("%1:%2").arg(kind).arg(r); });
        for (int kind = 1; kind <= 49; ++kind)
            link.onBinaryReply(kind, [this](const QByteArray &r) { binaries << r; });
        QObject::connect(&link, &Link::chainAbandoned, [this] { ++abandoned; });
        link.OpenPort();
    }

    // The peer answers each write with the next reply of the list (none when
    // the list is empty), delay ms later.
    void answer(QList<QByteArray> replies, qint64 delay = 10)
    {
        port.peer = [this, replies, delay](const QByteArray &) mutable {
            if (!replies.isEmpty()) {
                const QByteArray reply = replies.takeFirst();
                if (!reply.isEmpty())
                    port.deliver(reply, delay);
            }
        };
    }
    int sent() const { return int(port.written.size()); }
};
