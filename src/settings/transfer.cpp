/*
 * Moves settings between the open Configuration and the device over a Link, as text commands or as
 * Modbus register frames. Each request names a reply kind, and the handlers registered in the
 * constructor continue the chain from each reply. The full text read walks GETDESCSEL,
 * GETANALOGSEL, GETMAIN and then one GETSUBITEMS per menu. A write walks the sendable rows of each
 * menu; over text it then saves and re-reads, and over Modbus it stores and reads the registers
 * back. m_phase, m_currentMenu, m_currentRow and m_ordinaryPass are the shared cursor of that
 * chain.
 */
#include "settings/transfer.h"

#include "common/dialogservice.h"
#include "common/operationhost.h"
#include "common/xmldocument.h"
#include "link/chain.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/link.h"
#include "link/modbusframe.h"
#include "link/modbusrequest.h"
#include "link/requestkinds.h"
#include "settings/configuration.h"
#include "settings/valuecodec.h"

namespace {

const QString kReading = QStringLiteral("Считывание данных...        ");
const QString kWriting = QStringLiteral("Запись данных...            ");
const QString kReadCaption = QStringLiteral("Считывание данных");
const QString kWriteCaption = QStringLiteral("Запись данных");
const QString kMenuWriteCaption = QStringLiteral("Запись текущего меню");
const QString kMenuReadCaption = QStringLiteral("Считывание текущего меню");
const QString kReadOk = QStringLiteral("Данные успешно считаны");
const QString kWriteOk = QStringLiteral("Данные успешно записаны");
const QString kReadError = QStringLiteral("Ошибка считывания данных");
const QString kDeferredMenu = QStringLiteral("GETSUBITEMS 50 0 0");
// The register address of a row that has no Modbus register; rowTravels skips such rows over
// Modbus.
const quint16 kNoRegister = 65535;
// After a Modbus write, sendStore writes kStoreValue to this register, and onStore checks the echo
// before the read-back.
const int kStoreRegister = 0x89;
const quint16 kStoreValue = 0x54FC;

QString declaration()
{
    return QString::fromLatin1(XmlDocument::declaration());
}

using modbus::word;

// The SMENU elements of a document, or none when it does not parse.
QList<XmlNode> menusOf(const XmlDocument &document)
{
    // An empty document stands for one that failed to parse, so callers see zero menus and reject
    // the reply.
    return document.isEmpty() ? QList<XmlNode>() : document.root().children(QStringLiteral("SMENU"));
}

} // namespace

SettingsTransfer::SettingsTransfer(Configuration &config, Link &link, Identification &identification,
                                   QObject *parent)
    : QObject(parent), m_config(config), m_link(link), m_identification(identification)
{
    // Each reply kind has one handler, so a reply is dispatched by the kind given when its request
    // was sent.
    registerHandlers();
    // A dropped chain goes to abandon, which ends a running transfer and still emits finished.
    connect(&m_link, &Link::chainAbandoned, this, &SettingsTransfer::abandon);
}

void SettingsTransfer::registerHandlers()
{
    m_link.onTextReply(textkind::GetDescSel, [this](const QString &r) { onDescSel(r); });
    m_link.onTextReply(textkind::GetAnalogSel, [this](const QString &r) { onAnalogSel(r); });
    m_link.onTextReply(textkind::GetMain, [this](const QString &r) { onMain(r); });
    m_link.onTextReply(textkind::ReadAllMenus, [this](const QString &r) { onMenu(r); });
    m_link.onTextReply(textkind::ReadMenu, [this](const QString &r) { onReread(r); });
    m_link.onTextReply(textkind::WriteSetting, [this](const QString &r) { onSetValue(r); });
    m_link.onTextReply(textkind::Save, [this](const QString &r) { onSave(r); });
    m_link.onBinaryReply(binarykind::ReadSetting, [this](const QByteArray &r) { onRegisterRead(r); });
    m_link.onBinaryReply(binarykind::WriteSetting, [this](const QByteArray &r) { onRegisterWrite(r); });
    m_link.onBinaryReply(binarykind::StoreSettings, [this](const QByteArray &r) { onStore(r); });
}

