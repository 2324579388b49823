/*
 * Builds a Device from a profile folder: the five XML files are read, each is handed to the part
 * that owns it, and device.xml then fills in the identity, breaker, quantities, event log and
 * records. After loading, the object keeps a clock as an offset from host local time. It applies
 * the panel interlocks when the breaker is operated and answers panel indicator and information
 * queries from the breaker state, the settings and the profile. New events are stamped with device
 * time.
 */
#include "device.h"

#include "xmlutil.h"
#include "common/numbers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <cstdio>

using xmlutil::item;

namespace {

QString attr(const XmlNode &n, const char *name, const QString &fallback = QString())
{
    return n.attribute(QString::fromLatin1(name), fallback);
}

// The fallback replaces any text that does not parse, so a malformed value never stops loading.
double attrDouble(const XmlNode &n, const char *name, double fallback)
{
    bool ok = false;
    const double v = numbers::parseDouble(attr(n, name), &ok);
    return ok ? v : fallback;
}

// Parsed as 64 bits, then narrowed to int; the fallback replaces text that does not parse.
int attrInt(const XmlNode &n, const char *name, int fallback)
{
    bool ok = false;
    const qint64 v = numbers::parseInt(attr(n, name), &ok);
    return ok ? int(v) : fallback;
}

// Device time has no zone: the host's UTC milliseconds plus its current UTC offset give local wall
// time counted as if it were UTC. At UTC+3, for example, the result runs 10800000 ms ahead of the
// epoch milliseconds.
int64_t hostLocalMs()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toMSecsSinceEpoch() + int64_t(now.offsetFromUtc()) * 1000;
}

// Far more than a device keeps; a profile that asks for more is refused.
constexpr int kMaxEvents = 65535; // the event count register is 16 bits wide
// Upper bounds for the sample count and sampling rate of one record, both checked in loadData.
constexpr int kMaxSamples = 1000000;
constexpr int kMaxRate = 100000;

} // namespace

// Tries the form with milliseconds first, then the one without. The parsed wall time is relabelled
// as UTC rather than converted, so the digits written in the profile become the epoch milliseconds
// directly, on the same scale as hostLocalMs.
int64_t parseDeviceTime(const QString &text)
{
    for (const char *format : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss"}) {
        QDateTime t = QDateTime::fromString(text.trimmed(), QString::fromLatin1(format));
        if (t.isValid()) {
            t.setTimeZone(QTimeZone::utc());
            return t.toMSecsSinceEpoch();
        }
    }
    // Neither format matched; callers test for a negative result.
    return -1;
}

// The order must follow the ProfileFile enum, since the enum values index both this array and
// Profile.
const char *const Device::kProfileFiles[kProfileFileCount] = {"measurements.xml", "events.xml", "settings.xml",
                                                              "descsel.xml", "device.xml"};

bool Device::load(const QString &folder, QString *error)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        *error = QStringLiteral("profile folder %1 does not exist").arg(folder);
        return false;
    }
    Profile profile;
    for (int f = 0; f < kProfileFileCount; ++f) {
        const QString path = dir.filePath(QLatin1String(kProfileFiles[f]));
        // The settings and their signal lists are optional.
        if ((f == SettingsFile || f == DescSelFile) && !QFileInfo::exists(path))
            continue;
        // Files are read in enum order; the first unreadable one stops loading with the message
        // that readFile left.
        if (!xmlutil::readFile(path, profile[f], error))
            return false;
    }
    // Skipped optional files stay empty documents, which the second load treats as absent.
    return load(profile, error);
}

bool Device::load(const Profile &profile, QString *error)
{
    // Prefixes the message a part loader left in *error with the file name, then returns false for
    // the caller to pass on.
    auto named = [&](int file) {
        *error = QStringLiteral("%1: %2").arg(QLatin1String(kProfileFiles[file]), *error);
        return false;
    };
    // The settings load before device.xml because loadData reads the Modbus address setting. The
    // measurements and events load first too, since loadData calls into both.
    if (!measurements.load(profile[MeasurementsFile], error))
        return named(MeasurementsFile);
    if (!events.loadDescription(profile[EventsFile], error))
        return named(EventsFile);
    if (!profile[SettingsFile].isEmpty() && !settings.load(profile[SettingsFile], error))
        return named(SettingsFile);
    if (!profile[DescSelFile].isEmpty())
        settings.setDescSelReply(xmlutil::renderElement(profile[DescSelFile].root()));
    // loadData prefixes its own messages with the path, so named() is not used here.
    if (!loadData(profile[DeviceFile], QLatin1String(kProfileFiles[DeviceFile]), error))
        return false;
    // A name mismatch only prints a warning on standard error; loading still succeeds.
    if (!settings.isEmpty() && settings.deviceName() != name)
        std::fprintf(stderr, "vdevice: the settings describe \"%s\", the device is \"%s\"\n",
                     qPrintable(settings.deviceName()), qPrintable(name));
    return true;
}

