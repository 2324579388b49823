#pragma once
// Finding a setting across all pages: part of its name, or its Modbus address.
#include "settings/settingtypes.h"

#include <QList>
#include <QString>

class Configuration;

struct SettingMatch
{
    RowRef ref;
    QString page;  // the page's caption
    int number = 0; // the row's number on its page
    QString name;
    QString value; // the current value, phases separated by " / "
};

// The shown rows of the shown pages whose name contains text (case aside) or
// whose Modbus address is the number text, in page and row order. Blank text
// finds nothing.
QList<SettingMatch> findSettings(const Configuration &config, const QString &text);
