#pragma once
// Who is on the line: the device type name, its write access and the
// password, and the automatic port search.
//
// It also fills the link's identification inside retries: a resend goes out
// only when the device named at the start of that chain still answers.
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

    // The access loop: identify, and while a name came, access is needed and
    // missing, ask for the password and identify again. Empty: no device.
    QString identifyWithAccess(bool needWrite);

    // The document's device name, else the first other one that is known.
    QString DeviceNameFor(int document) const;
    void setDocumentDeviceName(int document, const QString &name);

    // The name a chain expects from here on: retries inside it compare with
    // this, never with a name another window left behind.
    void expectDevice(const QString &name) { m_chainDevice = name; }

    // The password window; empty when cancelled. Tests and vlmctl give theirs.
    std::function<QString()> AskPassword;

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
    QString m_chainDevice;
    QString m_lastConnection; // port, address and name WriteAccess belongs to
};
