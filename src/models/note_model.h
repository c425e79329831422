#pragma once
// A note about a client's balance. Only its id and client name are kept; the reader still
// checks the kinds of the other keys the server sends.
#include <QJsonObject>
#include <QString>

struct NoteModel
{
    QString id;
    QString clientName;

    // Nothing is required. "clientname", else "clientName"; a present "date" must be an
    // ISO-8601 text, "clientid" and "description" texts, "duetome"/"dueToMe" and
    // "duefromme"/"dueFromMe" numbers.
    static NoteModel fromServerMap(const QJsonObject &map);

    bool operator==(const NoteModel &) const = default;
};
