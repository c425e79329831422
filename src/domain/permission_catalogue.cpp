/*
 * Holds the list of permission keys with their Arabic labels and finds the label of a single key.
 * catalogue() hands out one shared list, and label() searches that same list, so a changed label
 * needs editing in one place. Keys are taken from the header's constants and not retyped, which
 * keeps the listed strings equal to the ones used through those names. Nothing here decides
 * whether a user holds a permission.
 */
#include "domain/permission_catalogue.h"

namespace Permissions {

// The reference stays valid until static objects are destroyed at exit, so callers may keep it or
// iterate over it without a copy.
const QList<Entry> &catalogue()
{
    // Built on the first call and reused afterwards; C++ makes this initialisation run once even
    // with concurrent first calls. The order of the rows is the display order, so moving one moves
    // it on the screen too. Some keys differ by a final s alone: edit_bank_transactions is
    // labelled for manual bank entries, edit_bank_transaction for a bank transaction. The label of
    // edit_category covers both deleting and editing.
    static const QList<Entry> entries = {
        {QString::fromLatin1(editInvoices), QStringLiteral("تحرير الفواتير")},
        {QString::fromLatin1(modifyInvoices), QStringLiteral("تعديل الفواتير")},
        {QString::fromLatin1(deleteInvoices), QStringLiteral("حذف الفواتير")},
        {QString::fromLatin1(convertQuotation), QStringLiteral("تحويل عرض السعر إلى فاتورة")},
        {QString::fromLatin1(editPackingList), QStringLiteral("تحرير كشف التعبئة")},
        {QString::fromLatin1(addClient), QStringLiteral("إضافة عميل")},
        {QString::fromLatin1(editClient), QStringLiteral("تعديل عميل")},
        {QString::fromLatin1(deleteClient), QStringLiteral("حذف عميل")},
        {QString::fromLatin1(addSupplier), QStringLiteral("إضافة مورد")},
        {QString::fromLatin1(editSupplier), QStringLiteral("تعديل مورد")},
        {QString::fromLatin1(deleteSupplier), QStringLiteral("حذف مورد")},
        {QString::fromLatin1(viewClientAccounts), QStringLiteral("فتح صفحة حسابات العملاء")},
        {QString::fromLatin1(deleteClientTransaction), QStringLiteral("حذف معاملة من حسابات العملاء")},
        {QString::fromLatin1(viewSupplierAccounts), QStringLiteral("فتح صفحة حسابات الموردين")},
        {QString::fromLatin1(deleteSupplierTransaction), QStringLiteral("حذف معاملة من حسابات الموردين")},
        {QString::fromLatin1(viewBank), QStringLiteral("فتح صفحة حساب البنك")},
        {QString::fromLatin1(editBankTransactions), QStringLiteral("تحرير معاملات البنك اليدوية")},
        {QString::fromLatin1(viewHouseTreasury), QStringLiteral("فتح صفحة الخزينة الرئيسية")},
        {QString::fromLatin1(deleteHouseTransaction), QStringLiteral("حذف معاملة في الخزينة الرئيسية")},
        {QString::fromLatin1(editHouseTransactions), QStringLiteral("تحرير معاملات الخزينة اليدوية")},
        {QString::fromLatin1(viewEmployees), QStringLiteral("فتح صفحة شؤون العاملين")},
        {QString::fromLatin1(viewAccounting), QStringLiteral("فتح صفحة الإدارة المالية")},
        {QString::fromLatin1(editJournalEntry), QStringLiteral("تحرير قيد يومي يدوي")},
        {QString::fromLatin1(viewAccountingCards), QStringLiteral("فتح بطاقات صفحة الإدارة المالية")},
        {QString::fromLatin1(viewWarehouse), QStringLiteral("فتح صفحة مخزن الكتب")},
        {QString::fromLatin1(addBook), QStringLiteral("إضافة كتاب")},
        {QString::fromLatin1(deleteBook), QStringLiteral("حذف كتاب")},
        {QString::fromLatin1(editBook), QStringLiteral("تعديل كتاب")},
        {QString::fromLatin1(addCategory), QStringLiteral("إضافة تصنيف")},
        {QString::fromLatin1(editCategory), QStringLiteral("حذف وتعديل تصنيف")},
        {QString::fromLatin1(viewPriceChange), QStringLiteral("فتح صفحة تغيير الأسعار")},
        {QString::fromLatin1(editPrices), QStringLiteral("تغيير أسعار الكتب")},
        {QString::fromLatin1(viewBookDetails), QStringLiteral("فتح صفحة تفاصيل كتاب")},
        {QString::fromLatin1(viewAuthorDetails), QStringLiteral("فتح صفحة تفاصيل مؤلف")},
        {QString::fromLatin1(viewSettings), QStringLiteral("فتح صفحة الإعدادات")},
        {QString::fromLatin1(viewStatistics), QStringLiteral("فتح صفحة الإحصائيات والتقارير")},
        {QString::fromLatin1(editBankTransaction), QStringLiteral("تعديل معاملة بنكية")},
        {QString::fromLatin1(deleteBankTransaction), QStringLiteral("حذف معاملة بنكية")},
        {QString::fromLatin1(editHouseTransaction), QStringLiteral("تعديل معاملة خزينة رئيسية")},
    };
    return entries;
}

// A linear search with an exact, case-sensitive comparison: "add_book" gives "إضافة كتاب", while
// "Add_Book" finds nothing and comes back unchanged.
QString label(const QString &key)
{
    for (const Entry &entry : catalogue()) {
        if (entry.key == key) return entry.label;
    }
    // Falling back to the key keeps an unlisted permission visible as text instead of blank.
    return key;
}

} // namespace Permissions
