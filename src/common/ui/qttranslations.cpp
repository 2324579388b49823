/*
 * Installs Russian translators for the qtbase and qtserialport modules, each loaded from the first
 * of the two folders that holds it, and reports whether at least one was found.
 */
#include "common/ui/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool loadQtTranslations()
{
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    bool loaded = false;
    for (const char *module : {"qtbase", "qtserialport"}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        for (const QString &folder : folders) {
            if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QString::fromLatin1(module),
                                 QStringLiteral("_"), folder)) {
                QCoreApplication::installTranslator(translator);
                loaded = true;
                break;
            }
        }
        // A translator that loaded from neither folder is empty and is deleted. An installed one
        // stays, owned by the application object.
        if (translator->isEmpty())
            delete translator;
    }
    return loaded;
}
