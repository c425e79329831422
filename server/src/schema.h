#pragma once
// Storage layout: one JSON-document table per resource plus typed tables for users and
// settings. Table names come only from the constants below, never from a request.
#include "database.h"

namespace pubserver {

struct Table
{
    const char *name;
    bool numbered;  // documents with a unique number per kind
};

namespace tables {
inline constexpr Table books{"books", false};
inline constexpr Table categories{"categories", false};
inline constexpr Table clients{"clients", false};
inline constexpr Table clientMovements{"client_movements", false};
inline constexpr Table salesInvoices{"sales_invoices", true};
inline constexpr Table quotations{"quotations", true};
inline constexpr Table salesReturns{"sales_returns", true};
inline constexpr Table packingLists{"packing_lists", true};
inline constexpr Table purchaseInvoices{"purchase_invoices", true};
inline constexpr Table purchaseReturns{"purchase_returns", true};
inline constexpr Table all[] = {books,          categories,   clients,      clientMovements,
                                salesInvoices,  quotations,   salesReturns, packingLists,
                                purchaseInvoices, purchaseReturns};
} // namespace tables

inline constexpr int kSchemaVersion = 1;

// Creates the tables of a new file, or checks the version of an existing one (throws
// DbError when the file was written by a newer server).
void prepareSchema(Connection &connection);

} // namespace pubserver
