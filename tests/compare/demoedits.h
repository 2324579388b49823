#pragma once
// The demo settings description, edited for a case: the comparison tests
// build both sides from it.
#include "fixture.h"

#include "common/codec.h"

#include <QFile>
#include <QRegularExpression>

namespace demoedits {

inline QString demoText()
{
    QFile f(fixture::demoPath());
    return f.open(QIODevice::ReadOnly) ? cp1251::decode(f.readAll()) : QString();
}

// Edits of the demo description, each "ID ATTR VALUE" (the attribute of the
// setting with that id), "ID -" (the setting taken out) or "name VALUE" (the
// device type).
inline QString edited(QString text, const QStringList &edits)
{
    for (const QString &edit : edits) {
        const QStringList p = edit.split(QLatin1Char(' '));
        if (p.at(0) == QLatin1String("name")) {
            text.replace(QRegularExpression(QStringLiteral("<MENU name=\"[^\"]*\"")),
                         QStringLiteral("<MENU name=\"%1\"").arg(p.at(1)));
        } else if (p.at(1) == QLatin1String("-")) {
            text.remove(QRegularExpression(QStringLiteral("<S [^>]*id=\"%1\"[^>]*/>").arg(p.at(0))));
        } else {
            const QRegularExpression attr(QStringLiteral("(<S [^>]*id=\"%1\"[^>]*\\s%2=\")[^\"]*(\")").arg(p.at(0), p.at(1)));
            Q_ASSERT(attr.match(text).hasMatch());
            text.replace(attr, QStringLiteral("\\1%1\\2").arg(p.mid(2).join(QLatin1Char(' '))));
        }
    }
    return text;
}

// The edited description written as a file (Windows-1251, as the files are).
inline bool writeEdited(const QString &path, const QStringList &edits)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(cp1251::encode(edited(demoText(), edits))) > 0;
}

} // namespace demoedits
