/*
 * Fills an empty SQLite database with made-up bookshop records whose fields are worked out from
 * each record's index and the counts, so two runs at one scale build the same data. generate turns
 * the scale into Counts, opens the database and hands both to Writer, which saves one kind after
 * another in batches. Books and party names stay in memory for the documents to refer to by index,
 * so those kinds must come before any document. Returns and packing lists never read their invoice
 * back; they work out its lines again from its index, as the public id and line functions let a
 * benchmark do.
 */
#include "bench_dataset.h"

#include "database.h"
#include "document_store.h"
#include "http_support.h"
#include "ledger.h"
#include "schema.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace BenchDataset {

using pubserver::Json;

namespace {
// Saves per transaction: large enough that commits cost nothing, small enough to keep the
// WAL short.
constexpr std::int64_t kBatch = 2000;

// Never gives less than 1, because counts serve as divisors in the index arithmetic below: 10000
// at scale 0.00001 rounds to 0 and becomes 1.
std::int64_t scaled(double scale, std::int64_t atOne)
{
    return std::max<std::int64_t>(1, std::llround(double(atOne) * scale));
}

// Same length and shape as the client's uuids, but the same on every run.
std::string uuidOf(unsigned kind, std::int64_t index)
{
    char text[64];
    // Kind 0xb0 with index 10 gives 000000b0-0000-4000-8000-00000000000a. Each sort of record
    // needs its own kind, since their indexes all start from 0.
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012llx", kind, static_cast<unsigned long long>(index));
    return text;
}

// addBook divides by 12, the length of this list, to move its second word on once per full round;
// the 8 there and in addParty matches kAuthorWords likewise.
const char *const kTitleWords[] = {"الطريق", "الأيام",  "الشمس",   "النهر", "المدينة", "الحكاية",
                                   "البحر",  "الذاكرة", "الصحراء", "الحلم", "الرحلة",  "الليل"};
const char *const kAuthorWords[] = {"أحمد", "محمود", "فاطمة", "يوسف", "ليلى", "عمر", "سارة", "خالد"};
const char *const kPartyWords[] = {"مكتبة النيل", "دار الشروق",   "مطبعة الأمل", "مكتبة مدبولي",
                                   "دار المعارف", "مكتبة الأسرة", "دار الفكر"};

template <std::size_t N>
const char *pick(const char *const (&words)[N], std::int64_t index)
{
    return words[std::size_t(index) % N];
}

// Works by division over years of 360 days and months of 30: index 400 gives 2022-02-11, and index
// 1440 is back at 2021-01-01.
std::string dayOf(std::int64_t index)
{
    // Four years of business, one day after another.
    const std::int64_t day = index % 1440;
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", 2021 + (long long)(day / 360),
                  1 + (long long)(day % 360 / 30), 1 + (long long)(day % 30));
    return text;
}

std::int64_t lineBook(std::int64_t books, std::int64_t index, std::int64_t salt, int line)
{
    return (index * 7 + salt + line * 1237) % books;
}

// What document lines need of a saved book, kept so that they need not read it from the database.
struct Book
{
    std::string id;
    std::string name;
    double price;
    double cost;
};

// Points into Writer's books_, so it is valid only while that vector does not grow; run adds the
// last book before the first line is made.
struct Line
{
    const Book *book;
    std::int64_t quantity;
};

// Meant for one run on one connection: a second run would append to books_ and names_ again and
// repeat the same ids.
class Writer
{
public:
    Writer(pubserver::Connection &c, const Counts &counts) : c_(c), store_(c), counts_(counts) {}

