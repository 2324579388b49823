#pragma once
// What the settings chains say on the status line and in their closing
// messages (shared by the read and write chains).
#include <QString>

namespace transfertext {

inline const QString kReading = QStringLiteral("Считывание данных...        ");
inline const QString kWriting = QStringLiteral("Запись данных...            ");
inline const QString kReadCaption = QStringLiteral("Считывание данных");
inline const QString kWriteCaption = QStringLiteral("Запись данных");
inline const QString kMenuWriteCaption = QStringLiteral("Запись текущего меню");
inline const QString kMenuReadCaption = QStringLiteral("Считывание текущего меню");
inline const QString kReadOk = QStringLiteral("Данные успешно считаны");
inline const QString kWriteOk = QStringLiteral("Данные успешно записаны");
inline const QString kReadError = QStringLiteral("Ошибка считывания данных");

} // namespace transfertext

using namespace transfertext;
