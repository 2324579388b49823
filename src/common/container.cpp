/*
 * Implements the Base64 container codec and chooses a file's form from the last three characters
 * of its path. Saving renders compact XML and encodes it for containers, or indented XML for .xml.
 * Reading decodes containers before parsing. Writes go through atomicfile and reads through
 * inputfile.
 */
#include "common/container.h"

#include "common/atomicfile.h"
#include "common/inputfile.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kLineLength = 76;

// Reverse lookup built at compile time: -1 for every byte outside the alphabet, otherwise its
// 6-bit value, so decode can skip foreign characters with one test.
constexpr std::array<signed char, 256> makeReverse()
{
    std::array<signed char, 256> r{};
    for (auto &v : r)
        v = -1;
    for (int i = 0; i < 64; ++i)
        r[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return r;
}
constexpr std::array<signed char, 256> kReverse = makeReverse();

QString extensionOf(const QString &path)
{
    // Only the last three characters count, case-insensitively, so "a.SUZ" is a container, and so
    // is a name ending in "xsuz" with no dot.
    return path.right(3).toLower();
}

} // namespace

namespace container {

QByteArray encode(const QByteArray &bytes)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    QByteArray out;
    // Reserves 4 characters per 3 bytes, plus a CR LF for each 57-byte line (57 bytes make 76
    // characters).
    out.reserve((n + 2) / 3 * 4 + (n / 57 + 1) * 2);
    int lineLength = 0;
    for (qsizetype i = 0; i < n; i += 3) {
        const qsizetype left = n - i;
        // Packs up to three bytes into 24 bits, with missing ones as zero; one remaining byte
        // yields two characters and "==", two bytes yield three characters and "=".
        const unsigned v = (unsigned(in[i]) << 16) | (left > 1 ? unsigned(in[i + 1]) << 8 : 0u) |
                           (left > 2 ? unsigned(in[i + 2]) : 0u);
        out.append(kAlphabet[(v >> 18) & 63]);
        out.append(kAlphabet[(v >> 12) & 63]);
        out.append(left > 1 ? kAlphabet[(v >> 6) & 63] : '=');
        out.append(left > 2 ? kAlphabet[v & 63] : '=');
        lineLength += 4;
        // A break follows every 19 groups (76 characters); a final partial line gets none.
        if (lineLength >= kLineLength) {
            out.append("\r\n", 2);
            lineLength = 0;
        }
    }
    return out;
}

QByteArray decode(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    unsigned acc = 0;
    int count = 0;
    auto flush = [&] {
        // A group of two or three characters carries one or two bytes.
        if (count >= 2)
            out.append(char((acc << (6 * (4 - count))) >> 16 & 0xFF));
        if (count >= 3)
            out.append(char((acc << (6 * (4 - count))) >> 8 & 0xFF));
        acc = 0;
        count = 0;
    };
    // CR LF and every other character outside the alphabet are skipped, so line breaks need no
    // special handling.
    for (const char ch : text) {
        // Each "=" flushes the current group; a second "=" finds count 0 and adds nothing.
        if (ch == '=') {
            flush();
            continue;
        }
        const int v = kReverse[static_cast<unsigned char>(ch)];
        if (v < 0)
            continue;
        acc = (acc << 6) | unsigned(v);
        if (++count == 4) {
            out.append(char(acc >> 16 & 0xFF));
            out.append(char(acc >> 8 & 0xFF));
            out.append(char(acc & 0xFF));
            acc = 0;
            count = 0;
        }
    }
    // Flushes a trailing group that had no padding; a single leftover character (count 1) yields
    // no byte.
    flush();
    return out;
}

bool isContainerPath(const QString &path)
{
    const QString ext = extensionOf(path);
    return ext == QLatin1String("suz") || ext == QLatin1String("sme") || ext == QLatin1String("smr") ||
           ext == QLatin1String("slg");
}

bool isXmlPath(const QString &path)
{
    return extensionOf(path) == QLatin1String("xml");
}

} // namespace container

bool SaveDocumentFile(const XmlDocument &document, const QString &path)
{
    if (container::isContainerPath(path))
        return atomicfile::write(path, container::encode(document.render(XmlDocument::Form::Compact)));
    if (container::isXmlPath(path))
        return atomicfile::write(path, document.render(XmlDocument::Form::Indented));
    // With an unknown extension nothing is written and the result is false.
    return false;
}

QByteArray ReadContainerFile(const QString &path, bool *ok)
{
    QByteArray bytes;
    const bool read = inputfile::read(path, bytes) == inputfile::Status::Ok;
    if (ok)
        *ok = read;
    // On a read failure the result is empty bytes, with ok false.
    return read ? container::decode(bytes) : QByteArray();
}

bool ReadDocumentFile(const QString &path, XmlDocument &document, QString *error, QString *reason)
{
    // Cleared first, so the document is empty on every failure path.
    document.clear();
    QString sentence, why;
    QByteArray bytes;
    // The read is checked first, then the extension, then the parse; the first failure sets both
    // sentence and why.
    if (const inputfile::Status status = inputfile::read(path, bytes); status != inputfile::Status::Ok) {
        sentence = why = inputfile::message(status, path);
    } else if (!container::isContainerPath(path) && !container::isXmlPath(path)) {
        sentence = QStringLiteral("Неизвестное расширение файла ") + path;
        why = QStringLiteral("неизвестное расширение");
    } else if (!document.parse(container::isContainerPath(path) ? container::decode(bytes) : bytes, &why)) {
        // For a parse error, why comes from the parser, and sentence wraps it with the path.
        sentence = QStringLiteral("Неверный формат файла ") + path + QStringLiteral(": ") + why;
    } else {
        return true;
    }
    if (error)
        *error = sentence;
    if (reason)
        *reason = why;
    return false;
}