    // The order matters: lines point at books, headers look up party names, and returns and
    // packing lists name invoices that should already be saved.
    void run(const std::function<void(const std::string &)> &progress)
    {
        auto say = [&](const std::string &what) {
            // The callback is empty by default, and calling an empty std::function throws.
            if (progress) progress(what);
        };
        batch([&](std::int64_t i) { addCategory(i); }, 20);
        batch([&](std::int64_t i) { addBook(i); }, counts_.books);
        say(std::to_string(counts_.books) + " books");
        batch([&](std::int64_t i) { addParty(i); }, counts_.parties);
        say(std::to_string(counts_.parties) + " parties");
        batch([&](std::int64_t i) { addPurchase(i); }, counts_.purchaseInvoices);
        say(std::to_string(counts_.purchaseInvoices) + " purchase invoices");
        batch([&](std::int64_t i) { addSale(i); }, counts_.salesInvoices);
        say(std::to_string(counts_.salesInvoices) + " sales invoices");
        batch([&](std::int64_t i) { addSalesReturn(i); }, counts_.salesReturns);
        say(std::to_string(counts_.salesReturns) + " sales returns");
        batch([&](std::int64_t i) { addPurchaseReturn(i); }, counts_.purchaseReturns);
        say(std::to_string(counts_.purchaseReturns) + " purchase returns");
        batch([&](std::int64_t i) { addQuotation(i); }, counts_.quotations);
        say(std::to_string(counts_.quotations) + " quotations");
        batch([&](std::int64_t i) { addPackingList(i); }, counts_.packingLists);
        say(std::to_string(counts_.packingLists) + " packing lists");
    }

private:
    // Commits every kBatch records: a count of 5000 makes transactions of 2000, 2000 and 1000.
    // When add throws, the open batch is not committed but the earlier ones stay in the file.
    template <typename Add>
    void batch(Add add, std::int64_t count)
    {
        for (std::int64_t start = 0; start < count; start += kBatch) {
            pubserver::Transaction tx(c_);
            for (std::int64_t i = start; i < std::min(count, start + kBatch); ++i)
                add(i);
            tx.commit();
        }
    }

    // The way in for every document kind, the path telling which. Categories, books and parties go
    // through store_.insert instead.
    void save(const char *path, Json header, Json items)
    {
        pubserver::saveNewDocument(store_, path, std::move(header), std::move(items));
    }

    void addCategory(std::int64_t i)
    {
        Json category;
        category["id"] = uuidOf(0xca7, i);
        category["name"] = std::string("تصنيف ") + pick(kTitleWords, i) + " " + std::to_string(i + 1);
        store_.insert(pubserver::tables::categories, category["id"].get<std::string>(), category);
    }

    // Prices run from 40 to 299.5, odd indexes ending in .5. Book 3 costs 40 + 111 + 0.5 = 151.5
    // to the buyer.
    void addBook(std::int64_t i)
    {
        Book book{bookId(i),
                  std::string(pick(kTitleWords, i)) + " " + pick(kTitleWords, i / 12) + " " + std::to_string(i + 1),
                  double(40 + (i * 37) % 260) + ((i % 2) ? 0.5 : 0.0), 0.0};
        // Sixty percent of the price, rounded to two decimals: 151.5 gives 9090 / 100 = 90.9.
        book.cost = std::round(book.price * 60.0) / 100.0;
        Json b;
        b["authorName"] = std::string(pick(kAuthorWords, i)) + " " + pick(kAuthorWords, i / 8);
        b["bookName"] = book.name;
        b["categoryId"] = uuidOf(0xca7, i % 20);
        // Must spell the name just as addCategory does for the same index; the 20 is the number of
        // categories run creates.
        b["categoryName"] = std::string("تصنيف ") + pick(kTitleWords, i % 20) + " " + std::to_string(i % 20 + 1);
        b["cost"] = book.cost;
        b["coverPath"] = nullptr;
        b["depositNumber"] = std::to_string(2020000 + i);
        b["id"] = book.id;
        b["isbn"] = "978" + std::to_string(1000000000 + i);
        b["price"] = book.price;
        b["publicationYear"] = std::to_string(2000 + i % 25); // a text, as the client writes it
        b["publisherId"] = nullptr;
        b["publisherName"] = nullptr;
        b["quantity"] = 100000;
        store_.insert(pubserver::tables::books, book.id, b);
        // Appended in index order, so books_[i] is the book with bookId(i). The move comes last
        // because the insert above still reads book.id.
        books_.push_back(std::move(book));
    }

