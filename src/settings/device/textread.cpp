// Reading settings over the text channel: the whole description (GETDESCSEL,
// GETANALOGSEL, GETMAIN, then one GETSUBITEMS a menu) and the re-read of
// menus (the current page, the read-back after a write).
#include "settings/device/settingstransfer.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "common/xmldocument.h"
#include "link/chain.h"
#include "link/identification.h"
#include "settings/configuration.h"
#include "settings/device/settingskinds.h"
#include "settings/device/transfertexts.h"

namespace {

const QString kDeferredMenu = QStringLiteral("GETSUBITEMS 50 0 0");

QString declaration()
{
    return QString::fromLatin1(XmlDocument::declaration());
}

// The SMENU elements of a document, or none when it does not parse.
QList<XmlNode> menusOf(const XmlDocument &document)
{
    return document.isEmpty() ? QList<XmlNode>() : document.root().children(QStringLiteral("SMENU"));
}

} // namespace

void SettingsTransfer::onDescSel(const QString &reply)
{
    if (reply.isEmpty() || !m_config.ReadDescSel(reply))
        return fullReadFailed();
    m_requests.sendText(QStringLiteral("GETANALOGSEL"), settingskind::GetAnalogSel);
}

void SettingsTransfer::onAnalogSel(const QString &reply)
{
    if (reply.isEmpty() || !m_config.ReadAnalogSel(reply))
        return fullReadFailed();
    m_requests.sendText(QStringLiteral("GETMAIN"), settingskind::GetMain);
}

void SettingsTransfer::onMain(const QString &reply)
{
    if (reply.isEmpty() || !m_config.ReadMain(reply) || m_config.MenuCount() == 0)
        return fullReadFailed();
    m_config.BuildDiscSel();
    m_replyDocument = declaration() + QStringLiteral("<MENU name=\"") + m_identification.DeviceName.toHtmlEscaped() +
                      QStringLiteral("\">");
    m_link.host().SetProgressMaximum(m_config.MenuCount());
    m_config.setCurrentMenu(0);
    m_config.setReadNotSaved(true);
    requestMenu(1, settingskind::ReadAllMenus);
}

void SettingsTransfer::requestMenu(int menuNumber, int kind)
{
    const TIndexStage &is = m_config.menu(menuNumber - 1).is;
    const QString command = QStringLiteral("GETSUBITEMS %1 %2 0").arg(is.index).arg(is.stage);
    m_requests.sendText(command, kind, command == kDeferredMenu ? Link::Deferred : Link::NoFlags);
}

void SettingsTransfer::onMenu(const QString &reply)
{
    if (reply.isEmpty())
        return fullReadFailed();
    m_replyDocument += reply + QStringLiteral("</MENU>");
    m_link.host().StepProgress(kReading);
    const int done = m_config.CurrentMenu(); // menus read so far
    const bool last = done + 1 >= m_config.MenuCount();
    if (!last)
        requestMenu(done + 2, settingskind::ReadAllMenus); // the device works on it while this one is read
    XmlDocument document;
    document.parseText(m_replyDocument);
    if (menusOf(document).size() != 1 || !m_config.LoadDescription(document, Configuration::DeviceMenu)) {
        m_requests.cancel();
        return fullReadFailed();
    }
    if (last)
        return finishFullRead();
    m_replyDocument = declaration() + QStringLiteral("<MENU>");
}

void SettingsTransfer::fullReadFailed()
{
    m_config.ClearConfiguration();
    end(QStringLiteral("Ошибка соединения"), kReadError, IconError);
}

void SettingsTransfer::finishFullRead()
{
    const QString name = m_identification.DeviceName;
    if (!m_quietDone) // a read aside names no document
        m_identification.setDocumentDeviceName(DocSettings, name);
    m_config.setSettingsFileName(QString());
    m_config.setReadNotSaved(true);
    const bool ok = m_config.ComputeInterdependencies(m_link.dialogs());
    m_link.host().ShowStatus(kReading + QStringLiteral("100%"), 5);
    m_config.setComplete(QString());
    if (ok)
        end(kReadCaption, kReadOk, IconInformation, true);
    else
        end(kReadCaption, QStringLiteral("Критическая ошибка вычисления взаимосвязей"), IconError);
}

// ---- Re-reading menus.

// A refreshed menu must be the same menu: one SMENU whose settings match the
// open rows one for one by id and type. Anything else would scatter values.
bool SettingsTransfer::rereadFits(const QString &reply) const
{
    XmlDocument document;
    document.parseText(declaration() + QStringLiteral("<MENU>") + reply + QStringLiteral("</MENU>"));
    const QList<XmlNode> menus = menusOf(document);
    if (menus.size() != 1)
        return false;
    const QList<XmlNode> settings = menus.first().children(QStringLiteral("S"));
    const SettingsMenu &menu = m_config.menu(m_currentMenu - 1);
    if (settings.size() != menu.rows.size())
        return false;
    for (qsizetype i = 0; i < settings.size(); ++i) {
        const SettingRow &row = menu.rows.at(i);
        if (settings[i].attribute(QStringLiteral("id")) != QString::number(row.id) ||
            lineTypeFromName(settings[i].attribute(QStringLiteral("type"))) != row.lineType)
            return false;
    }
    return true;
}

void SettingsTransfer::onReread(const QString &reply)
{
    m_link.host().StepProgress(kReading);
    m_config.setReadNotSaved(true);
    bool ok = !reply.isEmpty() && rereadFits(reply);
    if (ok) {
        XmlDocument document;
        document.parseText(declaration() + QStringLiteral("<MENU>") + reply + QStringLiteral("</MENU>"));
        m_config.setCurrentMenu(m_currentMenu - 1);
        ok = m_config.LoadDescription(document, Configuration::Reread);
    }
    if (!ok) {
        // The rows may hold part of the device's values already: still not saved.
        end(kMenuReadCaption, kReadError, IconError);
        return;
    }
    if (m_writing && m_allMenus) {
        m_currentMenu = NextMenu(m_currentMenu);
        if (m_currentMenu > 0) {
            requestMenu(m_currentMenu, settingskind::ReadMenu);
            return;
        }
    }
    if (m_writing)
        return summary(kMenuWriteCaption);
    end(kMenuReadCaption, kReadOk, IconInformation, true);
}

