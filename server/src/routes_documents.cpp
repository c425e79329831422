// The six document kinds: numbering, stock, books made from purchase lines, and the
// movements on the parties' accounts. Every save or delete runs with all its side effects
// in one transaction.
#include "crypto.h"
#include "derived_ids.h"
#include "document_keys.h"
#include "document_totals.h"
#include "http_support.h"
#include "ledger.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pubserver {

namespace {
using document_keys::KeyList;
using document_keys::kPackingHeader;
using document_keys::kPackingLine;
using document_keys::kPurchaseInvoiceHeader;
using document_keys::kPurchaseInvoiceLine;
using document_keys::kPurchaseReturnHeader;
using document_keys::kPurchaseReturnLine;
using document_keys::kQuotationHeader;
using document_keys::kQuotationLine;
using document_keys::kSalesInvoiceHeader;
using document_keys::kSalesInvoiceLine;
using document_keys::kSalesReturnHeader;
using document_keys::kSalesReturnLine;

struct DocumentKind
{
    const Table &table;
    const char *path;
    const char *bodyKey; // key of the header in a save body
    const char *numberKey;
    const char *partyKey; // nullptr: no party column
    int stockSign; // change of each line's book on save (reversed on delete)
    const char *movementType; // movement on the party's account, nullptr: none
    const char *title; // words in front of the number in movement texts
    const char *refundType; // cash returns: the money paid back, as a second movement
    const char *refundTitle;
    bool makesBooks; // lines without a book create one
    // The keys kept of a header and of a line (the others are dropped); how the amounts are
    // checked (none: the kind carries no amounts).
    const KeyList *headerKeys;
    const KeyList *lineKeys;
    std::optional<document_totals::Rule> totals;
};

using document_totals::Rule;
const DocumentKind kSalesInvoices{
    tables::salesInvoices, "/sales-invoices",    "invoice", "invoiceNumber", "clientId", -1,
    "فاتورة مبيعات",       "فاتورة مبيعات رقم ", nullptr,   nullptr,         false,      &kSalesInvoiceHeader,
    &kSalesInvoiceLine,    Rule::Invoice};
const DocumentKind kQuotations{tables::quotations,
                               "/quotations",
                               "quotation",
                               "quotationNumber",
                               "clientId",
                               0,
                               nullptr,
                               nullptr,
                               nullptr,
                               nullptr,
                               false,
                               &kQuotationHeader,
                               &kQuotationLine,
                               Rule::Invoice};
const DocumentKind kSalesReturns{tables::salesReturns,
                                 "/sales-returns",
                                 "return",
                                 "returnNumber",
                                 "clientId",
                                 +1,
                                 "مرتجع مبيعات",
                                 "مرتجع مبيعات رقم ",
                                 "صرف",
                                 "رد نقدية مرتجع مبيعات رقم ",
                                 false,
                                 &kSalesReturnHeader,
                                 &kSalesReturnLine,
                                 Rule::Return};
const DocumentKind kPackingLists{tables::packingLists,
                                 "/packing-lists",
                                 "packing",
                                 "packingNumber",
                                 nullptr,
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 false,
                                 &kPackingHeader,
                                 &kPackingLine,
                                 std::nullopt};
const DocumentKind kPurchaseInvoices{
    tables::purchaseInvoices, "/purchase-invoices",  "invoice", "invoiceNumber", "supplierId", +1,
    "فاتورة مشتريات",         "فاتورة مشتريات رقم ", nullptr,   nullptr,         true,         &kPurchaseInvoiceHeader,
    &kPurchaseInvoiceLine,    Rule::Invoice};
const DocumentKind kPurchaseReturns{tables::purchaseReturns,
                                    "/purchase-returns",
                                    "return",
                                    "returnNumber",
                                    "supplierId",
                                    -1,
                                    "مرتجع مشتريات",
                                    "مرتجع مشتريات رقم ",
                                    "قبض",
                                    "استرداد نقدية مرتجع مشتريات رقم ",
                                    false,
                                    &kPurchaseReturnHeader,
                                    &kPurchaseReturnLine,
                                    Rule::Return};

std::int64_t integerOf(const Json &object, const char *key)
{
    auto it = object.find(key);
    if (it == object.end()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float() && std::isfinite(it->get<double>())) return std::llround(it->get<double>());
    return 0;
}

Json textOrNull(const Json &object, const char *key)
{
    auto value = textOf(object, key);
    return value ? Json(*value) : Json();
}

RecordKeys keysOf(const DocumentKind &kind, const Json &doc)
{
    RecordKeys keys;
    keys.number = integerOf(doc, kind.numberKey);
    if (kind.partyKey) keys.partyId = textOf(doc, kind.partyKey);
    keys.date = textOf(doc, "date");
    // A return keeps the invoice it takes back from, so that the next return of that
    // invoice finds its predecessors without reading every return.
    // Known by the kind itself: table names are pointers to literals, which only an
    // optimised build merges into one across files.
    if (&kind == &kSalesReturns || &kind == &kPurchaseReturns) keys.sourceId = originalInvoiceOf(doc);
    return keys;
}

constexpr std::string_view kBadNumber = "رقم المستند يجب ألا يزيد عن 2147483647";
constexpr std::string_view kBadQuantity = "الكمية يجب أن تكون عدداً صحيحاً من 0 إلى 1000000";
constexpr std::string_view kTooManyLines = "عدد بنود المستند أكبر من المسموح (5000 بند)";
constexpr std::string_view kStockOutOfRange = "رصيد الكتاب يتجاوز الحد المسموح";

void checkLine(const Json &line)
{
    document_keys::checkLine(line);
    // Stock moves by the quantity: whole copies only. Lines of 0 are what the client's
    // editors make of a quantity text that is not a number, and move nothing.
    auto quantity = line.find("quantity");
    if (quantity == line.end() || !isWholeWithin(*quantity, 0, kMaxLineQuantity))
        throw HttpError(400, std::string(kBadQuantity));
}

// The object without the keys its record does not have.
void keepOnly(Json &object, const KeyList &keys)
{
    for (auto it = object.begin(); it != object.end();) {
        if (std::find(keys.begin(), keys.end(), std::string_view(it.key())) == keys.end())
            it = object.erase(it);
        else
            ++it;
    }
}

// Header and lines of a save body; 400 when they are not objects, hold values the client
// could not read back, or amounts their lines do not give. Keys of no record are dropped,
// and the header carries the amounts as worked out.
void checkDocument(const DocumentKind &kind, Json &header, Json &items)
{
    if (!header.is_object() || !items.is_array()) throw HttpError(400, std::string(texts::badJson));
    if (items.size() > kMaxDocumentLines) throw HttpError(400, std::string(kTooManyLines));
    for (Json &line : items) {
        if (!line.is_object()) throw HttpError(400, std::string(texts::badJson));
        keepOnly(line, *kind.lineKeys);
        checkLine(line);
    }
    keepOnly(header, *kind.headerKeys);
    document_keys::checkHeader(header);
    // A return's are checked once its invoice is read (checkReturnTotals).
    if (kind.totals == Rule::Invoice) document_totals::check(header, items, *kind.totals);
}

std::pair<Json, Json> readDocument(const Context &ctx, const DocumentKind &kind)
{
    Json body = ctx.bodyObject();
    auto header = body.find(kind.bodyKey);
    if (header == body.end() || !header->is_object()) throw HttpError(400, std::string(texts::badJson));
    Json items = Json::array();
    if (auto it = body.find("items"); it != body.end() && !it->is_null()) {
        if (!it->is_array()) throw HttpError(400, std::string(texts::badJson));
        items = std::move(*it);
    }
    Json head = std::move(*header);
    checkDocument(kind, head, items);
    return {std::move(head), std::move(items)};
}

// The number the save asks for; 0 when it asks for none that could be kept (absent, not a
// whole number, 0 or below): the next free one is given then, so nothing typed is lost.
// A number beyond kMaxDocumentNumber is refused: kept, it would carry every later number
// past the range.
std::int64_t requestedNumber(const Json &header, const DocumentKind &kind)
{
    auto it = header.find(kind.numberKey);
    if (it == header.end() || !it->is_number()) return 0;
    if (!(it->get<double>() <= double(kMaxDocumentNumber))) throw HttpError(400, std::string(kBadNumber));
    return isWholeWithin(*it, 1, kMaxDocumentNumber) ? integerOf(header, kind.numberKey) : 0;
}

// Max + 1 while that stays within the range, else the lowest free number: the range is
// never left, and the answer always fits the client's 32-bit reader.
std::int64_t freeNumber(DocumentStore &store, const Table &table)
{
    const std::int64_t next = store.nextNumber(table);
    if (next <= kMaxDocumentNumber) return next;
    auto row = store.connection().query(std::string("SELECT MIN(number + 1) FROM ") + table.name
                                        + " WHERE number + 1 NOT IN (SELECT number FROM " + table.name
                                        + " WHERE number IS NOT NULL)");
    const std::int64_t gap = row.step() && !row.isNull(0) ? row.integer(0) : 1;
    if (!store.numberTaken(table, 1)) return 1;
    if (gap > kMaxDocumentNumber) throw HttpError(400, std::string(kBadNumber));
    return gap;
}

Json withItems(Json header, Json items)
{
    header["items"] = std::move(items);
    return header;
}

// --- books ---------------------------------------------------------------------------

// The catalogue by name and by ISBN, read once per request (and only when a line without a
// book id asks for it): matching line by line against every book held the write lock for
// seconds on long documents. The first book of a name or ISBN wins, as a scan would find it.
class BookIndex
{
public:
    explicit BookIndex(DocumentStore &store) : store_(store) {}

