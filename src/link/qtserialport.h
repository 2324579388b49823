#pragma once
// The serial port on QSerialPort. Pseudo-terminals are not listed by the
// system: extra paths come from VLM_EXTRA_PORTS (colon-separated).
#include "link/serialport.h"

class QSerialPort;

class QtSerialPort : public SerialPort
{
    Q_OBJECT
public:
    explicit QtSerialPort(QObject *parent = nullptr);
    ~QtSerialPort() override;

    QStringList ListPorts() override;
    bool OpenPort(const QString &name, int rateIndex, Parity parity) override;
    void ReleasePort() override;
    bool isOpen() const override;
    QString portName() const override { return m_name; }
    int bitRate() const override { return bitrates::rate(m_rateIndex); }
    bool Purge() override;
    qint64 Write(const QByteArray &bytes) override;
    QByteArray Read(qint64 count) override;
    qint64 InputCount() const override;
    bool waitForBytes(int ms) override;

    // The ports of the system and of VLM_EXTRA_PORTS, sorted without regard to case.
    static QStringList availablePorts();

private:
    bool applyLineSettings();
    void onReadyRead();

    QSerialPort *m_port = nullptr;
    QString m_name;
    int m_rateIndex = 7;
    Parity m_parity = Parity::None;
    bool m_announcing = false;
};
