#include "settings/device/confirmdevice.h"

#include "link/connection.h"
#include "link/identification.h"
#include "link/link.h"

namespace {

const QString kSearchCaption = QStringLiteral("Поиск устройства");

} // namespace

DialogResult ConfirmDevice(Link &link, Identification &identification, const ConfirmTarget &target)
{
    identification.DeviceName = identification.DeviceNameFor(DocSettings);
    DialogResult answer = DialogResult::Cancel;
    DialogService &dialogs = link.dialogs();
    const bool modbus = link.connection().ModbusMode();
    const QString name = identification.identifyWithAccess(!target.reading);
    if (modbus && !target.configurationOpen) {
        dialogs.message(kSearchCaption,
                        QStringLiteral("Для подключения через MODBUS нужно открыть соответсвующую конфигурацию"),
                        IconWarning);
        return answer;
    }
    if (name.isEmpty()) {
        dialogs.message(kSearchCaption,
                        QStringLiteral("Устройство не обнаружено. Проверте подключение и/или настройки порта\n") +
                            identification.noDeviceReason(),
                        IconWarning);
        return answer;
    }
    bool match = target.configurationOpen && name == identification.DeviceName;
    const QString mismatch = QStringLiteral("Открытая конфигурация не совпадает\nс подключенным устройством!");
    const bool codesDiffer = target.configurationOrderCode != target.deviceOrderCode;
    const QString codeMessage =
        QStringLiteral("Код заказа устройства не совпадает\nс кодом заказа открытой конфигурации");
    const QString question = QStringLiteral("Подключено устройство: ") + name + QLatin1Char('\n');
    if (target.reading) {
        if (!modbus || match) {
            if (match && codesDiffer) {
                dialogs.message(kSearchCaption, codeMessage, IconWarning);
                match = false;
            }
            answer = dialogs.ShowDialog(kSearchCaption, question + QStringLiteral("Считать данные?"), IconQuestion,
                                        ButtonsYesCancel, true, match);
        } else {
            dialogs.message(kSearchCaption, mismatch, IconWarning);
        }
    } else if (identification.WriteAccess != 0) {
        if (!match)
            dialogs.message(kSearchCaption, mismatch, IconWarning);
        else if (codesDiffer)
            dialogs.message(kSearchCaption, codeMessage, IconWarning);
        else
            answer = dialogs.ShowDialog(DialogRequest{
                kSearchCaption,
                question + (target.note.isEmpty() ? QString() : target.note + QLatin1Char('\n')) +
                    QStringLiteral("Записать данные?"),
                IconQuestion, ButtonsYesCancel, true, true, target.details});
    }
    if (answer != DialogResult::Yes && answer != DialogResult::YesAll)
        return DialogResult::Cancel;
    identification.DeviceName = name;
    identification.expectDevice(name);
    return answer;
}
