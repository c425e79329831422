/*
 * Decides which user may call which route, from one table of method, path and rule. permissionFor
 * picks the rule; checkPermissionFromHeader judges it by the user alone, and checkPermission does
 * the same and then asks an AllOf rule for the keys that depend on the body or the stored record.
 * A refusal leaves as an HttpError 403, so a normal return means that the check has passed. The
 * role "admin" passes before any keys are looked at; for others they are parsed from the user's
 * permissions text during the check.
 */
#include "permissions.h"

#include "http_support.h"

#include <algorithm>
#include <regex>

namespace pubserver {

namespace {
constexpr std::string_view kNotPermitted = "ليست لديك صلاحية لتنفيذ هذه العملية";
constexpr std::string_view kAdministratorsOnly = "هذه العملية متاحة لمدير النظام فقط";

// A single name under AnyOf means that this key must be held. keysFor stays empty, so the header
// check alone settles such a rule.
Permission key(const char *name)
{
    return Permission{Permission::Kind::AnyOf, {name}, {}, false};
}
Permission anyOf(std::vector<std::string> names)
{
    return Permission{Permission::Kind::AnyOf, std::move(names), {}, false};
}
// No keys are listed because an AdminOnly rule is refused before keys are compared.
Permission administrators()
{
    return Permission{Permission::Kind::AdminOnly, {}, {}, false};
}
// What hands out the whole database, or replaces it: the administrator's own login, the
// users table inside a restore, every record in a download. Editors are refused whatever
// keys they hold, with the text in "error" for the settings screen.
Permission administratorsWithText()
{
    return Permission{Permission::Kind::AdminOnly, {}, {}, true};
}
// Works on its own copy of the rule, so any of the other builders can be wrapped, as the finalize
// route does with key().
Permission withJsonError(Permission rule)
{
    rule.jsonError = true;
    return rule;
}

// --- clients and suppliers: the supplier keys when the record is a supplier ------------------

bool bodyIsSupplier(const Context &ctx)
{
    // A body that does not parse counts as a client's, so the check goes on with the client key
    // instead of failing here.
    const Json body = parseJson(ctx.req.body);
    return !body.is_discarded() && isFlagSet(body, "isSupplier");
}

// nullopt means that no record has the route's id, which partyRule must tell apart from a stored
// client (false).
std::optional<bool> storedIsSupplier(Context &ctx)
{
    auto party = ctx.store().find(tables::clients, ctx.param());
    if (!party) return std::nullopt;
    return isFlagSet(*party, "isSupplier");
}

// The flags say where the kind of the record is read: a new record has only its body, a deleted
// one only its stored form, an update both. Turning a client into a supplier by PUT needs two
// keys: the stored record asks for "edit_client", the body for "edit_supplier".
Permission partyRule(const char *clientKey, const char *supplierKey, bool readsBody, bool readsStored)
{
    Permission rule;
    rule.kind = Permission::Kind::AllOf;
    // Each record is one or the other: its key is one of these.
    rule.keys = {clientKey, supplierKey};
    // Captures by value, since the rule lives on in the static table after this call has returned.
    // The captured key pointers stay valid because the table passes string literals.
    rule.keysFor = [=](Context &ctx) {
        std::vector<std::string> needed;
        auto add = [&](bool supplier) {
            const char *k = supplier ? supplierKey : clientKey;
            // Compares text, not pointers. A supplier that stays a supplier asks for its key once,
            // though both the record and the body name it.
            if (std::find(needed.begin(), needed.end(), k) == needed.end()) needed.emplace_back(k);
        };
        // An update is checked for what the record is and for what it becomes.
        if (readsStored)
            if (auto stored = storedIsSupplier(ctx)) add(*stored);
        if (readsBody) add(bodyIsSupplier(ctx));
        // Reached by a DELETE of an unknown id, where nothing says what the record is. An empty
        // list would satisfy all_of in checkPermission; this asks for the client key instead.
        if (needed.empty()) add(false);
        return needed;
    };
    return rule;
}

struct Entry
{
    const char *method;
    const char *path;
    Permission rule;
};

// One line per guarded route. Reads not listed here need a signed-in user only.
const std::vector<Entry> &table()
{
    // Built once, at the first lookup. Entries are matched against registered paths, not requested
    // ones, so "/books/{id}" does not catch "/books/bulk-update-prices". Order matters only
    // between two entries of the same method and shape: the first one wins.
    static const std::vector<Entry> entries = {
        // Catalogue
        {"POST", "/books", key("add_book")},
        {"PUT", "/books/{id}", key("edit_book")},
        {"DELETE", "/books/{id}", key("delete_book")},
        {"POST", "/books/categories", key("add_category")},
        {"PUT", "/books/categories/{id}", key("edit_category")},
        {"DELETE", "/books/categories/{id}", key("edit_category")},
        {"PUT", "/books/bulk-update-prices", key("edit_prices")},
        // Clients and suppliers
        {"POST", "/clients", partyRule("add_client", "add_supplier", true, false)},
        {"PUT", "/clients/{id}", partyRule("edit_client", "edit_supplier", true, true)},
        {"DELETE", "/clients/{id}", partyRule("delete_client", "delete_supplier", false, true)},
        // Commercial documents
        {"POST", "/sales-invoices", key("edit_invoices")},
        {"DELETE", "/sales-invoices/{id}", key("delete_invoices")},
        {"POST", "/quotations", key("edit_invoices")},
        {"PUT", "/quotations/{id}", key("edit_invoices")},
        {"PUT", "/quotations/{id}/convert", key("edit_invoices")},
        {"DELETE", "/quotations/{id}", key("delete_invoices")},
        {"POST", "/sales-returns", key("edit_invoices")},
        {"DELETE", "/sales-returns/{id}", key("delete_invoices")},
        {"POST", "/packing-lists", key("edit_invoices")},
        {"DELETE", "/packing-lists/{id}", key("delete_invoices")},
        {"POST", "/purchase-invoices", key("edit_invoices")},
        {"DELETE", "/purchase-invoices/{id}", key("delete_invoices")},
        {"POST", "/purchase-returns", key("edit_invoices")},
        {"DELETE", "/purchase-returns/{id}", key("delete_invoices")},
        // House treasury and bank
        {"POST", "/house-treasury", key("edit_house_transactions")},
        {"PUT", "/house-treasury/{id}", key("edit_house_transaction")},
        {"DELETE", "/house-treasury/{id}", key("delete_house_transaction")},
        {"POST", "/house-treasury/bank-transactions", key("edit_bank_transactions")},
        {"PUT", "/house-treasury/bank-transactions/{id}", key("edit_bank_transaction")},
        {"DELETE", "/house-treasury/bank-transactions/{id}", key("delete_bank_transaction")},
        // Accounting
        {"POST", "/journal-entries", key("edit_journal_entry")},
        {"PUT", "/journal-entries/{id}", key("edit_journal_entry")},
        {"DELETE", "/journal-entries/{id}", key("edit_journal_entry")},
        {"POST", "/accounts", anyOf({"view_settings", "edit_journal_entry"})},
        {"POST", "/accounts/bulk", key("view_settings")},
        {"DELETE", "/accounts/{id}", key("view_settings")},
        {"POST", "/journal-entries/finalize", withJsonError(key("view_settings"))},
        // Staff
        {"POST", "/employees", key("view_employees")},
        {"PUT", "/employees/{id}", key("view_employees")},
        {"DELETE", "/employees/{id}", key("view_employees")},
        {"POST", "/employees/{id}/transactions", key("view_employees")},
        {"PUT", "/employees/{id}/transactions/{id}", key("view_employees")},
        {"DELETE", "/employees/{id}/transactions/{id}", key("view_employees")},
        {"POST", "/employees/attendance", key("view_employees")},
        {"PUT", "/employees/attendance/{id}", key("view_employees")},
        // Settings and clearing
        {"PUT", "/settings", key("view_settings")},
        {"PUT", "/settings/logo", key("view_settings")},
        // The administrator's login name: settings work to read (an editor's save of the
        // company profile reads it first), the administrator's alone to change.
        {"GET", "/settings/config", key("view_settings")},
        {"PUT", "/settings/config", administratorsWithText()},
        {"DELETE", "/settings/clear-data", administratorsWithText()},
        // Backups, reads included: listing and making them is settings work; downloads and
        // restores are for administrators (administratorsWithText).
        {"GET", "/backup/list", key("view_settings")},
        {"POST", "/backup/create-db", key("view_settings")},
        {"GET", "/backup/download-db/{id}", administratorsWithText()},
        {"POST", "/backup/restore-db", administratorsWithText()},
        {"POST", "/backup/restore-db-file", administratorsWithText()},
        {"DELETE", "/backup/db/{id}", key("view_settings")},
        {"GET", "/backup/schedule", key("view_settings")},
        {"POST", "/backup/schedule", key("view_settings")},
        {"GET", "/backup/full-list", key("view_settings")},
        {"POST", "/backup/full-create", key("view_settings")},
        {"GET", "/backup/full-download/{id}", administratorsWithText()},
        {"POST", "/backup/full-restore", administratorsWithText()},
        {"POST", "/backup/full-restore-upload", administratorsWithText()},
        {"DELETE", "/backup/full/{id}", key("view_settings")},
        // User accounts, the list included
        {"GET", "/users", administrators()},
        {"POST", "/users", administrators()},
        {"PUT", "/users/{id}", administrators()},
        {"DELETE", "/users/{id}", administrators()},
    };
    return entries;
}

// Placeholder names do not take part in the lookup: "{txId}" and "{id}" are alike.
std::string shapeOf(const std::string &path)
{
    // Static, so the pattern is compiled once. It takes letters only:
    // "/employees/{id}/transactions/{txId}" becomes "/employees/{}/transactions/{}", but a name
    // with a digit or an underscore would stay as written and match no entry.
    static const std::regex placeholder(R"(\{[a-zA-Z]+\})");
    return std::regex_replace(path, placeholder, "{}");
}

// Fails closed: the parse is told not to throw, and a text that is broken or not an array gives no
// keys, which refuses every rule that lists some. Items that are not strings are skipped.
std::vector<std::string> keysOf(const std::string &permissionsText)
{
    std::vector<std::string> keys;
    const Json list = Json::parse(permissionsText, nullptr, false);
    if (!list.is_array()) return keys;
    for (const Json &k : list)
        if (k.is_string()) keys.push_back(k.get<std::string>());
    return keys;
}
} // namespace

Permission permissionFor(const std::string &method, const std::string &path)
{
    const std::string shape = shapeOf(path);
    // Both sides go through shapeOf, so the table and the registration may name their placeholders
    // differently.
    for (const Entry &entry : table())
        if (method == entry.method && shape == shapeOf(entry.path)) return entry.rule;
    // Only the exact text "GET" gets the open default, a rule of kind SignedIn. Any other method
    // without an entry, HEAD included, is left to administrators.
    return method == "GET" ? Permission{} : administrators();
}

void checkPermissionFromHeader(const AuthUser &user, const Permission &rule)
{
    // The role is tested before AdminOnly, or administrators would be refused their own routes.
    if (rule.kind == Permission::Kind::SignedIn || user.role == "admin") return;
    if (rule.kind == Permission::Kind::AdminOnly)
        throw HttpError(403, std::string(kAdministratorsOnly), rule.jsonError);
    // With no keys listed there is nothing to judge yet; an AllOf rule would still meet keysFor in
    // checkPermission.
    if (rule.keys.empty()) return;
    const std::vector<std::string> held = keysOf(user.permissions);
    auto holds = [&](const std::string &k) { return std::find(held.begin(), held.end(), k) != held.end(); };
    // For an AllOf rule this is only the first gate. An editor holding just "edit_supplier" passes
    // it for PUT "/clients/{id}", and is refused later if the record or the body turns out to be a
    // client's.
    if (!std::any_of(rule.keys.begin(), rule.keys.end(), holds))
        throw HttpError(403, std::string(kNotPermitted), rule.jsonError);
}

void checkPermission(Context &ctx, const Permission &rule)
{
    // Tests rights, not sign-in: without a user in ctx it returns and refuses nothing.
    if (rule.kind == Permission::Kind::SignedIn || !ctx.user || ctx.user->role == "admin") return;
    // Run here too, so the result does not depend on the caller having made the header check. It
    // also spares a user with none of the keys the record lookup below.
    checkPermissionFromHeader(*ctx.user, rule);
    if (rule.kind != Permission::Kind::AllOf) return;
    const std::vector<std::string> held = keysOf(ctx.user->permissions);
    auto holds = [&](const std::string &k) { return std::find(held.begin(), held.end(), k) != held.end(); };
    // An AllOf rule must have keysFor set, since calling an empty std::function throws. The call
    // may parse the body and read the database, so it waits until the cheaper tests have passed.
    const std::vector<std::string> needed = rule.keysFor(ctx);
    if (!std::all_of(needed.begin(), needed.end(), holds))
        throw HttpError(403, std::string(kNotPermitted), rule.jsonError);
}

} // namespace pubserver
