// The accounting screens against the in-process server after a run of real documents,
// driven through their widgets: the trial balance balances and prints, the final reports
// agree with their printout, a manual entry is added, edited and deleted while automatic
// entries offer no edit, the ledger and sub-ledger of a client, and the chart maintenance
// (add, import with costs as expenses and a parent from the same file, delete refusals,
// period closing once and then refused).
#include "screens/screen_session.h"
#include "services/api_session.h"
#include "shell/shell_fixture.h"

#include "domain/accounting_rules.h"
#include "domain/chart_of_accounts.h"
#include "domain/clock.h"
#include "domain/journal_rules.h"
#include "domain/money.h"
#include "domain/trial_balance.h"
#include "platform/print/print_service.h"
#include "providers/accounting_provider.h"
#include "providers/user_provider.h"
#include "screens/accounting/accounting_dashboard_page.h"
#include "screens/accounting/accounting_statistics_page.h"
#include "screens/accounting/add_journal_entry_page.h"
#include "screens/accounting/chart_maintenance_widget.h"
#include "screens/accounting/chart_of_accounts_page.h"
#include "screens/accounting/financial_reports_page.h"
#include "screens/accounting/general_ledger_page.h"
#include "screens/accounting/journal_entries_page.h"
#include "screens/accounting/sub_ledger_page.h"
#include "screens/accounting/trial_balance_page.h"
#include "services/reports/accounting_reports.h"
#include "services/xlsx/xlsx_writer.h"
#include "support/local_server.h"
#include "support/pdf_test_util.h"
#include "support/reading_order.h"
#include "support/scripted_server.h"
#include "support/seeding.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "tables/record_filter_proxy.h"
#include "widgets/app_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUuid>

using namespace ShellTest;
using namespace ScreenTest;
using TestSupport::await;
using TestSupport::LocalServer;
namespace Seed = TestSupport::Seed;

namespace {

// The in-process server with a run of documents, a root view and the administrator.
struct AccountingSession : Session
{
    // Collects print jobs in its printed list, where the tests read each job's name and PDF bytes.
    // It is a member, so it still exists while the destructor's body takes it out of service.
    RecordingPrintService printer;
    PublishingClient client, supplier;

    // Session, the base, is fully built before this body runs, and the seeding relies on it. The
    // documents are 10 copies bought at 40 and 4 sold at 100, so the supplier is owed 400 and the
    // client owes 400. The expected sums in the tests below come from these numbers, so changing
    // them here means changing them there.
    AccountingSession()
    {
        // The last argument tells the two kinds of party apart: false saves a client, true a
        // supplier.
        client = Seed::savedParty(QStringLiteral("مكتبة الشروق"), false);
        supplier = Seed::savedParty(QStringLiteral("مطبعة الأمل"), true);
        Seed::buyAndSell(supplier, client, 10, 40, 4, 100);
        PrintService::setInstance(&printer);
    }
    // Clears the global pointer before the printer member is destroyed. Without this, the print
    // service would go on pointing at a dead object when the next test starts.
    ~AccountingSession() { PrintService::setInstance(nullptr); }

