// The files of the work folder as the programs understand them: "Config.ini"
// (connection settings, data folder), "Path.ini" during a project scan, a
// device's settings file read for its order code and rewritten for its place,
// and a base configuration. The first byte chooses the file; the rest is its
// content, written to a scratch work folder.
#include "scratchfile.h"

#include "common/desktop.h"
#include "common/dialogservice.h"
#include "link/connection.h"
#include "projects/ordercode.h"
#include "projects/projecteditor.h"
#include "shell/programfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

namespace {

class NoChooser : public DeviceChooser
{
public:
    QString chooseType(const QStringList &types) override { return types.value(0); }
    QString enterNumber(const QString &, const QString &, int, TOrderData &) override { return {}; }
};

using fuzzfiles::write;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir work;
    if (size < 1 || !work.isValid())
        return 0;
    const QString folder = work.path() + QLatin1Char('/');
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    switch (data[0] % 4) {
    case 0: {
        write(folder + QStringLiteral("Config.ini"), bytes);
        Connection connection;
        connection.LoadConnectionSettings(folder + QStringLiteral("Config.ini"));
        connection.FillPortLists({QStringLiteral("COM1"), QStringLiteral("/dev/ttyUSB0")});
        (void)loadDataFolder(folder);
        break;
    }
    case 1: {
        const QString device = folder + QStringLiteral("Проекты/Объект/ПС/Фидер/ТЗР-7-0001/Уставки/");
        write(device + QStringLiteral("Path.ini"), bytes);
        ScriptedDialogService dialogs;
        RecordingDesktop desktop;
        NoChooser chooser;
        ProjectEditor editor(folder, dialogs, desktop, chooser);
        editor.reload();
        QFile::remove(device + QStringLiteral("Path.ini"));
        break;
    }
    case 2:
    case 3: {
        const QString source = folder + (data[0] % 4 == 2 ? QStringLiteral("a.suz") : QStringLiteral("a.xml"));
        write(source, bytes);
        TOrderData order;
        LoadOrderCode(source, order);
        DevicePlaceNames place;
        place.object = QStringLiteral("Объект");
        RewriteConfiguration(source, folder + QStringLiteral("b.suz"), place, QStringLiteral("0042"), order);
        break;
    }
    }
    return 0;
}
