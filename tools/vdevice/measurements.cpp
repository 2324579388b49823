/*
 * Simulates the device's live measurements from the measurement description. load reads the MSR
 * and calcMSR groups into entries and the CHK group into checks; the text replies and Modbus
 * lookups then walk those lists. Readings come from the configured quantities with random noise.
 * They are cached in a snapshot for 500 ms, so the several registers of one quantity show the same
 * reading. Check values are looked up by name and can also follow the uptime timer that load
 * starts, or the breaker state.
 */
#include "measurements.h"

#include "xmlutil.h"
#include "common/numbers.h"

#include <QRandomGenerator>
#include <cmath>
#include <cstring>

using xmlutil::intItem;
using xmlutil::item;

bool Measurements::load(const XmlDocument &description, QString *error)
{
    // On a wrong root the stored description is left as it was and nothing is read.
    if (description.root().name() != QLatin1String("MSRMASK")) {
        *error = QStringLiteral("the measurement description has no MSRMASK root");
        return false;
    }
    m_description = description;
    for (const XmlNode &group : description.root().children()) {
        const QString g = group.name();
        if (g == QLatin1String("MSR") || g == QLatin1String("calcMSR")) {
            (g == QLatin1String("MSR") ? m_msrMaddr : m_calcMaddr) = intItem(group, QStringLiteral("maddr"));
            for (const XmlNode &s : group.children(QStringLiteral("S"))) {
                Entry e;
                e.name = item(s, QStringLiteral("name"));
                e.mfunc = intItem(s, QStringLiteral("mfunc"), 4);
                e.kt = intItem(s, QStringLiteral("mbaddr_kt"));
                e.addr = intItem(s, QStringLiteral("mbaddr"));
                e.angl = intItem(s, QStringLiteral("mbaddr_angl"));
                e.prec = intItem(s, QStringLiteral("prec"));
                // L holds the two unit names separated by ';'. For example "A;kA" gives unit1 "A"
                // and unit2 "kA"; a missing part comes out as an empty string.
                const QStringList units = item(s, QStringLiteral("L")).split(QLatin1Char(';'));
                e.unit1 = units.value(0);
                e.unit2 = units.value(1);
                (g == QLatin1String("MSR") ? m_msr : m_calc).append(e);
            }
        } else if (g == QLatin1String("CHK")) {
            m_chkMaddr = intItem(group, QStringLiteral("maddr"));
            m_timeAddr = intItem(group, QStringLiteral("timeaddr"));
            for (const XmlNode &s : group.children(QStringLiteral("S"))) {
                Check c;
                // The name is trimmed because checkValue looks it up in the check values by this
                // exact string.
                c.name = item(s, QStringLiteral("name")).trimmed();
                c.type = item(s, QStringLiteral("type"));
                c.list = item(s, QStringLiteral("L"));
                c.mfunc = intItem(s, QStringLiteral("mfunc"), 3);
                c.addr = intItem(s, QStringLiteral("mbaddr"));
                c.bits = intItem(s, QStringLiteral("bits"), 1);
                c.lsb = intItem(s, QStringLiteral("LSBFirst"), 1);
                c.pr = intItem(s, QStringLiteral("pr"));
                m_checks.append(c);
            }
        }
    }
    // Only the MSR group counts here: a description with calcMSR entries but no MSR entries is
    // still rejected.
    if (m_msr.isEmpty()) {
        *error = QStringLiteral("the measurement description has no MSR entries");
        return false;
    }
    m_uptime.start();
    return true;
}

// Returns the description's own groups re-rendered in document order, without live values;
// msrReply carries the values.
QString Measurements::allMsrReply() const
{
    QString out;
    for (const XmlNode &group : m_description.root().children())
        if (group.name() == QLatin1String("MSR") || group.name() == QLatin1String("calcMSR"))
            out += xmlutil::renderElement(group);
    return out;
}

QString Measurements::allCheckReply() const
{
    QString out;
    for (const XmlNode &group : m_description.root().children())
        if (group.name() == QLatin1String("CHK") || group.name() == QLatin1String("SWITCH"))
            out += xmlutil::renderElement(group);
    return out;
}

uint64_t Measurements::mask(int count)
{
    // Bit k stands for entry k (from 1); bit 0 is not used.
    return count >= 63 ? ~uint64_t(1) : ((uint64_t(1) << (count + 1)) - 2);
}

Reading Measurements::read(const Entry &entry)
{
    // The first call (timer not started) or a snapshot older than 500 ms starts a fresh snapshot.
    if (!m_snapshotAge.isValid() || m_snapshotAge.elapsed() > 500) {
        m_snapshot.clear();
        m_snapshotAge.start();
    }
    const auto cached = m_snapshot.constFind(entry.name);
    if (cached != m_snapshot.constEnd())
        return *cached;
    // An unknown name gets a default Quantity, so it reads 0 with no angle.
    const Quantity q = m_quantities.value(entry.name);
    auto *rng = QRandomGenerator::global();
    Reading r;
    const double level = q.load && !m_breakerClosed ? 0.0 : q.primary;
    // Uniform relative noise: with primary 100 and noise 0.005 the reading falls between 99.5 and
    // 100.5.
    r.primary = level * (1.0 + (rng->generateDouble() - 0.5) * 2 * q.noise);
    // A ratio of 0 is treated as 1 so the division stays finite.
    r.secondary = r.primary / (q.ratio != 0 ? q.ratio : 1);
    if (q.angle) {
        double a = *q.angle + (rng->generateDouble() - 0.5) * 1.0;
        // Up to half a degree of jitter, then wrapped into [-180, 180). For example, 190 becomes
        // fmod(730, 360) - 180 = -170.
        r.angle = std::fmod(a + 540.0, 360.0) - 180.0;
    }
    m_snapshot.insert(entry.name, r);
    return r;
}

