#pragma once
// End-to-end rig: vdevice on a pseudo-terminal (reached through a symbolic
// link, so that a test can swap the device behind it) and the configurator's
// own device session over the real serial port code.
#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "shell/devicesession.h"
#include "link/connection.h"
#include "link/serialport.h"
#include "settings/configuration.h"
#include "support/vdeviceprocess.h"

#include <functional>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// One running vdevice.
class VDevice
{
public:
    ~VDevice() { stop(); }
    // Starts it with the profile (the demo device unless given) on link.
    bool start(const QString &link, const QStringList &extra = {}, const QString &profile = QString());
    void stop();
    QString log() const; // what it received, one request a line
    static QString demoProfile();

    QString linkPath;
    QString logPath;

private:
    VDeviceProcess m_process;
};

// Messages are recorded; questions take the scripted answers in order
// (Cancel once they run out).
class TestDialogs : public DialogService
{
public:
    DialogResult ShowDialog(const DialogRequest &request) override;
    using DialogService::ShowDialog;
    QList<DialogResult> answers;
    QList<DialogRequest> shown;
    std::function<void(const DialogRequest &)> onShow; // called before the answer
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    bool showed(const QString &text) const;
};

class TestHost : public OperationHost
{
public:
    int finishes = 0;
    int failures = 0; // of those finishes, the failed chains
    bool enabled = true;
    int maximum = 0, position = 0;
    QStringList statuses;
    void SetControlsEnabled(bool on) override { enabled = on; }
    void FinishOperation() override;
    void FailOperation() override;
    void ShowStatus(const QString &text, int) override { statuses.append(text); }
    void SetProgressMaximum(int m) override { maximum = m; position = 0; }
    void StepProgress(const QString &text) override;
    void CompleteProgress() override;
    void ScheduleAutoRead() override { FinishOperation(); }
    std::function<void()> onEnd;
    // "Отмена": offered by the chain, pressed by the test (onStep sees each step).
    void offerCancel() override { ++cancelOffers; }
    bool cancelRequested() const override { return cancel; }
    int cancelOffers = 0;
    bool cancel = false;
    std::function<void()> onStep;
    int completions = 0;
    int stepsSkipped = 0; // steps the chain announced but never made, at its success
};

class DeviceRig
{
public:
    // The session over the device's link, USB or Modbus, TimeOut 1000 ms.
    explicit DeviceRig(VDevice &device, bool modbus = false);
    ~DeviceRig();

    // Runs start() until the operation ends (FinishOperation, or FailOperation
    // for a failed chain); false on a hang.
    bool run(const std::function<void()> &start, int limitMs = 20000);
    bool lost = false; // the last run ended through the failure end
    // Loads a settings file into the configuration (interdependencies computed).
    bool load(const QString &path);

    TestDialogs dialogs;
    TestHost host;
    Configuration config;
    Connection connection;
    std::unique_ptr<LinkClock> clock;
    std::unique_ptr<SerialPort> port;
    std::unique_ptr<DeviceSession> session;
};