    AccountingProvider *store() { return app->accountingProvider(); }
    // The accounting home, its first load finished.
    AccountingDashboardPage *home()
    {
        // The publishing store is handed over as a callback and is fetched from the app when the
        // page asks for it. The callback captures this session, which therefore has to outlive the
        // page's use of it.
        auto *page =
            new AccountingDashboardPage(app->accountingProvider(), [this] { return app->publishingProvider(); });
        // replace() rather than push() leaves the home at the bottom of the stack. The back test
        // counts on that: it expects a depth of 1 here and 2 for a screen opened from a card.
        app->navigator()->replace(page);
        // "Not loading" could also be true before the load has begun, so the accounts must have
        // arrived as well. After ten seconds the caller gets nullptr, which is why each test
        // checks the result before using it.
        if (!QTest::qWaitFor([&] { return !store()->isLoading() && !store()->accounts().isEmpty(); }, 10000))
            return nullptr;
        // Focus checks and key presses in the tests need an active window.
        app->window()->activateWindow();
        return page;
    }
    template <typename Page>
    Page *openFromHome(AccountingDashboardPage *page, const QString &card)
    {
        // The card is found by its Arabic caption. The new screen is looked up straight after the
        // click, with no waiting, so cards have to open their screen at once; the callers check
        // that the result is not null.
        page->card(card)->click();
        return currentScreen<Page>(*app);
    }
};

const JournalEntry *findEntry(AccountingProvider *store, const QString &description)
{
    // The first entry with this description wins, so a test must give its entries descriptions of
    // their own. The result points at the element found and not at a copy; callers take what they
    // need from it before the journal changes.
    for (const JournalEntry &e : store->journalEntries())
        if (e.description == description) return &e;
    return nullptr;
}

// The option a card of the journal is drawn with.
QStyleOptionViewItem cardOption(JournalEntriesPage *journal, int row)
{
    // Rebuilds what the view would pass to its delegate: general state from the viewport and the
    // rectangle from the view's current layout. visualRect() moves with scrolling, so the option
    // is made afresh for each question and should not be kept.
    QStyleOptionViewItem option;
    option.initFrom(journal->view()->viewport());
    option.rect = journal->view()->visualRect(journal->cards().index(row));
    return option;
}

// The texts drawn on a card, in reading order; a text cut to fit fails the test.
QStringList cardTexts(JournalEntriesPage *journal, int row)
{
    QStringList texts;
    const QStyleOptionViewItem option = cardOption(journal, row);
    // Pieces are measured against the card itself, which cardRect() derives from the row's
    // rectangle, so text that runs past the card's edge is noticed even if it was not shortened.
    const QRect card = JournalCardDelegate::cardRect(option.rect);
    for (const JournalCardDelegate::Piece &piece : journal->cardDelegate()->pieces(option, row)) {
        if (piece.elided() || !card.contains(piece.rect)) qWarning("cut: %s", qPrintable(piece.full));
        // A cut text is returned with a prefix that no expected list contains, so the comparison
        // in the calling test fails and shows which text it was. The warning above puts it in the
        // log too.
        texts << (piece.elided() || !card.contains(piece.rect) ? QStringLiteral("[cut] ") + piece.full : piece.text);
    }
    return texts;
}

// An empty rectangle means that the card does not offer the action, and the tests use it that way.
// The view's own layout direction is passed on, so the place returned is where the button stands
// on screen and its centre can be clicked.
QRect buttonOf(JournalEntriesPage *journal, int row, JournalCardDelegate::Action action)
{
    return journal->cardDelegate()->buttonRect(cardOption(journal, row).rect, row, action,
                                               journal->view()->layoutDirection());
}

// The widest run of blank columns between the first and the last column of a button that
// holds some of its label's white (icon or text) pixels.
int widestGapBetweenMarks(QWidget *button)
{
    // Works on a picture of the button, so it measures what was really painted and not what the
    // layout intended.
    const QImage image = button->grab().toImage();
    QList<bool> marked;
    for (int x = 0; x < image.width(); ++x) {
        bool white = false;
        // A grey value above 235 counts as white. One such pixel is enough to mark the column, so
        // the loop stops there.
        for (int y = 0; y < image.height() && !white; ++y)
            white = qGray(image.pixel(x, y)) > 235;
        marked.append(white);
    }
    // Without any white pixel both indexes are -1, the loop below does not run and the result is
    // 0.
    const int first = int(marked.indexOf(true)), last = int(marked.lastIndexOf(true));
    int widest = 0, run = 0;
    for (int x = first; x >= 0 && x <= last; ++x) {
        // Marks in columns 2, 3 and 7 give runs of 0, 0, 1, 2, 3 and 0, so the widest gap is 3.
        run = marked[x] ? 0 : run + 1;
        widest = qMax(widest, run);
    }
    return widest;
}

// Picks an item by the account id stored as its data, not by its text. setCurrentIndex() does not
// emit activated(), which Qt keeps for choices made by the user, so the signal is sent by hand to
// make connected slots run as they would for a real choice. An unknown id marks the test as failed
// but returns only from this helper; the caller goes on.
void choose(QComboBox *box, const QString &id)
{
    const int index = box->findData(id);
    QVERIFY2(index >= 0, qPrintable(id));
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class AccountingScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after failed tests too. A test that stopped halfway may leave a dialog open or the
    // clock fixed, and either would disturb the next one.
    void cleanup()
    {
        closeAllDialogs();
        Clock::reset();
    }

    // Walks from the home to the trial balance and then to the final reports, and compares the
    // figures on each screen with those in the PDF it prints. Both screens are opened from the
    // same home, so the first has to be closed properly before the second card is clicked.
    void trialBalanceBalancesAndFinalReportsAgreeWithTheirPrint()
    {
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        QCOMPARE(home->cards().size(), 8);
        // The number of columns follows the window's width: four at 1000, two at 800. The layout
        // may answer a resize later, so the count is waited for.
        s.app->window()->resize(1000, 700);
        QTRY_COMPARE(home->columns(), 4);
        s.app->window()->resize(800, 700);
        QTRY_COMPARE(home->columns(), 2);

        auto *tb = s.openFromHome<TrialBalancePage>(home, QStringLiteral("ميزان المراجعة"));
        QVERIFY(tb);
        QTRY_VERIFY(!tb->isLoading() && !tb->lines().isEmpty());
        // The card that reports an imbalance must be absent, as the seeded documents post equal
        // debits and credits.
        QVERIFY(!tb->imbalanceCard());
        // The table takes the page's height, with every row in sight, rather than a short card.
        const auto tableHeightOnPage = [tb] { return tb->table()->height() / double(tb->body()->height()); };
        QTRY_VERIFY2(tableHeightOnPage() > 0.75, qPrintable(QString::number(tableHeightOnPage())));
        QVERIFY(!tb->table()->verticalScrollBar()->isVisible());
        // The total is the last element of the same list and is told apart by its flag. Debit and
        // credit are compared as the texts on display. The check against 0.00 that follows keeps
        // two empty sums from passing as a balance.
        const TrialBalancePage::Line total = tb->lines().constLast();
        QVERIFY(total.total);
        QCOMPARE(total.shown.name, QStringLiteral("الإجمالي"));
        QCOMPARE(total.shown.debit, total.shown.credit);
        QVERIFY(total.shown.debit != QStringLiteral("0.00"));
        tb->printButton()->click();
        QTRY_COMPARE(s.printer.printed.size(), 1);
        QCOMPARE(s.printer.printed[0].name, QStringLiteral("trial_balance"));
        // The pages are joined before the search, so it does not matter on which page the total
        // was printed.
        QVERIFY(TestSupport::compact(TestSupport::pdftotextPages(s.printer.printed[0].bytes).join(QString()))
                    .contains(total.shown.debit));
        QTest::keyClick(tb, Qt::Key_Escape); // back to the home
        QTRY_COMPARE(currentScreen<AccountingDashboardPage>(*s.app), home);

        auto *reports = s.openFromHome<FinancialReportsPage>(home, QStringLiteral("التقارير الختامية"));
        QVERIFY(reports);
        // Each tab reports on its own when it is finished, so all four are waited for before any
        // text is read.
        for (auto tab : {FinancialReportsPage::Trading, FinancialReportsPage::ProfitAndLoss,
                         FinancialReportsPage::Income, FinancialReportsPage::BalanceSheet})
            QTRY_VERIFY(reports->isTabDone(tab));
        // 4 copies sold at 100 on credit, bought at 40.
        const QStringList trading = reports->tabTexts(FinancialReportsPage::Trading);
        // Sales are 4 x 100 = 400, the cost is 4 x 40 = 160 and is shown as negative, and 240 is
        // left as gross profit. The marks U+2066 and U+2069 enclose the negative amount so that
        // its minus stays in front of the digits in right-to-left text.
        QVERIFY2(trading.contains("400.00") && trading.contains(QStringLiteral("\u2066-160.00\u2069"))
                     && trading.contains("240.00"),
                 qPrintable(trading.join('|')));
        QVERIFY(trading.contains(QStringLiteral("مجمل الربح (Gross Profit)")));
        QVERIFY(
            reports->tabTexts(FinancialReportsPage::ProfitAndLoss).contains(QStringLiteral("لا توجد مصروفات مسجلة")));
        const QStringList sheet = reports->tabTexts(FinancialReportsPage::BalanceSheet);
        // This text is the notice that the balance sheet's two sides do not agree, so it must not
        // appear.
        QVERIFY(!sheet.contains(QStringLiteral("خطأ في توازن الميزانية العمومية!")));
        reports->printButton()->click();
        QTRY_COMPARE(s.printer.printed.size(), 2);
        QCOMPARE(s.printer.printed[1].name, QStringLiteral("final_reports"));
        const QStringList pages = TestSupport::pdftotextPages(s.printer.printed[1].bytes);
        // The printout has one page for each of the four tabs, and the first holds the trading
        // figures.
        QCOMPARE(pages.size(), 4);
        const QString printedTrading = TestSupport::compact(pages[0]);
        QVERIFY(printedTrading.contains("400.00") && printedTrading.contains("240.00"));
    }

    // Points the client at an address where nobody answers, checks how each screen reports the
    // failure, then restores the address and checks that the same screens recover. The screens
    // stay stacked on one another throughout, which the closing loop at the end makes use of.
    void trialBalanceFailureShowsTheErrorWithARetry()
    {
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        // Changed only after the home has finished loading, so the failures below come from
        // refreshing and from newly opened screens, not from the session's start.
        await(ApiSession::setServerUrl(unreachableApiBase()));
        // Refreshing everything while the server is away says so.
        await(home->refreshAll());
        QVERIFY2(snackText(home).startsWith(QStringLiteral("تعذر تحديث بعض البيانات: ")), qPrintable(snackText(home)));
        // The failure is told in the snack bar alone; no dialog may stand in the user's way.
        QVERIFY(!openDialog<AppDialog>());
        QVERIFY(s.store()->error());
        auto *reports = TestSupport::newScreen<FinancialReportsPage>(*s.app);
        s.app->navigator()->push(reports);
        for (auto tab : {FinancialReportsPage::Trading, FinancialReportsPage::ProfitAndLoss,
                         FinancialReportsPage::Income, FinancialReportsPage::BalanceSheet}) {
            // A tab that failed counts as done as well, with the error in place of its figures.
            // isTabDone() therefore says nothing about success, and the text has to be checked
            // separately.
            QTRY_VERIFY(reports->isTabDone(tab));
            QVERIFY(reports->tabTexts(tab).join(QString()).startsWith(QStringLiteral("خطأ: ")));
        }
        reports->printButton()->click();
        QTRY_VERIFY(snackText(reports).startsWith(QStringLiteral("خطأ في طباعة التقرير: ")));
        auto *tb = TestSupport::newScreen<TrialBalancePage>(*s.app);
        s.app->navigator()->push(tb);
        // The failure text is the signal to wait for: the line list is empty before the load as
        // well as after a failed one, so it could not tell the two apart.
        QTRY_VERIFY(!tb->loadFailure().isEmpty());
        QVERIFY(tb->lines().isEmpty());
        QVERIFY(!tb->emptyLabel()->isVisibleTo(tb) || tb->emptyLabel()->text().isEmpty()); // no "no balances"
        auto *stats = TestSupport::newScreen<AccountingStatisticsPage>(*s.app);
        s.app->navigator()->push(stats);
        QTRY_VERIFY(!stats->isLoadingStats());
        QVERIFY(stats->loadFailure().startsWith(QStringLiteral("خطأ في تحميل الإحصائيات: ")));
        stats->printButton()->click();
        await(ApiSession::setServerUrl(s.server.apiBase()));
        // Retrying has to load the figures and also clear the old failure text, so the wait asks
        // for both.
        stats->retryButton()->click();
        QTRY_VERIFY(!stats->isLoadingStats() && stats->loadFailure().isEmpty());
        // The store's own last load failed too. It is loaded again because the screen's total is
        // compared with the number of entries the store holds.
        await(s.store()->loadData());
        QCOMPARE(stats->totalLabel()->text(), QString::number(s.store()->journalEntries().size()));
        QCOMPARE(stats->badgeLabel()->text(),
                 QString::number(stats->accountRows().size()) + QStringLiteral(" حساب نشط"));
        // The nature stands in a tag, green for debit and red for credit.
        QVERIFY(qobject_cast<BadgeDelegate *>(stats->table()->itemDelegateForColumn(1)));
        // The expected colour is taken from the text of the same row, so tag and wording cannot
        // drift apart. Whatever does not read مدين is expected in red.
        for (int row = 0; row < stats->table()->model()->rowCount(); ++row) {
            const QModelIndex nature = stats->table()->model()->index(row, 1);
            QCOMPARE(BadgeDelegate::colourOf(nature), nature.data().toString() == QStringLiteral("مدين")
                                                          ? QColor(0x2E, 0x7D, 0x32)
                                                          : QColor(0xC6, 0x28, 0x28));
        }
        // Back on the accounting home, refreshing everything now says it succeeded.
        for (ScreenFrame *open : std::initializer_list<ScreenFrame *>{stats, tb, reports}) {
            // The list names the screens from the top of the stack downwards, the reverse of the
            // order in which they were pushed. Each must be the current one when its turn comes,
            // or its back button would be tried on a covered screen.
            QCOMPARE(s.app->navigator()->current(), open);
            open->menuButton()->click();
        }
        QCOMPARE(currentScreen<AccountingDashboardPage>(*s.app), home);
        await(home->refreshAll());
        QCOMPARE(snackText(home), QStringLiteral("تم تحديث كافة الحسابات بنجاح"));
    }

    // An amount of the trial balance that is no number is named, never counted as 0: the
    // statistics show no balance for its account and say which value it is, on screen and
    // in print; the final reports fail only the statements that read it.
    void unreadableAmountIsNamedAndNotCounted()
    {
        TestSupport::ScriptedServer server; // outlives the client's connections
        ShellTest::Environment env;
        RecordingPrintService printer;
        PrintService::setInstance(&printer);
        // AccountingSession is not used here, so this guard does what its destructor would. It
        // runs even if a check returns early, and before the printer declared above it is
        // destroyed.
        const auto restore = qScopeGuard([] { PrintService::setInstance(nullptr); });
        // Requests that are not scripted get an empty list and succeed, so the trial balance is
        // the only source of the errors checked below.
        server.setFallback({200, "[]"});
        // The sales row has proper numbers, a credit of 400 and no debit. The debit of the cash
        // row is the text abc, which cannot be read as an amount.
        const QByteArray trialBalance = "[{\"id\":\"acc_sales\",\"code\":\"4101\",\"name\":\"sales\",\"type\":"
                                        "\"\u0627\u0644\u0625\u064a\u0631\u0627\u062f\u0627\u062a\","
                                        "\"parentid\":\"\",\"debit\":0,\"credit\":400},"
                                        "{\"id\":\"acc_cash\",\"code\":\"1101\",\"name\":\"cash\",\"type\":"
                                        "\"\u0627\u0644\u0623\u0635\u0648\u0644\","
                                        "\"parentid\":\"\",\"debit\":\"abc\",\"credit\":0}]";
        // The route is asked more than once, by the statistics and again for the reports, so the
        // same answer is queued twelve times.
        for (int i = 0; i < 12; ++i)
            server.script("GET", "/api/journal-entries/trial-balance", 200, trialBalance);
        for (int i = 0; i < 3; ++i)
            server.script("GET", "/api/journal-entries/counts", 200,
                          QByteArray("{\"total\":2,\"manual\":1,\"automated\":1}"));
        QVERIFY(ShellTest::loginToDashboard(env, server, QStringLiteral("admin"), {}));

        auto *stats = TestSupport::newScreen<AccountingStatisticsPage>(*env.app);
        env.app->navigator()->push(stats);
        QTRY_VERIFY(!stats->isLoadingStats());
        QCOMPARE(stats->loadFailure(),
                 QStringLiteral("خطأ في تحميل الإحصائيات: قيمة \"debit\" في ميزان المراجعة ليست رقماً"));
        // The number of entries comes from the counts route and not from the trial balance, so it
        // is shown in spite of the error.
        QCOMPARE(stats->totalLabel()->text(), QStringLiteral("2"));
        const QAbstractItemModel *table = stats->table()->model();
        QCOMPARE(table->rowCount(), 2);
        // Debit 0 less credit 400 gives -400 for sales. The cash account gets a bare dash: a 0
        // here would claim a balance that nobody could read.
        QCOMPARE(table->index(0, 3).data().toString(), QStringLiteral("\u2066-400\u2069 ج.م"));
        QCOMPARE(table->index(1, 3).data().toString(), QStringLiteral("-"));
        stats->printButton()->click();
        QTRY_COMPARE(printer.printed.size(), 1);
        const QStringList lines = TestSupport::pdftotextLines(printer.printed[0].bytes);
        // value(0) gives an empty string if no line mentions cash, so a missing line fails the
        // next check without reading past the list's end.
        const QString cashLine = lines.filter(QStringLiteral("cash")).value(0);
        // The dash has to stand as a word of its own, and the currency must be absent from the
        // whole line. Looking for a dash alone would also accept one that is part of some other
        // text.
        QVERIFY2(cashLine.split(' ', Qt::SkipEmptyParts).contains("-")
                     && !TestSupport::compact(cashLine).contains(TestSupport::compact(QStringLiteral("ج.م"))),
                 qPrintable(cashLine));

        auto *reports = TestSupport::newScreen<FinancialReportsPage>(*env.app);
        env.app->navigator()->push(reports);
        for (auto tab : {FinancialReportsPage::Trading, FinancialReportsPage::ProfitAndLoss,
                         FinancialReportsPage::Income, FinancialReportsPage::BalanceSheet})
            QTRY_VERIFY(reports->isTabDone(tab));
        // The trading statement uses the sales row, which is readable, so it still shows 400.00.
        // The balance sheet uses the cash row and has to show the error as its whole content.
        QVERIFY(reports->tabTexts(FinancialReportsPage::Trading).contains("400.00"));
        QCOMPARE(reports->tabTexts(FinancialReportsPage::BalanceSheet).join(QString()),
                 QStringLiteral("خطأ: قيمة \"debit\" في ميزان المراجعة ليست رقماً"));
        reports->printButton()->click();
        QVERIFY(
            waitForSnack(reports, QStringLiteral("خطأ في طباعة التقرير: قيمة \"debit\" في ميزان المراجعة ليست رقماً")));
        // The one job is still that of the statistics, so the failed reports sent nothing to the
        // printer.
        QCOMPARE(printer.printed.size(), 1);
    }

    // Takes one manual entry through its whole life: refused attempts, a successful save, the
    // journal with its date range and printout, an edit and the deletion. The id read after the
    // first save ties the later steps to the same entry, and the seeded documents supply the
    // automatic entries it is compared with.
    void manualEntryAddedEditedAndDeleted()
    {
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        auto *add = s.openFromHome<AddJournalEntryPage>(home, QStringLiteral("إضافة قيد يدوي"));
        QVERIFY(add);
        QCOMPARE(add->title(), QStringLiteral("إضافة قيد يدوي"));
        // The save button's icon stands beside its text, not at the other end of the button.
        QTRY_VERIFY(add->saveButton()->width() > 300);
        QVERIFY2(widestGapBetweenMarks(add->saveButton()) <= 16,
                 qPrintable(QString::number(widestGapBetweenMarks(add->saveButton()))));
        add->saveButton()->click();
        QTRY_COMPARE(snackText(add), QStringLiteral("يرجى إكمال جميع الحقول"));

        // Revenue on the debit side warns; the choice stays.
        choose(add->debitBox(), QStringLiteral("acc_sales"));
        auto *warning = waitForDialog<ConfirmDialog>();
        QVERIFY(warning);
        QVERIFY(warning->messageLabel()->text().contains(QStringLiteral("دائنة")));
        QVERIFY(warning->messageLabel()->text().contains(QStringLiteral("المدين")));
        // Cancelling closes the warning and nothing more; it does not undo the selection, as the
        // next check shows.
        warning->cancelButton()->click();
        QCOMPARE(add->debitBox()->currentData().toString(), QStringLiteral("acc_sales"));
        // An expense on the debit side does not warn.
        choose(add->debitBox(), QStringLiteral("acc_general_expense"));
        QVERIFY(!openDialog<ConfirmDialog>());
        // An asset on the credit side warns too; confirming keeps it.
        choose(add->creditBox(), QStringLiteral("acc_cash"));
        warning = waitForDialog<ConfirmDialog>();
        QVERIFY(warning);
        QVERIFY(warning->messageLabel()->text().contains(QStringLiteral("مدينة")));
        QVERIFY(warning->messageLabel()->text().contains(QStringLiteral("الدائن")));
        QCOMPARE(warning->confirmButton()->text(), QStringLiteral("تأكيد الاستمرار"));
        warning->confirmButton()->click();
        QTRY_VERIFY(!openDialog<ConfirmDialog>());
        QCOMPARE(add->creditBox()->currentData().toString(), QStringLiteral("acc_cash"));

        // A missing account added on the spot: listed on both sides, chosen on neither.
        add->newDebitAccountButton()->click();
        AppDialog *quick = add->accountDialog();
        QVERIFY(quick);
        quick->findChild<QPushButton *>(QStringLiteral("QuickAccountSave"))->click();
        // Nothing is supposed to happen here, so there is no condition to wait for. The short
        // pause gives a dialog that closes by mistake the time to do so.
        QTest::qWait(50);
        QVERIFY(quick->isVisible()); // no name: nothing saved
        // Counted after the refused click and before the good one, so the comparison shows that
        // exactly one account was added.
        const int accountsBefore = int(s.store()->accounts().size());
        TestSupport::typeText(quick->findChildren<QLineEdit *>().first(), QStringLiteral("عهدة المندوب"));
        quick->findChild<QPushButton *>(QStringLiteral("QuickAccountSave"))->click();
        QTRY_COMPARE(snackText(add), QStringLiteral("تمت إضافة الحساب"));
        QCOMPARE(int(s.store()->accounts().size()), accountsBefore + 1);
        // findText() compares the whole text by default. Only a name was typed, so the item is
        // expected to have nothing in front of the dash, where the code would stand.
        QVERIFY(add->creditBox()->findText(QStringLiteral(" - عهدة المندوب")) >= 0);
        QCOMPARE(add->debitBox()->currentData().toString(), QStringLiteral("acc_general_expense"));
        QCOMPARE(add->creditBox()->currentData().toString(), QStringLiteral("acc_cash"));

        add->pickDay(QDate(2025, 3, 7));
        TestSupport::typeText(add->descriptionField(), QStringLiteral("إيجار مارس"));
        // All the other fields are filled by now, so the refusal can only concern the amount, and
        // zero has a message of its own.
        add->amountField()->setText(QStringLiteral("0"));
        add->saveButton()->click();
        QTRY_VERIFY(snackText(add).contains(QStringLiteral("أكبر من صفر")));
        add->amountField()->clear();
        TestSupport::typeText(add->amountField(), QStringLiteral(" 150 ")); // kept as typed, read without the blanks
        QCOMPARE(add->amountField()->text(), QStringLiteral(" 150 "));
        QTest::keyClick(add->amountField(), Qt::Key_Return); // Enter saves
        // A successful save closes the form, so its message has to be looked for on the home and
        // no longer on the form.
        QTRY_COMPARE(currentScreen<AccountingDashboardPage>(*s.app), home);
        QTRY_COMPARE(snackText(home), QStringLiteral("تم إضافة القيد بنجاح"));
        const JournalEntry *saved = findEntry(s.store(), QStringLiteral("إيجار مارس"));
        QVERIFY(saved);
        // The chosen day is stored with the time set to midnight, whatever the time at which the
        // entry is saved.
        QCOMPARE(saved->date, QStringLiteral("2025-03-07 00:00:00.000"));
        QCOMPARE(saved->items.size(), 2);
        QCOMPARE(saved->items[0].debit, 150.0);
        // Copied now, because the edit and the deletion below change the list that saved points
        // into.
        const QString id = saved->id;

        auto *journal = s.openFromHome<JournalEntriesPage>(home, QStringLiteral("دفتر اليومية"));
        QVERIFY(journal);
        // rowOfEntry() gives -1 for an entry that is not shown, so the wait ends once the new
        // entry has its card.
        QTRY_VERIFY(!journal->isLoading() && journal->rowOfEntry(id) >= 0);
        const int row = journal->rowOfEntry(id);
        QVERIFY(!buttonOf(journal, row, JournalCardDelegate::Edit).isEmpty());
        QVERIFY(!buttonOf(journal, row, JournalCardDelegate::Delete).isEmpty());
        // An automatic entry offers neither.
        int automaticRow = -1;
        // Stops at the first entry that is not manual. The seeded purchase and sale posted such
        // entries, so one has to be found.
        for (int r = 0; r < journal->cards().rowCount() && automaticRow < 0; ++r)
            if (!AccountingRules::isManualEntry(journal->entryOfRow(r))) automaticRow = r;
        QVERIFY(automaticRow >= 0);
        QVERIFY(buttonOf(journal, automaticRow, JournalCardDelegate::Edit).isEmpty());
        QVERIFY(buttonOf(journal, automaticRow, JournalCardDelegate::Delete).isEmpty());
        // Calling the action directly gets past the missing button, so the page itself has to
        // refuse the edit. The journal staying on top shows that it does.
        journal->triggerAction(automaticRow, JournalCardDelegate::Edit);
        QCOMPARE(currentScreen<JournalEntriesPage>(*s.app), journal);

        // A range that leaves nothing: "إظهار الكل" and no print.
        journal->setRange(QDate(2030, 1, 1), QDate(2029, 1, 1));
        // The range starts a year after it ends, so no entry can fall into it, whatever the
        // journal holds.
        QVERIFY(journal->emptyLabel()->isVisibleTo(journal));
        QVERIFY(journal->showAllButton()->isVisibleTo(journal));
        journal->printButton()->click();
        QTRY_COMPARE(snackText(journal), QStringLiteral("لا توجد قيود في الفترة المحددة للطباعة"));
        QCOMPARE(SnackBar::current(journal)->kind(), SnackBar::Kind::Warning);
        QVERIFY(s.printer.printed.isEmpty());
        journal->showAllButton()->click();
        QVERIFY(journal->rowOfEntry(id) >= 0);
        journal->setRange(QDate(2025, 3, 7), QDate(2025, 3, 7)); // both bounds count
        // Row numbers count the cards left by the range, so the entry now stands in row 0. The
        // number found earlier no longer applies, and the steps below ask for the row again by id.
        QCOMPARE(journal->rowOfEntry(id), 0);
        journal->printButton()->click();
        QTRY_COMPARE(s.printer.printed.size(), 1);
        QCOMPARE(s.printer.printed[0].name, QStringLiteral("journal_entries"));
        const QString printed =
            TestSupport::compact(TestSupport::pdftotextPages(s.printer.printed[0].bytes).join(QString()));
        QVERIFY(printed.contains(TestSupport::compact(QStringLiteral("إيجار مارس"))));

        // Edit: the form comes filled; the saved entry keeps its id.
        journal->triggerAction(journal->rowOfEntry(id), JournalCardDelegate::Edit);
        auto *edit = currentScreen<AddJournalEntryPage>(*s.app);
        QVERIFY(edit);
        QCOMPARE(edit->title(), QStringLiteral("تعديل قيد يدوي"));
        // The field is filled from the stored number, so it reads 150.0 and not the text with
        // blanks that was typed.
        QCOMPARE(edit->amountField()->text(), QStringLiteral("150.0"));
        QCOMPARE(edit->debitBox()->currentData().toString(), QStringLiteral("acc_general_expense"));
        edit->amountField()->setText(QStringLiteral("120"));
        edit->saveButton()->click();
        QTRY_COMPARE(currentScreen<JournalEntriesPage>(*s.app), journal);
        QTRY_COMPARE(snackText(journal), QStringLiteral("تم تحديث القيد بنجاح"));
        // An edit that was saved as a new entry would show here as a different id.
        QCOMPARE(findEntry(s.store(), QStringLiteral("إيجار مارس"))->id, id);
        QCOMPARE(findEntry(s.store(), QStringLiteral("إيجار مارس"))->items[0].debit, 120.0);

        // Delete: cancelled first, then confirmed.
        journal->triggerAction(journal->rowOfEntry(id), JournalCardDelegate::Delete);
        auto *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->cancelButton()->click();
        // After a cancelled deletion there is nothing to wait for. The pause lets a deletion sent
        // by mistake take effect before the entry is looked for.
        QTest::qWait(50);
        QVERIFY(findEntry(s.store(), QStringLiteral("إيجار مارس")));
        journal->triggerAction(journal->rowOfEntry(id), JournalCardDelegate::Delete);
        confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        QTRY_VERIFY(!findEntry(s.store(), QStringLiteral("إيجار مارس")));
        // The card has to leave the page too; the line above looked only at the store.
        QTRY_COMPARE(journal->rowOfEntry(id), -1);
    }

    // Compares the journal's cards with the store's entries one by one, then works the cards with
    // keyboard, mouse and date boxes. The texts come from the delegate's own pieces and the
    // buttons from its rectangles, so the checks follow the layout used for painting.
    void journalShowsEachEntryAsACardOfItsLines()
    {
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        // A manual entry of three lines (one with a memo, one on a client's own account) and a
        // two-line one, besides the automatic entries of the documents.
        JournalEntry three;
        three.id = QStringLiteral("je-three");
        three.date = QStringLiteral("2025-03-07 09:15:00.000");
        three.description = QStringLiteral("تسوية نقل");
        // The entry balances, with 100 + 50 on the debit side and 150 on the credit side. The
        // second line is booked on the client's own account; its card is expected to show the name
        // of the receivables account instead.
        three.items = {JournalItem{"l1", "acc_general_expense", 100, 0, QStringLiteral("نقل كتب")},
                       JournalItem{"l2", "client_" + s.client.id, 50, 0, std::nullopt},
                       JournalItem{"l3", "acc_cash", 0, 150, std::nullopt}};
        await(s.store()->addJournalEntry(three));
        JournalEntry two;
        two.id = QStringLiteral("je-two");
        two.date = QStringLiteral("2025-03-09 11:00:00.000");
        two.description = QStringLiteral("إيجار");
        two.items = {JournalItem{"l4", "acc_general_expense", 80, 0, std::nullopt},
                     JournalItem{"l5", "acc_cash", 0, 80, std::nullopt}};
        await(s.store()->addJournalEntry(two));
        const QList<Account> accounts = s.store()->accounts();
        // Names are looked up by id in the loaded chart, so the expected texts follow the chart if
        // an account is renamed.
        const QString expense = JournalRules::accountName(accounts, "acc_general_expense");
        const QString cash = JournalRules::accountName(accounts, "acc_cash");
        const QString receivables = JournalRules::accountName(accounts, "acc_receivable");

        s.app->window()->resize(1366, 768);
        auto *journal = s.openFromHome<JournalEntriesPage>(home, QStringLiteral("دفتر اليومية"));
        QVERIFY(journal);
        QCoreApplication::processEvents(); // the journal's own load starts
        QTRY_VERIFY(!journal->isLoading() && journal->rowOfEntry("je-three") >= 0);
        // One card per entry, in the journal's order, each headed by its day and reference.
        const QList<JournalEntry> entries = s.store()->journalEntries();
        // Equal numbers of cards and entries let the loop below use one row number for both.
        QCOMPARE(journal->cards().rowCount(), entries.size());
        int lines = 0;
        for (int row = 0; row < entries.size(); ++row) {
            const JournalEntry &e = entries.at(row);
            const QStringList texts = cardTexts(journal, row);
            // The first six texts are the same for each card: day, reference and description, then
            // the three column titles. The mark U+200E in front of the date belongs to the
            // expected text, and an entry without a reference reads بدون.
            QCOMPARE(texts.mid(0, 6),
                     (QStringList{QStringLiteral("التاريخ: \u200E") + e.date.left(10),
                                  QStringLiteral("المرجع: ") + e.referenceId.value_or(QStringLiteral("بدون")),
                                  QStringLiteral("البيان: ") + e.description, QStringLiteral("الحساب"),
                                  QStringLiteral("مدين"), QStringLiteral("دائن")}));
            lines += int(e.items.size());
            const bool manual = AccountingRules::isManualEntry(e);
            // Deleting is offered for exactly the manual entries. Editing follows a narrower rule,
            // which is checked below on the entry with three lines.
            QCOMPARE(!buttonOf(journal, row, JournalCardDelegate::Delete).isEmpty(), manual);
        }
        QVERIFY(lines > entries.size()); // lines stand under their entry, not as rows of their own
        const int threeRow = journal->rowOfEntry("je-three");
        journal->view()->scrollTo(journal->cards().index(threeRow));
        // After the head, each line gives its account, the memo in brackets if it has one, then
        // debit and credit with a dash on the side without an amount. That makes four texts for
        // the first line and three for each of the others.
        QCOMPARE(cardTexts(journal, threeRow),
                 (QStringList{QStringLiteral("التاريخ: \u200E2025-03-07"), QStringLiteral("المرجع: بدون"),
                              QStringLiteral("البيان: تسوية نقل"), QStringLiteral("الحساب"), QStringLiteral("مدين"),
                              QStringLiteral("دائن"), expense, QStringLiteral("(نقل كتب)"), QStringLiteral("100.00"),
                              QStringLiteral("-"), receivables, QStringLiteral("50.00"), QStringLiteral("-"), cash,
                              QStringLiteral("-"), QStringLiteral("150.00")}));
        // Three lines do not fit the two-line form: delete only.
        QVERIFY(buttonOf(journal, threeRow, JournalCardDelegate::Edit).isEmpty());
        QVERIFY(!buttonOf(journal, journal->rowOfEntry("je-two"), JournalCardDelegate::Edit).isEmpty());
        // Cards do not overlap and grow with their lines.
        const QRect threeRect = journal->view()->visualRect(journal->cards().index(threeRow));
        const QRect twoRect = journal->view()->visualRect(journal->cards().index(journal->rowOfEntry("je-two")));
        QVERIFY(threeRect.height() > twoRect.height());
        QVERIFY(!threeRect.intersects(twoRect));

        // The keyboard goes from entry to entry; Enter edits only what may be edited.
        QVERIFY(activate(s.app->window()));
        // The view is expected to have the focus as soon as the window is active, with the first
        // card current, so the arrow keys work without a click.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(journal->view()));
        QCOMPARE(journal->view()->currentIndex().row(), 0);
        pressKey(Qt::Key_Down);
        QCOMPARE(journal->view()->currentIndex().row(), 1);
        journal->view()->setCurrentIndex(journal->cards().index(threeRow));
        // Enter on the entry with three lines must leave the journal on top, as that entry cannot
        // be edited. The Delete key on the same card does open the confirmation, which shows that
        // the keys reach it.
        pressKey(Qt::Key_Return);
        QCOMPARE(currentScreen<JournalEntriesPage>(*s.app), journal);
        pressKey(Qt::Key_Delete);
        auto *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->cancelButton()->click();
        QTRY_VERIFY(!openDialog<ConfirmDialog>());
        QVERIFY(findEntry(s.store(), QStringLiteral("تسوية نقل")));
        // A click on a card's pencil opens the entry in the manual entry form.
        const int twoRow = journal->rowOfEntry("je-two");
        // The click goes to a point in the viewport, so the card is scrolled into sight first and
        // the button's centre is worked out afterwards, from the new position.
        journal->view()->scrollTo(journal->cards().index(twoRow));
        QTest::mouseClick(journal->view()->viewport(), Qt::LeftButton, {},
                          buttonOf(journal, twoRow, JournalCardDelegate::Edit).center());
        auto *edit = currentScreen<AddJournalEntryPage>(*s.app);
        QVERIFY(edit);
        QCOMPARE(edit->descriptionField()->text(), QStringLiteral("إيجار"));
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_COMPARE(currentScreen<JournalEntriesPage>(*s.app), journal);
        // The journal may load again when it is uncovered, and the card counts below need a list
        // that has settled.
        QTRY_VERIFY(!journal->isLoading());

        // The day boxes keep the cards of their days, bounds included.
        journal->filterBar()->fromField()->setDay(QDate(2025, 3, 7));
        journal->filterBar()->toField()->setDay(QDate(2025, 3, 9));
        QCOMPARE(journal->cards().rowCount(), 2);
        QCOMPARE(cardTexts(journal, 0).first(), QStringLiteral("التاريخ: \u200E2025-03-07"));
        QCOMPARE(cardTexts(journal, 1).first(), QStringLiteral("التاريخ: \u200E2025-03-09"));
        QVERIFY(journal->filterBar()->clearDatesButton()->isVisibleTo(journal));
        // Moving the end from 9 to 8 March drops the entry of the 9th. With the two cards counted
        // before, this shows that the last day itself belongs to the range.
        journal->filterBar()->toField()->setDay(QDate(2025, 3, 8));
        QCOMPARE(journal->cards().rowCount(), 1);
        journal->filterBar()->clearDatesButton()->click();
        // Clearing the dates brings back all the cards, not just those of the last wider range.
        QCOMPARE(journal->cards().rowCount(), entries.size());
    }

    // One written form for an amount on the journal's cards and printout and on the trial
    // balance's table and printout: a negative amount signed, the minus held in front of its
    // digits by a left-to-right mark; zero as "-".
    void amountsReadInOneSignedForm_data()
    {
        // Each row gives an amount, its text on screen and its text in the PDF. A negative amount
        // is enclosed in direction marks on screen, while the text read back from the PDF is
        // expected without them.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("printed");
        QTest::newRow("negative") << -20.0 << QStringLiteral("\u2066-20.00\u2069") << QStringLiteral("-20.00");
        QTest::newRow("zero") << 0.0 << QStringLiteral("-") << QStringLiteral("-");
        QTest::newRow("positive") << 20.0 << QStringLiteral("20.00") << QStringLiteral("20.00");
    }
    // Runs once for each data row and sends the same amount through four outputs: the journal
    // card, the journal's PDF, the trial balance row and its PDF.
    void amountsReadInOneSignedForm()
    {
        QFETCH(double, amount);
        QFETCH(QString, shown);
        QFETCH(QString, printed);
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        s.app->window()->resize(1366, 768);
        auto *journal = s.openFromHome<JournalEntriesPage>(home, QStringLiteral("دفتر اليومية"));
        QVERIFY(journal);
        // Lets the page begin its own load, so that the wait below does not pass too early. A load
        // finishing later would replace the entry that is put into the model by hand.
        QCoreApplication::processEvents();
        QTRY_VERIFY(!journal->isLoading());
        const QList<Account> accounts = s.store()->accounts();
        JournalEntry entry;
        entry.id = QStringLiteral("je-signed");
        entry.date = QStringLiteral("2025-03-07 09:00:00.000");
        entry.description = QStringLiteral("تسوية");
        // The amount is used once as a debit and once as a credit, so both columns are checked
        // with it.
        entry.items = {JournalItem{"s1", "acc_general_expense", amount, 0, std::nullopt},
                       JournalItem{"s2", "acc_cash", 0, amount, std::nullopt}};
        // The server refuses a negative line, so the cards are handed the entry directly.
        const_cast<JournalCardsModel &>(journal->cards()).setJournal({entry}, accounts);
        // The first six texts are the card's head, which is the same for all amounts and is left
        // out here.
        QCOMPARE(cardTexts(journal, 0).mid(6),
                 (QStringList{JournalRules::accountName(accounts, "acc_general_expense"), shown, QStringLiteral("-"),
                              JournalRules::accountName(accounts, "acc_cash"), QStringLiteral("-"), shown}));

        // The printout's lines, read as laid out: each amount line holds the amount and a "-"
        // (the side without one), never the sign behind the digits.
        const auto amountLines = [&](const QStringList &lines) {
            // The dash has to stand between blanks or at an end of the line. The minus in -20.00
            // touches a digit and does not count, so a line is picked for its empty side and not
            // for its sign. Lines of totals are recognised by their label and left out.
            QStringList out;
            for (const QString &line : lines)
                if (!line.contains(QStringLiteral("الإجمالي"))
                    && line.contains(QRegularExpression(QStringLiteral("(^|\\s)-(\\s|$)"))))
                    out << line.simplified();
            return out;
        };
        // Compares whole words. A plain search for 20.00 would also be satisfied by -20.00 and so
        // miss a wrong sign.
        const auto holds = [](const QString &line, const QString &word) {
            return line.split(QLatin1Char(' ')).contains(word);
        };
        const QStringList journalLines = TestSupport::pdftotextLines(
            await(AccountingReports::generateJournalPdf(accounts, std::nullopt, {entry}, std::nullopt)));
        const QStringList printedJournal = amountLines(journalLines);
        // One line for the debit and one for the credit; any other number would mean that the
        // filter had caught something else or lost a line.
        QCOMPARE(printedJournal.size(), 2);
        for (const QString &line : printedJournal) {
            QVERIFY2(holds(line, printed), qPrintable(line));
            // Looks for the minus behind the digits, the order that right-to-left text produces
            // when the sign is not held in place.
            QVERIFY2(!line.contains(QStringLiteral("20.00-")), qPrintable(line));
        }

        // The trial balance's row as the table shows it, and its printout.
        const QJsonObject row{{"id", "acc_general_expense"},
                              {"code", "5201"},
                              {"name", QStringLiteral("مصروفات عامة")},
                              {"debit", amount},
                              {"credit", 0}};
        // Uses the trial balance's own reading and formatting functions without opening the
        // screen. The credit of 0 has to come out as a dash, like a zero on the cards.
        const TrialBalance::ShownRow tableRow = TrialBalance::shownRow(TrialBalance::readRow(row));
        QCOMPARE(tableRow.debit, shown);
        QCOMPARE(tableRow.credit, QStringLiteral("-"));
        const QStringList balanceLines = TestSupport::pdftotextLines(
            await(AccountingReports::generateTrialBalancePdf({TrialBalance::readRow(row)})));
        const QStringList printedBalance = amountLines(balanceLines);
        QCOMPARE(printedBalance.size(), 1);
        QVERIFY2(holds(printedBalance[0], printed), qPrintable(printedBalance[0]));
        QVERIFY2(!printedBalance[0].contains(QStringLiteral("20.00-")), qPrintable(printedBalance[0]));
    }

    // The account boxes show their choice (and, before one, their hint) at the start of the
    // line, the right, as drawn in the card; not beside the arrow at the left.
    void accountBoxesShowTheirTextAtTheLineStart()
    {
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        auto *add = s.openFromHome<AddJournalEntryPage>(home, QStringLiteral("إضافة قيد يدوي"));
        QVERIFY(add);
        s.app->window()->resize(1366, 768);
        // The drawn pixels are examined below, so the window must really be on screen.
        QVERIFY(QTest::qWaitForWindowExposed(s.app->window()));
        const auto checkAtStart = [](QComboBox *box, const QString &what) {
            // Inside the border, past the arrow.
            const QRect inside(34, 4, box->width() - 38, box->height() - 8);
            const QRect ink = TestSupport::inkBounds(box, inside);
            QVERIFY2(!ink.isEmpty(), qPrintable(what));
            // The text must end within 30 pixels of the right edge and start beyond the first
            // third. In a box 300 pixels wide, its ink has to reach past 270 and begin after 100;
            // text beside the arrow on the left would fail both parts.
            QVERIFY2(ink.right() > box->width() - 30 && ink.left() > box->width() / 3,
                     qPrintable(QStringLiteral("%1: text drawn at %2..%3 of %4")
                                    .arg(what)
                                    .arg(ink.left())
                                    .arg(ink.right())
                                    .arg(box->width())));
        };
        for (QComboBox *box : {add->debitBox(), add->creditBox()}) {
            // Gives the box time to repaint before its pixels are read.
            QTest::qWait(50);
            checkAtStart(box, QStringLiteral("hint"));
            // Any account will do, as only the place of its text matters. The index is set
            // directly, without the activated() signal that choose() would send.
            box->setCurrentIndex(1);
            QTest::qWait(50);
            checkAtStart(box, box->currentText());
        }
    }

    // The manual entry's amount keeps what is typed, key by key (the save refuses what is no
    // amount); Eastern Arabic digits show as the digits they are.
    void manualEntryAmountKeepsWhatIsTyped_data()
    {
        // The first column is typed and the second is what the field must hold afterwards. They
        // differ only for the Arabic digits, where ٣٠٠ has to appear as 300.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters kept") << "abc2000"
                                      << "abc2000";
        QTest::newRow("comma kept") << "12,5"
                                    << "12,5";
        QTest::newRow("three decimals") << "12.345"
                                        << "12.345";
        QTest::newRow("sign kept") << "-50"
                                   << "-50";
        QTest::newRow("Arabic digits") << QStringLiteral("٣٠٠") << "300";
    }
    void manualEntryAmountKeepsWhatIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        auto *add = s.openFromHome<AddJournalEntryPage>(home, QStringLiteral("إضافة قيد يدوي"));
        QVERIFY(add);
        // The text is typed and not set with setText(), because a field that filters its input
        // would do so while the keys arrive.
        TestSupport::typeText(add->amountField(), typed);
        QCOMPARE(add->amountField()->text(), shown);
    }

