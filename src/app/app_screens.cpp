/*
 * Builds the top-level screens and the side menu that leads to them. The menu is a fixed table of
 * sections, each a list of groups, and a group pairs a test on the user store with the entries
 * that test opens. Entries hold functions rather than pages or stores, so a page and the stores it
 * reads come into being only when its entry is chosen. The stores are fetched through the running
 * MyApp, which must exist before a page is built. Pages are made without a parent, so whoever asks
 * for one takes it over.
 */
#include "app/app_screens.h"

#include "app/my_app.h"
#include "domain/permission_catalogue.h"
#include "providers/settings_provider.h"
#include "providers/user_provider.h"
#include "screens/accounting/accounting_dashboard_page.h"
#include "screens/accounting/chart_maintenance_widget.h"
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
// Screens get the stores they read as constructor arguments, read from the application
// when the entry is chosen (each store is made on its first read).
template <typename Page, typename... Store>
std::function<QWidget *()> pageOf(Store *(MyApp::*...store)())
{
    // The closure keeps member pointers, not store pointers. A logout empties the slots in MyApp,
    // so the same entry chosen afterwards gets the next session's stores instead of ones about to
    // be deleted. The pack keeps the order in which the stores are listed, which must match the
    // page's constructor; an empty pack, as for PublicSalesInvoicesPage, gives new Page(). The
    // calls themselves run in no fixed order, so no page may count on one store being created
    // before another.
    return [store...] { return new Page((MyApp::instance()->*store)()...); };
}

constexpr auto publishingStore = &MyApp::publishingProvider;
constexpr auto accountingStore = &MyApp::accountingProvider;
constexpr auto userStore = &MyApp::userProvider;
constexpr auto staffStore = &MyApp::publishingEmployeeProvider;

// The accounting store is created at once, but the publishing store is passed as a function:
// opening this page does not itself create it, and each call reads the slot's current store.
QWidget *accountingHome()
{
    MyApp *app = MyApp::instance();
    return new AccountingDashboardPage(app->accountingProvider(),
                                       [] { return MyApp::instance()->publishingProvider(); });
}

// The identity, settings and user stores are read now, while the chart widget and the reload are
// callbacks. The accounting store is therefore not created here, only when chartOfAccounts is
// called. Both callbacks look up MyApp at the time of the call.
QWidget *settingsPage()
{
    MyApp *app = MyApp::instance();
    return new PublishingSettingsPage({
        .identity = app->appSettingsProvider(),
        .settings = app->settingsProvider(),
        .users = app->userProvider(),
        .chartOfAccounts = [] { return new ChartMaintenanceWidget(MyApp::instance()->accountingProvider()); },
        .reloadStores = [] { MyApp::instance()->reloadStores(); },
    });
}

// The closure keeps the pointer and not a copy of the text, so the key must live as long as the
// menu, as the Permissions constants do. The right is looked up on each call, so the answer
// follows the user store it is given.
std::function<bool(const UserProvider &)> has(const char *key)
{
    return [key](const UserProvider &users) { return users.hasPermission(QString::fromLatin1(key)); };
}

// Both rights are needed: a user with viewBookDetails but without viewWarehouse does not get the
// book details entry. The two pointers must outlive the menu, as in has().
std::function<bool(const UserProvider &)> hasBoth(const char *first, const char *second)
{
    return [first, second](const UserProvider &users) {
        return users.hasPermission(QString::fromLatin1(first)) && users.hasPermission(QString::fromLatin1(second));
    };
}

// Ignores the user, so the home entry passes its test even for someone without a single
// permission.
bool always(const UserProvider &)
{
    return true;
}
}

QWidget *dashboard()
{
    MyApp *app = MyApp::instance();
    return new PublishingDashboardPage(app->userProvider(), app->appSettingsProvider());
}

// The page is also the context of the connection, so the handler goes when the page is deleted.
// The settings store is looked up inside the handler because a logout lets the old one go; the
// next login then loads the credentials into a new one.
QWidget *login()
{
    auto *page = new LoginPage(MyApp::instance()->userProvider());
    // The configuration credentials reload in the background (the store is created here on
    // the first login, and its creation loads them as well).
    QObject::connect(page, &LoginPage::loggedIn, page, [] { MyApp::instance()->settingsProvider()->loadAuth(); });
    return page;
}

