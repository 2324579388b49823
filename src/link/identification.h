#pragma once
// Who is on the line: the device type name, its write access and the
// password, and the automatic port search.
//
// It also fills the link's identification inside retries: a resend goes out
// only when the device named at the start of that chain still answers.
#include "link/serialport.h"

#include <QObject>
#include <QString>
#include <functional>

class Link;

// Slots of DocumentDeviceNames (1-based as the documents are numbered).
enum DocumentSlot : int { DocSettings = 1, DocMeasurements = 2, DocEvents = 3, DocRecorder = 4 };

// A text that may stand inside a command line: no line feed, no carriage
// return, no double quote (it would end the line or the quoted argument).
bool isCommandArgument(const QString &text);

class Identification : public QObject
{
    Q_OBJECT
public:
    explicit Identification(Link &link, QObject *parent = nullptr);

    // Asks the device for its name over the current channel; with the
    // automatic search on (USB) the other ports are tried too. Empty: no device.
    QString IdentifyDevice();

    // Why the last identification found no device: the fault of the port the
    // settings name, or PortError::None when that port opened and nothing
    // answered. noDeviceReason() says it in the user's words.
    bool lastFoundDevice() const { return m_found; }
    PortError lastPortError() const { return m_portError; }
    QString lastPort() const { return m_lastPort; }
    QString noDeviceReason() const;

    // The access loop: identify, and while a name came, access is needed and
    // missing, ask for the password and identify again. Empty: no device.
    QString identifyWithAccess(bool needWrite);

    // The document's device name, else the first other one that is known.
    QString DeviceNameFor(int document) const;
    void setDocumentDeviceName(int document, const QString &name);

    // The name a chain expects from here on, on the port it runs on now:
    // retries inside it ask that port only and compare with this name, never
    // with one another window left behind.
    void expectDevice(const QString &name);

    // The password window; empty when cancelled. Tests and vlmctl give theirs.
    std::function<QString()> AskPassword;
    // Inside a retry, once the name fits: whether the unit on the line is the
    // one the chain began with (its serial number). Unset: the name decides.
    std::function<bool()> sameUnit;

    QString DeviceName;
    QString DocumentDeviceNames[4];
    QString DevicePassword;
    quint16 WriteAccess = 0;

Q_SIGNALS:
    // The automatic search found the device on another port.
    void portFound(const QString &port);

private:
    QString identifyOnOpenPort(bool withPassword);
    QString identifyText(bool withPassword);
    QString identifyModbus();
    QString searchOtherPorts(const QString &tried);
    void noteConnection(const QString &name);
    bool sendPassword() const;

    Link &m_link;
    bool identifyForRetry();

    QString m_chainDevice;
    QString m_chainPort;
    PortError m_portError = PortError::None;
    bool m_found = false;
    QString m_lastPort;
    QString m_lastConnection; // port, address and name WriteAccess belongs to
};
