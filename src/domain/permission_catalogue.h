#pragma once
// The permission keys user accounts are granted, with their Arabic labels. Checks use the
// named constants; the user screen lists catalogue() in its order (the order "تحديد الكل"
// stores the keys in).
#include <QList>
#include <QString>

namespace Permissions {

inline constexpr char editInvoices[] = "edit_invoices";
inline constexpr char modifyInvoices[] = "modify_invoices";
inline constexpr char deleteInvoices[] = "delete_invoices";
inline constexpr char convertQuotation[] = "convert_quotation";
inline constexpr char editPackingList[] = "edit_packing_list";
inline constexpr char addClient[] = "add_client";
inline constexpr char editClient[] = "edit_client";
inline constexpr char deleteClient[] = "delete_client";
inline constexpr char addSupplier[] = "add_supplier";
inline constexpr char editSupplier[] = "edit_supplier";
inline constexpr char deleteSupplier[] = "delete_supplier";
inline constexpr char viewClientAccounts[] = "view_client_accounts";
inline constexpr char deleteClientTransaction[] = "delete_client_transaction";
inline constexpr char viewSupplierAccounts[] = "view_supplier_accounts";
inline constexpr char deleteSupplierTransaction[] = "delete_supplier_transaction";
inline constexpr char viewBank[] = "view_bank";
inline constexpr char editBankTransactions[] = "edit_bank_transactions";
inline constexpr char viewHouseTreasury[] = "view_house_treasury";
inline constexpr char deleteHouseTransaction[] = "delete_house_transaction";
inline constexpr char editHouseTransactions[] = "edit_house_transactions";
inline constexpr char viewEmployees[] = "view_employees";
inline constexpr char viewAccounting[] = "view_accounting";
inline constexpr char editJournalEntry[] = "edit_journal_entry";
inline constexpr char viewAccountingCards[] = "view_accounting_cards";
inline constexpr char viewWarehouse[] = "view_warehouse";
inline constexpr char addBook[] = "add_book";
inline constexpr char deleteBook[] = "delete_book";
inline constexpr char editBook[] = "edit_book";
inline constexpr char addCategory[] = "add_category";
inline constexpr char editCategory[] = "edit_category";
inline constexpr char viewPriceChange[] = "view_price_change";
inline constexpr char editPrices[] = "edit_prices";
inline constexpr char viewBookDetails[] = "view_book_details";
inline constexpr char viewAuthorDetails[] = "view_author_details";
inline constexpr char viewSettings[] = "view_settings";
inline constexpr char viewStatistics[] = "view_statistics";
inline constexpr char editBankTransaction[] = "edit_bank_transaction";
inline constexpr char deleteBankTransaction[] = "delete_bank_transaction";
inline constexpr char editHouseTransaction[] = "edit_house_transaction";

struct Entry
{
    QString key;
    QString label;
};

// The 39 entries, in display order.
const QList<Entry> &catalogue();
// The label of a key, or the key itself when it is not in the catalogue.
QString label(const QString &key);

} // namespace Permissions