    // This editor may see the accounting screens, so the form opens as usual, and the refusal
    // comes only when saving is tried.
    void editorWithoutTheKeyIsRefused()
    {
        AccountingSession s;
        // The rights are cut down after the constructor has seeded the documents as administrator
        // and before the home is built, so the screens see nothing but the editor's rights.
        s.becomeEditor({QStringLiteral("view_accounting")});
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        auto *add = s.openFromHome<AddJournalEntryPage>(home, QStringLiteral("إضافة قيد يدوي"));
        QVERIFY(add);
        add->saveButton()->click();
        auto *refusal = waitForDialog<QDialog>();
        QVERIFY(refusal);
        // The dialog was fetched as a plain QDialog, so its object name is what proves that it is
        // the refusal.
        QCOMPARE(refusal->objectName(), QStringLiteral("PermissionDeniedDialog"));
        // The form is still empty. A message about missing fields would mean that the fields were
        // checked before the permission, so it must not be there.
        QVERIFY(!SnackBar::current(add) || snackText(add) != QStringLiteral("يرجى إكمال جميع الحقول"));
    }

    // Reads the same 400 in the sub-ledger, in the client's statement and in the receivables
    // account, so the three ways of reaching the sum have to agree.
    void ledgerAndSubLedgerOfAClient()
    {
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        auto *sub = s.openFromHome<SubLedgerPage>(home, QStringLiteral("دفتر أستاذ فرعي"));
        QVERIFY(sub);
        QTRY_VERIFY(!sub->clients().isEmpty());
        int clientRow = -1;
        // A client's account id is the prefix client_ followed by the client's own id, and the row
        // is found by it.
        for (int i = 0; i < sub->clients().size(); ++i)
            if (sub->clients()[i].account.id == "client_" + s.client.id) clientRow = i;
        QVERIFY(clientRow >= 0);
        // The seeded sale of 4 copies at 100 was on credit, so the client still owes all of it.
        QCOMPARE(sub->clients()[clientRow].balance, 400.0);
        QVERIFY(sub->clientTotal()->text().contains(QStringLiteral("400.00")));
        QCOMPARE(sub->suppliers().size(), 1);
        QCOMPARE(sub->suppliers()[0].balance, 400.0); // 10 copies at 40 owed
        sub->resize(600, 600);
        // The width decides the layout: at 600 the two lists are not side by side, at 900 they
        // are.
        QVERIFY(!sub->sideBySide());
        sub->resize(900, 600);
        QVERIFY(sub->sideBySide());

        sub->openStatement(sub->clients()[clientRow].account.id);
        auto *ledger = currentScreen<GeneralLedgerPage>(*s.app);
        QVERIFY(ledger);
        QCOMPARE(ledger->chooser()->currentData().toString(), "client_" + s.client.id);
        // The account handed over by the sub-ledger is expected as the last item of the chooser,
        // and already selected.
        QCOMPARE(ledger->chooser()->currentIndex(), ledger->chooser()->count() - 1);
        QCOMPARE(ledger->view().currentBalance, 400.0);
        QCOMPARE(ledger->balanceLabel()->text(), QStringLiteral("400.00"));

        // The receivables account takes its clients' lines, marked with their names.
        choose(ledger->chooser(), QStringLiteral("acc_receivable"));
        // There is one client with a balance, so its 400 is also the whole balance of the
        // receivables account.
        QCOMPARE(ledger->view().currentBalance, 400.0);
        QVERIFY(ledger->view().rows[0].memo.contains(QStringLiteral(" [من ")));
    }