// A lost connection discards the configuration only when a full read had
// half-built it; a re-read, a write or its read-back keep what is open.
void SettingsTransfer::abandon(bool)
{
    if (m_phase == Phase::Idle)
        return;
    if (m_phase == Phase::FullRead)
        m_config.ClearConfiguration();
    m_outcome.message = QStringLiteral("Ошибка соединения");
    m_phase = Phase::Idle;
    m_writing = false;
    Q_EMIT finished();
}

void SettingsTransfer::end(const QString &caption, const QString &text, int icon, bool done)
{
    // The phase and the write flag are reset first, so an abandon arriving later returns at once
    // instead of reporting a second ending.
    m_phase = Phase::Idle;
    m_writing = false;
    m_outcome.done = done;
    m_outcome.message = text;
    chain::Finish(m_link, caption, text, icon);
    Q_EMIT finished();
}

// ---- Starting.

void SettingsTransfer::ReadSettings()
{
    // Clears the previous outcome. Without a queryDeviceInfo callback nothing further happens.
    m_outcome = Outcome();
    if (queryDeviceInfo)
        queryDeviceInfo(FeatureReadSettings);
}

void SettingsTransfer::WriteSettings()
{
    m_outcome = Outcome();
    // With no open configuration nothing is sent. The user is told and the host operation is
    // closed here, without end(), since no chain was started.
    if (!m_config.isOpen()) {
        m_link.dialogs().message(QStringLiteral("Ошибка записи"), QStringLiteral("Нет открытой конфигурации"),
                                 IconWarning);
        m_link.host().FinishOperation();
        return;
    }
    // Rows whose links could not be worked out may hold values that belong together badly.
    if (m_config.InterdependenciesFailed()) {
        m_outcome.message = QStringLiteral("Критическая ошибка вычисления взаимосвязей");
        m_link.dialogs().message(QStringLiteral("Ошибка записи"), m_outcome.message, IconError);
        m_link.host().FinishOperation();
        return;
    }
    if (queryDeviceInfo)
        queryDeviceInfo(FeatureWriteSettings);
}

bool SettingsTransfer::confirm(bool reading, const QString &fileOrderCode, const QString &deviceOrderCode)
{
    m_outcome = Outcome();
    // Target carries the direction and both order codes to ConfirmDevice. A refusal clears the
    // progress text and closes the host operation without starting a chain.
    Identification::Target target;
    target.reading = reading;
    target.configurationOpen = m_config.isOpen();
    target.configurationOrderCode = fileOrderCode;
    target.deviceOrderCode = deviceOrderCode;
    if (m_identification.ConfirmDevice(target))
        return true;
    m_outcome.message = QStringLiteral("Отменено");
    m_link.host().StepProgress(QString());
    m_link.host().FinishOperation();
    return false;
}

void SettingsTransfer::StartRead(const QString &fileOrderCode, const QString &deviceOrderCode)
{
    if (!confirm(true, fileOrderCode, deviceOrderCode))
        return;
    m_link.trace().begin();
    OperationHost &host = m_link.host();
    host.ShowStatus(kReading + QStringLiteral("0%"), 5);
    m_writing = false;
    m_ignored = 0;
    m_ignoreAll = false;
    const bool modbus = m_link.connection().ModbusMode();
    // A non-zero DialogResult left by the confirmation means only the active menu is read; zero
    // means the whole configuration.
    if (m_identification.DialogResult != 0) {
        m_currentMenu = activeMenu ? activeMenu() : 0;
        // activeMenu is 1-based. Both 0 (also given when there is no callback) and a number past
        // the last menu leave nothing to read.
        if (m_currentMenu < 1 || m_currentMenu > m_config.MenuCount()) {
            end(kMenuReadCaption, QStringLiteral("Нет текущего меню"), IconWarning);
            return;
        }
        if (modbus) {
            ModbusRead(false);
            return;
        }
        // A single menu over text is refreshed in place through onReread, so the progress bar has
        // one step.
        m_phase = Phase::Reread;
        host.SetProgressMaximum(1);
        requestMenu(m_currentMenu, textkind::ReadMenu);
        return;
    }
    if (modbus) {
        ModbusRead(true);
        return;
    }
    // closeConfiguration may refuse, which ends the read before anything is cleared or sent.
    if (closeConfiguration && !closeConfiguration()) {
        end();
        return;
    }
    // A full text read rebuilds the configuration from nothing; abandon and fullReadFailed clear
    // it again if the chain breaks.
    m_config.ClearConfiguration();
    m_phase = Phase::FullRead;
    m_link.SendTextCommand(QStringLiteral("GETDESCSEL"), textkind::GetDescSel);
}

