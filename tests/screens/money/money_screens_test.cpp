// The statements, the house treasury and the bank screen against the in-process server,
// driven through their widgets: settlement rows and cards, single date bounds, the treasury's
// add (refusing amounts not above 0), locked rows, delete and the party filter by id, bank
// deposits and withdrawals with their statement rows (one booked on an expense account), edit
// and delete of "bank_" rows only, the currency filter's figures (one per currency while
// several show), failed saves and deletes naming their reason, the filters' texts, printing
// under each job name, and refusals naming the action.
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"

#include "domain/clock.h"
#include "domain/money.h"
#include "platform/print/print_service.h"
#include "providers/accounting_provider.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/parties/publishing_client_treasury_page.h"
#include "screens/parties/publishing_supplier_accounts_page.h"
#include "screens/treasury/bank_transactions_page.h"
#include "screens/treasury/house_treasury_page.h"
#include "support/day_picker.h"
#include "support/local_server.h"
#include "support/pdf_test_util.h"
#include "support/record_builders.h"
#include "support/requests_under_way.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/form_field.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextLayout>
#include <QToolButton>

using namespace ShellTest;
using namespace ScreenTest;
using TestSupport::await;
using TestSupport::LocalServer;
namespace Records = TestSupport::Records;

namespace {
// Reads the display text through the view's own model, so `row` counts the rows as they stand
// under the current filter. A row number found before a filter, save or delete may point at
// another record afterwards. An invalid index gives an empty string.
QString cell(ListScreen *page, int row, int column)
{
    return page->table()->model()->index(row, column).data().toString();
}

// Scans from the top and stops at the first cell whose whole text equals `text`. A two-line cell
// matches only if the newline and second line are given too. The answer is -1 when nothing
// matches; a -1 passed on to cell() would read as empty text, so check it before relying on the
// row.
int rowWithText(ListScreen *page, int column, const QString &text)
{
    for (int r = 0; r < page->table()->model()->rowCount(); ++r)
        if (cell(page, r, column) == text) return r;
    return -1;
}

// Reads the first recorded job, whatever has been printed since; a test that prints twice must
// open the later one itself, as treasuryFiguresPerCurrency does. `value(0)` gives an empty record
// instead of asserting when nothing was printed. The text is compacted, so look for "50USD" and
// not "50 USD".
QString printedText(const RecordingPrintService &printer)
{
    return TestSupport::compact(TestSupport::PdfReader(printer.printed.value(0).bytes).allText());
}

// Chooses by the words the user sees, so a test does not depend on the order of the entries. On a
// missing entry QVERIFY2 marks the test failed but returns from this helper only: the caller runs
// on with the box unchanged, and its next failure may be a consequence of this one.
void chooseText(QComboBox *box, const QString &text)
{
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

// Puts the three cards into one list so that a single QCOMPARE covers them and names the first one
// that differs. The order is debit or incoming, credit or outgoing, then balance, and the expected
// lists must follow it.
QStringList figuresOf(QLabel *debitOrIn, QLabel *creditOrOut, QLabel *balance)
{
    return {debitOrIn->text(), creditOrOut->text(), balance->text()};
}

// Whether, drawn right to left as a label or cell draws it, every minus sign of `text` stands
// at the left of the digit after it, so that the figure reads "-250" and not "250-".
bool minusBeforeDigits(const QString &text, const QFont &font)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Looks at the first minus of the line. A line with no minus, or with one as its last
        // character, has nothing to measure and is passed over, so a text without any minus gives
        // true. Callers that need a negative figure must check the text as well.
        const int minus = int(line.indexOf(QLatin1Char('-')));
        if (minus < 0 || minus + 1 >= line.size()) continue;
        QTextLayout layout(line, font);
        QTextOption option;
        // The direction is forced because it decides where the sign falls. In a right-to-left line
        // a bare leading minus is neutral and takes the direction of the line, landing to the
        // right of "10". Inside the isolate U+2066 to U+2069 the run is laid out left to right and
        // the minus stays on the left.
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        // Only one line is created, so the width has to be large enough for the whole text:
        // anything wrapped past it would have no glyphs to measure.
        layout.createLine().setLineWidth(4000);
        layout.endLayout();
        // Finds where one character was really drawn by uniting the boxes of its glyph runs.
        // Positions in the string say nothing about this, since the layout reorders mixed
        // directions. A character without glyphs gives an empty box centred on 0.
        const auto centre = [&](int at) {
            QRectF box;
            for (const QGlyphRun &run : layout.glyphRuns(at, 1))
                box |= run.boundingRect();
            return box.center().x();
        };
        // The comparison is strict, so two characters that both gave an empty box count as
        // misplaced and do not pass by accident.
        if (!(centre(minus) < centre(minus + 1))) return false;
    }
    return true;
}

// Whether the currency of a figure label ("558 ج.م") is drawn left of its digits, laid out as
// QLabel lays out its text: in the direction the text itself sets.
bool currencyLeftOfDigits(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // The first strong character outside an isolate sets the direction. Digits are not strong, so
    // "558 ج.م" is right to left because of its Arabic letters, and the isolated minus of a
    // negative figure does not change that. With a left-to-right currency such as "USD" the line
    // would run the other way.
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLineWidth(4000);
    layout.endLayout();
    // Measures the drawn centre of one character, as in minusBeforeDigits; the order in the string
    // is digits first, yet on screen the currency must come out on the left.
    const auto centre = [&](qsizetype at) {
        QRectF box;
        for (const QGlyphRun &run : layout.glyphRuns(int(at), 1))
            box |= run.boundingRect();
        return box.center().x();
    };
    // The first digit stands for the number. Searching for a digit, and not taking index 0, steps
    // over the isolate mark and the minus that open a negative figure.
    qsizetype digit = -1;
    for (qsizetype i = 0; i < text.size() && digit < 0; ++i)
        if (text.at(i).isDigit()) digit = i;
    // Works for pound figures alone: a text without this currency, or without a digit, gives false
    // and not a pass.
    const qsizetype currency = text.indexOf(QStringLiteral("ج.م"));
    return digit >= 0 && currency >= 0 && centre(currency) < centre(digit);
}

// Gives the tests the provider of the running application, the one whose data the screens show.
// Writing through store() takes the route a screen's own save takes, so open screens can follow
// it; calling ApiService directly changes the server alone, and a screen sees that when it next
// loads.
struct MoneySession : Session
{
    PublishingProvider *store() { return app->publishingProvider(); }
};
} // namespace