bool Device::loadData(const XmlDocument &doc, const QString &path, QString *error)
{
    const XmlNode root = doc.root();
    auto fail = [&](const QString &why) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    name = attr(root, "name");
    if (root.name() != QLatin1String("device") || name.isEmpty() || name.size() > 25)
        return fail(QStringLiteral("the root must be <device> with a name of 1 to 25 characters"));
    password = attr(root, "password");
    // An empty password turns the check off in checkPassword; any other password must be exactly
    // four characters.
    if (!password.isEmpty() && password.size() != 4)
        return fail(QStringLiteral("the password must have four characters"));
    // The settings value is read first, then the address attribute overrides it. A setting of 300
    // with no attribute gives 1, a setting of 17 with no attribute gives 17, and an attribute wins
    // whatever the setting says.
    if (const auto v = settings.valueByName(QStringLiteral("Modbus адрес")))
        modbusAddress = int(numbers::parseInt(*v));
    modbusAddress = attrInt(root, "address", modbusAddress < 1 || modbusAddress > 247 ? 1 : modbusAddress);
    // Kept in document order as key/value pairs, which infoValue scans.
    info = root.firstChild(QStringLiteral("info")).attributes();

    const XmlNode b = root.firstChild(QStringLiteral("breaker"));
    // Without these attributes the breaker starts closed in mode 1; the measurements are told the
    // state so their values follow it.
    breaker.closed = attrInt(b, "closed", 1) != 0;
    measurements.setBreakerClosed(breaker.closed);
    breaker.mode = uint16_t(attrInt(b, "mode", 1));
    // Each input fixes the indicator state of one panel register address; an input without an
    // address is stored under key -1.
    for (const XmlNode &in : b.children(QStringLiteral("input")))
        breaker.inputs.insert(attrInt(in, "address", -1), attrInt(in, "value", 0) != 0);

    QHash<QString, Quantity> quantities;
    // Quantities are keyed by name, so a repeated name replaces the earlier one; angle is set only
    // when the attribute is present.
    for (const XmlNode &q : root.children(QStringLiteral("quantity"))) {
        Quantity v;
        v.primary = attrDouble(q, "primary", 0);
        v.ratio = attrDouble(q, "ratio", 1);
        v.noise = attrDouble(q, "noise", 0.005);
        v.load = attrInt(q, "load", 0) != 0;
        if (q.hasAttribute(QStringLiteral("angle")))
            v.angle = attrDouble(q, "angle", 0);
        quantities.insert(attr(q, "name"), v);
    }
    measurements.setQuantities(quantities);
    QHash<QString, QString> checks;
    for (const XmlNode &c : root.children(QStringLiteral("check")))
        checks.insert(attr(c, "name"), attr(c, "value"));
    measurements.setCheckValues(checks);

    QList<Event> loaded;
    // Each child is one event, or count events when the element is named series; only a series
    // reads from and count.
    for (const XmlNode &e : root.firstChild(QStringLiteral("events")).children()) {
        const bool series = e.name() == QLatin1String("series");
        const int64_t t = parseDeviceTime(attr(e, series ? "from" : "time"));
        if (t < 0)
            return fail(QStringLiteral("event time must be yyyy-MM-dd hh:mm:ss[.zzz]"));
        const QStringList names = attr(e, "name").split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const int count = series ? attrInt(e, "count", 1) : 1;
        const int step = attrInt(e, "step", 60);
        // The count is limited both on its own and together with the events already collected, so
        // the whole log stays within the 16-bit counter.
        if (count < 0 || count > kMaxEvents || loaded.size() + count > kMaxEvents)
            return fail(QStringLiteral("the event log holds at most %1 events").arg(kMaxEvents));
        // Both ends of the series (a negative step runs backwards in time).
        const int64_t firstMs = t, lastMs = t + int64_t(qMax(count - 1, 0)) * step * 1000;
        // A stamp is out of range when it is negative or when its seconds, rounded up, exceed what
        // the 32-bit sec field holds; the first and last stamps of the series are both tested.
        const auto outside = [](int64_t ms) { return ms < 0 || (ms + 999) / 1000 > int64_t(UINT32_MAX); };
        if (outside(firstMs) || outside(lastMs))
            return fail(QStringLiteral("the events of a series must stay within 1970 to 2106"));
        for (int i = 0; i < count; ++i) {
            Event ev;
            // Series events get a millisecond spread of i*137 mod 1000 on top of the step, and act
            // alternates by one. For i = 3 and step 60 the stamp is t + 180000 + 411 ms; with act
            // 2 the acts run 2, 3, 2, 3.
            const int64_t ms = t + int64_t(i) * step * 1000 + (series ? (i * 137) % 1000 : 0);
            ev.sec = uint32_t(ms / 1000);
            ev.msec = uint16_t(ms % 1000);
            ev.act = attrInt(e, "act", 0) + (series ? i % 2 : 0);
            ev.lvl = attrInt(e, "lvl", 0);
            // Names cycle through the series: with name "A;B" and count 3 the events get A, B, A.
            // An empty list gives empty names, because value() on a missing index returns an empty
            // string.
            ev.name = names.value(i % qMax(1, int(names.size())));
            ev.prm1 = attr(e, "prm1");
            ev.prm2 = attr(e, "prm2");
            loaded.append(ev);
        }
    }
    // addAll sorts the collected events once and settles idx where stamps are equal.
    events.addAll(loaded);

    const XmlNode rec = root.firstChild(QStringLiteral("records"));
    QList<ChannelSpec> channels;
    for (const XmlNode &c : rec.children(QStringLiteral("channel"))) {
        ChannelSpec ch;
        const QString type = attr(c, "type");
        // Unknown or missing types fall back to analog.
        ch.type = type == QLatin1String("discrete") ? ChannelSpec::Discrete
                  : type == QLatin1String("protection") ? ChannelSpec::Protection : ChannelSpec::Analog;
        ch.name = attr(c, "name");
        ch.unit = attr(c, "unit");
        ch.mull = attrDouble(c, "mull", 0.01);
        ch.kind = attr(c, "kind", QStringLiteral("current"));
        ch.phase = attrInt(c, "phase", 0);
        ch.nominal = attrDouble(c, "nominal", 1);
        ch.bit = attrInt(c, "bit", 0);
        channels.append(ch);
    }
    recorder.setChannels(channels);
    for (const XmlNode &r : rec.children(QStringLiteral("record"))) {
        const int64_t t = parseDeviceTime(attr(r, "time"));
        RecordSpec spec;
        spec.sec = uint32_t(t / 1000);
        spec.ms = uint16_t(t % 1000);
        spec.reason = attr(r, "reason");
        // Defaults are 100 samples at rate 1000, with the fault spanning 0.3 to 0.6 of the record.
        spec.samples = attrInt(r, "samples", 100);
        spec.rate = attrInt(r, "rate", 1000);
        spec.faultPhase = attrInt(r, "faultPhase", 0);
        spec.faultFrom = attrDouble(r, "faultFrom", 0.3);
        spec.faultTo = attrDouble(r, "faultTo", 0.6);
        // The fault span is a fraction of the record; the negated form also refuses NaN bounds. A
        // bad record stops loading, and records added before it stay in the recorder.
        if (t < 0 || spec.samples < 1 || spec.samples > kMaxSamples || spec.rate < 1 || spec.rate > kMaxRate ||
            !(spec.faultFrom >= 0 && spec.faultFrom <= spec.faultTo && spec.faultTo <= 1))
            return fail(QStringLiteral("a record needs a valid time, 1 to %1 samples, a rate of 1 to %2 "
                                       "and a fault span within 0 to 1")
                            .arg(kMaxSamples).arg(kMaxRate));
        recorder.add(spec);
    }
    return true;
}