    std::optional<std::string> byName(const std::string &name)
    {
        const std::string wanted = lowerAscii(trimmed(name));
        if (wanted.empty()) return std::nullopt;
        load();
        auto it = byName_.find(wanted);
        return it == byName_.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::string> byIsbn(const std::string &isbn)
    {
        load();
        auto it = byIsbn_.find(isbn);
        return it == byIsbn_.end() ? std::nullopt : std::optional(it->second);
    }
    // A book made during this request.
    void add(const Json &book)
    {
        if (loaded_) remember(book);
    }

private:
    void load()
    {
        if (loaded_) return;
        loaded_ = true;
        for (const Json &book : store_.list(tables::books))
            remember(book);
    }
    void remember(const Json &book)
    {
        const auto id = textOf(book, "id");
        if (!id) return;
        byName_.emplace(lowerAscii(trimmed(textOf(book, "bookName").value_or(""))), *id);
        if (const std::string isbn = trimmed(textOf(book, "isbn").value_or("")); !isbn.empty())
            byIsbn_.emplace(isbn, *id);
    }

    DocumentStore &store_;
    bool loaded_ = false;
    std::unordered_map<std::string, std::string> byName_;
    std::unordered_map<std::string, std::string> byIsbn_;
};

std::optional<std::string> bookOfLine(BookIndex &books, const Json &line)
{
    if (auto id = textOf(line, "bookId"); id && !id->empty()) return id;
    // Lines of books that had no id when written (a purchase return of such a line) are
    // matched by name.
    return books.byName(textOf(line, "bookName").value_or(""));
}

// Scanning a stored body as this server writes them (compact JSON): the end of the string,
// object, array or scalar starting at `at`, or npos at anything else (a space included).
std::size_t endOfString(std::string_view text, std::size_t at)
{
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

std::size_t endOfValue(std::string_view text, std::size_t at)
{
    if (at >= text.size()) return std::string_view::npos;
    if (text[at] == '"') return endOfString(text, at);
    std::size_t i = at;
    if (text[at] == '{' || text[at] == '[') {
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = endOfString(text, i);
                if (i == std::string_view::npos) return i;
                continue;
            }
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t') return std::string_view::npos;
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) return i + 1;
            ++i;
        }
        return std::string_view::npos;
    }
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']')
        ++i;
    // A number, true, false or null.
    const std::string_view scalar = text.substr(at, i - at);
    if (scalar == "true" || scalar == "false" || scalar == "null") return i;
    if (scalar.empty() || !(scalar[0] == '-' || std::isdigit(static_cast<unsigned char>(scalar[0]))))
        return std::string_view::npos;
    for (const char c : scalar)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E')
            return std::string_view::npos;
    return i;
}

