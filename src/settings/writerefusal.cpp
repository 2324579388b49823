/*
 * Warns the user and returns true only when a configuration is open and its interdependencies
 * failed.
 */
#include "settings/writerefusal.h"

#include "common/dialogservice.h"
#include "settings/configuration.h"

const char *const kWriteRefusedText = "Ошибка вычисления взаимосвязей конфигурации.\nЗапись в устройство невозможна";

bool RefuseWriteOfFailedLinks(const Configuration &config, DialogService &dialogs)
{
    if (!config.isOpen() || !config.InterdependenciesFailed())
        return false;
    dialogs.message(QStringLiteral("Запись данных"), QString::fromUtf8(kWriteRefusedText), IconWarning);
    return true;
}
