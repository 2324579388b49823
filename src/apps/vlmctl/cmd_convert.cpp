// vlmctl convert IN OUT: the document is carried over as it is, only its form changes.
#include "apps/vlmctl/commands.h"
#include "common/container.h"

#include <QFileInfo>

int runConvert(const QStringList &args)
{
    if (args.size() != 2)
        return cli::usage(*cli::find(QStringLiteral("convert")));
    const QString in = args.at(0), out = args.at(1);
    for (const QString &path : args) {
        if (!container::isContainerPath(path) && !container::isXmlPath(path))
            return cli::fail(QStringLiteral("%1: the extension must be .xml, .suz, .sme, .smr or .slg").arg(path));
    }
    XmlDocument document;
    QString error;
    if (!ReadDocumentFile(in, document, &error))
        return cli::fail(error);
    if (!SaveDocumentFile(document, out))
        return cli::fail(QStringLiteral("Невозможно сохранить файл %1").arg(out));
    return cli::Ok;
}