// The stored book body with its stock changed by `change`, without parsing and writing the
// whole body again (two of them per sale line were a fifth of a sale's work in the writer's
// turn): its one top-level "quantity", a whole number as the body's dump writes it, is
// replaced by the new number as the dump would write it. None for a body not written so
// (spaced, the key missing, repeated or not a whole number): the caller parses that one.
std::optional<std::string> withStockChanged(std::string_view body, std::int64_t change, std::int64_t &stock)
{
    constexpr std::string_view kKey = "\"quantity\"";
    if (body.size() < 2 || body.front() != '{' || body.back() != '}' || body[1] == '}') return std::nullopt;
    std::size_t valueAt = 0, valueEnd = 0;
    for (std::size_t i = 1;;) {
        if (body[i] != '"') return std::nullopt;
        const std::size_t keyEnd = endOfString(body, i);
        if (keyEnd == std::string_view::npos || keyEnd >= body.size() || body[keyEnd] != ':') return std::nullopt;
        const std::size_t end = endOfValue(body, keyEnd + 1);
        if (end == std::string_view::npos || end >= body.size()) return std::nullopt;
        if (body.substr(i, keyEnd - i) == kKey) {
            if (valueEnd != 0) return std::nullopt;
            valueAt = keyEnd + 1;
            valueEnd = end;
        }
        if (body[end] == '}') {
            if (end != body.size() - 1) return std::nullopt;
            break;
        }
        if (body[end] != ',') return std::nullopt;
        i = end + 1;
    }
    if (valueEnd == 0) return std::nullopt;
    const std::string_view digits = body.substr(valueAt, valueEnd - valueAt);
    // As the dump writes a whole number: no sign but a minus, no leading zero, no "-0".
    const std::size_t first = digits.front() == '-' ? 1 : 0;
    if (digits.size() == first || (digits[first] == '0' && digits.size() > first + 1) || digits == "-0")
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (__builtin_add_overflow(value, change, &stock)) return std::nullopt;
    std::string out;
    const std::string number = std::to_string(stock);
    out.reserve(body.size() + number.size());
    out.append(body.substr(0, valueAt)).append(number).append(body.substr(valueEnd));
    return out;
}

