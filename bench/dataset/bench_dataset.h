#pragma once
// A business's worth of records written straight into a server data folder through the
// server's own store code: the same numbers, stock, party movements and journal postings
// an API save makes, in seconds instead of the minutes of posting them one by one.
#include <cstdint>
#include <functional>
#include <string>

namespace BenchDataset {

struct Counts
{
    std::int64_t books = 0;
    std::int64_t parties = 0; // clients and suppliers
    std::int64_t suppliers = 0; // of which suppliers (the first ones)
    std::int64_t salesInvoices = 0;
    std::int64_t purchaseInvoices = 0;
    std::int64_t salesReturns = 0;
    std::int64_t purchaseReturns = 0;
    std::int64_t quotations = 0;
    std::int64_t packingLists = 0;
};

// Scale 1: 10,000 books, 2,000 parties, 50,000 sales and 20,000 purchase invoices of three
// lines, 10,000 sales and 10,000 purchase returns, 1,000 quotations and packing lists.
Counts countsAt(double scale);

// Writes the dataset into `dataDir`/`databaseName`.sqlite3, creating the folder and the
// schema when missing. Throws std::runtime_error when the file already holds books or
// documents. The server creates its administrator on its first start over the folder.
// `progress` hears one line per finished kind.
Counts generate(const std::string &dataDir, double scale, const std::function<void(const std::string &)> &progress = {},
                const std::string &databaseName = "main");

// Ids of the generated records (index from 0), for benchmarks that post against them.
std::string bookId(std::int64_t index);
std::string partyId(std::int64_t index);
std::string documentId(char kind, std::int64_t index);
// The book index of line `line` (0-2) of sales invoice `invoice`, and that line's quantity
// (the generated returns took one copy of the first line of every fifth invoice).
std::int64_t salesLineBook(const Counts &counts, std::int64_t invoice, int line);
std::int64_t salesLineQuantity(std::int64_t invoice, int line);

} // namespace BenchDataset
