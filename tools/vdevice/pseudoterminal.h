#pragma once
// The device's end of the line: a pseudo-terminal whose slave side is the
// "serial port" the configurator opens. The slave is put into raw mode before
// anyone can open it, and a slave descriptor is kept open here so that the
// configurator can close and reopen the port without the master seeing a
// hang-up.
#include <QString>

class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Creates a new pseudo-terminal; false with a reason when the system refuses.
    bool open(QString *error);
    void close();
    bool isOpen() const { return m_master >= 0; }

    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