// ---- The full read over the text channel.

void SettingsTransfer::onDescSel(const QString &reply)
{
    // Each of the first three replies must parse before the next command is sent. An empty or
    // unparsable reply clears the half-built configuration and ends the read.
    if (reply.isEmpty() || !m_config.ReadDescSel(reply))
        return fullReadFailed();
    m_link.SendTextCommand(QStringLiteral("GETANALOGSEL"), textkind::GetAnalogSel);
}

void SettingsTransfer::onAnalogSel(const QString &reply)
{
    if (reply.isEmpty() || !m_config.ReadAnalogSel(reply))
        return fullReadFailed();
    m_link.SendTextCommand(QStringLiteral("GETMAIN"), textkind::GetMain);
}

void SettingsTransfer::onMain(const QString &reply)
{
    // A device with zero menus counts as a failed read, since the menu chain below starts at menu
    // 1.
    if (reply.isEmpty() || !m_config.ReadMain(reply) || m_config.MenuCount() == 0)
        return fullReadFailed();
    m_config.BuildDiscSel();
    // Only the first menu's wrapper carries the device name; onMenu opens a bare MENU element for
    // each later menu.
    m_replyDocument = declaration() + QStringLiteral("<MENU name=\"") + m_identification.DeviceName.toHtmlEscaped() +
                      QStringLiteral("\">");
    m_link.host().SetProgressMaximum(m_config.MenuCount());
    // The current-menu counter starts at 0 and counts the menus loaded so far; onMenu reads it to
    // choose the next request.
    m_config.setCurrentMenu(0);
    m_config.setReadNotSaved(true);
    requestMenu(1, textkind::ReadAllMenus);
}

void SettingsTransfer::requestMenu(int menuNumber, int kind)
{
    const TIndexStage &is = m_config.menu(menuNumber - 1).is;
    const QString command = QStringLiteral("GETSUBITEMS %1 %2 0").arg(is.index).arg(is.stage);
    // The request is built from the index and stage of the 1-based menu. Only the command equal to
    // kDeferredMenu is sent with the Deferred flag.
    m_link.SendTextCommand(command, kind, true, command == kDeferredMenu ? Link::Deferred : Link::NoFlags);
}

void SettingsTransfer::onMenu(const QString &reply)
{
    if (reply.isEmpty())
        return fullReadFailed();
    // The reply closes the wrapper opened in onMain or at the end of the previous menu, giving a
    // document for this menu alone.
    m_replyDocument += reply + QStringLiteral("</MENU>");
    m_link.host().StepProgress(kReading);
    const int done = m_config.CurrentMenu(); // menus read so far
    // Example with three menus: the first reply sees done 0 and asks for menu 2. The second sees
    // done 1 and asks for menu 3. The third sees done 2, and 2 + 1 >= 3 marks it last.
    const bool last = done + 1 >= m_config.MenuCount();
    if (!last)
        requestMenu(done + 2, textkind::ReadAllMenus); // the device works on it while this one is read
    XmlDocument document;
    document.parseText(m_replyDocument);
    // The document must hold exactly one SMENU. Any other count, or a failed load, cancels the
    // request already sent ahead and clears everything.
    if (menusOf(document).size() != 1 || !m_config.LoadDescription(document, Configuration::DeviceMenu)) {
        m_link.Cancel();
        return fullReadFailed();
    }
    if (last)
        return finishFullRead();
    // Opens the wrapper for the next menu's reply, which may already be on its way.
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
    m_identification.setDocumentDeviceName(DocSettings, name);
    m_config.setSettingsFileName(QString());
    m_config.setReadNotSaved(true);
    // A failed interdependency check still shows the pages, but the read ends as an error with
    // done false.
    const bool ok = m_config.ComputeInterdependencies(m_link.dialogs());
    m_config.setPagesShown(true);
    m_link.host().ShowStatus(kReading + QStringLiteral("100%"), 5);
    m_config.setWindowTitle(name);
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
    // The reply is wrapped as in onMenu so that the parser sees one SMENU; onReread parses it
    // again once it fits.
    document.parseText(declaration() + QStringLiteral("<MENU>") + reply + QStringLiteral("</MENU>"));
    const QList<XmlNode> menus = menusOf(document);
    if (menus.size() != 1)
        return false;
    const QList<XmlNode> settings = menus.first().children(QStringLiteral("S"));
    const SettingsMenu &menu = m_config.menu(m_currentMenu - 1);
    // Position matters: row i of the open menu must match the i-th S element, so a reordered or
    // resized menu is rejected.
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
    // The progress step comes before the checks, so even a failed re-read advances the bar.
    m_link.host().StepProgress(kReading);
    m_config.setReadNotSaved(true);
    bool ok = !reply.isEmpty() && rereadFits(reply);
    if (ok) {
        XmlDocument document;
        document.parseText(declaration() + QStringLiteral("<MENU>") + reply + QStringLiteral("</MENU>"));
        // In Reread mode LoadDescription works on the current menu, which is set with its 0-based
        // index.
        m_config.setCurrentMenu(m_currentMenu - 1);
        ok = m_config.LoadDescription(document, Configuration::Reread);
    }
    if (!ok) {
        // The rows may hold part of the device's values already: still not saved.
        end(kMenuReadCaption, kReadError, IconError);
        return;
    }
    // During a text write to all menus, the re-reads chain through NextMenu one menu per reply
    // until no visible menu is left.
    if (m_writing && m_allMenus) {
        m_currentMenu = NextMenu(m_currentMenu);
        if (m_currentMenu > 0) {
            requestMenu(m_currentMenu, textkind::ReadMenu);
            return;
        }
    }
    // A read-back after a write closes through summary, which turns any counted errors into a
    // warning.
    if (m_writing)
        return summary(kMenuWriteCaption);
    end(kMenuReadCaption, kReadOk, IconInformation, true);
}

