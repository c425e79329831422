/*
 * Reads one server note into a NoteModel; keys that are not kept are still checked.
 */
#include "models/note_model.h"

#include "models/json_read.h"

using namespace JsonRead;

NoteModel NoteModel::fromServerMap(const QJsonObject &map)
{
    NoteModel note;
    note.id = text(map, "id");
    note.clientName = text(map, {"clientname", "clientName"});
    // The presence test keeps "date" optional, since the check itself is for required keys.
    if (find(map, "date").present()) requiredDateTime(map, "date");
    checkTextIfPresent(map, "clientid");
    checkTextIfPresent(map, "description");
    checkNumberIfPresent(map, {"duetome", "dueToMe"});
    checkNumberIfPresent(map, {"duefromme", "dueFromMe"});
    return note;
}