QString Measurements::msrReply()
{
    QString out = QStringLiteral("<MSR msrBmask=\"0x%1\" calcBmask=\"0x%2\">")
                      .arg(mask(int(m_msr.size())), 0, 16)
                      .arg(mask(int(m_calc.size())), 0, 16);
    for (const QList<Entry> *group : {&m_msr, &m_calc})
        for (const Entry &e : *group) {
            const Reading r = read(e);
            // A quantity without an angle leaves the third field of L empty.
            const QString angle = r.angle ? QString::number(std::lround(*r.angle)) : QString();
            out += QStringLiteral("<S name=\"%1\" L=\"%2;%3;%4;%5;%6;\"/>")
                       .arg(xmlutil::escape(e.name), numbers::formatFixed(r.primary, e.prec),
                            numbers::formatFixed(r.secondary, e.prec), angle, xmlutil::escape(e.unit1),
                            xmlutil::escape(e.unit2));
        }
    return out + QStringLiteral("</MSR>");
}

double Measurements::checkValue(const Check &check) const
{
    const QString v = m_checkValues.value(check.name, QStringLiteral("0"));
    // Whole seconds: the integer division truncates before the conversion to double.
    if (v == QLatin1String("uptime"))
        return double(m_uptime.elapsed() / 1000);
    if (v == QLatin1String("breaker"))
        return m_breakerClosed ? 1 : 0;
    // A name without a configured value reads "0"; any other string is parsed as a number.
    return numbers::parseDouble(v);
}

QString Measurements::checkReply() const
{
    QString out = QStringLiteral("<CHK bmask=\"0x%1\">").arg(mask(int(m_checks.size())), 0, 16);
    for (const Check &c : m_checks)
        out += QStringLiteral("<S name=\"%1\" type=\"%2\" V=\"%3\" bits=\"%4\" LSBFirst=\"%5\" pr=\"%6\" L=\"%7\"/>")
                   .arg(xmlutil::escape(c.name), c.type, numbers::format(checkValue(c)))
                   .arg(c.bits).arg(c.lsb).arg(c.pr)
                   .arg(xmlutil::escape(c.list));
    return out + QStringLiteral("</CHK>");
}

std::optional<uint16_t> Measurements::inputRegister(int address)
{
    for (const QList<Entry> *group : {&m_msr, &m_calc})
        for (const Entry &e : *group) {
            // Entries are searched MSR first, then calcMSR, and the first entry that owns the
            // address answers.
            if (address != e.kt && address != e.kt + 1 && address != e.addr && address != e.angl)
                continue;
            const Reading r = read(e);
            if (address == e.kt || address == e.kt + 1) {
                // kt and kt+1 hold the primary value as a 32-bit float, high word first. For
                // example, 1.0f is 0x3F800000, so kt reads 0x3F80 and kt+1 reads 0x0000.
                const float f = float(r.primary);
                uint32_t bits = 0;
                std::memcpy(&bits, &f, 4);
                return uint16_t(address == e.kt ? bits >> 16 : bits & 0xFFFF);
            }
            if (address == e.addr)
                return uint16_t(int16_t(std::lround(r.secondary * std::pow(10.0, e.prec))));
            // A quantity without an angle reads 1000, outside the ±180 range of real angles.
            return uint16_t(int16_t(r.angle ? std::lround(*r.angle) : 1000));
        }
    return std::nullopt;
}

std::optional<bool> Measurements::discreteInput(int address) const
{
    const QPair<int, int> masks[] = {{m_msrMaddr, int(m_msr.size())}, {m_calcMaddr, int(m_calc.size())},
                                     {m_chkMaddr, int(m_checks.size())}};
    // A mask covers maddr through maddr + count. The register at maddr reads false (bit 0 is
    // unused, as in mask) and the rest read true. For example, maddr 100 with 3 entries gives 100
    // false and 101 to 103 true. A group with no entries has no mask.
    for (const auto &m : masks)
        if (m.second > 0 && address >= m.first && address <= m.first + m.second)
            return address > m.first;
    for (const Check &c : m_checks)
        if (c.mfunc == 2 && address >= c.addr && address < c.addr + qMax(1, c.bits))
            return (uint64_t(checkValue(c)) >> (address - c.addr)) & 1;
    return std::nullopt;
}

std::optional<uint16_t> Measurements::checkRegister(int function, int address) const
{
    for (const Check &c : m_checks)
        if (c.mfunc == function && c.addr == address) {
            // Counters are scaled by 10^pr and other types are taken as they are. Only the low 16
            // bits are kept, so -1 reads 0xFFFF.
            const double scaled = c.type == QLatin1String("counter") ? checkValue(c) * std::pow(10.0, c.pr)
                                                                      : checkValue(c);
            return uint16_t(int64_t(std::llround(scaled)) & 0xFFFF);
        }
    return std::nullopt;
}
