#pragma once
// The INI files of the programs ("Config.ini", "Path.ini"): Windows-1251, CR LF,
// sections and keys matched without regard to case, values trimmed. Lines the
// program does not know (other sections, keys, comments) are kept in place.
#include <QList>
#include <QString>
#include <QStringList>

class IniFile
{
public:
    // A missing file is an empty one (true); an unreadable one is false.
    bool load(const QString &path);
    void loadText(const QByteArray &cp1251);
    bool save(const QString &path, QString *error = nullptr) const;
    QByteArray toBytes() const;

    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback = QString()) const;
    int intValue(const QString &section, const QString &key, int fallback) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    void setValue(const QString &section, const QString &key, int value);

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    void removeSection(const QString &section);

private:
    struct Line
    {
        QString key;  // empty for lines that are not key=value
        QString text; // the whole line when not key=value, else the value
    };
    struct Section
    {
        QString name; // empty for the lines before the first section
        QList<Line> lines;
    };
    Section *find(const QString &section);
    const Section *find(const QString &section) const;

    QList<Section> m_sections;
};
