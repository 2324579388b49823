#pragma once
// A work folder in a temporary directory with one base configuration, and a
// device dialog that answers from a script.
#include "common/codec.h"
#include "common/container.h"
#include "common/inifile.h"
#include "projects/projecteditor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

inline const QString kType = QStringLiteral("РЗ-1");

class ScriptedChooser : public DeviceChooser
{
public:
    QString chooseType(const QStringList &types) override
    {
        offered = types;
        return typeAnswers.isEmpty() ? QString() : typeAnswers.takeFirst();
    }
    QString enterNumber(const QString &, const QString &number, int mode, TOrderData &order) override
    {
        proposed.append(number);
        modes.append(mode);
        shownCode = order.code;
        if (!codeAnswers.isEmpty())
            order.code = codeAnswers.takeFirst();
        return entries.isEmpty() ? QString() : entries.takeFirst();
    }

    QStringList typeAnswers, entries, codeAnswers;
    QStringList offered, proposed;
    QList<int> modes;
    QString shownCode;
};

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline XmlDocument fixtureDocument();

// A work folder under dir holding the base configuration of kType; ends in "/".
inline QString makeWorkFolder(const QString &dir)
{
    const QString work = dir + QStringLiteral("/work/");
    QDir().mkpath(work + QStringLiteral("Конфигурации"));
    if (!SaveDocumentFile(fixtureDocument(), work + QStringLiteral("Конфигурации/") + kType + QStringLiteral(".suz")))
        qFatal("cannot write the base configuration");
    return work;
}

// The tree node reached from the root through these captions.
inline QModelIndex nodeAt(ProjectEditor &editor, const QStringList &texts)
{
    QModelIndex at = editor.tree()->rootIndex();
    for (const QString &t : texts)
        at = editor.tree()->child(at, t);
    return at;
}

inline XmlDocument fixtureDocument()
{
    XmlDocument doc;
    doc.parse(readBytes(QStringLiteral(VLM_TEST_DATA "/base.xml")));
    return doc;
}

// The text of a settings file (.suz) as Windows-1251 decoded to QString.
inline QString settingsText(const QString &path)
{
    return cp1251::decode(ReadContainerFile(path));
}

inline void writePathIni(const QString &path, const QStringList &values)
{
    IniFile ini;
    const char *keys[] = {"Object", "Substation", "Connection", "Device"};
    for (int i = 0; i < 4 && i < values.size(); ++i)
        ini.setValue(QStringLiteral("Dirs"), QLatin1String(keys[i]), values.at(i));
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(ini.save(path));
}

// Puts a device on disk as the editor would: settings file and "Path.ini".
inline QString makeDevice(const QString &root, const QStringList &levels, const QString &device)
{
    QString folder = root;
    QStringList values;
    for (const QString &level : levels) {
        if (level != QLatin1String("---"))
            folder += level + QLatin1Char('/');
        values.append(level);
    }
    while (values.size() < 3)
        values.append(QStringLiteral("---"));
    values.append(device);
    folder += device + QStringLiteral("/Уставки/");
    QDir().mkpath(folder);
    QString type;
    ProjectEditor::splitDeviceName(device, &type, nullptr);
    SaveDocumentFile(fixtureDocument(), folder + type + QStringLiteral(".suz"));
    writePathIni(folder + QStringLiteral("Path.ini"), values);
    return folder;
}
