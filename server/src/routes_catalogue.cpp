// Books, categories and the bulk price change.
#include "http_support.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace pubserver {

namespace {
constexpr std::string_view kBadPriceRule = "قاعدة تغيير الأسعار غير صالحة";
constexpr std::string_view kPriceNotPositive = "لا يمكن تطبيق التعديل: سعر كتاب واحد أو أكثر سيصبح صفراً أو أقل";

void renameCategory(Context &ctx)
{
    const std::string id = ctx.param();
    const Json body = ctx.bodyObject();
    const auto name = textOf(body, "name");
    if (!name) throw HttpError(400, "اسم التصنيف مطلوب");
    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    auto category = store.find(tables::categories, id);
    if (!category) throw HttpError(404, std::string(texts::notFound));
    (*category)["name"] = *name;
    store.update(tables::categories, id, *category);
    // Books carry their category's name: the new name reaches every book of the category
    // in the same transaction, so the warehouse filters and reports find them under it. They
    // are reached through the books' index by category: the other books are not read.
    for (Json book : store.listWhere(tables::books, {{"categoryId", id}})) {
        if (textOf(book, "categoryName") == name) continue;
        book["categoryName"] = *name;
        store.update(tables::books, book["id"].get<std::string>(), book);
    }
    tx.commit();
    ctx.json(200, *category);
}

void checkBook(const Json &book)
{
    checkFields(book, {{"categoryId", FieldKind::Text, "التصنيف"},
                       {"categoryName", FieldKind::Text, "اسم التصنيف"},
                       {"bookName", FieldKind::Text, "اسم الكتاب"},
                       {"authorName", FieldKind::Text, "اسم المؤلف"},
                       {"publicationYear", FieldKind::Text, "سنة النشر"},
                       {"price", FieldKind::Amount, "السعر"},
                       {"cost", FieldKind::Amount, "التكلفة"},
                       {"depositNumber", FieldKind::Text, "رقم الإيداع"},
                       {"isbn", FieldKind::Text, "الترقيم الدولي"},
                       {"publisherId", FieldKind::Text, "الناشر"},
                       {"publisherName", FieldKind::Text, "اسم الناشر"},
                       {"quantity", FieldKind::Integer, "الكمية"},
                       {"coverPath", FieldKind::Text, "صورة الغلاف"}});
}

void checkCategory(const Json &category)
{
    checkFields(category, {{"name", FieldKind::Text, "اسم التصنيف"}});
}

double numberOr(const Json &object, const char *key, double fallback)
{
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

// The rule's filters by the book's key each reads; a filter given as null (or absent) means
// "every book".
struct Filter
{
    const char *ruleKey;
    const char *bookKey;
};
constexpr Filter kFilters[] = {{"categoryId", "categoryId"},
                               {"author", "authorName"},
                               {"year", "publicationYear"},
                               {"publisher", "publisherName"}};

// The books the rule names, each parsed once. A filter by a text is asked of the database,
// through the books' index when it is the category; a book without the key (or with another
// kind of value) is taken for an empty text, which only an empty filter matches.
std::vector<Json> booksOfRule(DocumentStore &store, const Json &rule)
{
    std::vector<std::pair<const Filter *, std::string>> filters;
    std::vector<BodyKeyIs> asked;
    for (const Filter &filter : kFilters) {
        auto it = rule.find(filter.ruleKey);
        if (it == rule.end() || it->is_null()) continue;
        if (!it->is_string()) throw HttpError(400, std::string(kBadPriceRule));
        filters.emplace_back(&filter, it->get<std::string>());
        if (!filters.back().second.empty()) asked.push_back({filter.bookKey, filters.back().second});
    }
    std::vector<Json> books = store.listWhere(tables::books, asked);
    std::erase_if(books, [&](const Json &book) {
        return std::ranges::any_of(filters, [&](const auto &filter) {
            return textOf(book, filter.first->bookKey).value_or("") != filter.second;
        });
    });
    return books;
}

void bulkUpdatePrices(Context &ctx)
{
    const Json rule = ctx.bodyObject();
    const auto method = textOf(rule, "method");
    const auto type = textOf(rule, "type");
    const double amount = numberOr(rule, "amount", 0.0);
    if (!method || (*method != "fixed" && *method != "percentage") || !type
        || (*type != "increase" && *type != "decrease") || !(amount > 0.0) || !(amount <= kMaxAmount))
        throw HttpError(400, std::string(kBadPriceRule));
    const double sign = *type == "increase" ? 1.0 : -1.0;

    DocumentStore store = ctx.store();
    Transaction tx(store.connection());
    int changed = 0;
    for (Json &book : booksOfRule(store, rule)) {
        const double price = numberOr(book, "price", 0.0);
        double next = *method == "fixed" ? price + sign * amount : price * (1.0 + sign * amount / 100.0);
        // Whole piastres. A rule that would bring any matching book to zero or below is
        // refused whole: nothing is changed (the transaction is not committed).
        next = std::round(next * 100.0) / 100.0;
        if (!(next > 0.0)) throw HttpError(400, std::string(kPriceNotPositive), true);
        if (!(next <= kMaxAmount)) throw HttpError(400, std::string(kBadPriceRule));
        book["price"] = next;
        store.update(tables::books, book["id"].get<std::string>(), book);
        ++changed;
    }
    tx.commit();
    ctx.json(200, Json{{"updated", changed}});
}
} // namespace

void registerCatalogueRoutes(Router &router)
{
    // Literal paths first: "categories" and "bulk-update-prices" would match "{id}".
    // Read at every start of the client and after each change of a category: kept.
    router.get("/books/categories", [](Context &ctx) {
        if (!ctx.notModified({tables::categories.name})) ctx.keptList(tables::categories);
    });
    router.post("/books/categories", [](Context &ctx) { addRecord(ctx, tables::categories, {}, checkCategory); });
    router.put("/books/categories/{id}", renameCategory);
    router.del("/books/categories/{id}", [](Context &ctx) { deleteRecord(ctx, tables::categories); });
    router.put("/books/bulk-update-prices", bulkUpdatePrices);

    // Read at every start of the client and again after each change: kept until a commit touches
    // a book (a document's stock change among them).
    router.get("/books", [](Context &ctx) {
        if (!ctx.notModified({tables::books.name})) ctx.keptList(tables::books);
    });
    router.post("/books", [](Context &ctx) { addRecord(ctx, tables::books, {}, checkBook); });
    router.put("/books/{id}", [](Context &ctx) { replaceRecord(ctx, tables::books, {}, checkBook); });
    router.del("/books/{id}", [](Context &ctx) { deleteRecord(ctx, tables::books); });
}

} // namespace pubserver
