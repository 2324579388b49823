// Every file vdevice reads from its profile: one of them comes from the input
// (first byte: which), the others from the demo profile. Whatever loads must
// then answer the requests of both protocols without crashing.
#include "device.h"
#include "modbusprotocol.h"
#include "textprotocol.h"
#include "xmlutil.h"

#include <QDir>
#include <cstdint>

namespace {

const Device::Profile &demoProfile()
{
    static const Device::Profile profile = [] {
        Device::Profile p;
        const QDir dir(QStringLiteral(VLM_SOURCE_DIR "/profiles/demo"));
        QString error;
        for (int f = 0; f < Device::kProfileFileCount; ++f)
            xmlutil::readFile(dir.filePath(QLatin1String(Device::kProfileFiles[f])), p[f], &error);
        return p;
    }();
    return profile;
}

QByteArray readRequest(int function, int address, int count)
{
    QByteArray f;
    for (int b : {1, function, address >> 8, address & 0xFF, count >> 8, count & 0xFF})
        f.append(char(b));
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    Device::Profile profile = demoProfile();
    const int file = data[0] % Device::kProfileFileCount;
    if (!profile[file].parse(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1)))
        return 0;
    Device device;
    QString error;
    if (!device.load(profile, &error))
        return 0;
    for (const char *line : {"GETID", "GETINFO", "GETDESCSEL", "GETANALOGSEL", "GETMAIN", "GETSUBITEMS 1 0 0",
                             "GETSUBITEMS 50 0 0", "GETALLMSR", "GETALLCHECK", "GETMSR", "GETCHECK", "TIMEGET",
                             "GETEVENTLOGDSCR", "GETEVENTSQTY 0 4294967295", "GETEVENTS 0 0 0 0 20",
                             "GETRECLIST", "GETRECCFG 0", "GETCHANNELINFO 0", "GETSMPLS 0 10"})
        (void)textprotocol::handle(device, QString::fromLatin1(line));
    // A sweep of the map: the largest read every 2000 registers, with each read function.
    for (int function : {1, 2, 3, 4})
        for (int address = 0; address < 0x10000; address += 2000)
            (void)modbusprotocol::handle(device, readRequest(function, address, function <= 2 ? 2000 : 125),
                                         device.modbusAddress);
    return 0;
}
