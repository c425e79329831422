// The statements, the house treasury and the bank screen against the in-process server,
// driven through their widgets: settlement rows and cards, single date bounds, the treasury's
// add (refusing amounts not above 0), locked rows, delete and the party filter by id, bank
// deposits and withdrawals with their statement rows, edit and delete of "bank_" rows only,
// printing under each job name, and refusals naming the action.
#include "shell/shell_fixture.h"

#include "domain/clock.h"
#include "platform/print/print_service.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/parties/publishing_client_treasury_page.h"
#include "screens/parties/publishing_supplier_accounts_page.h"
#include "screens/treasury/bank_transactions_page.h"
#include "screens/treasury/house_treasury_page.h"
#include "support/local_server.h"
#include "support/pdf_test_util.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace ShellTest;
using TestSupport::LocalServer;
using TestSupport::await;
namespace Records = TestSupport::Records;

namespace {
void clickThroughWindow(QWidget *target)
{
    QWidget *window = target->window();
    const QPoint pos = target->mapTo(window, target->rect().center());
    QWidget *hit = window->childAt(pos);
    QVERIFY2(hit, "nothing under the widget");
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, pos));
}

QString snackText(QWidget *page)
{
    SnackBar *bar = SnackBar::current(page);
    return bar ? bar->text() : QString();
}

QString cell(ListScreen *page, int row, int column)
{
    return page->table()->model()->index(row, column).data().toString();
}

int rowWithText(ListScreen *page, int column, const QString &text)
{
    for (int r = 0; r < page->table()->model()->rowCount(); ++r)
        if (cell(page, r, column) == text) return r;
    return -1;
}

struct Session
{
    LocalServer server;
    Environment env;
    MyApp *app = nullptr;

    Session()
    {
        env.saveServer(server.apiBase());
        app = &env.startWith([] { return new QWidget; });
        await(app->userProvider()->login(LocalServer::adminUsername(), LocalServer::adminPassword()));
    }
    void becomeEditor(const QStringList &keys)
    {
        await(ApiService::addUser(AppUser(QStringLiteral("u-editor"), QStringLiteral("editor"),
                                          QStringLiteral("editor-password-1"), QStringLiteral("محرر"),
                                          QStringLiteral("editor"), true, keys)));
        app->userProvider()->logout();
        await(app->userProvider()->login(QStringLiteral("editor"), QStringLiteral("editor-password-1")));
    }
    template <typename Page>
    Page *open()
    {
        auto *page = new Page;
        app->navigator()->replace(page);
        PublishingProvider *store = app->publishingProvider();
        if (!QTest::qWaitFor([&] { return !store->isLoading(); }, 10000)) return nullptr;
        app->window()->activateWindow();
        return page;
    }
    PublishingProvider *store() { return app->publishingProvider(); }
};
} // namespace

class MoneyScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        closeAllDialogs();
        Clock::reset();
    }

    void clientStatementAddsTheSettlementRowAndPrints()
    {
        Session s;
        RecordingPrintService printer;
        PrintService::setInstance(&printer);
        await(ApiService::addClient(Records::client()));
        await(ApiService::saveSalesInvoice(Records::salesInvoice(), {})); // 300 cash into the treasury
        auto *page = s.open<PublishingClientTreasuryPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->rows().size(), 2);
        QCOMPARE(page->rows().at(0).type, QStringLiteral("فاتورة مبيعات"));
        QCOMPARE(page->rows().at(1).id, QStringLiteral("virtual_receipt_inv-1"));
        QCOMPARE(cell(page, 0, PartyStatementPage::Party), QStringLiteral("مكتبة النور"));
        QCOMPARE(cell(page, 0, PartyStatementPage::Amount), QStringLiteral("300 ج.م\n(خزينة)"));
        QCOMPARE(cell(page, 1, PartyStatementPage::Amount), QStringLiteral("300 ج.م"));
        QCOMPARE(page->debitFigure()->text(), QStringLiteral("300 ج.م"));
        QCOMPARE(page->creditFigure()->text(), QStringLiteral("300 ج.م"));
        QCOMPARE(page->balanceFigure()->text(), QStringLiteral("0 ج.م"));
        QVERIFY(!page->clearButton()->isVisible());

        // A from day alone applies: the invoice of 2 January goes.
        page->filterBar()->fromField()->setDay(QDate(2025, 1, 3));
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
        const QString text = TestSupport::compact(TestSupport::PdfReader(printer.printed.at(0).bytes).allText());
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("كافة العملاء"))));
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("تحصيل فاتورة مبيعات"))));
    }

    void houseTreasuryAddsFiltersByPartyAndDeletes()
    {
        Session s;
        Clock::setFixed(QDateTime(QDate(2025, 2, 1), QTime(14, 40)));
        await(ApiService::addClient(Records::client(QStringLiteral("c-nour"), QStringLiteral("Nour"))));
        await(ApiService::addClient(Records::client(QStringLiteral("c-books"), QStringLiteral("Nour Books"))));
        auto *page = s.open<HouseTreasuryPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->clientFilter()->count(), 3);
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا توجد معاملات في الخزينة"));

        clickThroughWindow(page->incomeButton());
        MovementDialog *dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("إضافة إيراد خزينة"));
        QCOMPARE(dialog->day(), QDate(2025, 2, 1));
        dialog->amountField()->setText(QStringLiteral("0"));
        dialog->saveButton()->click();
        QTest::qWait(100);
        QVERIFY(openDialog<MovementDialog>() == dialog); // nothing sent, the dialog stays
        dialog->amountField()->setText(QStringLiteral("1500"));
        dialog->partyKindBox()->setCurrentIndex(1);
        dialog->clientBox()->setCurrentIndex(1); // "Nour"
        QCOMPARE(dialog->statementField()->text(), QStringLiteral("تحصيل من Nour"));
        dialog->saveButton()->click();
        QTRY_VERIFY(!openDialog<MovementDialog>());
        QTRY_COMPARE(snackText(page), QStringLiteral("تم حفظ المعاملة بنجاح"));
        QTRY_COMPARE(page->shownMovements().size(), 1);
        QCOMPARE(page->shownMovements().at(0).date, QStringLiteral("2025-02-01 14:40"));
        QVERIFY(!page->isRowLocked(0));

        // The other client, and a general expense.
        HouseTransaction books = Records::houseTransaction();
        books.id = QStringLiteral("m-books");
        books.amount = 10;
        books.date = QStringLiteral("2025-02-01 10:00");
        books.clientId = QStringLiteral("c-books");
        books.clientName = QStringLiteral("Nour Books");
        await(ApiService::addHouseTransaction(books));
        HouseTransaction rent = books;
        rent.id = QStringLiteral("m-rent");
        rent.type = QStringLiteral("مصاريف");
        rent.amount = 2010;
        rent.clientId.reset();
        rent.clientName.reset();
        rent.description = QStringLiteral("إيجار");
        await(ApiService::addHouseTransaction(rent));
        clickThroughWindow(page->refreshButton());
        QTRY_COMPARE(page->shownMovements().size(), 3);
        QCOMPARE(page->incomeFigure()->text(), QStringLiteral("1510 ج.م"));
        QCOMPARE(page->balanceFigure()->text(), QStringLiteral("-500 ج.م"));

        // "Nour" does not take the movements of "Nour Books".
        page->clientFilter()->setCurrentIndex(1);
        QCOMPARE(page->shownMovements().size(), 1);
        QCOMPARE(page->shownMovements().at(0).clientId, std::optional<QString>(QStringLiteral("c-nour")));
        QVERIFY(page->clearButton()->isVisible());
        clickThroughWindow(page->clearButton());
        QCOMPARE(page->shownMovements().size(), 3);

        const int row = rowWithText(page, HouseTreasuryPage::Statement, QStringLiteral("إيجار"));
        QVERIFY(row >= 0);
        page->triggerRowAction(row, HouseTreasuryPage::Delete);
        ConfirmDialog *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->accept();
        QTRY_COMPARE(page->shownMovements().size(), 2);
    }

    void houseTreasuryLocksMovementsFromElsewhere()
    {
        Session s;
        await(ApiService::addClient(Records::client()));
        await(ApiService::saveSalesInvoice(Records::salesInvoice(), {})); // cash into the treasury
        auto *page = s.open<HouseTreasuryPage>();
        QVERIFY(page);
        QTRY_VERIFY(!page->shownMovements().isEmpty());
        QVERIFY(page->shownMovements().at(0).id.startsWith(QLatin1String("house_")));
        QVERIFY(page->isRowLocked(0));
        page->triggerRowAction(0, HouseTreasuryPage::Edit);
        QTest::qWait(50);
        QVERIFY(!openDialog<MovementDialog>());
    }

    void bankDepositsWithdrawalsEditAndDelete()
    {
        Session s;
        Clock::setFixed(QDateTime(QDate(2025, 3, 1), QTime(9, 15)));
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
        QCOMPARE(page->shownRows().at(0).statement, QStringLiteral("إيداع بنكي"));
        QVERIFY(page->shownRows().at(0).referenceId.startsWith(QLatin1String("bank_")));
        QCOMPARE(cell(page, 0, BankTransactionsPage::Type), QStringLiteral("ايراد بنكى"));

        clickThroughWindow(page->withdrawalButton());
        dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        dialog->partyKindBox()->setCurrentIndex(2);
        dialog->supplierBox()->setCurrentIndex(1);
        QCOMPARE(dialog->statementField()->text(), QStringLiteral("سداد بنكي إلى مطبعة الأمل"));
        dialog->amountField()->setText(QStringLiteral("400"));
        dialog->saveButton()->click();
        QTRY_COMPARE(page->shownRows().size(), 2);
        const int paid = rowWithText(page, BankTransactionsPage::Type, QStringLiteral("سداد إلى مورد"));
        QVERIFY(paid >= 0);
        QCOMPARE(cell(page, paid, BankTransactionsPage::Party), QStringLiteral("مطبعة الأمل"));
        QCOMPARE(cell(page, paid, BankTransactionsPage::Withdrawal), QStringLiteral("400"));
        QCOMPARE(page->balanceFigure()->text(), QStringLiteral("600 ج.م"));

        // Edit it: the supplier is recognised, the day kept and the time taken anew.
        Clock::setFixed(QDateTime(QDate(2025, 3, 5), QTime(14, 40)));
        page->triggerRowAction(paid, BankTransactionsPage::Edit);
        dialog = waitForDialog<MovementDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("تعديل سحب/مصروف بنكي"));
        QVERIFY(dialog->chosenParty());
        QCOMPARE(dialog->chosenParty()->companyName, QStringLiteral("مطبعة الأمل"));
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("400"));
        dialog->amountField()->setText(QStringLiteral("450"));
        dialog->saveButton()->click();
        QTRY_COMPARE(snackText(page), QStringLiteral("تم تعديل المعاملة بنجاح"));
        QTRY_COMPARE(page->balanceFigure()->text(), QStringLiteral("550 ج.م"));
        const int edited = rowWithText(page, BankTransactionsPage::Type, QStringLiteral("سداد إلى مورد"));
        QCOMPARE(page->shownRows().at(edited).date.left(16), QStringLiteral("2025-03-01 14:40"));

        // The supplier's statement holds the payment as a debit.
        await(s.store()->fetchClientTransactions());
        auto *suppliers = s.open<PublishingSupplierAccountsPage>();
        QVERIFY(suppliers);
        QTRY_COMPARE(suppliers->rows().size(), 1);
        QCOMPARE(suppliers->rows().at(0).type, QStringLiteral("صرف"));
        QCOMPARE(suppliers->debitFigure()->text(), QStringLiteral("450 ج.م"));

        page = s.open<BankTransactionsPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->shownRows().size(), 2);
        const int deposit = rowWithText(page, BankTransactionsPage::Type, QStringLiteral("ايراد بنكى"));
        page->triggerRowAction(deposit, BankTransactionsPage::Delete);
        ConfirmDialog *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        confirm->accept();
        QTRY_COMPARE(page->shownRows().size(), 1);
    }

    void bankPrintsOnlyWhenRowsPass()
    {
        Session s;
        RecordingPrintService printer;
        PrintService::setInstance(&printer);
        BankDirectTransaction deposit{.accountIdentity = QStringLiteral("misc"), .amount = 250,
                                      .date = QStringLiteral("2025-03-01 09:00"), .isRevenue = true,
                                      .statement = QStringLiteral("إيداع")};
        await(s.store()->addBankDirectTransaction(deposit));
        auto *page = s.open<BankTransactionsPage>();
        QVERIFY(page);
        QTRY_COMPARE(page->shownRows().size(), 1);
        page->filterBar()->fromField()->setDay(QDate(2025, 4, 1));
        QCOMPARE(page->shownRows().size(), 0);
        clickThroughWindow(page->printButton());
        QTRY_COMPARE(snackText(page), QStringLiteral("لا توجد معاملات للطباعة"));
        QVERIFY(printer.printed.isEmpty());
        page->filterBar()->fromField()->setDay(QDate(2025, 3, 1));
        clickThroughWindow(page->printButton());
        QTRY_COMPARE(printer.printed.size(), 1);
        PrintService::setInstance(nullptr);
        QCOMPARE(printer.printed.at(0).name, QStringLiteral("bank_statement"));
        const QString text = TestSupport::compact(TestSupport::PdfReader(printer.printed.at(0).bytes).allText());
        QVERIFY(text.contains(TestSupport::compact(QStringLiteral("الفترة"))));
        QVERIFY(text.contains(QStringLiteral("2025/03/01")));
        QVERIFY(text.contains(QStringLiteral("250.00")));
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
        Session s;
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
        QTRY_VERIFY((refusal = openDialog<QDialog>()) != nullptr);
        QCOMPARE(refusal->objectName(), QStringLiteral("PermissionDeniedDialog"));
        QCOMPARE(refusal->findChild<QLabel *>(QStringLiteral("DialogText"))->text(),
                 QStringLiteral("ليس لديك صلاحية ") + label + QStringLiteral(".\nيرجى التواصل مع مدير النظام."));
        QVERIFY(!openDialog<MovementDialog>());
    }
};

PUBLISHING_TEST(MoneyScreensTest)
#include "money_screens_test.moc"
