// Clearing all data: every business record goes; users, settings, the system chart of
// accounts, the backups and their schedule stay. A database backup is taken first.
#include "backups.h"
#include "http_support.h"
#include "ledger.h"

namespace pubserver {

namespace {
// What the settings screen lists: parties and their movements, books and categories, the
// six document kinds, the staff with their movements and attendance.
constexpr const Table *kBusinessTables[] = {
    &tables::clients,       &tables::clientMovements,  &tables::books,        &tables::categories,
    &tables::salesInvoices, &tables::purchaseInvoices, &tables::salesReturns, &tables::purchaseReturns,
    &tables::quotations,    &tables::packingLists,     &tables::employees,    &tables::employeeTransactions,
    &tables::attendance,
};

void clearBusinessData(Connection &c)
{
    for (const Table *table : kBusinessTables)
        c.run(std::string("DELETE FROM ") + table->name);
    // The treasury and bank movements, the parties' sub-accounts and the journal derived
    // from all of the above.
    ledger::clearLedger(c);
}

void clearAllData(Context &ctx)
{
    ctx.releaseDb(); // the backup takes a connection of its own
    const std::string backup = ctx.state.backups->createDatabaseBackup(true);
    Connection &c = ctx.db();
    Transaction tx(c);
    clearBusinessData(c);
    tx.commit();
    ctx.json(200, Json{{"message", "تم مسح جميع البيانات"}, {"backup", backup}});
}
} // namespace

void registerClearDataRoutes(Router &router)
{
    router.del("/settings/clear-data", clearAllData);
}

} // namespace pubserver