void changeStock(DocumentStore &store, BookIndex &books, const Json &items, int sign)
{
    if (sign == 0 || !items.is_array()) return;
    Connection &c = store.connection();
    for (const Json &line : items) {
        const std::int64_t quantity = integerOf(line, "quantity");
        if (quantity == 0) continue;
        const auto bookId = bookOfLine(books, line);
        if (!bookId) continue;
        std::int64_t stock = 0;
        std::optional<std::string> body;
        {
            auto stored = c.query(std::string("SELECT body FROM ") + tables::books.name + " WHERE id = ?", *bookId);
            if (!stored.step()) continue; // deleted since: nothing to keep in step
            body = withStockChanged(stored.textView(0), sign * quantity, stock);
            if (!body) {
                Json book = parseStoredJson(stored.textView(0));
                stock = integerOf(book, "quantity") + sign * quantity;
                book["quantity"] = stock;
                body = book.dump();
            }
        }
        // The client reads the stock as a 32-bit number.
        if (stock < INT32_MIN || stock > INT32_MAX) throw HttpError(400, std::string(kStockOutOfRange));
        // The body alone: SQLite rewrites the index entries of every indexed column an UPDATE
        // sets, changed or not, and only the stock changes here.
        c.run(std::string("UPDATE ") + tables::books.name + " SET body = ? WHERE id = ?", *body, *bookId);
    }
}

// A purchase line without a book describes a new title: the book is made (or an existing
// one with the same name or ISBN is used) and its id written into the stored line.
void makeBooksFromLines(DocumentStore &store, BookIndex &books, Json &items, const std::string &documentId)
{
    for (Json &line : items) {
        if (auto id = textOf(line, "bookId"); id && !id->empty()) continue;
        const std::string name = trimmed(textOf(line, "bookName").value_or(""));
        if (name.empty()) continue;
        const std::string isbn = trimmed(textOf(line, "isbn").value_or(""));

        std::optional<std::string> found = books.byName(name);
        if (!found && !isbn.empty() && isbn != "-") found = books.byIsbn(isbn);
        if (!found) {
            Json book;
            book["id"] = crypto::uuidV4();
            book["categoryId"] = textOrNull(line, "categoryId");
            book["categoryName"] = textOrNull(line, "categoryName");
            book["bookName"] = name;
            book["authorName"] = textOf(line, "authorName").value_or("");
            Json year = textOf(line, "publicationYear").value_or("");
            if (auto it = line.find("publicationYear"); it != line.end() && it->is_number_integer())
                year = std::to_string(it->get<std::int64_t>());
            book["publicationYear"] = year;
            auto number = [&](const char *key) {
                auto it = line.find(key);
                return it != line.end() && it->is_number() ? it->get<double>() : 0.0;
            };
            book["price"] = number("sellingPrice");
            book["cost"] = number("price");
            book["depositNumber"] = textOf(line, "depositNumber").value_or("");
            book["isbn"] = textOf(line, "isbn").value_or("");
            book["publisherId"] = textOrNull(line, "publisherId");
            book["publisherName"] = textOrNull(line, "publisherName");
            book["quantity"] = 0; // the purchase itself adds the line's quantity
            book["coverPath"] = textOrNull(line, "coverPath");
            found = book["id"].get<std::string>();
            RecordKeys keys;
            keys.sourceId = documentId;
            store.insert(tables::books, *found, book, keys);
            books.add(book);
        }
        line["bookId"] = *found;
    }
}

