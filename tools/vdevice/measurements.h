#pragma once
// Live measurements and checks, addressed by the measurement description:
// three-phase currents and voltages at 50 Hz with plausible magnitudes,
// angles and a little noise, the calculated quantities, and the check values.
#include "common/xmldocument.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

struct Quantity
{
    double primary = 0;
    double ratio = 1;              // primary / secondary
    std::optional<double> angle;   // degrees; none for quantities without a phasor
    double noise = 0.005;          // relative spread of the magnitude
    bool load = false;             // a load quantity: 0 while the breaker is open
};

struct Reading
{
    double primary = 0;
    double secondary = 0;
    std::optional<double> angle;
};

class Measurements
{
public:
    bool load(const XmlDocument &description, QString *error);
    void setQuantities(const QHash<QString, Quantity> &quantities) { m_quantities = quantities; }
    // Check values by name: a number, "uptime" (seconds since start) or
    // "breaker" (1 while the breaker is closed).
    void setCheckValues(const QHash<QString, QString> &values) { m_checkValues = values; }
    void setBreakerClosed(bool closed)
    {
        m_breakerClosed = closed;
        m_snapshot.clear(); // the load changes at once
    }

    // Text protocol.
    QString allMsrReply() const;
    QString allCheckReply() const;
    QString msrReply();
    QString checkReply() const;

    // Modbus: input registers of the quantities and checks, discrete inputs of
    // the presence masks and checks.
    std::optional<uint16_t> inputRegister(int address);
    std::optional<bool> discreteInput(int address) const;
    std::optional<uint16_t> checkRegister(int function, int address) const;

    int timeAddress() const { return m_timeAddr; }
    XmlNode switchGroup() const { return m_description.root().firstChild(QStringLiteral("SWITCH")); }

private:
    struct Entry
    {
        QString name, unit1, unit2;
        int mfunc = 4, kt = 0, addr = 0, angl = 0, prec = 0;
    };
    struct Check
    {
        QString name, type, list;
        int mfunc = 3, addr = 0, bits = 1, lsb = 1, pr = 0;
    };
    Reading read(const Entry &entry);
    double checkValue(const Check &check) const;
    static uint64_t mask(int count);

    XmlDocument m_description;
    QList<Entry> m_msr, m_calc;
    QList<Check> m_checks;
    int m_msrMaddr = 0, m_calcMaddr = 0, m_chkMaddr = 0, m_timeAddr = 0;
    QHash<QString, Quantity> m_quantities;
    QHash<QString, QString> m_checkValues;
    QHash<QString, Reading> m_snapshot; // one reading shared by the registers of a quantity
    QElapsedTimer m_snapshotAge;
    QElapsedTimer m_uptime;
    bool m_breakerClosed = false;
};
