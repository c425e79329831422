#pragma once
// Records of the JSON-document tables: the body is kept as the client sent it; the indexed
// columns (number, party, date, source, a table's flag and lookup) are what the server itself
// searches by.
#include "database.h"
#include "json.h"
#include "schema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pubserver {

struct RecordKeys
{
    std::optional<std::int64_t> number;
    std::optional<std::string> partyId;
    std::optional<std::string> date;
    std::optional<std::string> sourceId;
    // The journal entry the record posted (tables that post, `tables::posts`); written only
    // when set.
    std::optional<std::string> entryId;
};

enum class Order { Inserted, NewestNumberFirst, ByDate };

// A key of the stored body that holds `value` as a text (`DocumentStore::listWhere`). The key
// is the code's own, never a request's.
struct BodyKeyIs
{
    const char *key;
    std::string value;
};

class DocumentStore
{
public:
    explicit DocumentStore(Connection &connection) : c_(connection) {}

    std::vector<Json> list(const Table &table, Order order = Order::Inserted);
    // The bodies that meet every condition, in the order of insertion; only those are parsed.
    // The table's lookup key (schema.h: books by "categoryId") is reached through its index.
    std::vector<Json> listWhere(const Table &table, const std::vector<BodyKeyIs> &conditions);
    // The stored bodies one row at a time (column 0), in the list's order.
    Statement bodies(const Table &table, Order order = Order::Inserted);
    // The bodies whose flag (`Table::flag`) is `set`, in the order of insertion.
    Statement flagged(const Table &table, bool set);
    std::optional<Json> find(const Table &table, const std::string &id);
    bool exists(const Table &table, const std::string &id);
    void insert(const Table &table, const std::string &id, const Json &body, const RecordKeys &keys = {});
    // Replaces body and keys; false when there is no such record.
    bool update(const Table &table, const std::string &id, const Json &body, const RecordKeys &keys = {});
    bool remove(const Table &table, const std::string &id);
    // The journal entry the record posted, when it did (tables that post).
    std::optional<std::string> entryOf(const Table &table, const std::string &id);
    // Removes the rows among `ids` that `sourceId` brought (source_id), through the id index.
    void removeDerived(const Table &table, const std::string &sourceId, const std::vector<std::string> &ids);

    // Numbered documents: max(number) + 1, 1 when there is none.
    std::int64_t nextNumber(const Table &table);
    bool numberTaken(const Table &table, std::int64_t number, const std::string &exceptId = {});
    // Records whose source_id is `sourceId`, in the order of insertion.
    std::vector<Json> listBySource(const Table &table, const std::string &sourceId);

    Connection &connection() { return c_; }

    // Bodies of `table` parsed through any store since the process started: how much of a
    // table a request read.
    static std::uint64_t parsedBodies(const Table &table);

private:
    Connection &c_;
};

// The invoice a return takes back from: "originalInvoiceId" when it is a text, else
// "originalinvoiceid" when that is one. Kept as the return's source_id.
std::optional<std::string> originalInvoiceOf(const Json &returnDocument);

} // namespace pubserver