    // The first counts_.suppliers indexes become suppliers and the rest clients, the split that
    // clientOf and supplierOf rely on.
    void addParty(std::int64_t i)
    {
        const bool supplier = i < counts_.suppliers;
        Json p;
        p["address"] = std::string("شارع ") + pick(kTitleWords, i) + " " + std::to_string(i % 90 + 1);
        p["companyName"] = std::string(pick(kPartyWords, i)) + " " + std::to_string(i + 1);
        p["id"] = partyId(i);
        p["isSupplier"] = supplier ? 1 : 0;
        p["isWhatsApp1"] = int(i % 2);
        p["isWhatsApp2"] = 0;
        p["landline"] = nullptr;
        p["managerName"] = std::string(pick(kAuthorWords, i)) + " " + pick(kAuthorWords, i / 8);
        p["mobile1"] = "010" + std::to_string(10000000 + i);
        p["mobile2"] = nullptr;
        store_.insert(pubserver::tables::clients, partyId(i), p);
        // A plain insert only stores the record, so the ledger is told of the party here, within
        // the same transaction.
        pubserver::ledger::partySaved(store_, p);
        names_.push_back(p["companyName"].get<std::string>());
    }

    // Gives the same three lines whenever index and salt are the same: salt 0 for sales, 5 for
    // purchases, 3 for quotations. Quantities depend on the index alone.
    std::vector<Line> linesOf(std::int64_t index, std::int64_t salt) const
    {
        std::vector<Line> lines;
        for (int k = 0; k < 3; ++k)
            lines.push_back(
                {&books_[std::size_t(lineBook(counts_.books, index, salt, k))], salesLineQuantity(index, k)});
        return lines;
    }

    // A sales-shaped line (sales invoices, returns and quotations).
    static Json saleLine(const std::string &id, const char *parentKey, const std::string &parentId, const Line &line)
    {
        Json l;
        l["bookId"] = line.book->id;
        l["bookName"] = line.book->name;
        l["cost"] = line.book->cost;
        l["currencyPrice"] = nullptr;
        l["currencyTotal"] = nullptr;
        l["id"] = id;
        l[parentKey] = parentId;
        l["price"] = line.book->price;
        l["quantity"] = line.quantity;
        l["total"] = line.book->price * double(line.quantity);
        return l;
    }

    // Adds up the unrounded line totals; header rounds only the sum, so rounding does not pile up
    // line by line.
    static double totalOf(const Json &items)
    {
        double total = 0.0;
        for (const Json &line : items)
            total += line["total"].get<double>();
        return total;
    }

    // Header fields the sales-side documents share, in the client's (alphabetical) order.
    Json header(const std::string &id, std::int64_t index, const std::optional<std::int64_t> &party, const Json &items,
                bool supplier) const
    {
        // Worked out from the lines as the client does (the server refuses other figures).
        const double total = std::round(totalOf(items));
        // Every fourth index gets 10 off. Lines adding up to 151.5 at index 4 give a total of 152
        // and a net total of 142.
        const double discount = index % 4 == 0 ? 10.0 : 0.0;
        Json h;
        h["cashDiscount"] = discount;
        // Without a party both the id and the name are written as null, not left out.
        h[supplier ? "supplierId" : "clientId"] = party ? Json(partyId(*party)) : Json();
        h[supplier ? "supplierName" : "clientName"] = party ? Json(names_[std::size_t(*party)]) : Json();
        h["currencyName"] = nullptr;
        h["currencyNetTotal"] = nullptr;
        h["date"] = dayOf(index);
        h["divideBy"] = nullptr;
        h["id"] = id;
        h["multiplyBy"] = nullptr;
        h["netTotal"] = std::round(total - discount);
        h["percentageDiscount"] = 0.0;
        h["total"] = total;
        return h;
    }

