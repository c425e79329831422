#pragma once

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTime>
#include <QUuid>

#include <functional>
#include <optional>

// The id a new record is created with.
inline QString newRecordId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The ids (and the time of day) a new record is saved with, kept from the first press of
// save until a save succeeds. A press after an unknown outcome (the connection broke after
// the server stored the record) then sends the very same record again, which the server
// knows by its id and counts as saved, instead of storing a second copy under a new id.
class PendingSave
{
public:
    // The record's id.
    QString id()
    {
        if (m_id.isEmpty()) m_id = newRecordId();
        return m_id;
    }
    // Starts building the record of a press: line ids are handed out again in the order of
    // the press before.
    void begin() { m_nextLine = 0; }
    // The next line id of this press.
    QString lineId()
    {
        if (m_nextLine == m_lineIds.size()) m_lineIds.append(newRecordId());
        return m_lineIds.at(m_nextLine++);
    }
    std::function<QString()> lineIds()
    {
        return [this] { return lineId(); };
    }
    // The time of day of the first press.
    QTime timeOfDay(QTime now)
    {
        if (!m_time) m_time = now;
        return *m_time;
    }
    // Saved: the next record gets ids of its own.
    void saved() { *this = PendingSave(); }

private:
    QString m_id;
    QList<QString> m_lineIds;
    qsizetype m_nextLine = 0;
    std::optional<QTime> m_time;
};

// The ids a spreadsheet import gave its rows, by each row's content, kept until an import
// succeeds. The same import run again after a failure of unknown outcome (the connection
// broke after the server stored some rows) gives each row the id it had, so that the server
// knows the rows it stored by their ids and none is stored twice.
class ImportIds
{
public:
    // The id of the row whose content is `key`: the one an earlier run gave it, or a new one.
    QString idFor(const QString &key)
    {
        QString &id = m_ids[key];
        if (id.isEmpty()) id = newRecordId();
        return id;
    }
    // A record's content without its id, as a key for idFor.
    static QString keyOf(QJsonObject record)
    {
        record.remove(QStringLiteral("id"));
        return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    }
    // The import succeeded: the next one gets ids of its own.
    void done() { m_ids.clear(); }

private:
    QHash<QString, QString> m_ids;
};
