// The permission catalogue: its 39 keys in display order, the named constants' texts and
// the label lookup the refusal dialog and the user screen rely on.
#include "domain/permission_catalogue.h"
#include "support/test_registry.h"

#include <QSet>
#include <QTest>

// Pins the permission catalogue to a hand-written table, so that a changed key, label or position
// makes a test fail. One test counts the entries and their distinct keys, a second takes one table
// row per entry and compares the named constant, the catalogue and the label lookup with it, and a
// third gives the lookup keys that the catalogue lacks. Qt Test pairs a test slot with the slot of
// the same name plus _data, which runs first and supplies the rows. The tests share no state and
// only read the catalogue, so their order does not matter.
class PermissionCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    // Size and distinctness are checked separately: 39 entries with one key used twice would pass
    // the size check but leave only 38 keys in the set. Adding a permission means raising both
    // numbers and adding a row to entries_data().
    void holdsThirtyNineDistinctKeys()
    {
        const QList<Permissions::Entry> &entries = Permissions::catalogue();
        QCOMPARE(entries.size(), 39);
        QSet<QString> keys;
        for (const Permissions::Entry &entry : entries) {
            // The key serves as the failure message, so a missing label can be traced to its
            // entry.
            QVERIFY2(!entry.label.isEmpty(), qPrintable(entry.key));
            keys.insert(entry.key);
        }
        QCOMPARE(keys.size(), 39);
    }

    // Expected table for entries(), with positions 0 to 38. The streamed values must follow the
    // order and types of the columns added first. Plain literals streamed into a QString column
    // are read as UTF-8, which keeps the Arabic labels intact.
    void entries_data()
    {
        // Zero-based index into the catalogue list, so an entry inserted in the middle shifts the
        // position of the rows after it.
        QTest::addColumn<int>("position");
        // Text of the named constant, while the next column spells the key out by hand. Keeping
        // both lets a typo in a constant show up even if the catalogue were built from that same
        // constant.
        QTest::addColumn<QString>("constant");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("edit_invoices") << 0 << QString::fromLatin1(Permissions::editInvoices) << "edit_invoices"
                                       << "تحرير الفواتير";
        // Not a synonym of edit_invoices above: both keys exist, each with its own label.
        QTest::newRow("modify_invoices") << 1 << QString::fromLatin1(Permissions::modifyInvoices) << "modify_invoices"
                                         << "تعديل الفواتير";
        QTest::newRow("delete_invoices") << 2 << QString::fromLatin1(Permissions::deleteInvoices) << "delete_invoices"
                                         << "حذف الفواتير";
        QTest::newRow("convert_quotation")
            << 3 << QString::fromLatin1(Permissions::convertQuotation) << "convert_quotation"
            << "تحويل عرض السعر إلى فاتورة";
        QTest::newRow("edit_packing_list")
            << 4 << QString::fromLatin1(Permissions::editPackingList) << "edit_packing_list"
            << "تحرير كشف التعبئة";
        QTest::newRow("add_client") << 5 << QString::fromLatin1(Permissions::addClient) << "add_client"
                                    << "إضافة عميل";
        QTest::newRow("edit_client") << 6 << QString::fromLatin1(Permissions::editClient) << "edit_client"
                                     << "تعديل عميل";
        QTest::newRow("delete_client") << 7 << QString::fromLatin1(Permissions::deleteClient) << "delete_client"
                                       << "حذف عميل";
        QTest::newRow("add_supplier") << 8 << QString::fromLatin1(Permissions::addSupplier) << "add_supplier"
                                      << "إضافة مورد";
        QTest::newRow("edit_supplier") << 9 << QString::fromLatin1(Permissions::editSupplier) << "edit_supplier"
                                       << "تعديل مورد";
        QTest::newRow("delete_supplier") << 10 << QString::fromLatin1(Permissions::deleteSupplier) << "delete_supplier"
                                         << "حذف مورد";
        QTest::newRow("view_client_accounts")
            << 11 << QString::fromLatin1(Permissions::viewClientAccounts) << "view_client_accounts"
            << "فتح صفحة حسابات العملاء";
        QTest::newRow("delete_client_transaction")
            << 12 << QString::fromLatin1(Permissions::deleteClientTransaction) << "delete_client_transaction"
            << "حذف معاملة من حسابات العملاء";
        QTest::newRow("view_supplier_accounts")
            << 13 << QString::fromLatin1(Permissions::viewSupplierAccounts) << "view_supplier_accounts"
            << "فتح صفحة حسابات الموردين";
        QTest::newRow("delete_supplier_transaction")
            << 14 << QString::fromLatin1(Permissions::deleteSupplierTransaction) << "delete_supplier_transaction"
            << "حذف معاملة من حسابات الموردين";
        QTest::newRow("view_bank") << 15 << QString::fromLatin1(Permissions::viewBank) << "view_bank"
                                   << "فتح صفحة حساب البنك";
        // Differs from edit_bank_transaction at position 36 by the final s alone; the label here
        // is the one about manual bank transactions.
        QTest::newRow("edit_bank_transactions")
            << 16 << QString::fromLatin1(Permissions::editBankTransactions) << "edit_bank_transactions"
            << "تحرير معاملات البنك اليدوية";
        QTest::newRow("view_house_treasury")
            << 17 << QString::fromLatin1(Permissions::viewHouseTreasury) << "view_house_treasury"
            << "فتح صفحة الخزينة الرئيسية";
        QTest::newRow("delete_house_transaction")
            << 18 << QString::fromLatin1(Permissions::deleteHouseTransaction) << "delete_house_transaction"
            << "حذف معاملة في الخزينة الرئيسية";
        // The same near-twin pattern: edit_house_transaction without the s is a separate key at
        // position 38.
        QTest::newRow("edit_house_transactions")
            << 19 << QString::fromLatin1(Permissions::editHouseTransactions) << "edit_house_transactions"
            << "تحرير معاملات الخزينة اليدوية";
        QTest::newRow("view_employees") << 20 << QString::fromLatin1(Permissions::viewEmployees) << "view_employees"
                                        << "فتح صفحة شؤون العاملين";
        QTest::newRow("view_accounting") << 21 << QString::fromLatin1(Permissions::viewAccounting) << "view_accounting"
                                         << "فتح صفحة الإدارة المالية";
        QTest::newRow("edit_journal_entry")
            << 22 << QString::fromLatin1(Permissions::editJournalEntry) << "edit_journal_entry"
            << "تحرير قيد يومي يدوي";
        QTest::newRow("view_accounting_cards")
            << 23 << QString::fromLatin1(Permissions::viewAccountingCards) << "view_accounting_cards"
            << "فتح بطاقات صفحة الإدارة المالية";
        QTest::newRow("view_warehouse") << 24 << QString::fromLatin1(Permissions::viewWarehouse) << "view_warehouse"
                                        << "فتح صفحة مخزن الكتب";
        QTest::newRow("add_book") << 25 << QString::fromLatin1(Permissions::addBook) << "add_book"
                                  << "إضافة كتاب";
        // For books, delete comes before edit, whereas clients and suppliers have edit before
        // delete; the positions pin that difference.
        QTest::newRow("delete_book") << 26 << QString::fromLatin1(Permissions::deleteBook) << "delete_book"
                                     << "حذف كتاب";
        QTest::newRow("edit_book") << 27 << QString::fromLatin1(Permissions::editBook) << "edit_book"
                                   << "تعديل كتاب";
        QTest::newRow("add_category") << 28 << QString::fromLatin1(Permissions::addCategory) << "add_category"
                                      << "إضافة تصنيف";
        // The label names both deleting and editing, and the table has no separate key for
        // deleting a category.
        QTest::newRow("edit_category") << 29 << QString::fromLatin1(Permissions::editCategory) << "edit_category"
                                       << "حذف وتعديل تصنيف";
        QTest::newRow("view_price_change")
            << 30 << QString::fromLatin1(Permissions::viewPriceChange) << "view_price_change"
            << "فتح صفحة تغيير الأسعار";
        QTest::newRow("edit_prices") << 31 << QString::fromLatin1(Permissions::editPrices) << "edit_prices"
                                     << "تغيير أسعار الكتب";
        QTest::newRow("view_book_details")
            << 32 << QString::fromLatin1(Permissions::viewBookDetails) << "view_book_details"
            << "فتح صفحة تفاصيل كتاب";
        QTest::newRow("view_author_details")
            << 33 << QString::fromLatin1(Permissions::viewAuthorDetails) << "view_author_details"
            << "فتح صفحة تفاصيل مؤلف";
        QTest::newRow("view_settings") << 34 << QString::fromLatin1(Permissions::viewSettings) << "view_settings"
                                       << "فتح صفحة الإعدادات";
        QTest::newRow("view_statistics") << 35 << QString::fromLatin1(Permissions::viewStatistics) << "view_statistics"
                                         << "فتح صفحة الإحصائيات والتقارير";
        // The last three rows come after the settings and statistics pages, not beside the other
        // bank and treasury keys, because position follows the catalogue's order and not the
        // subject.
        QTest::newRow("edit_bank_transaction")
            << 36 << QString::fromLatin1(Permissions::editBankTransaction) << "edit_bank_transaction"
            << "تعديل معاملة بنكية";
        QTest::newRow("delete_bank_transaction")
            << 37 << QString::fromLatin1(Permissions::deleteBankTransaction) << "delete_bank_transaction"
            << "حذف معاملة بنكية";
        QTest::newRow("edit_house_transaction")
            << 38 << QString::fromLatin1(Permissions::editHouseTransaction) << "edit_house_transaction"
            << "تعديل معاملة خزينة رئيسية";
    }

    // Runs once per row. The variable names and types given to QFETCH must match the columns, or
    // the fetch fails at run time.
    void entries()
    {
        QFETCH(int, position);
        QFETCH(QString, constant);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(constant, key);
        const QList<Permissions::Entry> &entries = Permissions::catalogue();
        // A failed QVERIFY leaves the function, so a catalogue that is too short is reported here
        // before at() is called with an index out of range.
        QVERIFY(position < entries.size());
        QCOMPARE(entries.at(position).key, key);
        QCOMPARE(entries.at(position).label, label);
        // The lookup by key has to give the same label as the entry found by position.
        QCOMPARE(Permissions::label(key), label);
    }

    // Near misses of a real key show that the lookup compares the whole text exactly: neither
    // letter case nor a leading blank is forgiven, and an empty key gives an empty label.
    void unknownKeyIsItsOwnLabel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("unknown") << "export_everything";
        QTest::newRow("other case") << "EDIT_INVOICES";
        QTest::newRow("blank around") << " edit_invoices";
        QTest::newRow("empty") << "";
    }

    // The fallback returns the key unchanged, so an unknown permission still shows its key instead
    // of an empty label.
    void unknownKeyIsItsOwnLabel()
    {
        QFETCH(QString, key);
        QCOMPARE(Permissions::label(key), key);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included after it, as the
// next line does.
PUBLISHING_TEST(PermissionCatalogueTest)
#include "permission_catalogue_test.moc"
