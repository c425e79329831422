/*
 * Adds, replaces and deletes one JSON record of a given table. Each handler runs its hook after
 * its own write and before the commit, and answers only once the commit has returned.
 */
#include "http_support.h"

namespace pubserver {

void addRecord(Context &ctx, const Table &table, const RecordHook &after, const RecordCheck &check)
{
    const Json body = ctx.bodyObject();
    const std::string id = requireId(body);
    if (check) check(body);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    // Looked up inside the transaction, before the insert; the refusal is told whether the stored
    // content equals the body.
    if (auto stored = store.find(table, id)) refuseStoredId(id, holdsSameContent(*stored, body));
    store.insert(table, id, body);
    if (after) after(store, body);
    tx.commit();
    ctx.json(201, body);
}

void replaceRecord(Context &ctx, const Table &table, const RecordHook &after, const RecordCheck &check)
{
    const std::string id = ctx.param();
    Json body = ctx.bodyObject();
    // The route's id replaces any in the body.
    body["id"] = id;
    if (check) check(body);
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    if (!store.update(table, id, body)) throw HttpError(404, std::string(texts::notFound));
    if (after) after(store, body);
    tx.commit();
    ctx.json(200, body);
}

void deleteRecord(Context &ctx, const Table &table, const RecordHook &after)
{
    const std::string id = ctx.param();
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    auto record = store.find(table, id);
    if (!record) throw HttpError(404, std::string(texts::notFound));
    store.remove(table, id);
    // The hook gets the copy read before the removal.
    if (after) after(store, *record);
    tx.commit();
    ctx.json(200, Json{{"id", id}});
}

} // namespace pubserver