// ---- Menus and rows.

int SettingsTransfer::NextMenu(int after)
{
    // Returns 1-based menus. First come the visible configuration menus after "after"; once those
    // run out, the visible ordinary menus from the start. Returns 0 when none is left.
    const int count = m_config.MenuCount();
    auto find = [&](int from, int kind) {
        for (int m = from + 1; m <= count; ++m) {
            const SettingsMenu &menu = m_config.menu(m - 1);
            if (menu.visible && menu.is.MenuKind == kind)
                return m;
        }
        return 0;
    };
    if (!m_ordinaryPass) {
        const int m = find(after, MenuConfiguration);
        if (m > 0)
            return m;
        // m_ordinaryPass persists between calls, so callers reset it to false before starting a
        // pass with NextMenu(0).
        m_ordinaryPass = true;
        after = 0;
    }
    return find(after, MenuOrdinary);
}

// Over Modbus a row without a register (order code, mbaddr 65535) does not
// travel: it is skipped, not failed.
bool SettingsTransfer::rowTravels(const RowRef &ref, bool readOnlyCounts) const
{
    const SettingRow &row = m_config.row(ref);
    // Hidden rows never travel. Read-only rows travel only when readOnlyCounts is true, which is
    // on a plain read, not on a write or its read-back.
    if (!row.visible || (!readOnlyCounts && row.ro != 0))
        return false;
    // An order-code row is only read, and only over text.
    if (row.lineType == ForderCode)
        return !m_link.connection().ModbusMode() && readOnlyCounts;
    // Over text every other visible row travels; over Modbus it also needs a register address
    // other than kNoRegister.
    return !m_link.connection().ModbusMode() || row.mbaddr != kNoRegister;
}

int SettingsTransfer::NextRow(int after, bool readOnlyCounts) const
{
    if (m_currentMenu < 1 || m_currentMenu > m_config.MenuCount())
        return 0;
    const int rows = int(m_config.menu(m_currentMenu - 1).rows.size());
    // Rows are 1-based here and 0 means none, so passing after as 0 starts at the first row.
    for (int r = after + 1; r <= rows; ++r)
        if (rowTravels(RowRef{m_currentMenu - 1, r - 1}, readOnlyCounts))
            return r;
    return 0;
}

// The rows a chain steps through: written (readOnlyCounts false) or read.
int SettingsTransfer::travellingRows(int menuNumber, bool readOnlyCounts) const
{
    // Uses the same rowTravels test as NextRow, so a progress maximum built from it matches the
    // steps the chain takes.
    int n = 0;
    const SettingsMenu &menu = m_config.menu(menuNumber - 1);
    for (int r = 0; r < menu.rows.size(); ++r)
        n += rowTravels(RowRef{menuNumber - 1, r}, readOnlyCounts) ? 1 : 0;
    return n;
}