    // Skips the suppliers at the front: with 2000 parties, 400 of them suppliers, index 1700 gives
    // 400 + 100 = 500. Without any clients it falls back to all parties, which also keeps the
    // divisor above 0.
    std::int64_t clientOf(std::int64_t index) const
    {
        const std::int64_t clients = counts_.parties - counts_.suppliers;
        return clients > 0 ? counts_.suppliers + index % clients : index % counts_.parties;
    }
    std::int64_t supplierOf(std::int64_t index) const { return counts_.suppliers > 0 ? index % counts_.suppliers : 0; }

    void addSale(std::int64_t i)
    {
        // The letter keeps the id apart from other documents with the same index; returns and
        // packing lists rebuild it from 's' and the invoice index.
        const std::string id = documentId('s', i);
        Json items = Json::array();
        const auto lines = linesOf(i, 0);
        for (std::size_t k = 0; k < lines.size(); ++k)
            items.push_back(saleLine(uuidOf(0x51, i * 3 + std::int64_t(k)), "invoiceId", id, lines[k]));
        // One sale in ten is a walk-in buyer paying cash into the treasury.
        const bool walkIn = i % 10 == 9;
        Json h = header(id, i, walkIn ? std::nullopt : std::optional(clientOf(i)), items, false);
        h["buyerName"] = walkIn ? Json(std::string("مشتري ") + std::to_string(i + 1)) : Json();
        h["buyerPhone"] = walkIn ? Json("0100" + std::to_string(1000000 + i)) : Json();
        h["invoiceNumber"] = i + 1;
        // The condition covers both tests before the ?, so a walk-in sale is cash whatever its
        // index, and other sales are cash one time in three.
        h["isCash"] = walkIn || i % 3 == 0 ? 1 : 0;
        h["paymentSource"] = walkIn || i % 2 ? "treasury" : "bank";
        save("/sales-invoices", std::move(h), std::move(items));
    }

    // Buys at cost, ten times the quantity a sale of the same index would have. Line ids use i * 3
    // + k, which stays unique only while an invoice has three lines.
    void addPurchase(std::int64_t i)
    {
        const std::string id = documentId('p', i);
        Json items = Json::array();
        std::int64_t k = 0;
        for (const Line &line : linesOf(i, 5)) {
            Json l;
            l["authorName"] = "";
            l["bookId"] = line.book->id;
            l["bookName"] = line.book->name;
            l["categoryId"] = nullptr;
            l["categoryName"] = nullptr;
            l["coverPath"] = nullptr;
            l["currencyPrice"] = nullptr;
            l["currencyTotal"] = nullptr;
            l["depositNumber"] = nullptr;
            l["id"] = uuidOf(0x52, i * 3 + k++);
            l["invoiceId"] = id;
            l["isbn"] = nullptr;
            l["price"] = line.book->cost;
            l["publicationYear"] = nullptr;
            l["publisherId"] = nullptr;
            l["publisherName"] = nullptr;
            l["quantity"] = 10 * line.quantity;
            l["sellingPrice"] = line.book->price;
            l["total"] = line.book->cost * double(10 * line.quantity);
            items.push_back(std::move(l));
        }
        Json h = header(id, i, supplierOf(i), items, true);
        h["invoiceNumber"] = i + 1;
        h["isCash"] = i % 4 == 0 ? 1 : 0;
        h["paymentSource"] = i % 2 ? "treasury" : "bank";
        save("/purchase-invoices", std::move(h), std::move(items));
    }