    // A negative amount reads the same on the ledger's table and card as on the printouts:
    // signed, the minus kept in front of the digits in right-to-left text (a mark before it).
    void negativeAmountsKeepTheirSign()
    {
        AccountingSession s;
        // Cash is paid out although none came in, as the seeded sale was on credit. This takes the
        // cash account below zero, which the test needs and checks before it looks at any text.
        JournalEntry payment{.id = "manual-480",
                             .date = "2025-03-07 10:00",
                             .description = QStringLiteral("دفعة نقدية")};
        payment.items = {JournalItem{.id = "m1", .accountId = "acc_general_expense", .debit = 480, .credit = 0},
                         JournalItem{.id = "m2", .accountId = "acc_cash", .debit = 0, .credit = 480}};
        // Sent with the API directly and before the home is opened, so the store's first load
        // already brings the entry along.
        await(ApiService::addJournalEntry(payment));
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        auto *ledger = s.openFromHome<GeneralLedgerPage>(home, QStringLiteral("دفتر الأستاذ"));
        QVERIFY(ledger);
        choose(ledger->chooser(), QStringLiteral("acc_cash"));
        const double balance = ledger->view().currentBalance;
        QVERIFY2(balance < 0, qPrintable(QString::number(balance)));
        const QString expected = Money::signedFixed(balance, 2);
        // The expected text comes from the application's own formatter, so its form is pinned here
        // first. Otherwise a formatter that lost the sign would agree with itself in the checks
        // below.
        QVERIFY(expected.startsWith(QChar(Money::leftToRightIsolate) + QStringLiteral("-")));
        QCOMPARE(ledger->balanceLabel()->text(), expected);
        QAbstractItemModel *model = ledger->table()->model();
        const int last = model->rowCount() - 1;
        QVERIFY(last >= 0);
        // Column 4 of the last row holds the running balance, which after the last line has to
        // equal the balance on the card.
        QCOMPARE(model->index(last, 4).data().toString(), expected);
    }