int SettingsTransfer::transferMenus() const
{
    int n = 0;
    for (int m = 0; m < m_config.MenuCount(); ++m) {
        const SettingsMenu &menu = m_config.menu(m);
        // Counts the menus NextMenu can return: visible configuration and ordinary menus. The text
        // read-back takes one progress step for each.
        n += menu.visible && (menu.is.MenuKind == MenuConfiguration || menu.is.MenuKind == MenuOrdinary) ? 1 : 0;
    }
    return n;
}

int SettingsTransfer::allTravellingRows(bool readOnlyCounts) const
{
    int n = 0;
    for (int m = 1; m <= m_config.MenuCount(); ++m) {
        const SettingsMenu &menu = m_config.menu(m - 1);
        if (menu.visible && (menu.is.MenuKind == MenuConfiguration || menu.is.MenuKind == MenuOrdinary))
            n += travellingRows(m, readOnlyCounts);
    }
    return n;
}

RowRef SettingsTransfer::currentRef() const
{
    // Converts the 1-based cursor to a 0-based RowRef; a cursor of 0 gives -1, which isValid
    // rejects.
    return RowRef{m_currentMenu - 1, m_currentRow - 1};
}

QString SettingsTransfer::rowPlace() const
{
    const SettingRow &row = m_config.row(currentRef());
    return QStringLiteral("Меню: ") + m_config.menu(m_currentMenu - 1).caption + QStringLiteral("\nПункт: ") +
           QString::number(row.shownNumber) + QLatin1Char(' ') + row.name;
}