    // Returns take back one copy of the first line of an earlier invoice.
    void addSalesReturn(std::int64_t i)
    {
        // At scale 1 the 10,000 returns step through 50,000 invoices by five, so no invoice is
        // returned twice.
        const std::int64_t invoice = (i * 5) % counts_.salesInvoices;
        const std::string id = documentId('r', i);
        // The copied line outlives the temporary vector because its book pointer leads into
        // books_.
        const auto line = linesOf(invoice, 0).front();
        Json items = Json::array({saleLine(uuidOf(0x53, i), "returnId", id, Line{line.book, 1})});
        const bool walkIn = invoice % 10 == 9;
        // Passing invoice + i dates the return i days on in dayOf's cycle: return 3 takes invoice
        // 15 of 2021-01-16 and is dated 2021-01-19.
        Json h = header(id, invoice + i, walkIn ? std::nullopt : std::optional(clientOf(invoice)), items, false);
        h["isCash"] = walkIn ? 1 : 0;
        h["originalInvoiceId"] = documentId('s', invoice);
        h["originalInvoiceNumber"] = invoice + 1;
        h["paymentSource"] = "treasury";
        h["returnNumber"] = i + 1;
        save("/sales-returns", std::move(h), std::move(items));
    }

    void addPurchaseReturn(std::int64_t i)
    {
        const std::int64_t invoice = (i * 2) % counts_.purchaseInvoices;
        const std::string id = documentId('t', i);
        // Salt 5, as in addPurchase, so the book is one the invoice really bought, in at least ten
        // copies.
        const auto line = linesOf(invoice, 5).front();
        Json l;
        l["bookId"] = line.book->id;
        l["bookName"] = line.book->name;
        l["currencyPrice"] = nullptr;
        l["currencyTotal"] = nullptr;
        l["id"] = uuidOf(0x54, i);
        l["price"] = line.book->cost;
        l["quantity"] = 1;
        l["returnId"] = id;
        l["total"] = line.book->cost;
        Json items = Json::array({std::move(l)});
        Json h = header(id, invoice + i, supplierOf(invoice), items, true);
        h["isCash"] = 0;
        h["originalInvoiceId"] = documentId('p', invoice);
        h["originalInvoiceNumber"] = invoice + 1;
        h["paymentSource"] = "bank";
        h["returnNumber"] = i + 1;
        save("/purchase-returns", std::move(h), std::move(items));
    }

    void addQuotation(std::int64_t i)
    {
        const std::string id = documentId('q', i);
        Json items = Json::array();
        const auto lines = linesOf(i, 3);
        for (std::size_t k = 0; k < lines.size(); ++k)
            items.push_back(saleLine(uuidOf(0x55, i * 3 + std::int64_t(k)), "quotationId", id, lines[k]));
        Json h = header(id, i, clientOf(i), items, false);
        h["isConverted"] = 0;
        h["quotationNumber"] = i + 1;
        save("/quotations", std::move(h), std::move(items));
    }

    void addPackingList(std::int64_t i)
    {
        // Steps by 11, so at scale 1 the 1,000 lists go to different invoices, the last being
        // 10,989.
        const std::int64_t invoice = (i * 11) % counts_.salesInvoices;
        const std::string id = documentId('k', i);
        Json items = Json::array();
        std::int64_t k = 0;
        for (const Line &line : linesOf(invoice, 0)) {
            Json l;
            l["authorName"] = nullptr;
            l["bookId"] = line.book->id;
            l["bookName"] = line.book->name;
            // The id takes k before parcelNumber raises it, so ids count from 0 and parcels from
            // 1.
            l["id"] = uuidOf(0x56, i * 3 + k);
            l["packingListId"] = id;
            l["parcelNumber"] = std::to_string(++k);
            l["quantity"] = line.quantity;
            items.push_back(std::move(l));
        }
        Json h;
        // Repeats addSale's walk-in test, which must stay the same in both places; such an invoice
        // has no client to name.
        h["clientName"] = invoice % 10 == 9 ? Json() : Json(names_[std::size_t(clientOf(invoice))]);
        // The columns chosen, as the program's editor writes them (a JSON text in a text).
        h["config"] = std::string("{\"السنة\":") + (i % 2 ? "true" : "false")
                      + ",\"التصنيف\":false,\"السعر\":" + (i % 3 ? "true" : "false") + ",\"الترقيم الدولي\":false}";
        h["date"] = dayOf(invoice);
        h["id"] = id;
        h["invoiceId"] = documentId('s', invoice);
        h["invoiceNumber"] = invoice + 1;
        h["invoiceType"] = "sales";
        h["packingNumber"] = i + 1;
        save("/packing-lists", std::move(h), std::move(items));
    }

