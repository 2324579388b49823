// Modbus RTU of vdevice, driven over its pseudo-terminal.
#include "vdeviceclient.h"

#include <QtTest>

class TestVDeviceFaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { m_dev.stop(); }
    void placeholder() { QVERIFY(m_dev.start({QStringLiteral("--link"), QStringLiteral("modbus")})); }

private:
    VDeviceClient m_dev;
};

QTEST_GUILESS_MAIN(TestVDeviceFaults)
#include "test_vdevice_faults.moc"