    // The back arrow (or Escape) of every screen opened from the accounting home, and of a
    // statement opened from the sub-ledger, returns to the screen the user came from, however
    // the screens before were opened and left.
    void backReturnsToTheScreenTheUserCameFrom()
    {
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        QVERIFY(QTest::qWaitForWindowExposed(home->window()));
        QStringList cards;
        cards << QStringLiteral("دفتر الأستاذ") << QStringLiteral("دليل الحسابات");
        cards << QStringLiteral("إحصائيات العمليات") << QStringLiteral("دفتر أستاذ فرعي");
        cards << QStringLiteral("دفتر اليومية") << QStringLiteral("ميزان المراجعة");
        cards << QStringLiteral("التقارير الختامية") << QStringLiteral("إضافة قيد يدوي");
        // Chooses the way in and, once increased, the way out. The first card is opened with Enter
        // and left by the arrow, the second clicked and left by the arrow, the third opened with
        // Enter and left with Escape. The sixth is clicked and left with Escape, so each pairing
        // occurs.
        int round = 0;
        for (const QString &card : cards) {
            // Opened by a click where the card is shown, or by Enter on it.
            if (round++ % 2) {
                clickThroughWindow(home->card(card));
            } else {
                home->card(card)->setFocus();
                QTest::keyClick(home->card(card), Qt::Key_Return);
            }
            auto *opened = qobject_cast<ScreenFrame *>(s.app->navigator()->current());
            QVERIFY2(opened && opened != home, qPrintable(card));
            // The home and the opened screen make two. A screen left behind by an earlier round
            // would raise the number.
            QCOMPARE(s.app->navigator()->depth(), 2);
            // The sub-ledger gets an extra step, since it opens a screen of its own. That brings
            // the depth to 3, and going back must lead to the sub-ledger and not straight to the
            // home.
            if (auto *subLedger = qobject_cast<SubLedgerPage *>(opened)) {
                // A client's statement from the sub-ledger, and back to the sub-ledger.
                QTRY_VERIFY(subLedger->clientTable()->model()->rowCount() > 0);
                QTableView *table = subLedger->clientTable();
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                  table->visualRect(table->model()->index(0, 0)).center());
                auto *statement = currentScreen<GeneralLedgerPage>(*s.app);
                QVERIFY(statement);
                QCOMPARE(s.app->navigator()->depth(), 3);
                clickThroughWindow(statement->menuButton());
                QCOMPARE(s.app->navigator()->current(), subLedger);
            }
            // Back by the arrow or by Escape.
            if (round % 3) {
                clickThroughWindow(opened->menuButton());
            } else {
                opened->setFocus();
                QTest::keyClick(opened, Qt::Key_Escape);
            }
            QCOMPARE(s.app->navigator()->current(), home);
            QCOMPARE(s.app->navigator()->depth(), 1);
            // Destroys the closed screens now, so that the next round does not start with old ones
            // still waiting to be deleted.
            flushDeletes();
        }
    }

    // Starts with the chart page and then works the maintenance widget on its own. The later steps
    // share one store and depend on their order: account 6120 is added by hand, survives the
    // import and is the one deleted afterwards, and the closing comes last.
    void chartMaintenanceAddImportDeleteAndClosing()
    {
        AccountingSession s;
        AccountingDashboardPage *home = s.home();
        QVERIFY(home);
        auto *chart = s.openFromHome<ChartOfAccountsPage>(home, QStringLiteral("دليل الحسابات"));
        QVERIFY(chart);
        QCOMPARE(chart->accounts().size(), s.store()->accounts().size());
        // The code's first character in a circle, "أساسي" as a chip on the system accounts.
        QVERIFY(qobject_cast<BadgeDelegate *>(chart->table()->itemDelegateForColumn(ChartOfAccountsPage::Badge)));
        QVERIFY(qobject_cast<BadgeDelegate *>(chart->table()->itemDelegateForColumn(ChartOfAccountsPage::System)));
        for (int row = 0; row < chart->accounts().size(); ++row) {
            const Account &account = chart->accounts().at(row);
            QCOMPARE(chart->table()->model()->index(row, ChartOfAccountsPage::Badge).data().toString(),
                     account.code.left(1));
            QCOMPARE(chart->table()->model()->index(row, ChartOfAccountsPage::System).data().toString(),
                     account.isSystem ? QStringLiteral("أساسي") : QString());
        }
        // A screen closes itself only from the top of the stack: covered, it stays.
        QPointer<ChartOfAccountsPage> chartLeft(chart);
        auto *cover = TestSupport::newScreen<TrialBalancePage>(*s.app);
        s.app->navigator()->push(cover);
        BackButton::closeScreen(chart);
        QCOMPARE(currentScreen<TrialBalancePage>(*s.app), cover);
        BackButton::closeScreen(cover);
        QCOMPARE(currentScreen<ChartOfAccountsPage>(*s.app), chart);
        BackButton::closeScreen(chart);
        QCOMPARE(currentScreen<AccountingDashboardPage>(*s.app), home);
        // A closed screen is deleted some time after the call, not during it. The QPointer turns
        // null when that happens, so the wait shows that the page was really destroyed.
        QTRY_VERIFY(!chartLeft);

        auto *tab = new ChartMaintenanceWidget(s.store());
        tab->resize(800, 900);
        tab->show();
        // The heading counts the top-level accounts only, so it does not change when sub-accounts
        // are unfolded.
        const int topLevel = int(ChartOfAccounts::topLevel(s.store()->accounts()).size());
        QCOMPARE(tab->treeHeading()->text(), QStringLiteral("الحسابات (%1)").arg(topLevel));
        for (int row = 0; row < tab->rows().size(); ++row)
            if (tab->rows()[row].account.id.startsWith("acc_")) QVERIFY(!tab->canDelete(row));
        // The receivables row opens on its client accounts, which cannot be deleted.
        int receivable = -1;
        for (int row = 0; row < tab->rows().size(); ++row)
            if (tab->rows()[row].account.id == "acc_receivable") receivable = row;
        // Unfolding puts the sub-accounts directly beneath their parent, so the client's account
        // is found at receivable + 1. Rows further down move, and any number noted for them before
        // would be out of date.
        tab->toggle(receivable);
        QVERIFY(tab->rows()[receivable + 1].sub);
        QCOMPARE(tab->rows()[receivable + 1].account.id, "client_" + s.client.id);
        QVERIFY(!tab->canDelete(receivable + 1));
        // Badges tinted with the kind's colour; a sub-account's is the smaller one.
        auto *badges = qobject_cast<BadgeDelegate *>(tab->tree()->itemDelegateForColumn(ChartMaintenanceWidget::Badge));
        QVERIFY(badges);
        QStyleOptionViewItem cell;
        // Both badges are measured in the same cell of 60 x 44, so a difference in width can only
        // come from the rows themselves.
        cell.rect = QRect(0, 0, 60, 44);
        const QAbstractItemModel *tree = tab->tree()->model();
        QVERIFY(badges->badgeRect(cell, tree->index(receivable + 1, 0)).width()
                < badges->badgeRect(cell, tree->index(receivable, 0)).width());
        QCOMPARE(BadgeDelegate::colourOf(tree->index(receivable, 0)), QColor(0x2E, 0x7D, 0x32));
        // Top-level names are bold, sub-account names are not.
        QVERIFY(tree->index(receivable, ChartMaintenanceWidget::Name).data(RecordRoles::Bold).toBool());
        QVERIFY(!tree->index(receivable + 1, ChartMaintenanceWidget::Name).data(RecordRoles::Bold).toBool());

        // Add: a blank code is refused, then a good account is saved.
        tab->addButton()->click();
        auto *dialog = tab->openDialog();
        QVERIFY(dialog);
        auto *code = dialog->findChild<QLineEdit *>(QStringLiteral("AccountCode"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("AccountName"));
        // The code is nothing but blanks while the name is filled in properly, so the refusal
        // shows that blanks do not count as a code.
        code->setText(QStringLiteral("   "));
        TestSupport::typeText(name, QStringLiteral("مصروفات نظافة"));
        dialog->findChild<QPushButton *>(QStringLiteral("AddAccountSave"))->click();
        QTRY_COMPARE(snackText(tab), QStringLiteral("يرجى إدخال اسم وكود الحساب"));
        // The dialog stays open after the refusal, and the same one is corrected and saved below.
        QVERIFY(dialog->isVisible());
        // The blanks around the code have to be dropped on saving, as the account is looked for as
        // 6120 afterwards.
        code->setText(QStringLiteral(" 6120 "));
        // The fifth kind in the list is the expense kind, which the type check after saving
        // confirms.
        dialog->findChild<QComboBox *>(QStringLiteral("AccountKind"))->setCurrentIndex(4);
        dialog->findChild<QPushButton *>(QStringLiteral("AddAccountSave"))->click();
        QTRY_COMPARE(snackText(tab), QStringLiteral("تم إضافة الحساب \"مصروفات نظافة\" بنجاح"));
        // Searches the store afresh on each call and returns a copy, so it can be used before and
        // after a change. An empty result means that no account has the code.
        const auto byCode = [&](const QString &c) -> std::optional<Account> {
            for (const Account &a : s.store()->accounts())
                if (a.code == c) return a;
            return std::nullopt;
        };
        QVERIFY(byCode("6120"));
        QCOMPARE(byCode("6120")->type, AccountType::expense);

        // Import: costs arrive as expenses; a parent given earlier in the file is found.
        Xlsx::Writer writer;
        writer.addSheet(QStringLiteral("الحسابات"), true);
        // The columns are code, name, kind and the parent's code. 7000 is listed before 7001,
        // which names it as parent. The parent 9999 does not exist, and 7002 has to be imported
        // all the same, without a parent.
        const QList<QStringList> cells{{"كود", "اسم", "نوع", "الأب"},
                                       {"7000", "تكاليف الطباعة", "التكاليف", ""},
                                       {"7001", "ورق", "المصروفات", "7000"},
                                       {"7002", "عهدة", "الأصول", "9999"}};
        // Empty cells are left out of the sheet, so the import meets missing cells and not empty
        // texts.
        for (int r = 0; r < cells.size(); ++r)
            for (int c = 0; c < cells[r].size(); ++c)
                if (!cells[r][c].isEmpty()) writer.text(r, c, cells[r][c]);
        const QString path = s.env.filePath(QStringLiteral("accounts.xlsx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(writer.encode());
        // Closed before the import so that all bytes have been written when the file is read.
        file.close();
        await(tab->importAccountsFromFile(path));
        QVERIFY2(snackText(tab).startsWith(QStringLiteral("تم استيراد ")), qPrintable(snackText(tab)));
        QVERIFY(byCode("7000") && byCode("7001") && byCode("7002"));
        QCOMPARE(byCode("7000")->type, AccountType::expense);
        // The file names the parent by its code, but an account refers to its parent by id, so the
        // import must have translated one into the other.
        QCOMPARE(byCode("7001")->parentId, std::optional<QString>(byCode("7000")->id));
        QVERIFY(!byCode("7002")->parentId);

        // Delete the hand-added account.
        int added = -1;
        // The row is looked up again by code, because the import changed the tree in the meantime.
        for (int row = 0; row < tab->rows().size(); ++row)
            if (tab->rows()[row].account.code == "6120") added = row;
        QVERIFY(added >= 0 && tab->canDelete(added));
        tab->deleteAccount(tab->rows()[added].account);
        // deleteAccount() only asks. The account goes when the button in this dialog is clicked.
        dialog = tab->openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("حذف \"مصروفات نظافة\""));
        dialog->findChild<QPushButton *>(QStringLiteral("ConfirmDelete"))->click();
        QTRY_VERIFY(!byCode("6120"));

        // Closing once, then refused by the server.
        Clock::setFixed(QDateTime(QDate(2025, 12, 31), QTime(12, 0)));
        tab->closingButton()->click();
        auto *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->titleLabel()->text(), QStringLiteral("تأكيد الإقفال السنوي/الدوري"));
        confirm->confirmButton()->click();
        QTRY_COMPARE(snackText(tab), QStringLiteral("تم إقفال الحسابات بنجاح"));
        // The clock is still fixed, so this second attempt has the same date as the first, and
        // that is what the refusal refers to.
        tab->closingButton()->click();
        confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->confirmButton()->click();
        QTRY_VERIFY(snackText(tab).contains(QStringLiteral("تم إقفال الفترة المالية بهذا التاريخ من قبل")));
        // A refused closing must leave the button usable, not stuck as if the work were still
        // going on.
        QVERIFY(tab->closingButton()->isEnabled());
        // The widget was created without a parent, so the test has to delete it, and does so while
        // the session that owns the store is still alive.
        delete tab;
    }
};

PUBLISHING_TEST(AccountingScreensTest)
#include "accounting_screens_test.moc"
