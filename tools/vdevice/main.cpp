// vdevice: a virtual protection terminal on a pseudo-terminal.
#include "device.h"
#include "options.h"
#include "server.h"

#include <QCoreApplication>
#include <cstdio>

// Parses the command line, printing the help or an error and returning before anything else runs.
// It then loads the device profile and, when no station address was given (0), uses the profile's
// Modbus address. It passes the recorder fault settings to the device and runs the server, whose
// result becomes the exit code.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vdevice"));
    Options options;
    QString message;
    switch (parseOptions(QCoreApplication::arguments(), &options, &message)) {
    case ParseResult::Help:
        std::printf("%s", qPrintable(message));
        return 0;
    case ParseResult::Error:
        std::fprintf(stderr, "vdevice: %s\n", qPrintable(message));
        return 1;
    case ParseResult::Run:
        break;
    }
    Device device;
    if (!device.load(options.profileDir, &message)) {
        std::fprintf(stderr, "vdevice: bad profile: %s\n", qPrintable(message));
        return 1;
    }
    if (options.address == 0)
        options.address = device.modbusAddress;
    device.recorder.setBusy(options.faults.busyCount);
    device.recorder.setErrorRecord(options.faults.recordError);
    Server server(device, options);
    return server.run();
}
