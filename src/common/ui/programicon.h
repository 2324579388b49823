#pragma once
#include <QIcon>
#include <QString>

// The program's icon ("vlm", "prodex") at every size shipped beside it in the
// hicolor theme (share/icons/hicolor/NxN/apps/), so windows carry it in the
// build tree as well as installed. Null when none is there.
QIcon programIcon(const QString &name);