bool Device::checkPassword(const QString &typed)
{
    // Every call replaces access, so a wrong password also revokes access granted earlier.
    access = password.isEmpty() || typed == password;
    return access;
}

QString Device::infoValue(const QString &key) const
{
    // Maps information keys to setting names; a key with no entry here looks up an empty setting
    // name.
    static const QHash<QString, QString> settingNames = {
        {QStringLiteral("OrderCode"), QStringLiteral("Код заказа")},
        {QStringLiteral("SerialNmbr"), QStringLiteral("Серийн.номер")},
        {QStringLiteral("VersionFW"), QStringLiteral("Версия ПО")},
        {QStringLiteral("Object"), QStringLiteral("Объект")},
        {QStringLiteral("Substation"), QStringLiteral("Подстанция")},
        {QStringLiteral("Connection"), QStringLiteral("Присоединение")},
    };
    // The address is read from the live field, so a changed Modbus address shows here at once.
    if (key == QLatin1String("ModBusAddr"))
        return QString::number(modbusAddress);
    if (const auto v = settings.valueByName(settingNames.value(key)))
        return *v;
    // Falls back to the first profile entry with that key; an unknown key gives an empty string.
    for (const auto &[k, v] : info)
        if (k == key)
            return v;
    return QString();
}

int64_t Device::nowMs() const
{
    return hostLocalMs() + m_clockOffsetMs;
}

