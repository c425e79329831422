// Clients and suppliers, and the movements on their accounts.
#include "http_support.h"
#include "ledger.h"

namespace pubserver {

namespace {
void checkParty(const Json &party)
{
    checkFields(party, {{"companyName", FieldKind::Text, "اسم الشركة"},
                        {"managerName", FieldKind::Text, "اسم المسؤول"},
                        {"address", FieldKind::Text, "العنوان"},
                        {"landline", FieldKind::Text, "الهاتف الأرضي"},
                        {"mobile1", FieldKind::Text, "رقم الموبايل"},
                        {"mobile2", FieldKind::Text, "رقم الموبايل الثاني"}});
}
} // namespace

void registerPartyRoutes(Router &router)
{
    router.get("/clients", [](Context &ctx) {
        if (ctx.notModified({tables::clients.name})) return;
        const std::string kind = ctx.query("isSupplier");
        if (kind != "true" && kind != "false") return ctx.jsonList(tables::clients);
        // Asked for at every start of the client and after each change of a party: kept.
        ctx.keptArray(tables::clients, "clients?isSupplier=" + kind, [&ctx, kind]() -> ElementWriter {
            auto rows = std::make_shared<Statement>(ctx.store().flagged(tables::clients, kind == "true"));
            return [rows](std::string &out) {
                if (!rows->step()) return false;
                out += rows->textView(0);
                return true;
            };
        });
    });
    // Each party has its own sub-account in the ledger, kept in step with the record.
    router.post("/clients", [](Context &ctx) { addRecord(ctx, tables::clients, ledger::partySaved, checkParty); });
    router.put("/clients/{id}",
               [](Context &ctx) { replaceRecord(ctx, tables::clients, ledger::partySaved, checkParty); });
    // A deleted party's movements stay: the client simply no longer lists them.
    router.del("/clients/{id}", [](Context &ctx) { deleteRecord(ctx, tables::clients, ledger::partyDeleted); });

    router.get("/client-transactions", [](Context &ctx) {
        if (!ctx.notModified({tables::clientMovements.name})) ctx.jsonList(tables::clientMovements, Order::ByDate);
    });
}

} // namespace pubserver
