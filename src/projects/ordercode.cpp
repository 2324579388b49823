/*
 * Reads and rewrites settings in configuration files. LoadOrderCode finds the "Код заказа" setting
 * under the "НАСТРОЙКА" menu and takes its code and letter cells. RewriteConfiguration reads the
 * source, fills the place names, the serial number ending and the order code into settings of the
 * three place menus, and saves the result to the target. Both return false only when the source
 * cannot be read or its root has no items. deviceEntryFromText turns typed text into a four-digit
 * entry.
 */
#include "projects/ordercode.h"

#include "common/container.h"
#include "common/xmldocument.h"

namespace {

const QString kService = QStringLiteral("НАСТРОЙКА");
const QString kOrderCode = QStringLiteral("Код заказа");

// The value of a node's first item when that item is its "name" attribute.
QString leadingName(const XmlNode &node)
{
    const QList<XmlItem> items = node.items();
    // A node without a leading name attribute gives an empty name, which matches no menu or
    // setting name here.
    if (items.isEmpty() || !items.first().isAttribute || items.first().name != QLatin1String("name"))
        return QString();
    return items.first().value.trimmed();
}

bool isPlaceMenu(const QString &name)
{
    return name == QStringLiteral("КОНФИГУРАЦИЯ   УСТРОЙСТВА") || name == QStringLiteral("ИНФОРМАЦИЯ ОБ   УСТРОЙСТВЕ") ||
           name == kService;
}

void readCells(const XmlNode &config, QList<TCell> &cells)
{
    for (const XmlNode &cell : config.children(QStringLiteral("Cell"))) {
        if (!cell.hasAttribute(QStringLiteral("pos")))
            continue; // its letters have no cell to go to
        TCell c;
        c.pos = cell.attribute(QStringLiteral("pos")).toInt();
        for (const XmlNode &letter : cell.children(QStringLiteral("Letter"))) {
            const QString chr = letter.attribute(QStringLiteral("chr"));
            // Only the first character of each chr attribute is kept, and letters with an empty
            // chr are skipped.
            if (!chr.isEmpty())
                c.letters.append(chr.at(0));
        }
        cells.append(c);
    }
}

void setValue(XmlNode &setting, const QString &value)
{
    // Only attributes that are there: the file keeps its shape.
    for (const char *key : {"D", "V"}) {
        const QString name = QLatin1String(key);
        if (setting.hasAttribute(name))
            setting.setAttribute(name, value);
    }
}

} // namespace

bool LoadOrderCode(const QString &path, TOrderData &order)
{
    // Clearing first means an unreadable file leaves an empty order.
    order.clear();
    XmlDocument document;
    if (!ReadDocumentFile(path, document) || document.root().items().isEmpty())
        return false;
    for (const XmlNode &menu : document.root().children(QStringLiteral("SMENU"))) {
        if (leadingName(menu) != kService)
            continue;
        for (const XmlNode &setting : menu.children(QStringLiteral("S"))) {
            if (leadingName(setting) != kOrderCode)
                continue;
            order.code = setting.attribute(QStringLiteral("V"));
            readCells(setting.firstChild(QStringLiteral("Config")), order.cells);
            // The search stops at the first matching setting that has cells; later matches
            // overwrite the code. If none has cells it still returns true, with whatever code was
            // read last.
            if (!order.cells.isEmpty())
                return true;
        }
    }
    return true;
}

QString serialWithEnding(const QString &serial, const QString &number)
{
    // An empty serial becomes eight zeros followed by the number.
    if (serial.isEmpty())
        return QStringLiteral("00000000") + number;
    // The last four characters are replaced: "12345678" with "0042" gives "12340042", and a serial
    // of four characters or fewer is replaced by the number alone.
    return serial.left(qMax(0, serial.size() - 4)) + number;
}

bool RewriteConfiguration(const QString &source, const QString &target, const DevicePlaceNames &place,
                          const QString &number, const TOrderData &order)
{
    XmlDocument document;
    if (!ReadDocumentFile(source, document) || document.root().items().isEmpty())
        return false;
    for (const XmlNode &menu : document.root().children(QStringLiteral("SMENU"))) {
        if (!isPlaceMenu(leadingName(menu)))
            continue;
        for (XmlNode setting : menu.children(QStringLiteral("S"))) {
            const QString name = leadingName(setting);
            if (name == QStringLiteral("Объект"))
                setValue(setting, place.object);
            else if (name == QStringLiteral("Подстанция"))
                setValue(setting, place.substation);
            else if (name == QStringLiteral("Присоединение"))
                setValue(setting, place.connection);
            else if (name == QStringLiteral("Серийн.номер"))
                setValue(setting, serialWithEnding(setting.attribute(QStringLiteral("V")), number));
            else if (name == kOrderCode && !order.code.isEmpty())
                setValue(setting, order.code);
        }
    }
    return SaveDocumentFile(document, target);
}

QString deviceEntryFromText(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Rejects text that is not an integer, negative numbers, text longer than four characters and
    // a leading '+'. For example "42" gives "0042" and "12345" is rejected.
    if (!ok || value < 0 || text.size() > 4 || text.startsWith(QLatin1Char('+')))
        return QLatin1String(kNotANumber);
    return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
}
