#pragma once
// A comparison as text: the plain list (".txt", and vlmctl's output) and a
// table for spreadsheets (".csv", ";" between fields as Russian spreadsheets
// expect). Lines end with "\n"; the file writer turns them into the files'
// CRLF and Windows-1251.
#include "compare/settingscompare.h"

#include <QString>

struct CompareTitles
{
    QString thisSide;  // a file name, "устройство"
    QString otherSide;
};

enum class CompareFormat { Text, Csv };

QString ComparisonText(const SettingsComparison &comparison, const CompareTitles &titles, CompareFormat format);

// The kind of an item in words ("различается", "только в …").
QString differenceKindText(const SettingDifference &item, const CompareTitles &titles);

// The row's place: "menu / row", and " (бит 3)" for a part of it.
QString differencePlace(const SettingDifference &item);

// Writes the text as the system's text files are written: Windows-1251, CRLF,
// atomically. False with the reason in error.
bool WriteComparisonFile(const QString &path, const QString &text, QString *error);
