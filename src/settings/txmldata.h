#pragma once
// The attributes of one "S" element while it is read (private to the
// description reader and the type setups).
#include "settings/settingtypes.h"

#include <QStringList>

struct TXMLdata
{
    QString name, type, D, V;
    qint64 id = 0, mbaddr = 0, linkedMenuIdx = 0, ro = 0;
    QStringList L;
    qint64 pr = 0, PC = 0, PV = 0, phasesType = 0, bits = 0, LSBFirst = 0;
    qint64 nomCoefIStngID = 0, nomCoefUStngID = 0;
    double min = 0, max = 0;
    QList<qint64> PLI, PLS, providers, excludes;
    QList<TEnumList> enumLists;
    QList<TCell> cells;
};