// --- movements on the parties' accounts ---------------------------------------------------

void writeMovements(DocumentStore &store, const DocumentKind &kind, const Json &doc, const std::string &id)
{
    if (!kind.movementType) return;
    const std::string party = textOf(doc, kind.partyKey).value_or("");
    if (party.empty()) return;
    const std::string date = textOf(doc, "date").value_or("");
    const Json currency = textOrNull(doc, "currencyName");
    const char *amountKey = document_totals::countedNet(doc).key;
    const Json amount = doc.contains(amountKey) && doc[amountKey].is_number() ? doc[amountKey] : Json(0.0);
    const bool cash = isFlagSet(doc, "isCash");
    const std::string number = std::to_string(integerOf(doc, kind.numberKey));

    auto movement = [&](const std::string &movementId, const char *type, std::string description, bool isCash) {
        Json m;
        m["id"] = movementId;
        m["clientId"] = party;
        m["type"] = type;
        m["amount"] = amount;
        m["date"] = date;
        m["description"] = std::move(description);
        m["currencyName"] = currency;
        m["isCash"] = isCash ? 1 : 0;
        RecordKeys keys;
        keys.partyId = party;
        keys.date = date;
        keys.sourceId = id;
        store.insert(tables::clientMovements, movementId, m, keys);
    };
    // The movement of a document carries the document's id: the client finds the
    // document (and its payment source) through it.
    movement(id, kind.movementType, kind.title + number, cash);
    // The client adds its own settlement row only for cash invoices; a cash return gets
    // its refund here so that the party's balance nets to zero.
    if (cash && kind.refundType)
        movement(derived_ids::refundMovement(id), kind.refundType, kind.refundTitle + number, false);
}