// A setting that cannot be sent as it stands is reported and the write goes on.
void SettingsTransfer::notWritable(const QString &why)
{
    const SettingRow &row = m_config.row(currentRef());
    // The skipped row is added to the outcome and still steps the bar, since the progress maximum
    // counted it as travelling.
    ++m_outcome.failedCount;
    m_outcome.failed.append(m_config.menu(m_currentMenu - 1).caption + QStringLiteral(" / ") +
                            QString::number(row.shownNumber) + QLatin1Char(' ') + row.name +
                            (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    m_link.host().StepProgress(kWriting);
}

// ---- Writing.

void SettingsTransfer::StartWrite(const QString &fileOrderCode, const QString &deviceOrderCode)
{
    if (!confirm(false, fileOrderCode, deviceOrderCode))
        return;
    m_link.trace().begin();
    OperationHost &host = m_link.host();
    host.ShowStatus(kWriting + QStringLiteral("0%"), 5);
    m_writing = true;
    m_ordinaryPass = false;
    m_ignored = 0;
    m_ignoreAll = false;
    m_currentRow = 0;
    const bool modbus = m_link.connection().ModbusMode();
    m_phase = modbus ? Phase::ModbusWrite : Phase::TextWrite;
    if (m_identification.DialogResult != 0) {
        // m_allMenus false also stops writeFromMenu and the read-back from moving on to other
        // menus.
        m_allMenus = false;
        m_currentMenu = activeMenu ? activeMenu() : 0;
        if (m_currentMenu < 1 || m_currentMenu > m_config.MenuCount()) {
            end(kMenuWriteCaption, QStringLiteral("Нет меню для записи"), IconWarning);
            return;
        }
        // The maximum counts only the rows sent; each read-back sets its own maximum later.
        host.SetProgressMaximum(travellingRows(m_currentMenu, false));
        // A menu whose rows are all hidden, read-only or unsendable sends nothing and ends here.
        // Over text it is reported as read-only, over Modbus as a write error.
        if (WriteNextRow())
            return;
        const QString caption = m_config.menu(m_currentMenu - 1).caption;
        if (modbus)
            end(kMenuWriteCaption, QStringLiteral("Ошибка записи меню: ") + caption, IconError);
        else
            end(kMenuWriteCaption, QStringLiteral("Меню: ") + caption + QStringLiteral("   \nтолько для чтения"),
                IconWarning);
        return;
    }
    m_allMenus = true;
    // With m_ordinaryPass false, NextMenu(0) starts from the first visible configuration menu.
    m_currentMenu = NextMenu(0);
    if (m_currentMenu == 0) {
        end(kMenuWriteCaption, QStringLiteral("Нет меню для записи"), IconWarning);
        return;
    }
    host.SetProgressMaximum(allTravellingRows(false));
    const int first = m_currentMenu;
    // writeFromMenu passes over menus with nothing to send, and fails only when no menu from the
    // first one on has a row to send.
    if (!writeFromMenu())
        end(kMenuWriteCaption, QStringLiteral("Ошибка записи меню: ") + m_config.menu(first - 1).caption, IconError);
}

// The next row of the current menu that is sent; rows that cannot be sent are
// reported on the way. False when the menu has no further row.
bool SettingsTransfer::WriteNextRow()
{
    const bool modbus = m_link.connection().ModbusMode();
    for (;;) {
        m_currentRow = NextRow(m_currentRow, false);
        if (m_currentRow == 0)
            return false;
        const RowRef ref = currentRef();
        const SettingRow &row = m_config.row(ref);
        // A list row whose first list has choices but a negative selectedChoice is reported with
        // its current value and skipped, not sent.
        if ((row.lineType == Fsel || row.lineType == Fdiscrete) && !row.lists[0].choices.isEmpty() &&
            row.lists[0].selectedChoice() < 0) {
            notWritable(QStringLiteral("значение \"%1\" не из списка").arg(row.currentValue[0]));
            continue;
        }
        if (modbus) {
            const RegisterWrite values = registerWrite(m_config, ref);
            // A failed encoding, or one that yields no registers, is reported with the encoder's
            // error text and the row is skipped.
            if (!values.ok || values.registers.isEmpty()) {
                notWritable(values.error);
                continue;
            }
            const int address = m_link.connection().ModbusAddress();
            QByteArray frame;
            if (values.registers.size() == 1) {
                // One register is written with function 6: unit address, function, register
                // address, then the value.
                frame = modbus::bytes({address, 6}) + word(row.mbaddr) + word(values.registers.first());
            } else {
                // Several registers use function 16, which adds the register count and a byte
                // count of twice that. For example, three registers give count 3 and byte count 6,
                // followed by the three values in order.
                frame = modbus::bytes({address, 16}) + word(row.mbaddr) + word(int(values.registers.size())) +
                        modbus::bytes({int(2 * values.registers.size())});
                for (quint16 reg : values.registers)
                    frame += word(reg);
            }
            m_link.SendModbusRequest(frame, binarykind::WriteSetting);
            return true;
        }
        const TextWriteCommand command = textWriteCommand(m_config, ref);
        QString argument = command.argument;
        // For SETSSTR the first and last characters of the argument are dropped before
        // isCommandArgument checks it; the line sent stays whole.
        if (command.command == QLatin1String("SETSSTR ") && argument.size() >= 2)
            argument = argument.mid(1, argument.size() - 2);
        if (!command.ok || !isCommandArgument(argument)) {
            notWritable(QStringLiteral("недопустимое значение"));
            continue;
        }
        m_link.SendTextCommand(command.line, textkind::WriteSetting);
        return true;
    }
}

// From the current menu on, the first menu with a row to send.
bool SettingsTransfer::writeFromMenu()
{
    while (m_currentMenu > 0) {
        if (WriteNextRow())
            return true;
        if (!m_allMenus || !nextWritableMenu())
            return false;
    }
    return false;
}

bool SettingsTransfer::nextWritableMenu()
{
    m_currentRow = 0;
    m_currentMenu = NextMenu(m_currentMenu);
    return m_currentMenu > 0;
}

void SettingsTransfer::onSetValue(const QString &reply)
{
    // Any reply other than exactly OK stops the whole write and names the row that failed.
    if (reply != QLatin1String("OK")) {
        end(kMenuWriteCaption, QStringLiteral("Ошибка записи!\n") + rowPlace(), IconError);
        return;
    }
    m_link.host().StepProgress(kWriting);
    // When the menu has no more rows to send, its writes are committed with SAVE before the next
    // menu or the read-back starts.
    if (!WriteNextRow())
        m_link.SendTextCommand(QStringLiteral("SAVE"), textkind::Save);
}

void SettingsTransfer::onSave(const QString &reply)
{
    if (reply != QLatin1String("OK")) {
        end(QStringLiteral("Ошибка соединения"), QStringLiteral("Ошибка записи данных"), IconError);
        return;
    }
    // Text writes are saved menu by menu. After each SAVE the next menu with a row to send is
    // written, and only when none is left does the read-back begin.
    if (m_allMenus && nextWritableMenu() && writeFromMenu())
        return;
    startTextReadBack();
}

void SettingsTransfer::startTextReadBack()
{
    OperationHost &host = m_link.host();
    host.StepProgress(QString());
    m_phase = Phase::Reread;
    // An all-menu read-back visits every visible configuration and ordinary menu from the start; a
    // single-menu write re-reads only the menu it wrote.
    if (m_allMenus) {
        m_ordinaryPass = false;
        m_currentMenu = NextMenu(0);
        if (m_currentMenu == 0) {
            end(kMenuWriteCaption, QStringLiteral("Нет меню для считывания после записи....странно"), IconWarning);
            return;
        }
        host.SetProgressMaximum(transferMenus());
    } else {
        host.SetProgressMaximum(1);
    }
    host.ShowStatus(kReading + QStringLiteral("0%"), 5);
    requestMenu(m_currentMenu, textkind::ReadMenu);
}

void SettingsTransfer::onRegisterWrite(const QByteArray &reply)
{
    // An exception reply either stops the write or, once askIgnore accepts it, is counted and the
    // chain moves on as if the row had been written.
    if (modbus::isException(reply)) {
        if (!askIgnore(reply, true)) {
            end(kWriteCaption, QStringLiteral("Ошибка записи данных:\n") + rowPlace(), IconError);
            return;
        }
    }
    m_link.host().StepProgress(kWriting);
    // The next row of this menu comes first, then the following menus when all menus are being
    // written.
    if (WriteNextRow() || (m_allMenus && nextWritableMenu() && writeFromMenu()))
        return;
    // For a device whose name contains OKS the store step is skipped and the registers are read
    // back at once.
    if (m_identification.DeviceName.contains(QLatin1String("OKS")))
        return ModbusRead(m_allMenus);
    sendStore();
}

void SettingsTransfer::sendStore()
{
    const int address = m_link.connection().ModbusAddress();
    m_link.SendModbusRequest(modbus::bytes({address, 6}) + word(kStoreRegister) + word(kStoreValue), binarykind::StoreSettings);
}

void SettingsTransfer::onStore(const QByteArray &reply)
{
    // A function 6 reply echoes the request. Byte 3 is the low byte of the register address (0x89)
    // and byte 4 the high byte of the value (0x54). An exception or a reply shorter than 6 bytes
    // fails.
    if (modbus::isException(reply) || reply.size() < 6 || uchar(reply.at(3)) != kStoreRegister ||
        uchar(reply.at(4)) != (kStoreValue >> 8)) {
        end(kWriteCaption, QStringLiteral("Ошибка записи значения 0x54FC"), IconError);
        return;
    }
    // The read-back has the same scope as the write: one menu or all menus.
    ModbusRead(m_allMenus);
}

// ---- Modbus reads (and the read-back after a Modbus write).

void SettingsTransfer::ModbusRead(bool all)
{
    m_phase = Phase::ModbusRead;
    m_allMenus = all;
    OperationHost &host = m_link.host();
    // On a read-back after a write, the bar is cleared and the status restarts at 0% for the
    // reading phase.
    if (m_writing) {
        host.StepProgress(QString());
        host.ShowStatus(kReading + QStringLiteral("0%"), 5);
    }
    m_currentRow = 0;
    if (all) {
        m_ordinaryPass = false;
        // An all-menu pass starts again from the first configuration menu. On a read-back
        // readOnlyCounts is false, so only rows that could be written are read.
        m_currentMenu = NextMenu(0);
        // As many steps as rows sendNextRead will ask for, so that the bar ends full.
        host.SetProgressMaximum(allTravellingRows(!m_writing));
    } else {
        host.SetProgressMaximum(travellingRows(m_currentMenu, !m_writing));
    }
    if (!sendNextRead()) {
        end(kReadCaption, QStringLiteral("Здесь нечего считывать"), IconWarning);
    }
}

// The next row to read, in this menu or (all menus) the following ones.
bool SettingsTransfer::sendNextRead()
{
    const bool readOnlyCounts = !m_writing;
    while (m_currentMenu > 0) {
        // Each row is one holding-register request sized by registerCount; onRegisterRead calls
        // back here for the next row.
        m_currentRow = NextRow(m_currentRow, readOnlyCounts);
        if (m_currentRow > 0) {
            const SettingRow &row = m_config.row(currentRef());
            const int address = m_link.connection().ModbusAddress();
            m_link.SendModbusRequest(modbus::readHolding(address, row.mbaddr, registerCount(m_config, currentRef())),
                                     binarykind::ReadSetting);
            return true;
        }
        // A single-menu read stops at the end of its menu; an all-menu read moves to the first row
        // of the next menu.
        if (!m_allMenus)
            return false;
        m_currentRow = 0;
        m_currentMenu = NextMenu(m_currentMenu);
    }
    return false;
}

// An exception reply: ignored without a question once the user chose "Все",
// else asked. Every ignored error is counted, one by one or all together.
bool SettingsTransfer::askIgnore(const QByteArray &reply, bool writing)
{
    if (!m_ignoreAll) {
        const QString text = (writing ? QStringLiteral("Ошибка записи (код ") : QStringLiteral("Ошибка считывания (код ")) +
                             QString::number(modbus::exceptionCode(reply)) + QStringLiteral(")\n") + rowPlace() +
                             QStringLiteral("\nИгнорировать ошибку и продолжить?");
        const DialogResult answer = m_link.dialogs().ShowDialog(writing ? kWriteCaption : kReadCaption, text,
                                                                IconError, ButtonsYesNo, true, true);
        // Any answer other than Yes or YesAll stops the transfer.
        if (answer != DialogResult::Yes && answer != DialogResult::YesAll)
            return false;
        // YesAll silences the question for the rest of this transfer; StartRead and StartWrite
        // reset it.
        m_ignoreAll = answer == DialogResult::YesAll;
    }
    // Unlike notWritable, the ignored row is listed without a reason.
    ++m_ignored;
    const SettingRow &row = m_config.row(currentRef());
    m_outcome.failed.append(m_config.menu(m_currentMenu - 1).caption + QStringLiteral(" / ") +
                            QString::number(row.shownNumber) + QLatin1Char(' ') + row.name);
    return true;
}

void SettingsTransfer::onRegisterRead(const QByteArray &reply)
{
    const RowRef ref = currentRef();
    bool applied = false;
    if (modbus::isException(reply)) {
        // An ignored exception counts as applied, so the row keeps the value it had and the read
        // goes on.
        applied = askIgnore(reply, false);
    } else {
        const int count = registerCount(m_config, ref);
        // The reply must be a function 3 answer whose byte count is two per register. For two
        // registers, byte 2 must equal 4, and only then is the reply decoded into the row.
        applied = reply.size() >= 3 && uchar(reply.at(1)) == 3 && uchar(reply.at(2)) == 2 * count &&
                  m_config.DecodeRegisterValue(ref, reply);
    }
    if (!applied) {
        end(kReadCaption, QStringLiteral("Ошибка считывания данных:\n") + rowPlace(), IconError);
        return;
    }
    m_link.host().StepProgress(kReading);
    if (sendNextRead())
        return;
    // Rows now hold device values, so the configuration is marked not saved before the summary.
    m_config.setReadNotSaved(true);
    summary(m_writing ? kWriteCaption : kReadCaption);
}

// The closing message: never a success when any setting failed.
void SettingsTransfer::summary(const QString &caption)
{
    // errors() sets the tone. When n is above 0 the transfer still counts as done, but it ends
    // with a warning and n becomes failedCount.
    const int n = errors();
    const bool modbus = m_link.connection().ModbusMode();
    // The status is set to 100% here only over Modbus.
    if (modbus)
        m_link.host().ShowStatus((m_writing ? kWriting : kReading) + QStringLiteral("100%"), 5);
    QString text;
    if (n > 0) {
        text = (m_writing ? QStringLiteral("Данные записаны с ошибками") : QStringLiteral("Данные считаны с ошибками")) +
               QStringLiteral("\nКоличество ошибок: ") + QString::number(n);
        m_outcome.failedCount = n;
        end(caption, text, IconWarning, true);
        return;
    }
    end(caption, m_writing ? kWriteOk : kReadOk, IconInformation, true);
}
