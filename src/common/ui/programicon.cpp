/*
 * Gathers every PNG named after the program from the size folders of the hicolor theme beside the
 * program's data folder, adding each file that exists to one QIcon.
 */
#include "common/ui/programicon.h"

#include "common/programdata.h"

#include <QDir>
#include <QFileInfo>

QIcon programIcon(const QString &name)
{
    const QDir hicolor(programDataFolder() + QStringLiteral("../icons/hicolor"));
    QIcon icon;
    for (const QString &size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = hicolor.filePath(size + QStringLiteral("/apps/") + name + QStringLiteral(".png"));
        if (QFileInfo::exists(file))
            icon.addFile(file);
    }
    return icon;
}