// A return takes back at most what its invoice sold or bought of each line, less what
// earlier returns of that invoice took of that line. A return line names the invoice line it
// comes from ("originalItemId"); return lines that come from one invoice line count
// together. A line without that link comes from the invoice's lines of its book id
// (trimmed), else of its trimmed name, filling them in order; one that matches no line has
// nothing to return. Earlier return lines without the link take from their book's lines in
// order too (their own book id decides, or without one their trimmed name). A return
// without a known invoice is not checked.
void checkReturnable(DocumentStore &store, const Json &header, const Json &items, const Table &invoices,
                     const Table &returns)
{
    const auto invoiceId = originalInvoiceOf(header);
    if (!invoiceId) return;
    const auto invoice = store.find(invoices, *invoiceId);
    if (!invoice) return;
    const auto bookOf = [](const Json &line) {
        auto id = textOf(line, "bookId");
        return id ? *id : textOf(line, "bookid").value_or("");
    };
    const auto nameOf = [](const Json &line) {
        auto name = textOf(line, "bookName");
        return name ? *name : textOf(line, "bookname").value_or("");
    };
    const auto trimmed = [](std::string text) {
        const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
        while (!text.empty() && blank(text.back()))
            text.pop_back();
        std::size_t start = 0;
        while (start < text.size() && blank(text[start]))
            ++start;
        return text.substr(start);
    };
    std::vector<const Json *> lines;
    if (auto bought = invoice->find("items"); bought != invoice->end() && bought->is_array())
        for (const Json &line : *bought)
            lines.push_back(&line);
    const auto linkOf = [&](const Json &line) -> int {
        auto link = textOf(line, "originalItemId");
        if (!link) link = textOf(line, "originalitemid");
        if (!link || link->empty()) return -1;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (textOf(*lines[i], "id") == link) return int(i);
        return -1;
    };
    // A new line without a link: the invoice lines of its book id, else of its name.
    const auto ofBook = [&](const Json &line) {
        std::vector<int> out;
        const std::string id = trimmed(bookOf(line));
        if (!id.empty())
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (bookOf(*lines[i]) == id) out.push_back(int(i));
        if (out.empty()) {
            const std::string name = trimmed(nameOf(line));
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (trimmed(nameOf(*lines[i])) == name) out.push_back(int(i));
        }
        return out;
    };
    // An earlier line without a link: its own book id decides.
    const auto earlierOfBook = [&](const Json &earlier) {
        std::vector<int> out;
        const std::string id = bookOf(earlier);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (trimmed(id).empty() ? trimmed(nameOf(earlier)) == trimmed(nameOf(*lines[i])) : id == bookOf(*lines[i]))
                out.push_back(int(i));
        return out;
    };

    std::vector<std::int64_t> left;
    for (const Json *line : lines)
        left.push_back(integerOf(*line, "quantity"));
    std::vector<const Json *> unlinked;
    for (const Json &earlier : store.listBySource(returns, *invoiceId)) {
        auto of = textOf(earlier, "originalInvoiceId");
        if (!of) of = textOf(earlier, "originalinvoiceid");
        if (of != invoiceId) continue;
        auto earlierLines = earlier.find("items");
        if (earlierLines == earlier.end() || !earlierLines->is_array()) continue;
        for (const Json &e : *earlierLines) {
            const std::int64_t quantity = integerOf(e, "quantity");
            if (quantity <= 0) continue;
            if (const int at = linkOf(e); at >= 0) {
                left[std::size_t(at)] -= quantity;
            } else {
                std::int64_t rest = quantity;
                for (const int k : earlierOfBook(e)) {
                    const std::int64_t taken = std::min(std::max<std::int64_t>(left[std::size_t(k)], 0), rest);
                    left[std::size_t(k)] -= taken;
                    rest -= taken;
                }
            }
        }
    }

    const auto refuse = [&](const Json &line, std::int64_t wanted, std::int64_t remaining) {
        throw HttpError(400, "الكمية المرتجعة من الكتاب \"" + nameOf(line) + "\" (" + std::to_string(wanted)
                                 + ") تتجاوز المتبقي القابل للارتجاع ("
                                 + std::to_string(std::max<std::int64_t>(0, remaining)) + ")");
    };
    // Linked lines first, each against its own invoice line.
    std::vector<std::int64_t> wanted(lines.size(), 0);
    std::vector<const Json *> first(lines.size(), nullptr);
    for (const Json &line : items) {
        const std::int64_t quantity = integerOf(line, "quantity");
        if (quantity <= 0) continue;
        const int at = linkOf(line);
        if (at < 0) {
            unlinked.push_back(&line);
            continue;
        }
        wanted[std::size_t(at)] += quantity;
        if (!first[std::size_t(at)]) first[std::size_t(at)] = &line;
    }
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (wanted[k] > std::max<std::int64_t>(0, left[k])) refuse(*first[k], wanted[k], left[k]);
    // Then the others, filling what is left of their book's lines in order.
    for (const Json *line : unlinked) {
        std::int64_t rest = integerOf(*line, "quantity");
        std::int64_t available = 0;
        for (const int k : ofBook(*line)) {
            const std::int64_t free = std::max<std::int64_t>(0, left[std::size_t(k)] - wanted[std::size_t(k)]);
            available += free;
            const std::int64_t taken = std::min(free, rest);
            wanted[std::size_t(k)] += taken;
            rest -= taken;
        }
        if (rest > 0) refuse(*line, integerOf(*line, "quantity"), available);
    }
}

