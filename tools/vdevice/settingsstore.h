#pragma once
// The device's settings: its menu tree with the current value of every
// setting, kept as the settings description document. Changes go to a working
// copy and are committed by "SAVE" or the Modbus store command; a reset of the
// device (unplugging the line) drops what was not committed.
#include "common/xmldocument.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class SettingsStore
{
public:
    bool load(const XmlDocument &menuDocument, QString *error);
    bool isEmpty() const { return m_working.isEmpty(); }
    QString deviceName() const { return m_working.root().attribute(QStringLiteral("name")); }

    // Text protocol replies.
    QString descSelReply() const;
    // The device's own IO and PROTECT elements, when the profile has them.
    void setDescSelReply(const QString &reply) { m_descSel = reply; }
    // The value of the first setting of that name, as its description writes it.
    std::optional<QString> valueByName(const QString &name) const;
    QString analogSelReply() const;
    QString mainReply() const;
    std::optional<QString> subItemsReply(int index, int stage) const;

    // SETSVAL, SETSSTR, SETPHASES: "OK" or an "ERROR ..." text.
    enum class Command { Value, String, Phases };
    QString setFromText(Command command, int menuIndex, uint32_t id, const QStringList &values);

    void commit();
    void revert();

    // Modbus holding registers at the settings' mbaddr.
    bool ownsRegister(int address) const { return m_registers.contains(address); }
    std::optional<uint16_t> readRegister(int address) const;
    // Writes a run of registers; 0 when done, else a Modbus exception code.
    int writeRegisters(int address, const QList<uint16_t> &values);

private:
    struct Place { int menu; int row; int offset; };
    XmlNode setting(int menu, int row) const;
    XmlNode findById(int menuIndex, uint32_t id, int *menu = nullptr) const;
    QString store(XmlNode s, const QString &type, const QStringList &values) const;
    uint16_t encodeRegister(const XmlNode &s, int offset) const;
    XmlNode findSetting(uint32_t id) const;
    QList<XmlNode> providers(const XmlNode &s, const QStringList &types) const;
    QString inputText(const XmlNode &msrInp) const;
    double scaleOf(const XmlNode &floatSetting) const;
    double factorOf(const QString &input, const XmlNode &phases, QList<uint32_t> &seen) const;
    int decodeRegisters(XmlNode s, int offset, const QList<uint16_t> &values, int *consumed);
    QStringList analogNames() const;
    bool isSignalCode(qint64 code) const;

    QString m_descSel;
    XmlDocument m_working;
    XmlDocument m_committed;
    QHash<int, Place> m_registers; // register address -> setting and register within it
};
