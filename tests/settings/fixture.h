/*
 * Helpers that build small settings descriptions as XML text, parse them with the declaration put
 * in front, and load them into a Configuration. A failed step is logged with its reason and
 * returned as false, so the test can check it with QVERIFY. Tests usually nest smenu rows inside
 * menuDoc, pass the text to load, then locate rows by name with find.
 */
#pragma once
// Small settings descriptions for the tests, and a loader that fails loudly.
#include "settings/configuration.h"

#include "common/dialogservice.h"
#include "common/xmldocument.h"

#include <QFile>
#include <QTest>

namespace fixture {

inline QString demoPath()
{
    return QStringLiteral(VLM_PROFILES "/demo/settings.xml");
}

inline XmlDocument parse(const QString &text)
{
    XmlDocument doc;
    // The declaration goes in front because the test strings carry only the element markup;
    // badDocuments does the same by hand.
    doc.parseText(QString::fromLatin1(XmlDocument::declaration()) + text);
    return doc;
}

inline XmlDocument demoDocument()
{
    QFile f(demoPath());
    XmlDocument doc;
    // If the file cannot be opened, the document stays empty; demoRoundTrip checks for that with
    // isEmpty, and the other callers see it as a failed load.
    if (f.open(QIODevice::ReadOnly))
        doc.parse(f.readAll());
    return doc;
}

// A whole description around the given menus (and optional head elements).
inline QString menuDoc(const QString &body, const QString &head = QString(), const QString &name = QStringLiteral("T-1"))
{
    return QStringLiteral("<MENU name=\"%1\">%2%3</MENU>").arg(name, head, body);
}

inline QString smenu(const QString &rows, int index = 1, int menuID = 1, int stage = 0, quint32 maxStage = 0,
                     const QString &name = QStringLiteral("МЕНЮ"))
{
    return QStringLiteral("<SMENU name=\"%1\" note=\"n\" index=\"%2\" stage=\"%3\" maxStageStngID=\"%4\" menuID=\"%5\">%6</SMENU>")
        .arg(name)
        .arg(index)
        .arg(stage)
        .arg(maxStage)
        .arg(menuID)
        .arg(rows);
}

// Loads and computes; a failure fails the calling test.
inline bool load(Configuration &config, const XmlDocument &doc, bool compute = true)
{
    if (!config.LoadDescription(doc, Configuration::File)) {
        qWarning() << "load failed:" << config.loadError();
        return false;
    }
    // Interdependency messages go to a scripted service, so their texts can be printed in the
    // warning instead of being shown.
    ScriptedDialogService dialogs;
    if (compute && !config.ComputeInterdependencies(dialogs)) {
        qWarning() << "interdependencies failed:" << dialogs.texts();
        return false;
    }
    return true;
}

inline bool load(Configuration &config, const QString &text, bool compute = true)
{
    return load(config, parse(text), compute);
}

// The row with this name (first match), for readable tests.
inline RowRef find(const Configuration &config, const QString &name, int menu = -1)
{
    // A menu of -1 searches every menu, and a non-negative value limits the search to that index;
    // with no match the result is a default RowRef.
    for (int m = 0; m < config.MenuCount(); ++m) {
        if (menu >= 0 && m != menu)
            continue;
        for (int r = 0; r < config.menu(m).rows.size(); ++r) {
            if (config.row(m, r).name == name)
                return RowRef{m, r};
        }
    }
    return RowRef{};
}

} // namespace fixture