// The amounts of a return, its currency prices taken from the invoice lines it returns: the
// line it names ("originalItemId"), else the first of its book id, else of its trimmed name.
void checkReturnTotals(DocumentStore &store, const DocumentKind &kind, Json &header, Json &items)
{
    const Table &invoices = &kind == &kSalesReturns ? tables::salesInvoices : tables::purchaseInvoices;
    std::optional<Json> invoice;
    if (const auto invoiceId = originalInvoiceOf(header)) invoice = store.find(invoices, *invoiceId);
    if (!invoice) return void(document_totals::check(header, items, Rule::Return));
    static const Json kNoLines = Json::array();
    auto sold = invoice->find("items");
    const Json &lines = sold != invoice->end() && sold->is_array() ? *sold : kNoLines;
    const auto text = [](const Json &line, const char *key, const char *lower) {
        auto value = textOf(line, key);
        return value ? *value : textOf(line, lower).value_or("");
    };
    document_totals::SoldLines of;
    for (const Json &line : items) {
        const Json *found = nullptr;
        if (const std::string link = text(line, "originalItemId", "originalitemid"); !link.empty())
            for (const Json &s : lines)
                if (s.is_object() && textOf(s, "id") == link) found = &s;
        if (const std::string book = text(line, "bookId", "bookid"); !found && !book.empty())
            for (const Json &s : lines)
                if (!found && s.is_object() && text(s, "bookId", "bookid") == book) found = &s;
        if (const std::string name = trimmed(text(line, "bookName", "bookname")); !found && !name.empty())
            for (const Json &s : lines)
                if (!found && s.is_object() && trimmed(text(s, "bookName", "bookname")) == name) found = &s;
        of.push_back(found);
    }
    document_totals::check(header, items, Rule::Return, &of);
}

// --- handlers -----------------------------------------------------------------------------

void listDocuments(Context &ctx, const DocumentKind &kind)
{
    if (ctx.notModified({kind.table.name})) return;
    // The packing lists and quotations, about 1 KB each and a thousand or so in a year, are
    // kept between requests; the other kinds grow past what is kept.
    if (&kind == &kPackingLists || &kind == &kQuotations) return ctx.keptList(kind.table, Order::NewestNumberFirst);
    ctx.jsonList(kind.table, Order::NewestNumberFirst);
}

void nextNumber(Context &ctx, const DocumentKind &kind)
{
    DocumentStore store = ctx.store();
    ctx.json(200, Json{{"nextNumber", freeNumber(store, kind.table)}});
}

// Everything a save writes, inside the caller's transaction; answers the stored document.
Json storeNewDocument(DocumentStore &store, const DocumentKind &kind, Json header, Json items)
{
    if (kind.totals == Rule::Return) checkReturnTotals(store, kind, header, items);
    const std::string id = requireId(header);
    if (auto stored = store.find(kind.table, id)) {
        // The number may have moved to the next free one, and a purchase line's new book
        // got its id here.
        const bool same = holdsSameContent(*stored, header, {kind.numberKey, "items"})
                          && holdsSameContent(stored->value("items", Json::array()), items, {"bookId"});
        refuseStoredId(id, same);
    }
    // Two editors opened at once offer the same number: the later save takes the next
    // free one rather than being refused, so nothing typed is lost.
    std::int64_t number = requestedNumber(header, kind);
    if (number <= 0 || store.numberTaken(kind.table, number)) number = freeNumber(store, kind.table);
    header[kind.numberKey] = number;
    if (&kind == &kSalesReturns) checkReturnable(store, header, items, tables::salesInvoices, tables::salesReturns);
    if (&kind == &kPurchaseReturns)
        checkReturnable(store, header, items, tables::purchaseInvoices, tables::purchaseReturns);

    BookIndex books(store);
    if (kind.makesBooks) makeBooksFromLines(store, books, items, id);
    changeStock(store, books, items, kind.stockSign);
    writeMovements(store, kind, header, id);
    const Json doc = withItems(std::move(header), std::move(items));
    RecordKeys keys = keysOf(kind, doc);
    keys.entryId = ledger::documentSaved(store, kind.table, doc);
    store.insert(kind.table, id, doc, keys);
    return doc;
}

void saveDocument(Context &ctx, const DocumentKind &kind)
{
    auto [header, items] = readDocument(ctx, kind);
    requireId(header);
    DocumentStore store = ctx.store();
    Json doc;
    Transaction::run(store.connection(),
                     [&] { doc = storeNewDocument(store, kind, std::move(header), std::move(items)); });
    ctx.json(201, doc);
}

// One document with its lines, as the list has it: a client that lost a save's answer asks
// here whether the save was stored.
void getDocument(Context &ctx, const DocumentKind &kind)
{
    DocumentStore store = ctx.store();
    auto doc = store.find(kind.table, ctx.param());
    if (!doc) throw HttpError(404, std::string(texts::notFound));
    ctx.json(200, *doc);
}

void deleteDocument(Context &ctx, const DocumentKind &kind)
{
    const std::string id = ctx.param();
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    auto doc = store.find(kind.table, id);
    if (!doc) throw HttpError(404, std::string(texts::notFound));
    BookIndex books(store);
    changeStock(store, books, doc->value("items", Json::array()), -kind.stockSign);
    store.removeDerived(tables::clientMovements, id, derived_ids::partyMovements(id));
    ledger::documentDeleted(store, kind.table, id);
    store.remove(kind.table, id);
    tx.commit();
    ctx.json(200, Json{{"id", id}});
}

