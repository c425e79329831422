// The account statement's rows built on a pool thread: the spinner until the first rows (the
// print button greyed meanwhile), a build the store started never showing over rows of a
// filter chosen after it, the cash rows' box following the invoices the store reads while the
// statement is open, a chosen currency that goes, and the supplier side's currency menu.
#include "screens/screen_session.h"

#include "domain/palette.h"
#include "providers/publishing_provider.h"
#include "screens/parties/publishing_client_treasury_page.h"
#include "screens/parties/publishing_supplier_accounts_page.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "tables/record_table_model.h"
#include "widgets/kit/filter_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QThreadPool>

using namespace ShellTest;
using namespace ScreenTest;
using TestSupport::await;
namespace Records = TestSupport::Records;

namespace {
QString cell(ListScreen *page, int row, int column)
{
    return page->table()->model()->index(row, column).data().toString();
}

int rowOf(PartyStatementPage *page, const QString &id)
{
    for (int r = 0; r < page->rows().size(); ++r)
        if (page->rows().at(r).id == id) return r;
    return -1;
}

// A cash sale into the treasury on 2 January and a credit sale on 5 January, 300 each.
void saveTwoSales()
{
    await(ApiService::addClient(Records::client()));
    const PublishingSalesInvoice cash = Records::salesInvoice();
    await(ApiService::saveSalesInvoice(cash, cash.items));
    const PublishingSalesInvoice credit = Records::laterCreditSale(QStringLiteral("inv-credit"));
    await(ApiService::saveSalesInvoice(credit, credit.items));
}

// Purchase invoice `number` (Records::purchaseInvoice's lines) on `date`, on credit, in
// `currency` (none: pounds).
PublishingPurchaseInvoice purchaseIn(const QString &id, int number, const QString &date,
                                     const std::optional<QString> &currency)
{
    PublishingPurchaseInvoice invoice = Records::purchaseInvoice();
    invoice.id = id;
    invoice.number = number;
    invoice.date = date;
    invoice.items.first().id = id + QStringLiteral("-l1");
    invoice.currencyName = currency;
    if (currency) invoice.divideBy = 50;
    return Records::workOutTotals(invoice);
}

// The menu's entries as the user reads them, first to last.
QString shownChoices(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts.join(QStringLiteral("، "));
}

// Every build under way ended and its answer delivered.
void settleBuilds()
{
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(100);
}
} // namespace

class StatementBuildsTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { closeAllDialogs(); }

    void spinnerUntilTheFirstRowsThenNoOlderBuildOverNewerRows()
    {
        Session s;
        saveTwoSales();
        await(s.publishing()->init());
        auto *page = TestSupport::newScreen<PublishingClientTreasuryPage>(*s.app);
        s.app->navigator()->replace(page);
        // Built, not yet shown: the spinner holds the table's place, and nothing prints yet.
        QVERIFY(page->isListLoading());
        QVERIFY(page->rows().isEmpty());
        QVERIFY(!page->printButton()->isEnabled());
        QTRY_COMPARE(page->rows().size(), 3);
        QVERIFY(!page->isListLoading());
        QVERIFY(page->table()->isVisible());
        QVERIFY(page->printButton()->isEnabled());
        QCOMPARE(page->debitFigure()->text(), QStringLiteral("600 ج.م"));

        // The store announces its movements (a build of every day starts), and the user picks
        // a from day before that build ends: the day's rows stay.
        emit s.publishing()->clientTransactionsChanged();
        page->filterBar()->fromField()->setDay(QDate(2025, 1, 3));
        QCOMPARE(page->rows().size(), 1);
        settleBuilds();
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows().at(0).id, QStringLiteral("inv-credit"));
        QCOMPARE(cell(page, 0, PartyStatementPage::Amount), QStringLiteral("300 ج.م"));
        QCOMPARE(page->debitFigure()->text(), QStringLiteral("300 ج.م"));
        QCOMPARE(page->creditFigure()->text(), QStringLiteral("0 ج.م"));
    }

    // An invoice paid through the bank, saved while the statement is open, shows its box as
    // the bank's, and the treasury's invoice keeps its own.
    void bankMarksFollowTheInvoices()
    {
        Session s;
        saveTwoSales();
        auto *page = s.open<PublishingClientTreasuryPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->rows().size(), 3);
        QCOMPARE(cell(page, rowOf(page, QStringLiteral("inv-1")), PartyStatementPage::Amount),
                 QStringLiteral("300 ج.م\n(خزينة)"));

        PublishingSalesInvoice bank = Records::salesInvoice();
        bank.id = QStringLiteral("inv-bank");
        bank.number = 19;
        bank.date = QStringLiteral("2025-01-07 09:00");
        bank.paymentSource = QStringLiteral("bank");
        await(s.publishing()->addPublishingInvoice(bank));
        QTRY_COMPARE(page->rows().size(), 5);
        QTRY_COMPARE(cell(page, rowOf(page, QStringLiteral("inv-bank")), PartyStatementPage::Amount),
                     QStringLiteral("300 ج.م\n(بنك)"));
        QCOMPARE(page->table()
                     ->model()
                     ->index(rowOf(page, QStringLiteral("inv-bank")), PartyStatementPage::Amount)
                     .data(RecordRoles::SecondLineColor)
                     .value<Rgb>(),
                 CellColour::blue);
        settleBuilds();
        QCOMPARE(cell(page, rowOf(page, QStringLiteral("inv-bank")), PartyStatementPage::Amount),
                 QStringLiteral("300 ج.م\n(بنك)"));
        QCOMPARE(cell(page, rowOf(page, QStringLiteral("inv-1")), PartyStatementPage::Amount),
                 QStringLiteral("300 ج.م\n(خزينة)"));
    }

    // A chosen currency whose last document goes leaves every currency chosen, with the rows
    // of every currency.
    void chosenCurrencyGoneShowsEveryCurrency()
    {
        Session s;
        await(ApiService::addClient(Records::client()));
        const PublishingSalesInvoice pounds = Records::salesInvoice(); // 300 pounds, cash
        await(ApiService::saveSalesInvoice(pounds, pounds.items));
        PublishingSalesInvoice dollars = Records::laterCreditSale(QStringLiteral("inv-usd"));
        dollars.currencyName = QStringLiteral("USD");
        dollars.divideBy = 6;
        Records::workOutTotals(dollars);
        await(ApiService::saveSalesInvoice(dollars, dollars.items));
        auto *page = s.open<PublishingClientTreasuryPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->rows().size(), 3);
        page->currencyBox()->setCurrentIndex(page->currencyBox()->findText(QStringLiteral("USD")));
        QCOMPARE(page->rows().size(), 1);

        await(s.publishing()->deletePublishingInvoice(QStringLiteral("inv-usd")));
        QTRY_COMPARE(page->currencyBox()->findText(QStringLiteral("USD")), -1);
        QCOMPARE(page->currencyBox()->currentText(), QStringLiteral("الكل"));
        QTRY_COMPARE(page->rows().size(), 2);
        settleBuilds();
        QCOMPARE(page->rows().size(), 2);
        QCOMPARE(page->debitFigure()->text(), QStringLiteral("300 ج.م"));
        QCOMPARE(page->creditFigure()->text(), QStringLiteral("300 ج.م"));
    }

    // The supplier side offers the currencies of the movements, in their order (the server
    // lists movements by date and purchase invoices newest first), and none that only a
    // purchase invoice holds, whichever purchase invoices the store reads meanwhile. A purchase
    // invoice made out to no supplier puts no movement on any account.
    void supplierCurrenciesComeFromTheMovements_data()
    {
        QTest::addColumn<std::optional<QString>>("unmadeOutCurrency");
        QTest::newRow("pounds: the order") << std::optional<QString>();
        QTest::newRow("a currency no movement holds") << std::optional<QString>(QStringLiteral("GBP"));
    }
    void supplierCurrenciesComeFromTheMovements()
    {
        QFETCH(std::optional<QString>, unmadeOutCurrency);
        Session s;
        const PublishingClient supplier =
            Records::client(QStringLiteral("sup-1"), QStringLiteral("مطبعة الأمل"), /*isSupplier=*/true);
        await(ApiService::addClient(supplier));
        for (const PublishingPurchaseInvoice &invoice :
             {purchaseIn(QStringLiteral("pi-eur"), 9, QStringLiteral("2025-01-02 10:00"), QStringLiteral("EUR")),
              purchaseIn(QStringLiteral("pi-usd"), 10, QStringLiteral("2025-01-05 10:00"), QStringLiteral("USD"))}) {
            const PublishingPurchaseInvoice bought = Records::withParty(invoice, supplier);
            await(ApiService::savePurchaseInvoice(bought, bought.items));
        }
        auto *page = s.open<PublishingSupplierAccountsPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->rows().size(), 2);
        settleBuilds();
        const QString movementsOrder = QStringLiteral("الكل، ج.م، EUR، USD");
        QCOMPARE(shownChoices(page->currencyBox()), movementsOrder);

        // The store reads its purchase invoices again with one made out to no supplier; the
        // movements read again after it are the same, and so is the menu.
        await(s.publishing()->addPurchaseInvoice(
            purchaseIn(QStringLiteral("pi-none"), 11, QStringLiteral("2025-01-06 10:00"), unmadeOutCurrency)));
        QCOMPARE(s.publishing()->purchaseInvoices().size(), 3);
        settleBuilds();
        QCOMPARE(shownChoices(page->currencyBox()), movementsOrder);
        QCOMPARE(page->currencyBox()->currentText(), QStringLiteral("الكل"));
        QCOMPARE(page->rows().size(), 2);

        // A supplier's purchase invoice in a new currency brings its movement, and with it the
        // currency, after the others.
        const PublishingPurchaseInvoice later =
            Records::withParty(purchaseIn(QStringLiteral("pi-sar"), 12, QStringLiteral("2025-01-07 10:00"),
                                          QStringLiteral("SAR")),
                               supplier);
        await(s.publishing()->addPurchaseInvoice(later));
        QTRY_COMPARE(page->rows().size(), 3);
        settleBuilds();
        QCOMPARE(shownChoices(page->currencyBox()), movementsOrder + QStringLiteral("، SAR"));
    }
};

PUBLISHING_TEST(StatementBuildsTest)
#include "statement_builds_test.moc"
