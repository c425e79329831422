#include "app/app_screens.h"

#include "domain/permission_catalogue.h"
#include "providers/user_provider.h"
#include "screens/accounting/accounting_dashboard_page.h"
#include "screens/admin/publishing_settings_page.h"
#include "screens/admin/user_management_page.h"
#include "screens/catalogue/author_details_page.h"
#include "screens/catalogue/book_details_page.h"
#include "screens/catalogue/book_warehouse_page.h"
#include "screens/catalogue/price_change_page.h"
#include "screens/catalogue/publishing_statistics_page.h"
#include "screens/parties/publishing_client_treasury_page.h"
#include "screens/parties/publishing_clients_page.h"
#include "screens/parties/publishing_supplier_accounts_page.h"
#include "screens/parties/publishing_suppliers_page.h"
#include "screens/purchases/purchase_invoice_page.h"
#include "screens/purchases/purchase_return_page.h"
#include "screens/sales/packing_list_page.h"
#include "screens/sales/public_sales_invoices_page.h"
#include "screens/sales/quotation_page.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/sales/sales_return_page.h"
#include "screens/shell/login_page.h"
#include "screens/shell/publishing_dashboard_page.h"
#include "screens/staff/publishing_employee_list_page.h"
#include "screens/treasury/bank_transactions_page.h"
#include "screens/treasury/house_treasury_page.h"

namespace AppScreens {

namespace {
template <typename Page>
std::function<QWidget *()> pageOf()
{
    return [] { return new Page; };
}

std::function<bool(const UserProvider &)> has(const char *key)
{
    return [key](const UserProvider &users) { return users.hasPermission(QString::fromLatin1(key)); };
}

std::function<bool(const UserProvider &)> hasBoth(const char *first, const char *second)
{
    return [first, second](const UserProvider &users) {
        return users.hasPermission(QString::fromLatin1(first)) && users.hasPermission(QString::fromLatin1(second));
    };
}

bool always(const UserProvider &)
{
    return true;
}
}

QWidget *dashboard()
{
    return new PublishingDashboardPage;
}

QWidget *login()
{
    return new LoginPage;
}

const QList<MenuSection> &menu()
{
    using namespace Permissions;
    static const QList<MenuSection> sections = {
        {{always, {{QStringLiteral("house"), QStringLiteral("الرئيسية"), pageOf<PublishingDashboardPage>()}}}},
        {{has(editInvoices),
          {{QStringLiteral("file-text"), QStringLiteral("عرض سعر"), pageOf<QuotationPage>()},
           {QStringLiteral("receipt"), QStringLiteral("فاتورة مبيعات"), pageOf<SalesInvoicePage>()},
           {QStringLiteral("users"), QStringLiteral("فواتير الجمهور"), pageOf<PublicSalesInvoicesPage>()},
           {QStringLiteral("shopping-cart"), QStringLiteral("فاتورة مشتريات"), pageOf<PurchaseInvoicePage>()},
           {QStringLiteral("undo-2"), QStringLiteral("فاتورة مرتجع مبيعات"), pageOf<SalesReturnPage>()},
           {QStringLiteral("redo-2"), QStringLiteral("مرتجع المشتريات"), pageOf<PurchaseReturnPage>()},
           {QStringLiteral("package"), QStringLiteral("كشف التعبئة"), pageOf<PackingListPage>()}}}},
        {{has(viewClientAccounts),
          {{QStringLiteral("wallet"), QStringLiteral("حسابات العملاء"), pageOf<PublishingClientTreasuryPage>()},
           {QStringLiteral("wallet"), QStringLiteral("حسابات الموردين"), pageOf<PublishingSupplierAccountsPage>()}}},
         {has(viewBank), {{QStringLiteral("landmark"), QStringLiteral("البنك"), pageOf<BankTransactionsPage>()}}},
         {has(viewHouseTreasury),
          {{QStringLiteral("wallet"), QStringLiteral("الخزينة الرئيسية"), pageOf<HouseTreasuryPage>()}}}},
        {{[](const UserProvider &users) {
              return users.hasPermission(QString::fromLatin1(addClient))
                     || users.hasPermission(QString::fromLatin1(editClient))
                     || users.hasPermission(QString::fromLatin1(deleteClient));
          },
          {{QStringLiteral("users"), QStringLiteral("بيانات العملاء"), pageOf<PublishingClientsPage>()},
           {QStringLiteral("truck"), QStringLiteral("بيانات الموردين"), pageOf<PublishingSuppliersPage>()}}}},
        {{has(viewAccounting),
          {{QStringLiteral("calculator"), QStringLiteral("الإدارة المالية"), pageOf<AccountingDashboardPage>()}}}},
        // The warehouse key opens the catalogue; each screen beside it also needs its own key.
        {{has(viewWarehouse), {{QStringLiteral("library"), QStringLiteral("مخزن الكتب"), pageOf<BookWarehousePage>()}}},
         {hasBoth(viewWarehouse, viewPriceChange),
          {{QStringLiteral("tag"), QStringLiteral("تغيير الأسعار"), pageOf<PriceChangePage>()}}},
         {hasBoth(viewWarehouse, viewBookDetails),
          {{QStringLiteral("book-open"), QStringLiteral("تفاصيل كتاب"), pageOf<BookDetailsPage>()}}},
         {hasBoth(viewWarehouse, viewAuthorDetails),
          {{QStringLiteral("user-round"), QStringLiteral("تفاصيل مؤلف"), pageOf<AuthorDetailsPage>()}}}},
        {{has(viewEmployees),
          {{QStringLiteral("briefcase"), QStringLiteral("شؤون العاملين"), pageOf<PublishingEmployeeListPage>()}}}},
        {{has(viewStatistics),
          {{QStringLiteral("chart-bar"), QStringLiteral("إحصائيات"), pageOf<PublishingStatisticsPage>()}}}},
        {{[](const UserProvider &users) { return users.isAdmin(); },
          {{QStringLiteral("user-cog"), QStringLiteral("إدارة المستخدمين"), pageOf<UserManagementPage>()}}},
         {has(viewSettings), {{QStringLiteral("settings"), QStringLiteral("الإعدادات"), pageOf<PublishingSettingsPage>()}}}},
    };
    return sections;
}

} // namespace AppScreens