const QList<MenuSection> &menu()
{
    using namespace Permissions;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid across logins. No user is consulted here; the tests run when a reader of the menu
    // calls them. Groups in one section are tested separately: with viewBank alone, the third
    // section yields just the bank entry.
    static const QList<MenuSection> sections = {
        {{always, {{QStringLiteral("house"), QStringLiteral("الرئيسية"), dashboard}}}},
        {{has(editInvoices),
          {{QStringLiteral("file-text"), QStringLiteral("عرض سعر"), pageOf<QuotationPage>(publishingStore)},
           {QStringLiteral("receipt"), QStringLiteral("فاتورة مبيعات"), pageOf<SalesInvoicePage>(publishingStore)},
           {QStringLiteral("users"), QStringLiteral("فواتير الجمهور"), pageOf<PublicSalesInvoicesPage>()},
           {QStringLiteral("shopping-cart"), QStringLiteral("فاتورة مشتريات"),
            pageOf<PurchaseInvoicePage>(publishingStore)},
           {QStringLiteral("undo-2"), QStringLiteral("فاتورة مرتجع مبيعات"),
            pageOf<SalesReturnPage>(publishingStore, userStore)},
           {QStringLiteral("redo-2"), QStringLiteral("مرتجع المشتريات"),
            pageOf<PurchaseReturnPage>(publishingStore, userStore)},
           {QStringLiteral("package"), QStringLiteral("كشف التعبئة"), pageOf<PackingListPage>(publishingStore)}}}},
        {{has(viewClientAccounts),
          {{QStringLiteral("wallet"), QStringLiteral("حسابات العملاء"),
            pageOf<PublishingClientTreasuryPage>(publishingStore)},
           {QStringLiteral("wallet"), QStringLiteral("حسابات الموردين"),
            pageOf<PublishingSupplierAccountsPage>(publishingStore)}}},
         {has(viewBank),
          {{QStringLiteral("landmark"), QStringLiteral("البنك"),
            pageOf<BankTransactionsPage>(publishingStore, accountingStore)}}},
         {has(viewHouseTreasury),
          {{QStringLiteral("wallet"), QStringLiteral("الخزينة الرئيسية"),
            pageOf<HouseTreasuryPage>(publishingStore, accountingStore)}}}},
        {{[](const UserProvider &users) {
              // One of the three client rights is enough, and it opens the supplier list as well
              // as the client list.
              return users.hasPermission(QString::fromLatin1(addClient))
                     || users.hasPermission(QString::fromLatin1(editClient))
                     || users.hasPermission(QString::fromLatin1(deleteClient));
          },
          {{QStringLiteral("users"), QStringLiteral("بيانات العملاء"), pageOf<PublishingClientsPage>(publishingStore)},
           {QStringLiteral("truck"), QStringLiteral("بيانات الموردين"),
            pageOf<PublishingSuppliersPage>(publishingStore)}}}},
        {{has(viewAccounting), {{QStringLiteral("calculator"), QStringLiteral("الإدارة المالية"), accountingHome}}}},
        // The warehouse key opens the catalogue; each screen beside it also needs its own key.
        {{has(viewWarehouse),
          {{QStringLiteral("library"), QStringLiteral("مخزن الكتب"),
            pageOf<BookWarehousePage>(publishingStore, userStore)}}},
         {hasBoth(viewWarehouse, viewPriceChange),
          {{QStringLiteral("tag"), QStringLiteral("تغيير الأسعار"), pageOf<PriceChangePage>(publishingStore)}}},
         {hasBoth(viewWarehouse, viewBookDetails),
          {{QStringLiteral("book-open"), QStringLiteral("تفاصيل كتاب"), pageOf<BookDetailsPage>(publishingStore)}}},
         {hasBoth(viewWarehouse, viewAuthorDetails),
          {{QStringLiteral("user-round"), QStringLiteral("تفاصيل مؤلف"), pageOf<AuthorDetailsPage>(publishingStore)}}}},
        {{has(viewEmployees),
          {{QStringLiteral("briefcase"), QStringLiteral("شؤون العاملين"),
            pageOf<PublishingEmployeeListPage>(staffStore)}}}},
        {{has(viewStatistics),
          {{QStringLiteral("chart-bar"), QStringLiteral("إحصائيات"),
            pageOf<PublishingStatisticsPage>(publishingStore)}}}},
        {{[](const UserProvider &users) { return users.isAdmin(); },
          {{QStringLiteral("user-cog"), QStringLiteral("إدارة المستخدمين"), pageOf<UserManagementPage>(userStore)}}},
         {has(viewSettings), {{QStringLiteral("settings"), QStringLiteral("الإعدادات"), settingsPage}}}},
    };
    return sections;
}

} // namespace AppScreens