// Every slot that drives a screen builds its own MoneySession, seeds records, opens the page and
// then works its widgets. A slot whose name ends in _data supplies rows to the slot of the same
// name, which runs once per row. Loads and saves are asynchronous, so their results are polled
// with the QTRY macros, while filters are checked at once and must act within the call.
class MoneyScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, including those that stopped early on a
    // failed check. That is why the clock is reset here and not at the end of the tests: a fixed
    // day left behind would date the movements of the next test.
    void cleanup()
    {
        closeAllDialogs();
        Clock::reset();
    }

    // One cash sale of 300 must give two rows, the invoice and the receipt that settles it, with a
    // balance of 300 - 300 = 0. The test then takes the rows away with a lone from date, brings
    // them back with the clear button and prints them.
    void clientStatementAddsTheSettlementRowAndPrints()
    {
        MoneySession s;
        RecordingPrintService printer;
        // The printer is a local of this test, so the service is set back to nullptr once the job
        // has been recorded and before the printer goes out of scope.
        PrintService::setInstance(&printer);
        await(ApiService::addClient(Records::client()));
        const PublishingSalesInvoice sale = Records::salesInvoice(); // 300 cash into the treasury
        await(ApiService::saveSalesInvoice(sale, sale.items));
        auto *page = s.open<PublishingClientTreasuryPage>();
        QVERIFY(page);
        // The page is returned before its rows have arrived, so the count is polled. The checks
        // after it can then read the rows directly.
        QTRY_COMPARE(page->rows().size(), 2);
        QCOMPARE(page->rows().at(0).type, QStringLiteral("فاتورة مبيعات"));
        // The client paid on the spot, so the statement adds a receipt row of its own. Its id is
        // the invoice's id behind "virtual_receipt_", which tells it apart from a receipt that
        // somebody recorded.
        QCOMPARE(page->rows().at(1).id, QStringLiteral("virtual_receipt_inv-1"));
        QCOMPARE(cell(page, 0, PartyStatementPage::Party), QStringLiteral("مكتبة النور"));
        QCOMPARE(cell(page, 0, PartyStatementPage::Amount), QStringLiteral("300 ج.م\n(خزينة)"));
        // The text of the cell has no colour in it; the model hands the colour of the second line
        // over under a separate role. Row 0 has such a line, naming the cash box, while the
        // receipt in row 1 shows its amount alone.
        QCOMPARE(page->table()
                     ->model()
                     ->index(0, PartyStatementPage::Amount)
                     .data(RecordRoles::SecondLineColor)
                     .value<Rgb>(),
                 CellColour::orange);
        QCOMPARE(cell(page, 1, PartyStatementPage::Amount), QStringLiteral("300 ج.م"));
        QCOMPARE(page->debitFigure()->text(), QStringLiteral("300 ج.م"));
        QCOMPARE(page->creditFigure()->text(), QStringLiteral("300 ج.م"));
        QCOMPARE(page->balanceFigure()->text(), QStringLiteral("0 ج.م"));
        QVERIFY(!page->clearButton()->isVisible());

        // A from day alone applies: the invoice of 2 January goes.
        page->filterBar()->fromField()->setDay(QDate(2025, 1, 3));
        // No polling here: setting the day must filter the loaded rows before setDay returns. The
        // to date is left empty, so this also shows that one bound works without the other.
        QCOMPARE(page->rows().size(), 0);
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا توجد عمليات مسجلة"));
        QVERIFY(page->clearButton()->isVisible());
        clickThroughWindow(page->clearButton());
        QCOMPARE(page->rows().size(), 2);

        clickThroughWindow(page->printButton());
        QTRY_COMPARE(printer.printed.size(), 1);
        PrintService::setInstance(nullptr);
        QCOMPARE(printer.printed.at(0).name, QStringLiteral("client_treasury_report"));
        // The phrases looked for below go through compact() like the extracted text; left with
        // their spaces they could not be found in it.
        const QString text = TestSupport::compact(TestSupport::PdfReader(printer.printed.at(0).bytes).allText());
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("كافة العملاء"))));
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("تحصيل فاتورة مبيعات"))));
    }

    // Two clients are chosen so that one name begins with the other. The movement of the first
    // comes in through the dialog, the others straight through the server, and the totals, the
    // party filter and the delete are checked on the three together.
    void houseTreasuryAddsFiltersByPartyAndDeletes()
    {
        MoneySession s;
        // Fixed before the dialog opens, because the dialog proposes this day and the saved
        // movement takes its time from the same clock; the date "2025-02-01 14:40" is checked
        // below.
        Clock::setFixed(QDateTime(QDate(2025, 2, 1), QTime(14, 40)));
        await(ApiService::addClient(Records::client(QStringLiteral("c-nour"), QStringLiteral("Nour"))));
        await(ApiService::addClient(Records::client(QStringLiteral("c-books"), QStringLiteral("Nour Books"))));
        auto *page = s.open<HouseTreasuryPage>();
        QVERIFY(page);
        // Three entries are the "all clients" entry at index 0 and the two clients. Waiting for
        // them matters: until the clients are loaded, index 1 does not exist in the filter.
        QTRY_COMPARE(page->clientFilter()->count(), 3);
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا توجد معاملات في الخزينة"));

        clickThroughWindow(page->incomeButton());
        MovementDialog *dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("إضافة إيراد خزينة"));
        QCOMPARE(dialog->day(), QDate(2025, 2, 1));
        // An amount of 0 must be refused before anything is sent. Nothing visible announces that
        // the dialog stayed open, so there is no event to poll for; the test gives a wrong close
        // 100 ms to happen and then looks for the same dialog.
        dialog->amountField()->setText(QStringLiteral("0"));
        dialog->saveButton()->click();
        QTest::qWait(100);
        QVERIFY(openDialog<MovementDialog>() == dialog); // nothing sent, the dialog stays
        dialog->amountField()->setText(QStringLiteral("1500"));
        // Index 1 of this box is the client kind, 0 is the general movement and 2 the supplier.
        // The kind comes first, then the client; index 0 of the client box means that nobody is
        // chosen.
        dialog->partyKindBox()->setCurrentIndex(1);
        dialog->clientBox()->setCurrentIndex(1); // "Nour"
        QCOMPARE(dialog->statementField()->text(), QStringLiteral("تحصيل من Nour"));
        dialog->saveButton()->click();
        QTRY_VERIFY(!openDialog<MovementDialog>());
        QTRY_COMPARE(snackText(page), QStringLiteral("تم حفظ المعاملة بنجاح"));
        QTRY_COMPARE(page->shownMovements().size(), 1);
        // The day comes from the dialog and the time from the clock at saving, joined as
        // "yyyy-MM-dd HH:mm".
        QCOMPARE(page->shownMovements().at(0).date, QStringLiteral("2025-02-01 14:40"));
        // A movement entered by hand on this screen can be changed here, unlike the one that a
        // cash sale brings in, which houseTreasuryLocksMovementsFromElsewhere checks.
        QVERIFY(!page->isRowLocked(0));

        // The other client, and a general expense.
        HouseTransaction books = Records::houseTransaction();
        books.id = QStringLiteral("m-books");
        books.amount = 10;
        books.date = QStringLiteral("2025-02-01 10:00");
        books.clientId = QStringLiteral("c-books");
        books.clientName = QStringLiteral("Nour Books");
        await(ApiService::addHouseTransaction(books));
        // Starts as a copy of the movement above, so both party fields have to be emptied;
        // otherwise the rent would count as a movement of the second client. A new id keeps it a
        // separate record.
        HouseTransaction rent = books;
        rent.id = QStringLiteral("m-rent");
        rent.type = QStringLiteral("مصاريف");
        rent.amount = 2010;
        rent.clientId.reset();
        rent.clientName.reset();
        rent.description = QStringLiteral("إيجار");
        await(ApiService::addHouseTransaction(rent));
        // Both movements went to the server without passing through the provider, so the page does
        // not know of them until it is told to load again.
        clickThroughWindow(page->refreshButton());
        QTRY_COMPARE(page->shownMovements().size(), 3);
        // Income is 1500 + 10 = 1510 and the expense 2010, which leaves 1510 - 2010 = -500. The
        // negative figure comes wrapped in isolate marks, and the expected text has to contain
        // them.
        QCOMPARE(page->incomeFigure()->text(), QStringLiteral("1510 ج.م"));
        QCOMPARE(page->balanceFigure()->text(), QStringLiteral("\u2066-500\u2069 ج.م"));

        // "Nour" does not take the movements of "Nour Books".
        page->clientFilter()->setCurrentIndex(1);
        QCOMPARE(page->shownMovements().size(), 1);
        QCOMPARE(page->shownMovements().at(0).clientId, std::optional<QString>(QStringLiteral("c-nour")));
        QVERIFY(page->clearButton()->isVisible());
        clickThroughWindow(page->clearButton());
        QCOMPARE(page->shownMovements().size(), 3);

        // Looked up after the filter was cleared, since row numbers follow the rows on show.
        // Searching by statement also spares the test from assuming an order for the movements.
        const int row = rowWithText(page, HouseTreasuryPage::Statement, QStringLiteral("إيجار"));
        QVERIFY(row >= 0);
        page->triggerRowAction(row, HouseTreasuryPage::Delete);
        ConfirmDialog *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        // Accepting the dialog starts the delete, and the row goes once the server has answered,
        // hence the polling: 3 movements become 2.
        confirm->accept();
        QTRY_COMPARE(page->shownMovements().size(), 2);
    }

    // A movement that comes from an invoice belongs to that invoice. The treasury shows it but
    // must not let it be edited on its own, or the two would disagree.
    void houseTreasuryLocksMovementsFromElsewhere()
    {
        MoneySession s;
        await(ApiService::addClient(Records::client()));
        const PublishingSalesInvoice sale = Records::salesInvoice(); // cash into the treasury
        await(ApiService::saveSalesInvoice(sale, sale.items));
        auto *page = s.open<HouseTreasuryPage>();
        QVERIFY(page);
        QTRY_VERIFY(!page->shownMovements().isEmpty());
        // The "house_" prefix marks the movement that saving the cash sale put into the treasury;
        // nobody entered it on this screen.
        QVERIFY(page->shownMovements().at(0).id.startsWith(QLatin1String("house_")));
        QVERIFY(page->isRowLocked(0));
        // Calls the action directly, past whatever the row offers for clicking, so the lock has to
        // hold in the action itself and not only in how the row looks. The short wait gives a
        // dialog time to appear if one were coming.
        page->triggerRowAction(0, HouseTreasuryPage::Edit);
        QTest::qWait(50);
        QVERIFY(!openDialog<MovementDialog>());
    }

    // Follows the bank balance through a deposit of 1000, a withdrawal of 400, its edit to 450 and
    // the deletion of the deposit: 1000, 600, 550. In between it looks at the supplier's own
    // statement, which must agree with the edited payment.
    void bankDepositsWithdrawalsEditAndDelete()
    {
        MoneySession s;
        Clock::setFixed(QDateTime(QDate(2025, 3, 1), QTime(9, 15)));
        // The last argument makes this record a supplier, so it is listed in the supplier box and
        // not among the clients.
        await(ApiService::addClient(Records::client(QStringLiteral("s-amal"), QStringLiteral("مطبعة الأمل"), true)));
        auto *page = s.open<BankTransactionsPage>();
        QVERIFY(page);
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا توجد معاملات بنكية مسجلة"));

        clickThroughWindow(page->depositButton());
        MovementDialog *dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("إضافة إيداع بنكي"));
        dialog->amountField()->setText(QStringLiteral("1000"));
        dialog->saveButton()->click();
        QTRY_VERIFY(!openDialog<MovementDialog>());
        QTRY_COMPARE(snackText(page), QStringLiteral("تم حفظ المعاملة بنجاح"));
        QTRY_COMPARE(page->shownRows().size(), 1);
        // The statement was left empty in the dialog, so the deposit is saved under a default
        // wording.
        QCOMPARE(page->shownRows().at(0).statement, QStringLiteral("إيداع بنكي"));
        // The "bank_" prefix of the reference marks a movement entered directly on the bank, the
        // kind that this screen may edit and delete.
        QVERIFY(page->shownRows().at(0).referenceId.startsWith(QLatin1String("bank_")));
        QCOMPARE(cell(page, 0, BankTransactionsPage::Type), QStringLiteral("ايراد بنكى"));

        clickThroughWindow(page->withdrawalButton());
        dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        // Kind 2 brings in the suppliers; index 1 is the first of them, after the entry for
        // nobody. Choosing one fills in the statement, which is checked before the amount is
        // typed.
        dialog->partyKindBox()->setCurrentIndex(2);
        dialog->supplierBox()->setCurrentIndex(1);
        QCOMPARE(dialog->statementField()->text(), QStringLiteral("سداد بنكي إلى مطبعة الأمل"));
        dialog->amountField()->setText(QStringLiteral("400"));
        dialog->saveButton()->click();
        QTRY_COMPARE(page->shownRows().size(), 2);
        // The type shown depends on the party: a withdrawal paid to a supplier reads as a payment
        // to a supplier, and that wording finds the row here without relying on its position.
        const int paid = rowWithText(page, BankTransactionsPage::Type, QStringLiteral("سداد إلى مورد"));
        QVERIFY(paid >= 0);
        QCOMPARE(cell(page, paid, BankTransactionsPage::Party), QStringLiteral("مطبعة الأمل"));
        QCOMPARE(cell(page, paid, BankTransactionsPage::Withdrawal), QStringLiteral("400"));
        QCOMPARE(page->balanceFigure()->text(), QStringLiteral("600 ج.م"));

        // Edit it: the supplier is recognised, the day kept and the time taken anew.
        Clock::setFixed(QDateTime(QDate(2025, 3, 5), QTime(14, 40)));
        // The clock has moved on to 5 March, 14:40, so the check further down can tell which part
        // of the date the edit keeps and which it takes from the moment of saving.
        page->triggerRowAction(paid, BankTransactionsPage::Edit);
        dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("تعديل سحب/مصروف بنكي"));
        QVERIFY(dialog->chosenParty());
        QCOMPARE(dialog->chosenParty()->companyName, QStringLiteral("مطبعة الأمل"));
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("400"));
        dialog->amountField()->setText(QStringLiteral("450"));
        dialog->saveButton()->click();
        // The edit has a wording of its own, different from that of a new movement, so this cannot
        // pass on the notice left by the save before it.
        QTRY_COMPARE(snackText(page), QStringLiteral("تم تعديل المعاملة بنجاح"));
        QTRY_COMPARE(page->balanceFigure()->text(), QStringLiteral("550 ج.م"));
        // Found again after the save and not taken from `paid`, because the list has been loaded
        // anew and the row may stand elsewhere.
        const int edited = rowWithText(page, BankTransactionsPage::Type, QStringLiteral("سداد إلى مورد"));
        // The first 16 characters reach to the minutes. The payment was saved at 09:15 on 1 March
        // and edited on 5 March at 14:40, so "2025-03-01 14:40" has the old day with the new time.
        QCOMPARE(page->shownRows().at(edited).date.left(16), QStringLiteral("2025-03-01 14:40"));

        // The supplier's statement holds the payment as a debit.
        await(s.store()->fetchClientTransactions());
        auto *suppliers = s.open<PublishingSupplierAccountsPage>();
        QVERIFY(suppliers);
        QTRY_COMPARE(suppliers->rows().size(), 1);
        QCOMPARE(suppliers->rows().at(0).type, QStringLiteral("صرف"));
        QCOMPARE(suppliers->debitFigure()->text(), QStringLiteral("450 ج.م"));

        // Opened again because the supplier statement is now the current screen; the deposit must
        // be deleted on the bank screen, with its rows loaded.
        page = s.open<BankTransactionsPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->shownRows().size(), 2);
        const int deposit = rowWithText(page, BankTransactionsPage::Type, QStringLiteral("ايراد بنكى"));
        // Deletes the deposit and not the payment, so the row that remains is the withdrawal of
        // 450.
        page->triggerRowAction(deposit, BankTransactionsPage::Delete);
        ConfirmDialog *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->accept();
        QTRY_COMPARE(page->shownRows().size(), 1);
    }

    // Printing with no row on show must tell the user so and send no job. Once the deposit is back
    // within the dates, the same button must print.
    void bankPrintsOnlyWhenRowsPass()
    {
        MoneySession s;
        RecordingPrintService printer;
        PrintService::setInstance(&printer);
        BankDirectTransaction deposit{.accountIdentity = QStringLiteral("misc"),
                                      .amount = 250,
                                      .date = QStringLiteral("2025-03-01 09:00"),
                                      .isRevenue = true,
                                      .statement = QStringLiteral("إيداع")};
        // Saved through the provider before the screen is opened; the screen then has one row
        // dated 1 March to filter.
        await(s.store()->addBankDirectTransaction(deposit));
        auto *page = s.open<BankTransactionsPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->shownRows().size(), 1);
        page->filterBar()->fromField()->setDay(QDate(2025, 4, 1));
        QCOMPARE(page->shownRows().size(), 0);
        clickThroughWindow(page->printButton());
        QTRY_COMPARE(snackText(page), QStringLiteral("لا توجد معاملات للطباعة"));
        // Looked at after the notice has appeared, when the click has been dealt with. Checked any
        // earlier, an empty list would prove nothing.
        QVERIFY(printer.printed.isEmpty());
        // The from date is now the very day of the deposit, so this also shows that the bound
        // includes its own day.
        page->filterBar()->fromField()->setDay(QDate(2025, 3, 1));
        clickThroughWindow(page->printButton());
        QTRY_COMPARE(printer.printed.size(), 1);
        PrintService::setInstance(nullptr);
        QCOMPARE(printer.printed.at(0).name, QStringLiteral("bank_statement"));
        const QString text = TestSupport::compact(TestSupport::PdfReader(printer.printed.at(0).bytes).allText());
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("الفترة"))));
        // The printed day has slashes although the record holds "2025-03-01", and the amount is
        // written with two decimals where the screen's cards show whole pounds.
        QVERIFY(text.contains(QStringLiteral("2025/03/01")));
        QVERIFY(text.contains(QStringLiteral("250.00")));
    }

    // The bank account is kept in pounds: a dollar sale's row shows its dollars and the pounds
    // it was booked at, which is what the totals with every currency add and what is printed.
    void bankForeignRowAgreesWithItsTotals()
    {
        // The sale is worth 380 pounds, shown as 8 dollars, and a deposit of 100 pounds stands
        // beside it. Adding 8 + 100 would mix currencies; the totals must be 380 + 100 = 480.
        MoneySession s;
        RecordingPrintService printer;
        PrintService::setInstance(&printer);
        await(ApiService::addClient(Records::client()));
        PublishingSalesInvoice dollars = Records::salesInvoice();
        dollars.id = QStringLiteral("inv-usd");
        dollars.paymentSource = QStringLiteral("bank");
        // 380 pounds at 1/50: 8 dollars (7.6 rounded).
        dollars.items = {Records::saleLine(QStringLiteral("l-usd"), QStringLiteral("b-1"), 4, 95)};
        dollars.currencyName = QStringLiteral("دولار");
        dollars.divideBy = 50;
        // Totals are worked out after the lines, the currency and the divisor are set, because
        // they depend on the three of them. The check that follows stops the test here if the
        // rounding of 380 / 50 = 7.6 to 8 ever changes.
        Records::workOutTotals(dollars);
        QCOMPARE(dollars.currencyNetTotal.value_or(0), 8.0);
        await(ApiService::saveSalesInvoice(dollars, dollars.items));
        // No currency is named, so this movement counts as pounds: it belongs to the total of 480
        // and drops out when dollars are chosen.
        BankDirectTransaction deposit{.accountIdentity = QStringLiteral("misc"),
                                      .amount = 100,
                                      .date = QStringLiteral("2025-01-03 09:00"),
                                      .isRevenue = true,
                                      .statement = QStringLiteral("إيداع")};
        await(s.store()->addBankDirectTransaction(deposit));
        auto *page = s.open<BankTransactionsPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->shownRows().size(), 2);
        const int sale = rowWithText(page, BankTransactionsPage::Type, QStringLiteral("مبيعات"));
        QVERIFY(sale >= 0);
        QCOMPARE(cell(page, sale, BankTransactionsPage::Deposit), QStringLiteral("8 دولار (380 ج.م)"));
        // With two rows, `1 - sale` is the other one: 0 gives 1 and 1 gives 0. Its cell has the
        // bare number, without a currency, since it was booked in pounds from the start.
        QCOMPARE(cell(page, 1 - sale, BankTransactionsPage::Deposit), QStringLiteral("100"));
        QCOMPARE(figuresOf(page->depositsFigure(), page->withdrawalsFigure(), page->balanceFigure()),
                 (QStringList{"480 ج.م", "0 ج.م", "480 ج.م"}));
        // The cell is shown whole.
        QTableView *table = page->table();
        // The text with both amounts is much longer than a plain number, so the column must be at
        // least as wide as that text drawn in the table's font, or the pounds in brackets would be
        // cut off.
        const QString shown = cell(page, sale, BankTransactionsPage::Deposit);
        QVERIFY(table->columnWidth(BankTransactionsPage::Deposit) >= table->fontMetrics().horizontalAdvance(shown));

        // With one foreign currency chosen the cards change from the booked pounds to the amounts
        // in that currency: 8 and not 380.
        chooseText(page->currencyFilter(), QStringLiteral("دولار"));
        QCOMPARE(page->shownRows().size(), 1);
        QCOMPARE(figuresOf(page->depositsFigure(), page->withdrawalsFigure(), page->balanceFigure()),
                 (QStringList{"8 دولار", "0 دولار", "8 دولار"}));

        // On paper, in pounds as the account holds them.
        chooseText(page->currencyFilter(), QStringLiteral("الكل"));
        clickThroughWindow(page->printButton());
        QTRY_COMPARE(printer.printed.size(), 1);
        PrintService::setInstance(nullptr);
        const QString text = printedText(printer);
        // Text taken from the PDF can have the parts of a number beside Arabic letters swapped
        // around the point, "00.380" for "380.00", so both forms are accepted. The extracted text
        // is given on failure to show which came out.
        QVERIFY2(text.contains(QStringLiteral("380.00")) || text.contains(QStringLiteral("00.380")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("480.00")) || text.contains(QStringLiteral("00.480")), qPrintable(text));
    }

    // A cash sale of 300 pounds and a credit sale of 50 dollars lie on one account. Debit, credit
    // and balance must be kept apart per currency, on the cards and on paper, and must come down
    // to one line as soon as a currency is chosen.
    void statementFiguresPerCurrency()
    {
        MoneySession s;
        RecordingPrintService printer;
        PrintService::setInstance(&printer);
        await(ApiService::addClient(Records::client()));
        const PublishingSalesInvoice pounds = Records::salesInvoice(); // 300 pounds, cash
        await(ApiService::saveSalesInvoice(pounds, pounds.items));
        PublishingSalesInvoice dollars = Records::laterCreditSale(QStringLiteral("inv-usd"));
        dollars.currencyName = QStringLiteral("USD");
        dollars.divideBy = 6; // 300 pounds: 50 dollars
        Records::workOutTotals(dollars);
        QCOMPARE(dollars.currencyNetTotal.value_or(0), 50.0);
        await(ApiService::saveSalesInvoice(dollars, dollars.items));
        auto *page = s.open<PublishingClientTreasuryPage>();
        QVERIFY(page);
        // Two invoices give three rows: the cash sale brings its receipt with it, the credit sale
        // does not.
        QTRY_COMPARE(page->rows().size(), 3);
        // Newest first: the dollars lead.
        QCOMPARE(figuresOf(page->debitFigure(), page->creditFigure(), page->balanceFigure()),
                 (QStringList{"50 USD\n300 ج.م", "0 USD\n300 ج.م", "50 USD\n0 ج.م"}));

        chooseText(page->currencyBox(), QStringLiteral("USD"));
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(figuresOf(page->debitFigure(), page->creditFigure(), page->balanceFigure()),
                 (QStringList{"50 USD", "0 USD", "50 USD"}));
        QVERIFY(page->clearButton()->isVisible());
        chooseText(page->currencyBox(), QStringLiteral("ج.م"));
        // Choosing pounds keeps the cash sale and its receipt, so the receipt must have the
        // invoice's currency; otherwise one side would be missing and the balance would not be 0.
        QCOMPARE(page->rows().size(), 2);
        QCOMPARE(figuresOf(page->debitFigure(), page->creditFigure(), page->balanceFigure()),
                 (QStringList{"300 ج.م", "300 ج.م", "0 ج.م"}));
        clickThroughWindow(page->clearButton());
        // Clearing must put the box itself back to "all" and not merely show the rows again.
        QCOMPARE(page->currencyBox()->currentText(), QStringLiteral("الكل"));
        QCOMPARE(page->rows().size(), 3);

        // The printed statement gives its totals per currency too.
        clickThroughWindow(page->printButton());
        QTRY_COMPARE(printer.printed.size(), 1);
        PrintService::setInstance(nullptr);
        const QString text = printedText(printer);
        // One total for dollars and one for pounds make two. The count would be 1 if the printout
        // had added the currencies together.
        QCOMPARE(text.count(TestSupport::compact(QStringLiteral("الإجمالي"))), 2);
        // A currency in Latin letters may come out on either side of its number when a mixed line
        // is extracted, so both orders pass.
        QVERIFY(text.contains(QStringLiteral("50USD")) || text.contains(QStringLiteral("USD50")));
        // With two currencies in the table a column heading that names pounds would be untrue for
        // the dollar rows.
        QVERIFY(!text.contains(TestSupport::compact(QStringLiteral("مدين (ج.م)"))));
    }

    // A cash row's amount carries its cash box on a second line; rows are as tall as that
    // needs even when the first row shown has one line only (a credit sale on top).
    void statementAmountsShowBothLinesWhole()
    {
        // The credit sale is dated later to put a one-line row on top. A table that took the
        // height of its first row for the rest would cut the second line off the cash sale below
        // it.
        MoneySession s;
        await(ApiService::addClient(Records::client()));
        const PublishingSalesInvoice pounds = Records::salesInvoice(); // 300 pounds, cash
        await(ApiService::saveSalesInvoice(pounds, pounds.items));
        const PublishingSalesInvoice credit = Records::laterCreditSale(QStringLiteral("inv-credit"));
        await(ApiService::saveSalesInvoice(credit, credit.items));
        auto *page = s.open<PublishingClientTreasuryPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->rows().size(), 3);
        QTableView *table = page->table();
        // Row heights and painted pixels are read further down, and both need a window that has
        // really been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(table->window()));
        QStringList amounts;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            amounts << cell(page, row, PartyStatementPage::Amount);
        // Newest first: the credit sale (one line), then the cash sale with its box, then its receipt.
        QCOMPARE(amounts, (QStringList{"300 ج.م", "300 ج.م\n(خزينة)", "300 ج.م"}));
        // Builds the option by hand much as the view would for its own cells. The font is set
        // separately because initFrom does not set the item option's `font`, and a size hint
        // worked out in another font would not be the height that the row needs.
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.font = table->font();
        option.widget = table;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            for (int column = 0; column < table->model()->columnCount(); ++column) {
                const QModelIndex index = table->model()->index(row, column);
                // Asks the delegate responsible for that very cell, so a column with a delegate of
                // its own is measured by its own rules.
                const int needs = table->itemDelegateForIndex(index)->sizeHint(option, index).height();
                QVERIFY2(table->rowHeight(row) >= needs,
                         qPrintable(QStringLiteral("row %1 column %2 (\"%3\") needs %4 px, has %5")
                                        .arg(row)
                                        .arg(column)
                                        .arg(index.data().toString().simplified())
                                        .arg(needs)
                                        .arg(table->rowHeight(row))));
            }
        // The box is drawn in orange in the lower half of its cell, inside the row.
        const QModelIndex cash = table->model()->index(1, PartyStatementPage::Amount);
        // Moves the top edge alone, so the rectangle keeps its bottom and becomes the lower half
        // of the cell, where the second line belongs.
        QRect rect = table->visualRect(cash);
        rect.setTop(rect.center().y());
        const QImage drawn = table->viewport()->grab().toImage();
        const QColor orange = QColor::fromRgba(CellColour::orange);
        int painted = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                // The grabbed image may have more pixels than the widget has units. On a screen
                // with a scale of 2, x = 100 in the widget is pixel 200 in the image, hence the
                // scaling by the two widths and heights.
                const QColor p = drawn.pixelColor(x * drawn.width() / table->viewport()->width(),
                                                  y * drawn.height() / table->viewport()->height());
                // Adds up the differences of red, green and blue and accepts less than 24, which
                // lets slightly blended pixels count while other text colours stay out.
                if (qAbs(p.red() - orange.red()) + qAbs(p.green() - orange.green()) + qAbs(p.blue() - orange.blue())
                    < 24)
                    ++painted;
            }
        // A few pixels could be stray edges; more than 20 are needed to say that the words were
        // drawn.
        QVERIFY2(painted > 20, qPrintable(QStringLiteral("%1 orange pixels").arg(painted)));
    }

    // Rows all in one foreign currency, with every currency shown: the totals carry that
    // currency on the account statement and in the treasury, not pounds.
    void figuresOfOneForeignCurrency()
    {
        // Two dollar invoices are placed so that each screen sees one: the credit sale stands on
        // the client's account, the cash sale without a client goes to the treasury. The different
        // amounts, 50 and 100, would betray a mix-up.
        MoneySession s;
        await(ApiService::addClient(Records::client()));
        PublishingSalesInvoice dollars = Records::salesInvoice();
        dollars.id = QStringLiteral("inv-usd");
        // Without cash there is no receipt row and nothing goes through the treasury, so the
        // statement has this one row and a balance of 50.
        dollars.isCash = false;
        dollars.currencyName = QStringLiteral("USD");
        dollars.divideBy = 6; // 300 pounds: 50 dollars
        Records::workOutTotals(dollars);
        QCOMPARE(dollars.currencyNetTotal.value_or(0), 50.0);
        await(ApiService::saveSalesInvoice(dollars, dollars.items));
        // Dollars reach the treasury with the documents paid through it.
        PublishingSalesInvoice cashDollars = Records::salesInvoice();
        cashDollars.id = QStringLiteral("inv-usd-cash");
        cashDollars.number = 18;
        // Without a party the invoice stays off the client's statement, which is expected to have
        // exactly one row.
        cashDollars.partyId.reset();
        cashDollars.currencyName = QStringLiteral("USD");
        cashDollars.divideBy = 3; // 300 pounds: 100 dollars
        Records::workOutTotals(cashDollars);
        QCOMPARE(cashDollars.currencyNetTotal.value_or(0), 100.0);
        await(ApiService::saveSalesInvoice(cashDollars, cashDollars.items));

        auto *statement = s.open<PublishingClientTreasuryPage>();
        QVERIFY(statement);
        QTRY_COMPARE(statement->rows().size(), 1);
        QCOMPARE(statement->currencyBox()->currentText(), QStringLiteral("الكل"));
        QCOMPARE(figuresOf(statement->debitFigure(), statement->creditFigure(), statement->balanceFigure()),
                 (QStringList{"50 USD", "0 USD", "50 USD"}));
        // The cards' figures stand out from the program's text (which is sized in pixels).
        const int base = QFontInfo(QApplication::font()).pixelSize();
        for (QLabel *figure : {statement->debitFigure(), statement->creditFigure(), statement->balanceFigure()})
            QVERIFY2(QFontInfo(figure->font()).pixelSize() >= base * 1.25,
                     qPrintable(QString::number(QFontInfo(figure->font()).pixelSize())));

        auto *treasury = s.open<HouseTreasuryPage>();
        QVERIFY(treasury);
        QTRY_COMPARE(treasury->shownMovements().size(), 1);
        QCOMPARE(figuresOf(treasury->incomeFigure(), treasury->expenseFigure(), treasury->balanceFigure()),
                 (QStringList{"100 USD", "0 USD", "100 USD"}));
        // "الرصيد الحالي" is the largest of the three, caption and figure; the others are
        // larger than the program's text.
        const auto pixels = [](QWidget *w) { return QFontInfo(w->font()).pixelSize(); };
        QVERIFY(pixels(treasury->incomeFigure()) >= base * 1.2);
        QCOMPARE(pixels(treasury->expenseFigure()), pixels(treasury->incomeFigure()));
        QVERIFY(pixels(treasury->balanceFigure()) >= base * 1.5);
        // Compares the room that the labels ask for as well as their fonts; both figures are one
        // line here, so a larger height comes from the larger text.
        QVERIFY(treasury->balanceFigure()->sizeHint().height() > treasury->incomeFigure()->sizeHint().height());
        // A card does not expose its caption, so this takes the first other label under the same
        // parent. It depends on figure and caption sharing that parent, and gives nullptr when
        // there is no second label.
        const auto captionOf = [](QLabel *figure) {
            for (QLabel *l : figure->parentWidget()->findChildren<QLabel *>())
                if (l != figure) return l;
            return static_cast<QLabel *>(nullptr);
        };
        QCOMPARE(captionOf(treasury->balanceFigure())->text(), QStringLiteral("الرصيد الحالي"));
        QVERIFY(pixels(captionOf(treasury->balanceFigure())) > pixels(captionOf(treasury->incomeFigure())));
    }

    // Three movements, 250 pounds in, 100 dollars in and 40 dollars out, are totalled on screen
    // and on paper, first together, then for dollars, then for pounds. The printout must follow
    // the currency filter just as the cards do.
    void treasuryFiguresPerCurrency()
    {
        MoneySession s;
        RecordingPrintService printer;
        PrintService::setInstance(&printer);
        await(ApiService::addHouseTransaction(Records::houseTransaction())); // income 250, no currency
        // Dollars come and go with cash documents paid through the treasury.
        PublishingSalesInvoice dollarsIn = Records::salesInvoice();
        dollarsIn.partyId.reset();
        // 5000 pounds in and 2000 out, at 1/50: 100 and 40 dollars.
        dollarsIn.items = {Records::saleLine(QStringLiteral("l-in"), QStringLiteral("b-1"), 50, 100)};
        dollarsIn.currencyName = QStringLiteral("USD");
        dollarsIn.divideBy = 50;
        Records::workOutTotals(dollarsIn);
        QCOMPARE(dollarsIn.currencyNetTotal.value_or(0), 100.0);
        await(ApiService::saveSalesInvoice(dollarsIn, dollarsIn.items));
        PublishingPurchaseInvoice dollarsOut = Records::purchaseInvoice();
        dollarsOut.isCash = true;
        dollarsOut.paymentSource = QStringLiteral("treasury");
        // Quantity and line total are separate fields and are both changed, so that the line stays
        // consistent: 2000 pounds, which at 1/50 are 40 dollars. The invoice totals are worked out
        // from it afterwards.
        dollarsOut.items[0].quantity = 40;
        dollarsOut.items[0].total = 2000;
        dollarsOut.currencyName = QStringLiteral("USD");
        dollarsOut.divideBy = 50;
        Records::workOutTotals(dollarsOut);
        QCOMPARE(dollarsOut.currencyNetTotal.value_or(0), 40.0);
        await(ApiService::savePurchaseInvoice(dollarsOut, dollarsOut.items));
        auto *page = s.open<HouseTreasuryPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->shownMovements().size(), 3);
        // Pounds give 250 - 0 = 250 and dollars 100 - 40 = 60. The movement that names no currency
        // is counted as pounds.
        QCOMPARE(figuresOf(page->incomeFigure(), page->expenseFigure(), page->balanceFigure()),
                 (QStringList{"250 ج.م\n100 USD", "0 ج.م\n40 USD", "250 ج.م\n60 USD"}));
        QVERIFY(!page->clearButton()->isVisible());

        chooseText(page->currencyFilter(), QStringLiteral("USD"));
        QCOMPARE(page->shownMovements().size(), 2);
        QCOMPARE(figuresOf(page->incomeFigure(), page->expenseFigure(), page->balanceFigure()),
                 (QStringList{"100 USD", "40 USD", "60 USD"}));
        QVERIFY(page->clearButton()->isVisible());

        // The printout takes the chosen currency as the table does, and totals in it.
        clickThroughWindow(page->printButton());
        QTRY_COMPARE(printer.printed.size(), 1);
        const QString text = printedText(printer);
        // Extraction reorders the words of a line that mixes scripts: count words, not phrases.
        QCOMPARE(text.count(QStringLiteral("صافي")), 1);
        QVERIFY(text.contains(QStringLiteral("60.00USD")) || text.contains(QStringLiteral("USD60.00")));
        // Neither form of the pound amount may appear, the plain one or the one with its parts
        // swapped by the extraction. Testing for one alone could let the other slip through.
        QVERIFY(!text.contains(QStringLiteral("250.00")) && !text.contains(QStringLiteral("00.250")));
        QVERIFY(!text.contains(QStringLiteral("ج.م")));

        // With every currency shown it totals each currency.
        clickThroughWindow(page->clearButton());
        clickThroughWindow(page->printButton());
        // The same printer goes on recording, so the second job brings the count to 2 and is read
        // from index 1 below; printedText() would return the first one again.
        QTRY_COMPARE(printer.printed.size(), 2);
        PrintService::setInstance(nullptr);
        const QString all = TestSupport::compact(TestSupport::PdfReader(printer.printed.at(1).bytes).allText());
        QCOMPARE(all.count(QStringLiteral("صافي")), 2);
        QCOMPARE(all.count(QStringLiteral("الإيرادات")), 2);
        // Qt PDF gives a number beside Arabic letters with its digits reversed.
        QVERIFY2(all.contains(QStringLiteral("250.00")) || all.contains(QStringLiteral("00.250")), qPrintable(all));

        // The movement was saved without a currency and must still be found under pounds, or it
        // would vanish from both choices.
        chooseText(page->currencyFilter(), QStringLiteral("ج.م"));
        QCOMPARE(page->shownMovements().size(), 1);
        QCOMPARE(figuresOf(page->incomeFigure(), page->expenseFigure(), page->balanceFigure()),
                 (QStringList{"250 ج.م", "0 ج.م", "250 ج.م"}));
    }

    void failedWritesShowTheirReason_data()
    {
        // The names given here must match those in QFETCH, and the values of a row follow the
        // order of the columns. The four rows are the two screens crossed with save and delete. On
        // the treasury the reason also names the action that failed, on the bank it is the
        // server's answer alone.
        QTest::addColumn<bool>("bank");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("expected"); // the start of the red notice
        QTest::addColumn<QString>("reason"); // the failure, with the server's answer where the client keeps it
        QTest::newRow("treasury save") << false << true << "خطأ في الحفظ: "
                                       << "تعذر تعديل حركة الخزينة: السجل غير موجود";
        QTest::newRow("treasury delete") << false << false << "خطأ في الحذف: "
                                         << "تعذر حذف حركة الخزينة: السجل غير موجود";
        QTest::newRow("bank save") << true << true << "خطأ في الحفظ: "
                                   << "السجل غير موجود";
        QTest::newRow("bank delete") << true << false << "خطأ في الحذف: "
                                     << "السجل غير موجود";
    }
    // The record is removed on the server while its row is still on the screen, so the edit or
    // delete that follows is bound to be refused. The red notice must then give the reason, and
    // nothing that the user had may be lost.
    void failedWritesShowTheirReason()
    {
        QFETCH(bool, bank);
        QFETCH(bool, save);
        QFETCH(QString, expected);
        QFETCH(QString, reason);
        MoneySession s;
        // The movement goes from the server behind the screen's back: the write is refused.
        ListScreen *page = nullptr;
        // Each screen numbers its row actions in an enum of its own. Keeping the two numbers here
        // lets the second half of the test work on either page through ListScreen.
        int edit = 0, remove = 0;
        if (bank) {
            BankDirectTransaction deposit{.accountIdentity = QStringLiteral("misc"),
                                          .amount = 250,
                                          .date = QStringLiteral("2025-03-01 09:00"),
                                          .isRevenue = true,
                                          .statement = QStringLiteral("إيداع")};
            await(s.store()->addBankDirectTransaction(deposit));
            auto *bankPage = s.open<BankTransactionsPage>();
            QVERIFY(bankPage);
            QTRY_COMPARE(bankPage->shownRows().size(), 1);
            // The screen's opening loads end first: one answered after the removal would take
            // the row away before the user can press on it.
            QVERIFY(TestSupport::letRequestsFinish());
            // Deletes through ApiService and not the provider, which would learn of it and could
            // drop the row that the test is about to act on.
            await(ApiService::deleteBankDirectTransaction(bankPage->shownRows().at(0).referenceId));
            page = bankPage;
            edit = BankTransactionsPage::Edit;
            remove = BankTransactionsPage::Delete;
        } else {
            await(ApiService::addHouseTransaction(Records::houseTransaction()));
            auto *treasury = s.open<HouseTreasuryPage>();
            QVERIFY(treasury);
            QTRY_COMPARE(treasury->shownMovements().size(), 1);
            QVERIFY(TestSupport::letRequestsFinish());
            // "h-1" is the id of the movement that the builder made above.
            await(ApiService::deleteHouseTransaction(QStringLiteral("h-1")));
            page = treasury;
            edit = HouseTreasuryPage::Edit;
            remove = HouseTreasuryPage::Delete;
        }
        if (save) {
            page->triggerRowAction(0, edit);
            MovementDialog *dialog = waitForDialog<MovementDialog>();
            QVERIFY(dialog);
            dialog->amountField()->setText(QStringLiteral("300"));
            dialog->saveButton()->click();
            // Polled by its beginning, which says what failed, and then searched for the reason,
            // because the notice may have further wording around it.
            QTRY_VERIFY(snackText(page).startsWith(expected));
            QVERIFY(snackText(page).contains(reason));
            QCOMPARE(SnackBar::current(page)->kind(), SnackBar::Kind::Error);
            // Everything typed stays for another try.
            QVERIFY(openDialog<MovementDialog>() == dialog);
            QCOMPARE(dialog->amountField()->text(), QStringLiteral("300"));
            // The button must be usable again after the failure; the typed amount would be of
            // little use if it could not be sent once more.
            QVERIFY(dialog->saveButton()->isEnabled());
        } else {
            page->triggerRowAction(0, remove);
            ConfirmDialog *confirm = waitForDialog<ConfirmDialog>();
            QVERIFY(confirm);
            confirm->accept();
            QTRY_VERIFY(snackText(page).startsWith(expected));
            QVERIFY(snackText(page).contains(reason));
            QCOMPARE(SnackBar::current(page)->kind(), SnackBar::Kind::Error);
            // The delete was refused, so the row must still be there: removing it before the
            // server agreed would show a state that was never confirmed.
            QCOMPARE(page->table()->model()->rowCount(), 1);
        }
    }

    // A withdrawal with an expense account and no party: the account gives the statement and locks
    // it, the row shows the account, and opening the row again must find the same account from the
    // saved record.
    void bankWithdrawalOnAnExpenseAccount()
    {
        MoneySession s;
        Clock::setFixed(QDateTime(QDate(2025, 3, 1), QTime(9, 15)));
        auto *page = s.open<BankTransactionsPage>();
        QVERIFY(page);
        // The accounts are loaded apart from the bank rows. The dialog's account box is examined
        // as soon as it opens, so they have to be there beforehand.
        QTRY_VERIFY(!s.app->accountingProvider()->accounts().isEmpty());
        clickThroughWindow(page->withdrawalButton());
        MovementDialog *dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        // Expense accounts whose code begins with 6 only: the cost of goods (5101) is not offered.
        QCOMPARE(dialog->accountBox()->findText(QStringLiteral("تكلفة البضاعة المباعة")), -1);
        chooseText(dialog->accountBox(), QStringLiteral("مصروفات عامة"));
        // The statement takes the name of the account and cannot be typed over while that account
        // is chosen.
        QCOMPARE(dialog->statementField()->text(), QStringLiteral("مصروفات عامة"));
        QVERIFY(dialog->statementField()->isReadOnly());
        dialog->amountField()->setText(QStringLiteral("300"));
        dialog->saveButton()->click();
        QTRY_COMPARE(page->shownRows().size(), 1);
        // Collects the row in one list so that a single comparison covers it. An outgoing movement
        // has "-" in the deposit column and its amount, without a currency, in the withdrawal
        // column.
        const QStringList shown{cell(page, 0, BankTransactionsPage::Type),
                                cell(page, 0, BankTransactionsPage::Party),
                                cell(page, 0, BankTransactionsPage::Side),
                                cell(page, 0, BankTransactionsPage::AccountName),
                                cell(page, 0, BankTransactionsPage::Statement),
                                cell(page, 0, BankTransactionsPage::Deposit),
                                cell(page, 0, BankTransactionsPage::Withdrawal)};
        QCOMPARE(shown, (QStringList{"سحب بنكى", "معاملة عامة", "دائن", "مصروفات عامة", "مصروفات عامة", "-", "300"}));
        // Nothing came in, so the balance is 0 - 300 = -300, written between isolate marks like
        // the other negative figures.
        QCOMPARE(figuresOf(page->depositsFigure(), page->withdrawalsFigure(), page->balanceFigure()),
                 (QStringList{"0 ج.م", "300 ج.م", "\u2066-300\u2069 ج.م"}));
        QVERIFY(!page->isRowLocked(0));

        // Opened again, it is an expense with its account, the statement still locked; a
        // client unlocks it.
        page->triggerRowAction(0, BankTransactionsPage::Edit);
        dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        // An expense account does not count as a party, so the kind is general while the account
        // is recognised separately.
        QCOMPARE(dialog->partyKind(), MovementDialog::PartyKind::General);
        QVERIFY(dialog->chosenAccount());
        QCOMPARE(dialog->chosenAccount()->name, QStringLiteral("مصروفات عامة"));
        QVERIFY(dialog->statementField()->isReadOnly());
        // The lock comes from the chosen account; changing the kind to client must release it,
        // since the statement now concerns a person's payment.
        dialog->partyKindBox()->setCurrentIndex(1);
        QVERIFY(!dialog->statementField()->isReadOnly());
    }

    // Choosing "—" again in the bank dialog takes back the client or the expense account
    // chosen before: neither is saved, the statement filled in from it gives way to what it
    // replaced, and the statement is free again.
    void bankDashTakesBackTheChoiceMadeBefore_data()
    {
        QTest::addColumn<bool>("account"); // the expense account; else the client
        QTest::newRow("client") << false;
        QTest::newRow("expense account") << true;
    }
    void bankDashTakesBackTheChoiceMadeBefore()
    {
        // The same course runs for a client in the deposit dialog and for an account in the
        // withdrawal dialog: choose and take back with nothing typed, then again with a typed
        // statement, and at last save a text unrelated to either.
        QFETCH(bool, account);
        MoneySession s;
        Clock::setFixed(QDateTime(QDate(2025, 3, 1), QTime(9, 15)));
        await(ApiService::addClient(Records::client(QStringLiteral("c-nour"), QStringLiteral("Nour"))));
        // The code begins with 6, which is what makes the dialog offer the account. A second
        // expense account is needed because the default one could not show whether a choice had
        // really been taken back.
        Account transport;
        transport.id = QStringLiteral("transport");
        transport.code = QStringLiteral("6102");
        transport.name = QStringLiteral("مصروفات نقل");
        transport.type = AccountType::expense;
        await(ApiService::addAccount(transport));
        auto *page = s.open<BankTransactionsPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->clientFilter()->count(), 2);
        // Looks for this particular account and not merely for a filled list, as the accounts
        // could have been loaded without it.
        const auto offersTransport = [&s] {
            for (const Account &a : s.app->accountingProvider()->accounts())
                if (a.id == QLatin1String("transport")) return true;
            return false;
        };
        QTRY_VERIFY(offersTransport());

        clickThroughWindow(account ? page->withdrawalButton() : page->depositButton());
        MovementDialog *dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        if (account) {
            chooseText(dialog->accountBox(), QStringLiteral("مصروفات نقل"));
            QVERIFY(dialog->statementField()->isReadOnly());
            QCOMPARE(dialog->statementField()->text(), QStringLiteral("مصروفات نقل"));
            // Index 0 is the "—" entry. The lock must go along with the account that had set it.
            dialog->accountBox()->setCurrentIndex(0);
            QVERIFY(!dialog->statementField()->isReadOnly());
        } else {
            dialog->partyKindBox()->setCurrentIndex(1);
            dialog->clientBox()->setCurrentIndex(1);
            QCOMPARE(dialog->statementField()->text(), QStringLiteral("تحصيل بنكي من Nour"));
            dialog->clientBox()->setCurrentIndex(0);
        }
        // Nothing had been typed before the choice, so what comes back is an empty statement and
        // not the filled-in words.
        QCOMPARE(dialog->statementField()->text(), QString());
        // A statement typed over the filled-in one stays when the choice is taken back.
        TestSupport::typeText(dialog->statementField(), QStringLiteral("دفعة"));
        if (account) {
            chooseText(dialog->accountBox(), QStringLiteral("مصروفات نقل"));
            // An account replaces even a typed statement while it is chosen; the typed words are
            // kept aside and return in the next step.
            QCOMPARE(dialog->statementField()->text(), QStringLiteral("مصروفات نقل"));
            dialog->accountBox()->setCurrentIndex(0);
            QCOMPARE(dialog->statementField()->text(), QStringLiteral("دفعة"));
        } else {
            dialog->clientBox()->setCurrentIndex(1);
            // Selecting first makes the typing replace the words filled in from the client. They
            // are now the user's own, so taking the client back must leave them alone.
            dialog->statementField()->selectAll();
            TestSupport::typeText(dialog->statementField(), QStringLiteral("دفعة مقدمة"));
            dialog->clientBox()->setCurrentIndex(0);
            QCOMPARE(dialog->statementField()->text(), QStringLiteral("دفعة مقدمة"));
        }
        // Checked in the dialog as well as in the saved row: a party or account left behind here
        // would be saved with the movement although the box shows "—".
        QVERIFY(!dialog->chosenParty());
        QVERIFY(!dialog->chosenAccount());
        dialog->statementField()->selectAll();
        TestSupport::typeText(dialog->statementField(), QStringLiteral("نثريات"));
        TestSupport::typeText(dialog->amountField(), QStringLiteral("75"));
        dialog->saveButton()->click();
        QTRY_COMPARE(page->shownRows().size(), 1);
        QCOMPARE(cell(page, 0, BankTransactionsPage::Statement), QStringLiteral("نثريات"));
        if (account) {
            // With the account taken back the movement falls to the general expense account and
            // not to the transport account chosen earlier.
            QCOMPARE(cell(page, 0, BankTransactionsPage::AccountName), QStringLiteral("مصروفات عامة"));
        } else {
            // The kind is still client although nobody is chosen, so the row shows the general
            // word for a client and the clients' account, without the name of the one taken back.
            QCOMPARE(cell(page, 0, BankTransactionsPage::Party), QStringLiteral("عميل"));
            QCOMPARE(cell(page, 0, BankTransactionsPage::AccountName), QStringLiteral("العملاء"));
        }
    }

    // A supplier that shares a client's name is not that client: the bank's party filters go
    // by the party itself.
    void bankPartyFiltersGoByTheParty()
    {
        // A client and a supplier with one and the same name have different ids, and one movement
        // each: 100 received and 40 paid. A filter that compared names would show both rows for
        // either choice.
        MoneySession s;
        await(ApiService::addClient(Records::client(QStringLiteral("c-hilal"), QStringLiteral("دار الهلال"))));
        await(ApiService::addClient(Records::client(QStringLiteral("s-hilal"), QStringLiteral("دار الهلال"), true)));
        const BankDirectTransaction received{.accountIdentity = QStringLiteral("client"),
                                             .amount = 100,
                                             .clientId = QStringLiteral("c-hilal"),
                                             .date = QStringLiteral("2025-03-01 09:00"),
                                             .isRevenue = true,
                                             .statement = QStringLiteral("تحصيل")};
        const BankDirectTransaction paid{.accountIdentity = QStringLiteral("supplier"),
                                         .amount = 40,
                                         .clientId = QStringLiteral("s-hilal"),
                                         .date = QStringLiteral("2025-03-02 09:00"),
                                         .isRevenue = false,
                                         .statement = QStringLiteral("سداد")};
        await(s.store()->addBankDirectTransaction(received));
        await(s.store()->addBankDirectTransaction(paid));
        auto *page = s.open<BankTransactionsPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->shownRows().size(), 2);
        QTRY_COMPARE(page->clientFilter()->count(), 2);
        QTRY_COMPARE(page->supplierFilter()->count(), 2);

        page->clientFilter()->setCurrentIndex(1);
        QCOMPARE(page->table()->model()->rowCount(), 1);
        QCOMPARE(cell(page, 0, BankTransactionsPage::Deposit), QStringLiteral("100"));
        QCOMPARE(figuresOf(page->depositsFigure(), page->withdrawalsFigure(), page->balanceFigure()),
                 (QStringList{"100 ج.م", "0 ج.م", "100 ج.م"}));
        // The client filter is not reset first. Were both filters in force together no row could
        // pass, as no movement belongs to both parties; the one row of 40 shows that choosing a
        // supplier takes the place of the client.
        page->supplierFilter()->setCurrentIndex(1);
        QCOMPARE(page->table()->model()->rowCount(), 1);
        QCOMPARE(cell(page, 0, BankTransactionsPage::Withdrawal), QStringLiteral("40"));
    }

    // Negative figures of the client statement, the treasury and the bank read as on the
    // accounting screens: the one signed form (a left-to-right mark, the minus, the digits),
    // whose minus is drawn in front of the digits in a right-to-left line.
    void negativeFiguresReadInTheSignedForm()
    {
        // The three screens are brought to a negative balance by different routes: the statement
        // to 0 - 250 = -250, the treasury to 250 - 400 = -150 and the bank to 0 - 300 = -300. The
        // texts are checked first, then how they are drawn.
        MoneySession s;
        Clock::setFixed(QDateTime(QDate(2025, 3, 1), QTime(9, 15)));
        await(ApiService::addClient(Records::client()));
        // 250 received from the client with no invoice, 400 paid out of the treasury, 300 drawn
        // from the bank.
        HouseTransaction receipt = Records::houseTransaction();
        // Both the id and the name of the client are set, so that the receipt lands on the
        // client's statement as a credit with no debit against it.
        receipt.clientId = QStringLiteral("cl-1");
        receipt.clientName = QStringLiteral("مكتبة النور");
        await(s.store()->addHouseTransaction(receipt));
        HouseTransaction rent = Records::houseTransaction();
        rent.id = QStringLiteral("h-rent");
        rent.type = QStringLiteral("مصاريف");
        rent.amount = 400;
        rent.clientName.reset();
        rent.description = QStringLiteral("إيجار");
        await(s.store()->addHouseTransaction(rent));
        await(s.store()->addBankDirectTransaction({.accountIdentity = QStringLiteral("expense"),
                                                   .amount = 300,
                                                   .date = QStringLiteral("2025-01-03 10:30"),
                                                   .isRevenue = false,
                                                   .statement = QStringLiteral("سحب")}));
        // Gathers the balance labels while the screens are opened one after another and measures
        // them together at the end. The first labels must therefore outlive the opening of the
        // next screens.
        QList<std::pair<QLabel *, QString>> shown;
        auto *statement = s.open<PublishingClientTreasuryPage>();
        QVERIFY(statement);
        QTRY_COMPARE(statement->rows().size(), 1);
        QCOMPARE(statement->balanceFigure()->text(), QStringLiteral("\u2066-250\u2069 ج.م"));
        shown.append({statement->balanceFigure(), QStringLiteral("client statement")});
        auto *treasury = s.open<HouseTreasuryPage>();
        QVERIFY(treasury);
        QTRY_COMPARE(treasury->shownMovements().size(), 2);
        QCOMPARE(treasury->balanceFigure()->text(), QStringLiteral("\u2066-150\u2069 ج.م"));
        shown.append({treasury->balanceFigure(), QStringLiteral("treasury")});
        auto *bank = s.open<BankTransactionsPage>();
        QVERIFY(bank);
        QTRY_COMPARE(bank->shownRows().size(), 1);
        QCOMPARE(bank->balanceFigure()->text(), QStringLiteral("\u2066-300\u2069 ج.م"));
        shown.append({bank->balanceFigure(), QStringLiteral("bank")});
        // The currency stays where a positive figure has it, left of the digits.
        QVERIFY(currencyLeftOfDigits(QStringLiteral("558 ج.م"), shown.at(0).first->font()));
        // Four things must hold for each label: it runs right to left, its minus is drawn left of
        // the digits, its currency left of those, and its text still counts as right to left
        // despite the marks around the number.
        for (const auto &[label, where] : shown)
            QVERIFY2(label->layoutDirection() == Qt::RightToLeft && minusBeforeDigits(label->text(), label->font())
                         && currencyLeftOfDigits(label->text(), label->font()) && label->text().isRightToLeft(),
                     qPrintable(where + QStringLiteral(": ") + label->text()));
        // The accounting screens' form, drawn the same way, and the fault it mends.
        QVERIFY(minusBeforeDigits(Money::signedFixed(-10, 0) + QStringLiteral(" ج.م"), shown.at(0).first->font()));
        // A plain minus must fail the same measurement. Without this line the checks above would
        // prove little, since a helper that gave true for everything would satisfy them.
        QVERIFY(!minusBeforeDigits(QStringLiteral("-10 ج.م"), shown.at(0).first->font()));
    }

    // Taking the client back in a movement dialog, by "—" or by "معاملة عامة", takes back the
    // statement filled in from it: the movement is saved with no party and none of the
    // client's wording, and the client's filter does not list it.
    void takenBackClientTakesItsWordingBack_data()
    {
        // Three rows and not four: taking back the client by the dash in the bank dialog is
        // already covered by the client row of bankDashTakesBackTheChoiceMadeBefore.
        QTest::addColumn<bool>("bank");
        QTest::addColumn<bool>("byKind"); // else by "—"
        QTest::newRow("treasury, dash") << false << false;
        QTest::newRow("treasury, general") << false << true;
        QTest::newRow("bank, general") << true << true;
    }
    void takenBackClientTakesItsWordingBack()
    {
        QFETCH(bool, bank);
        QFETCH(bool, byKind);
        MoneySession s;
        Clock::setFixed(QDateTime(QDate(2025, 3, 1), QTime(9, 15)));
        await(ApiService::addClient(Records::client(QStringLiteral("c-nour"), QStringLiteral("Nour"))));
        // The two screens are different classes, so what the common part needs is stored here: the
        // page as a ListScreen, and its client filter.
        ListScreen *page = nullptr;
        QComboBox *clientFilter = nullptr;
        if (bank) {
            auto *screen = s.open<BankTransactionsPage>();
            QVERIFY(screen);
            QTRY_COMPARE(screen->clientFilter()->count(), 2);
            clickThroughWindow(screen->depositButton());
            page = screen;
            clientFilter = screen->clientFilter();
        } else {
            auto *screen = s.open<HouseTreasuryPage>();
            QVERIFY(screen);
            QTRY_COMPARE(screen->clientFilter()->count(), 2);
            clickThroughWindow(screen->incomeButton());
            page = screen;
            clientFilter = screen->clientFilter();
        }
        MovementDialog *dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        dialog->partyKindBox()->setCurrentIndex(1);
        dialog->clientBox()->setCurrentIndex(1);
        // The treasury and the bank begin this statement differently but end it alike, so
        // comparing the ending serves both. It also makes sure that there is wording to take back
        // before the next step.
        QVERIFY(dialog->statementField()->text().endsWith(QStringLiteral("من Nour")));
        if (byKind)
            dialog->partyKindBox()->setCurrentIndex(0);
        else
            dialog->clientBox()->setCurrentIndex(0);
        QCOMPARE(dialog->statementField()->text(), QString());
        QVERIFY(!dialog->chosenParty());
        TestSupport::typeText(dialog->amountField(), QStringLiteral("120"));
        dialog->saveButton()->click();
        QTRY_VERIFY(!openDialog<MovementDialog>());
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);
        // The columns come from two different enums, so they are turned into int to give both
        // branches of the conditional one type.
        const int statementColumn = bank ? int(BankTransactionsPage::Statement) : int(HouseTreasuryPage::Statement);
        const int partyColumn = bank ? int(BankTransactionsPage::Party) : int(HouseTreasuryPage::Party);
        QVERIFY2(!cell(page, 0, statementColumn).contains(QStringLiteral("Nour")),
                 qPrintable(cell(page, 0, statementColumn)));
        QCOMPARE(cell(page, 0, partyColumn), QStringLiteral("معاملة عامة"));
        // With its statement empty again the treasury movement is saved under the default wording,
        // just as if no client had ever been chosen.
        if (!bank) QCOMPARE(cell(page, 0, statementColumn), QStringLiteral("إيراد خزينة"));
        // The filter must not list the movement, which shows that the client's id was dropped
        // along with the name in the text.
        chooseText(clientFilter, QStringLiteral("Nour"));
        QCOMPARE(page->table()->model()->rowCount(), 0);
    }

    // An open statement shows a movement that another screen's save put on the party's
    // account, without its refresh button.
    void clientStatementFollowsWhatIsSavedElsewhere_data()
    {
        // The first column chooses the way of saving in the test body, the second is the type
        // expected in the row. A receipt has the same type whether it came through the treasury or
        // the bank.
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("type");
        QTest::newRow("sales invoice") << "invoice"
                                       << "فاتورة مبيعات";
        QTest::newRow("treasury receipt") << "treasury"
                                          << "قبض";
        QTest::newRow("bank receipt") << "bank"
                                      << "قبض";
    }
    void clientStatementFollowsWhatIsSavedElsewhere()
    {
        QFETCH(QString, saved);
        QFETCH(QString, type);
        MoneySession s;
        await(ApiService::addClient(Records::client()));
        auto *page = s.open<PublishingClientTreasuryPage>();
        QVERIFY(page);
        // The statement is known to be empty before the save, so a row that appears later can only
        // have come from it.
        QTRY_VERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->rows().size(), 0);

        if (saved == QLatin1String("invoice")) {
            PublishingSalesInvoice invoice = Records::salesInvoice();
            // A credit sale gives a single row; a cash sale would bring its receipt too and make
            // the count 2.
            invoice.isCash = false;
            // Saved through the provider, as another screen would do it. A direct ApiService call
            // would leave the open statement with no way of noticing.
            await(s.store()->addPublishingInvoice(invoice));
        } else if (saved == QLatin1String("treasury")) {
            HouseTransaction receipt = Records::houseTransaction();
            receipt.clientId = QStringLiteral("cl-1");
            receipt.clientName = QStringLiteral("مكتبة النور");
            await(s.store()->addHouseTransaction(receipt));
        } else {
            await(s.store()->addBankDirectTransaction({.accountIdentity = QStringLiteral("client"),
                                                       .amount = 250,
                                                       .clientId = QStringLiteral("cl-1"),
                                                       .date = QStringLiteral("2025-01-02 10:30"),
                                                       .isRevenue = true,
                                                       .statement = QStringLiteral("تحصيل")}));
        }
        // The refresh button is not pressed in this test; the polling gives the statement time to
        // fetch the new movement by itself.
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(cell(page, 0, PartyStatementPage::Type), type);
        QCOMPARE(cell(page, 0, PartyStatementPage::Party), QStringLiteral("مكتبة النور"));
        QVERIFY(!page->emptyLabel()->isVisible());
    }

    // An invoice saved while no statement is open shows when the statement is opened next,
    // without pressing refresh.
    void clientStatementOpenedAfterAnInvoiceShowsIt()
    {
        // The provider is loaded before the invoice is saved, so it has party movements that are
        // out of date when the page opens. The page has to fetch them itself and must not take the
        // empty list for the truth.
        MoneySession s;
        await(ApiService::addClient(Records::client()));
        await(s.store()->init());
        PublishingSalesInvoice invoice = Records::salesInvoice();
        invoice.isCash = false;
        await(s.store()->addPublishingInvoice(invoice));
        QVERIFY(s.store()->clientTransactions().isEmpty()); // the save reads the invoices, not the movements
        auto *page = s.open<PublishingClientTreasuryPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->rows().size(), 1);
        QCOMPARE(cell(page, 0, PartyStatementPage::Type), QStringLiteral("فاتورة مبيعات"));
        QCOMPARE(figuresOf(page->debitFigure(), page->creditFigure(), page->balanceFigure()),
                 (QStringList{"300 ج.م", "0 ج.م", "300 ج.م"}));
    }

    // The treasury and bank dialogs: as wide as the program's form dialogs, a filled save
    // button in the colour of its add button, and an empty or zero amount refused with a
    // reason under the field.
    void movementDialogsRefuseAMissingAmount_data()
    {
        // `incoming` chooses between the two add buttons of a screen, and `fill` is the colour
        // that the save button of the dialog must have, written in lower case because
        // QColor::name() gives it so.
        QTest::addColumn<bool>("bank");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<QString>("fill");
        QTest::newRow("treasury income") << false << true << "#2e7d32";
        QTest::newRow("treasury expense") << false << false << "#c62828";
        QTest::newRow("bank deposit") << true << true << "#1976d2";
        QTest::newRow("bank withdrawal") << true << false << "#d81b60";
    }
    void movementDialogsRefuseAMissingAmount()
    {
        QFETCH(bool, bank);
        QFETCH(bool, incoming);
        QFETCH(QString, fill);
        MoneySession s;
        QPushButton *add = nullptr;
        // The two screens save into different lists of the provider. The function lets the last
        // line ask for the count without knowing which screen is open; it is called while the
        // session still exists, so capturing by reference holds.
        std::function<int()> saved;
        if (bank) {
            auto *page = s.open<BankTransactionsPage>();
            QVERIFY(page);
            add = incoming ? page->depositButton() : page->withdrawalButton();
            saved = [&s] { return int(s.store()->bankTransactions().size()); };
        } else {
            auto *page = s.open<HouseTreasuryPage>();
            QVERIFY(page);
            add = incoming ? page->incomeButton() : page->expenseButton();
            saved = [&s] { return int(s.store()->houseTransactions().size()); };
        }
        clickThroughWindow(add);
        MovementDialog *dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        // Widths and colours are read next, and they mean nothing until the dialog has been shown
        // and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY2(dialog->width() >= 420, qPrintable(QString::number(dialog->width())));
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // Labels that are hidden or empty have nothing to cut off, and those that wrap may
            // rightly be narrower than their text on one line. The others must have room for the
            // whole text.
            if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
            QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
        }
        QPushButton *save = dialog->saveButton();
        const QImage face = save->grab().toImage();
        // Takes two points of the button's face near its edges, at the middle of the top and the
        // middle of the left side, to stay clear of the words in the centre. Both must have the
        // fill colour, so a button with only a coloured frame would fail.
        QCOMPARE(face.pixelColor(face.width() / 2, 4).name(), fill);
        QCOMPARE(face.pixelColor(12, face.height() / 2).name(), fill);

        clickThroughWindow(save);
        QTRY_VERIFY(dialog->amountBox()->errorLabel()->isVisible());
        // An empty field and a zero have different messages, so the user learns whether something
        // is missing or wrong. The dialog must stay open in both cases.
        QCOMPARE(dialog->amountBox()->errorLabel()->text(), QStringLiteral("يرجى إدخال المبلغ"));
        QVERIFY(openDialog<MovementDialog>() == dialog);
        TestSupport::typeText(dialog->amountField(), QStringLiteral("0"));
        QVERIFY(!dialog->amountBox()->errorLabel()->isVisible()); // typing clears it
        clickThroughWindow(save);
        QTRY_COMPARE(dialog->amountBox()->errorLabel()->text(), QStringLiteral("المبلغ يجب أن يكون أكبر من صفر"));
        QVERIFY(dialog->amountBox()->errorLabel()->isVisible());
        QTest::qWait(100);
        QVERIFY(openDialog<MovementDialog>() == dialog);
        // Counts what the provider holds, since a dialog that stayed open does not alone prove
        // that nothing was saved behind it. The wait of 100 ms before it gives a wrong save time
        // to arrive.
        QCOMPARE(saved(), 0);
    }

    // Follows the wording of the filters on three screens that differ in detail: the prompts
    // inside the date fields, slashes or dashes in a chosen day, and when the clear button comes
    // up.
    void filterTextsAsTheScreensShowThem()
    {
        MoneySession s;
        auto *clients = s.open<PublishingClientTreasuryPage>();
        QVERIFY(clients);
        // The client screen's words stand inside its controls until something is chosen.
        QCOMPARE(clients->partyBox()->currentText(), QString());
        QCOMPARE(clients->partyBox()->placeholderText(), QStringLiteral("تصفية حسب العميل"));
        QCOMPARE(clients->partyBox()->itemText(0), QStringLiteral("عرض جميع العملاء"));
        QCOMPARE(clients->filterBar()->fromField()->text(), QStringLiteral("من تاريخ"));
        QCOMPARE(clients->filterBar()->toField()->text(), QStringLiteral("إلى تاريخ"));
        clients->filterBar()->fromField()->setDay(QDate(2025, 1, 3));
        QCOMPARE(clients->filterBar()->fromField()->text(), QStringLiteral("2025/01/03"));

        auto *suppliers = s.open<PublishingSupplierAccountsPage>();
        QVERIFY(suppliers);
        QCOMPARE(suppliers->filterBar()->fromField()->text(), QStringLiteral("اختر"));
        suppliers->filterBar()->toField()->setDay(QDate(2025, 1, 3));
        // The same day reads with dashes here and with slashes on the client screen, so the format
        // belongs to the screen and not to the field.
        QCOMPARE(suppliers->filterBar()->toField()->text(), QStringLiteral("2025-01-03"));
        // The supplier screen's calendars open on today whatever day is chosen.
        QCalendarWidget *calendar = TestSupport::openDayPicker(suppliers->filterBar()->toField());
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), Clock::today());
        TestSupport::dismissDayPicker(calendar);
        QTRY_VERIFY(!calendar->isVisible());
        // Closing the calendar without a choice must leave the filter as it was, although the
        // calendar had today selected and not the filter's day.
        QCOMPARE(suppliers->filterBar()->toField()->day(), std::optional<QDate>(QDate(2025, 1, 3)));
        QVERIFY(suppliers->clearButton()->isVisible());

        auto *treasury = s.open<HouseTreasuryPage>();
        QVERIFY(treasury);
        QCOMPARE(treasury->filterBar()->toField()->text(), QStringLiteral("إلى تاريخ"));
        QVERIFY(!treasury->clearButton()->isVisible());
        treasury->filterBar()->toField()->setDay(QDate(2025, 1, 3));
        QCOMPARE(treasury->filterBar()->toField()->text(), QStringLiteral("2025/01/03"));
        QVERIFY(treasury->clearButton()->isVisible());
        // Clearing has to bring the prompt back into the field and hide the button again, as there
        // is nothing left to clear.
        clickThroughWindow(treasury->clearButton());
        QCOMPARE(treasury->filterBar()->toField()->text(), QStringLiteral("إلى تاريخ"));
        QVERIFY(!treasury->clearButton()->isVisible());
    }

    void refusedWithTheActionsLabel_data()
    {
        QTest::addColumn<bool>("bank");
        QTest::addColumn<QString>("label");
        QTest::newRow("treasury") << false << "إضافة معاملة خزينة";
        QTest::newRow("bank") << true << "إضافة معاملة بنكية";
    }
    void refusedWithTheActionsLabel()
    {
        QFETCH(bool, bank);
        QFETCH(QString, label);
        MoneySession s;
        // The user may look at both screens but has no right to add movements. Without the viewing
        // rights the screens would not be the thing under test; the refusal has to come from the
        // add button.
        s.becomeEditor({QStringLiteral("view_bank"), QStringLiteral("view_house_treasury")});
        QPushButton *add = nullptr;
        if (bank) {
            auto *page = s.open<BankTransactionsPage>();
            QVERIFY(page);
            add = page->depositButton();
        } else {
            auto *page = s.open<HouseTreasuryPage>();
            QVERIFY(page);
            add = page->incomeButton();
        }
        clickThroughWindow(add);
        QDialog *refusal = nullptr;
        // The assignment sits inside the polled condition, so the search is repeated until a
        // dialog turns up and the pointer is ready for the checks that follow.
        QTRY_VERIFY((refusal = openDialog<QDialog>()) != nullptr);
        QCOMPARE(refusal->objectName(), QStringLiteral("PermissionDeniedDialog"));
        // The label of the refused action stands in the middle of a fixed sentence, which is why
        // the data rows hold the label alone.
        QCOMPARE(refusal->findChild<QLabel *>(QStringLiteral("DialogText"))->text(),
                 QStringLiteral("ليس لديك صلاحية ") + label + QStringLiteral(".\nيرجى التواصل مع مدير النظام."));
        // The refusal must come in place of the entry dialog, not on top of it.
        QVERIFY(!openDialog<MovementDialog>());
    }
};

// The class has Q_OBJECT and is defined in this source file, so its moc code is included below,
// after the full definition; without it the meta-object that Qt Test uses to find the slots would
// be missing.
PUBLISHING_TEST(MoneyScreensTest)
#include "money_screens_test.moc"
