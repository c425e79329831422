#pragma once

#include <QString>
#include <QUuid>

// The id a new record is created with.
inline QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
