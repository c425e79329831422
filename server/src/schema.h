#pragma once
// Storage layout: one JSON-document table per resource plus typed tables for users and
// settings. Table names come only from the constants below, never from a request.
#include "database.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace pubserver {

struct Table
{
    const char *name;
    bool numbered; // documents with a unique number per kind
    // A 0/1 key of the body that lists are filtered by, kept in the indexed column "flag"
    // (set as `isFlagSet` reads the key) so that a filtered list reads no bodies.
    const char *flag = nullptr;
    // A text key of the body that records are reached by, kept in the indexed column "lookup"
    // (its text, else NULL) so that finding them reads no other body.
    const char *lookup = nullptr;
};

namespace tables {
inline constexpr Table books{"books", false, nullptr, "categoryId"};
inline constexpr Table categories{"categories", false};
inline constexpr Table clients{"clients", false, "isSupplier"};
inline constexpr Table clientMovements{"client_movements", false};
inline constexpr Table salesInvoices{"sales_invoices", true};
inline constexpr Table quotations{"quotations", true};
inline constexpr Table salesReturns{"sales_returns", true};
inline constexpr Table packingLists{"packing_lists", true};
inline constexpr Table purchaseInvoices{"purchase_invoices", true};
inline constexpr Table purchaseReturns{"purchase_returns", true};
// The tables of the first schema version; later versions add theirs in their upgrade step.
inline constexpr Table all[] = {books,      categories,   clients,      clientMovements,  salesInvoices,
                                quotations, salesReturns, packingLists, purchaseInvoices, purchaseReturns};
// Version 2: staff. Transactions and attendance keep the employee in party_id; an
// attendance row keeps its calendar day (yyyy-MM-dd) in date, unique per employee.
inline constexpr Table employees{"employees", false};
inline constexpr Table employeeTransactions{"employee_transactions", false};
inline constexpr Table attendance{"attendance", false};
// Version 3: treasury and bank movements (the ledger's own tables are in ledger.cpp).
inline constexpr Table houseMovements{"house_movements", false};
inline constexpr Table bankMovements{"bank_movements", false};
// Version 9: the tables whose records post a journal entry of their own, kept in the column
// "entry_id".
inline constexpr const Table *posting[] = {&salesInvoices,   &salesReturns,   &purchaseInvoices,
                                           &purchaseReturns, &houseMovements, &bankMovements};
inline bool posts(const Table &table)
{
    return std::ranges::any_of(posting, [&](const Table *t) { return std::string_view(t->name) == table.name; });
}
} // namespace tables

// Version 4: users.tokens_valid_after and users.kept_token_id.
// Version 5: journal_entries_number; returns keep their invoice's id in source_id.
// Version 6: client and house movements indexed by date, bodies included.
// Version 7: clients.flag holds isSupplier, indexed with the bodies.
// Version 8: no index of the client and house movements by source.
// Version 9: a posting record keeps its journal entry's id in entry_id; no index of the
// journal entries by source.
// Version 10: books.lookup holds the book's "categoryId", indexed.
inline constexpr int kSchemaVersion = 10;

// Creates the tables of a new file, or brings an existing one up to kSchemaVersion
// (throws DbError when the file was written by a newer server). Sets WAL mode.
void prepareSchema(Connection &connection);
// The same without touching the journal mode: for scratch copies checked before a restore.
void migrateSchema(Connection &connection);

// Freed pages: a file made by this server gives them back to the disk (auto_vacuum
// INCREMENTAL, set before its first table); an older one needs its whole file written anew
// once (VACUUM), which takes a second copy's room on the disk.
bool givesPagesBack(Connection &connection);
void switchToGivingPagesBack(Connection &connection); // outside any transaction
// The bytes of free pages the file holds.
std::uint64_t freePageBytes(Connection &connection);
// Gives up to `pages` of the file's free pages back to the disk (0: all of them), in the
// caller's transaction; the file itself shrinks when the log is next copied into it. The log
// takes a few pages for each page moved.
void giveBackFreePages(Connection &connection, std::uint64_t pages = 0);
std::uint64_t pageSize(Connection &connection);

} // namespace pubserver
