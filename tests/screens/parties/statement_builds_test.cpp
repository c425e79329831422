// The account statement's rows built on a pool thread: the spinner until the first rows (the
// print button greyed meanwhile), a build the store started never showing over rows of a
// filter chosen after it, the cash rows' box following the invoices the store reads while the
// statement is open, and a chosen currency that goes.
#include "screens/screen_session.h"

#include "domain/palette.h"
#include "providers/publishing_provider.h"
#include "screens/parties/publishing_client_treasury_page.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "tables/record_table_model.h"
#include "widgets/kit/filter_bar.h"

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
};

PUBLISHING_TEST(StatementBuildsTest)
#include "statement_builds_test.moc"