void updateQuotation(Context &ctx)
{
    const DocumentKind &kind = kQuotations;
    const std::string id = ctx.param();
    auto [header, items] = readDocument(ctx, kind);
    header["id"] = id;

    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    auto stored = store.find(kind.table, id);
    if (!stored) throw HttpError(404, std::string(texts::notFound));
    // Once converted, a quotation stays marked whatever a later edit sends.
    if (isFlagSet(*stored, "isConverted")) header["isConverted"] = 1;
    std::int64_t number = requestedNumber(header, kind);
    if (number <= 0 || store.numberTaken(kind.table, number, id)) number = integerOf(*stored, kind.numberKey);
    header[kind.numberKey] = number;
    const Json doc = withItems(std::move(header), std::move(items));
    store.update(kind.table, id, doc, keysOf(kind, doc));
    tx.commit();
    ctx.json(200, doc);
}

void markConverted(Context &ctx)
{
    const std::string id = ctx.param();
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    auto doc = store.find(tables::quotations, id);
    if (!doc) throw HttpError(404, std::string(texts::notFound));
    (*doc)["isConverted"] = 1;
    store.update(tables::quotations, id, *doc, keysOf(kQuotations, *doc));
    tx.commit();
    ctx.json(200, *doc);
}

// Walk-in sales: the sales invoices that name a buyer, one summary row each.
void publicSalesRegister(Context &ctx)
{
    Json rows = Json::array();
    // Only the invoices that hold a buyer's name are read and parsed.
    auto stored = ctx.db().query(std::string("SELECT body FROM ") + tables::salesInvoices.name
                                 + " WHERE json_type(body, '$.buyerName') = 'text' ORDER BY number DESC, seq DESC");
    while (stored.step()) {
        const Json invoice = Json::parse(stored.textView(0));
        const std::string buyer = textOf(invoice, "buyerName").value_or("");
        if (trimmed(buyer).empty()) continue;
        Json row;
        row["invoiceId"] = invoice["id"];
        row["invoiceNumber"] = integerOf(invoice, kSalesInvoices.numberKey);
        row["invoiceDate"] = textOf(invoice, "date").value_or("");
        row["invoiceTotal"] =
            invoice.contains("netTotal") && invoice["netTotal"].is_number() ? invoice["netTotal"] : Json(0.0);
        row["buyerName"] = buyer;
        row["buyerPhone"] = textOf(invoice, "buyerPhone").value_or("");
        rows.push_back(std::move(row));
    }
    ctx.json(200, rows);
}

void registerKind(Router &router, const DocumentKind &kind)
{
    const std::string path = kind.path;
    router.get(path + "/next-number", [&kind](Context &ctx) { nextNumber(ctx, kind); });
    router.get(path, [&kind](Context &ctx) { listDocuments(ctx, kind); });
    router.get(path + "/{id}", [&kind](Context &ctx) { getDocument(ctx, kind); });
    router.post(path, [&kind](Context &ctx) { saveDocument(ctx, kind); });
    router.del(path + "/{id}", [&kind](Context &ctx) { deleteDocument(ctx, kind); });
}
} // namespace

Json saveNewDocument(DocumentStore &store, std::string_view path, Json header, Json items)
{
    for (const DocumentKind *kind :
         {&kSalesInvoices, &kQuotations, &kSalesReturns, &kPackingLists, &kPurchaseInvoices, &kPurchaseReturns})
        if (path == kind->path) {
            checkDocument(*kind, header, items);
            return storeNewDocument(store, *kind, std::move(header), std::move(items));
        }
    throw HttpError(404, std::string(texts::notFound));
}

void registerDocumentRoutes(Router &router)
{
    router.get("/sales-invoices/public-sales", publicSalesRegister);
    router.put("/quotations/{id}/convert", markConverted);
    router.put("/quotations/{id}", updateQuotation);
    for (const DocumentKind *kind :
         {&kSalesInvoices, &kQuotations, &kSalesReturns, &kPackingLists, &kPurchaseInvoices, &kPurchaseReturns})
        registerKind(router, *kind);
}

} // namespace pubserver