void Device::setTime(int64_t seconds)
{
    // Only the offset from host local time is stored, so nowMs keeps running from the value set.
    // Setting 1000 s and reading 2.5 s later gives 1002500 ms.
    m_clockOffsetMs = seconds * 1000 - hostLocalMs();
}

// The interlocks of the panel: with the control choice at 0 nothing may be
// switched; at 1 the indicators decide; at 2 they are bypassed.
int Device::operateBreaker(bool close)
{
    // The prohibit indicator's register comes from the switch row with the name given in the code.
    // Without such a row the address stays -1, and the lookup reads false unless the profile fixed
    // an input at -1.
    int prohibitAddress = -1;
    for (const XmlNode &s : measurements.switchGroup().children(QStringLiteral("S")))
        if (item(s, QStringLiteral("name")) == QStringLiteral("Запрет Управления"))
            prohibitAddress = xmlutil::intItem(s, QStringLiteral("mbr"), -1);
    const bool prohibited = breaker.inputs.value(prohibitAddress, false);
    // Code 4 refuses the operation: mode 0 always refuses, mode 1 refuses while the prohibit input
    // is set, and any other mode skips the interlock.
    if (breaker.mode == 0 || (breaker.mode == 1 && prohibited))
        return 4;
    // Asking for the state the breaker already has succeeds without logging an event.
    if (close == breaker.closed)
        return 0;
    breaker.closed = close;
    breaker.commandOff = !close;
    measurements.setBreakerClosed(close);
    // Logged with act 2 for closing and 3 for opening.
    logEvent(close ? QStringLiteral("Включение выключателя") : QStringLiteral("Отключение выключателя"),
             QStringLiteral("по команде"), close ? 2 : 3);
    return 0;
}

// The indicator inputs of the panel: the breaker contacts and the two that
// follow the breaker come from its state, the others from the profile.
std::optional<bool> Device::panelInput(int address) const
{
    const XmlNode sw = measurements.switchGroup();
    // The contact registers default to 4446 and 4447 when the switch group does not name them.
    // These checks come first, so they win over any row or fixed input at the same address.
    if (address == xmlutil::intItem(sw, QStringLiteral("mrOn"), 4446))
        return breaker.closed;
    if (address == xmlutil::intItem(sw, QStringLiteral("mrOff"), 4447))
        return !breaker.closed;
    // Only indicator rows count here. Two named rows are derived from the breaker state; the rest
    // read the profile's fixed inputs, and false when there is none.
    for (const XmlNode &s : sw.children(QStringLiteral("S"))) {
        if (item(s, QStringLiteral("type")) != QLatin1String("ind") ||
            xmlutil::intItem(s, QStringLiteral("mbr"), -1) != address)
            continue;
        const QString n = item(s, QStringLiteral("name"));
        if (n == QStringLiteral("Включение Разрешено"))
            return !breaker.closed && breaker.mode != 0;
        if (n == QStringLiteral("Командное Отключение"))
            return breaker.commandOff;
        return breaker.inputs.value(address, false);
    }
    // An address with no indicator row still answers if the profile fixed it; nullopt means the
    // panel has no value for that address.
    if (breaker.inputs.contains(address))
        return breaker.inputs.value(address);
    return std::nullopt;
}

bool Device::ownsPanelRegister(int address) const
{
    // True when the address is the read or write register of any selector row.
    for (const XmlNode &s : measurements.switchGroup().children(QStringLiteral("S")))
        if (item(s, QStringLiteral("type")) == QLatin1String("sel") &&
            (xmlutil::intItem(s, QStringLiteral("mbr"), -1) == address ||
             xmlutil::intItem(s, QStringLiteral("mbw"), -1) == address))
            return true;
    return false;
}

void Device::logEvent(const QString &eventName, const QString &prm1, int act, int lvl)
{
    // prm2 stays empty; if another event shares the same millisecond, EventLog::add settles idx.
    const int64_t ms = nowMs();
    Event e;
    e.sec = uint32_t(ms / 1000);
    e.msec = uint16_t(ms % 1000);
    e.act = act;
    e.lvl = lvl;
    e.name = eventName;
    e.prm1 = prm1;
    events.add(e);
}

void Device::reset()
{
    // Only settings and access are touched; the measurements, event log, breaker and clock keep
    // their state.
    settings.revert();
    access = false;
}