    pubserver::Connection &c_;
    pubserver::DocumentStore store_;
    Counts counts_;
    // Indexed by book index; filled by addBook and only read afterwards.
    std::vector<Book> books_;
    // Company names by party index, for headers and packing lists.
    std::vector<std::string> names_;
};
} // namespace

std::string bookId(std::int64_t index)
{
    return uuidOf(0xb0, index);
}
std::string partyId(std::int64_t index)
{
    return uuidOf(0xc1, index);
}
// Sales invoice 0, kind 's' (0x73), starts with 0000d073.
std::string documentId(char kind, std::int64_t index)
{
    return uuidOf(0xd000 + unsigned(kind), index);
}

// Uses salt 0 like addSale, and needs the Counts the dataset was made with, since the book count
// is the divisor.
std::int64_t salesLineBook(const Counts &counts, std::int64_t invoice, int line)
{
    return lineBook(counts.books, invoice, 0, line);
}
std::int64_t salesLineQuantity(std::int64_t invoice, int line)
{
    return 1 + (invoice + line) % 5;
}

Counts countsAt(double scale)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(scale > 0.0) || scale > 100.0) throw std::runtime_error("the scale must lie above 0 and at most 100");
    Counts c;
    c.books = scaled(scale, 10000);
    // At least two parties and one supplier leave at least one client at any scale: 0.0001 gives
    // one of each.
    c.parties = std::max<std::int64_t>(2, scaled(scale, 2000));
    c.suppliers = std::max<std::int64_t>(1, c.parties / 5);
    c.salesInvoices = scaled(scale, 50000);
    c.purchaseInvoices = scaled(scale, 20000);
    c.salesReturns = scaled(scale, 10000);
    c.purchaseReturns = scaled(scale, 10000);
    c.quotations = scaled(scale, 1000);
    c.packingLists = scaled(scale, 1000);
    return c;
}

Counts generate(const std::string &dataDir, double scale, const std::function<void(const std::string &)> &progress,
                const std::string &databaseName)
{
    // Comes first so that a bad scale throws before any folder or file is made.
    const Counts counts = countsAt(scale);
    std::filesystem::create_directories(dataDir);
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    pubserver::Connection c(std::filesystem::path(dataDir) / (databaseName + ".sqlite3"));
    pubserver::prepareSchema(c);
    // Ids repeat from run to run, so a filled database cannot take a second set. A run that broke
    // off after its first batch of books is refused here as well.
    for (const char *table : {"books", "clients", "sales_invoices", "purchase_invoices"})
        if (c.query(std::string("SELECT 1 FROM ") + table + " LIMIT 1").step())
            throw std::runtime_error(dataDir + " already holds records; generate into an empty folder");
    // A benchmark's data: nothing is lost that a rerun would not make again.
    c.exec("PRAGMA synchronous = OFF;");
    try {
        Writer(c, counts).run(progress);
    } catch (const pubserver::HttpError &error) {
        // Lets callers handle one standard exception type and tells a refused record from other
        // failures, which pass through unchanged.
        throw std::runtime_error(std::string("the server refused a generated record: ") + error.what());
    }
    // Moves what the write-ahead log still holds into the database file and empties the log. Every
    // batch has been committed by now.
    c.exec("PRAGMA wal_checkpoint(TRUNCATE);");
    return counts;
}

} // namespace BenchDataset
