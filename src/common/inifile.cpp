/*
 * Holds an INI file as an ordered list of sections, each an ordered list of lines, so toBytes
 * writes back every line it read, including ones the program does not know. loadText sorts decoded
 * lines into headers, key=value lines and verbatim lines. value, contains and keys look only in
 * the first section whose name matches without regard to case. setValue edits or inserts lines in
 * that model, and save encodes it again, so changes reach disk only through save.
 */
#include "common/inifile.h"

#include "common/atomicfile.h"
#include "common/codec.h"
#include "common/inputfile.h"

#include <QFile>

namespace {

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool IniFile::load(const QString &path)
{
    // Clearing first means a failed read leaves no stale contents; a missing file leaves the list
    // empty, not even the unnamed leading section.
    m_sections.clear();
    if (!QFile::exists(path))
        return true;
    QByteArray bytes;
    if (inputfile::read(path, bytes, inputfile::kMaxIniSize) != inputfile::Status::Ok)
        return false;
    loadText(bytes);
    return true;
}

void IniFile::loadText(const QByteArray &cp1251)
{
    m_sections.clear();
    m_sections.append(Section{});
    // Splitting on LF and chopping a CR accepts both LF and CR LF files.
    const QStringList lines = cp1251::decode(cp1251).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A text ending in a line break gives an empty last piece: "a=1\r\n" splits to "a=1\r" and
        // "", and only the first is kept, so a round trip adds no blank line.
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the final line break
        const QString t = line.trimmed();
        // The name is trimmed inside the brackets, so "[ Dirs ]" is "Dirs"; a repeated header
        // makes a second section that find never reaches.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            m_sections.append(Section{t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        // eq > 0 needs a character before "=", so "=x" and lines starting with ";" are kept
        // verbatim; key lines are rewritten trimmed, " a = 1 " becoming "a=1".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? line.left(eq).trimmed() : QString();
        if (!key.isEmpty() && !t.startsWith(QLatin1Char(';')))
            m_sections.last().lines.append(Line{key, line.mid(eq + 1).trimmed()});
        else
            m_sections.last().lines.append(Line{QString(), line});
    }
}

QByteArray IniFile::toBytes() const
{
    QString out;
    for (const Section &s : m_sections) {
        if (!s.name.isEmpty())
            out += QLatin1Char('[') + s.name + QLatin1String("]\r\n");
        for (const Line &l : s.lines)
            out += (l.key.isEmpty() ? l.text : l.key + QLatin1Char('=') + l.text) + QLatin1String("\r\n");
    }
    return cp1251::encode(out);
}

bool IniFile::save(const QString &path, QString *error) const
{
    return atomicfile::write(path, toBytes(), error);
}

IniFile::Section *IniFile::find(const QString &section)
{
    for (Section &s : m_sections) {
        if (!s.name.isEmpty() && same(s.name, section))
            return &s;
    }
    return nullptr;
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    // The cast only reuses the search, which changes nothing.
    return const_cast<IniFile *>(this)->find(section);
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    if (const Section *s = find(section)) {
        for (const Line &l : s->lines) {
            if (!l.key.isEmpty() && same(l.key, key))
                return true;
        }
    }
    return false;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    if (const Section *s = find(section)) {
        for (const Line &l : s->lines) {
            if (!l.key.isEmpty() && same(l.key, key))
                return l.text;
        }
    }
    return fallback;
}

int IniFile::intValue(const QString &section, const QString &key, int fallback) const
{
    bool ok = false;
    // A missing key reads as an empty text, which fails toInt and gives fallback, as any
    // non-numeric value does.
    const int v = value(section, key).toInt(&ok);
    return ok ? v : fallback;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Section *s = find(section);
    if (!s) {
        // Adding the unnamed section first keeps the first entry the lines before any header, as
        // loadText makes it.
        if (m_sections.isEmpty())
            m_sections.append(Section{});
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    for (Line &l : s->lines) {
        if (!l.key.isEmpty() && same(l.key, key)) {
            // Only the first matching line changes, and the key keeps its stored spelling.
            l.text = value.trimmed();
            return;
        }
    }
    // New keys go after the last key of the section, before trailing blank lines.
    qsizetype at = s->lines.size();
    // With lines [a=1, b=2, "", ""] the walk stops at 2, so the new key lands after b=2; a
    // trailing comment stops it, and the key goes after that comment.
    while (at > 0 && s->lines.at(at - 1).key.isEmpty() && s->lines.at(at - 1).text.trimmed().isEmpty())
        --at;
    s->lines.insert(at, Line{key, value.trimmed()});
}

void IniFile::setValue(const QString &section, const QString &key, int value)
{
    setValue(section, key, QString::number(value));
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections) {
        if (!s.name.isEmpty())
            out.append(s.name);
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section)) {
        for (const Line &l : s->lines) {
            if (!l.key.isEmpty())
                out.append(l.key);
        }
    }
    return out;
}

void IniFile::removeSection(const QString &section)
{
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (!m_sections.at(i).name.isEmpty() && same(m_sections.at(i).name, section)) {
            // Only the first matching section goes; a repeated header's section stays.
            m_sections.removeAt(i);
            return;
        }
    }
}
