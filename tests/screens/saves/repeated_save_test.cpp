// Saves from the editors and record forms whose answer is lost after the server stored the
// record: the first press fails, a second press of the same form sends the same record under
// the same id, which the server counts as the save done. One record, saved once, and the form
// closes as on any success. And a save to a server that takes the request and then says
// nothing: a spinner, then an Arabic notice over the editor with everything typed kept, and
// the same save done once when the server answers again.
#include "screens/editor_test_util.h"
#include "screens/screen_session.h"
#include "services/api_transport.h"
#include "services/create_retries.h"
#include "shell/shell_fixture.h"

#include "providers/publishing_employee_provider.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/catalogue/book_form_dialog.h"
#include "screens/catalogue/book_warehouse_page.h"
#include "screens/parties/party_form_dialog.h"
#include "screens/parties/publishing_clients_page.h"
#include "screens/sales/quotation_page.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/sales/sales_return_editor.h"
#include "screens/sales/sales_return_page.h"
#include "screens/staff/publishing_add_employee_page.h"
#include "screens/staff/publishing_employee_list_page.h"
#include "services/api_service.h"
#include "support/await.h"
#include "support/fault_proxy.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/kit/form_field.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace TestSupport;
using namespace EditorTest;
using Fault = FaultProxy::Fault;
using ScreenTest::clickThroughWindow;
using ScreenTest::waitForSnack;

namespace {
// The silent server's test waits this long for each try.
constexpr int kSilenceMs = 600;
// Where an answer is only spoiled, the in-process server's slowest save on a busy machine
// must stay inside the limit: a try given up as silent would end the press before the proxy
// has counted it. Each try gets the whole limit (the tries do not share it here), so the
// count of tries holds however slow the machine.
constexpr int kBusyMachineSilenceMs = 10000;
// A second press is done once its save is: one of its tries may wait out the whole silence
// limit on a busy machine before the server is asked for the record, so the wait for the form
// to close covers that and the reload after it.
constexpr int kPressDoneMs = 3 * kBusyMachineSilenceMs;

// The in-process server behind the fault-injecting proxy, a root view that talks through
// the proxy, and the administrator logged in; a book and a client on file.
struct ProxiedSession : ScreenTest::Session
{
    int silence = ApiTransport::silenceLimit();
    PublishingBook book;
    PublishingClient client;

    explicit ProxiedSession(int silenceMs = kBusyMachineSilenceMs)
        : ScreenTest::Session(Start::Later, Route::ThroughProxy)
    {
        ApiTransport::setSilenceLimit(silenceMs);
        CreateRetries::setTriesShareSilence(false);
        startOn<QWidget>();
        book = Records::dune(newId());
        (void)addBook(book);
        client = addParty(QStringLiteral("مكتبة النيل"), QStringLiteral("أحمد"), QStringLiteral("01000000000"));
    }
    ~ProxiedSession()
    {
        ShellTest::closeAllDialogs();
        ApiTransport::setSilenceLimit(silence);
        CreateRetries::setTriesShareSilence(true);
    }

    PublishingProvider *store() { return publishing(); }

    // Every answer to the next press's POST of `path` is lost: each of the client's tries (a
    // silent server gets one).
    void loseAnswers(const QByteArray &path, Fault fault = Fault::HalfAnswer)
    {
        proxy->spoil("POST", path, fault, fault == Fault::Silent ? 1 : CreateRetries::kCreateAttempts);
    }
    int posted(const QByteArray &path) const { return proxy->forwarded("POST", path); }
};

// The red notice over `window` now starts with `prefix`.
// A dialog that closed as saved is gone: that is a failure of the check, not a crash.
bool failedWith(QWidget *shown, const QString &prefix)
{
    const QPointer<QWidget> window(shown);
    return QTest::qWaitFor(
               [&] {
                   if (!window) return true;
                   const SnackBar *bar = SnackBar::current(window);
                   return bar && bar->kind() == SnackBar::Kind::Error && bar->text().startsWith(prefix);
               },
               20000)
           && window;
}

// The sales editor with `quantity` of the session's book on one line and the client chosen.
SalesDocumentEditor *salesEditorWithALine(QPushButton *add, const QString &quantity)
{
    clickThrough(add);
    auto *editor = ShellTest::waitForDialog<SalesDocumentEditor>();
    if (!editor) return nullptr;
    typeText(editor->barcodeField(), QStringLiteral("978-1"));
    enter(editor->barcodeField());
    type(editor->quantityField(), quantity);
    enter(editor->quantityField());
    editor->clientBox()->setCurrentIndex(0);
    return editor;
}

int countOf(const QList<PublishingBook> &books, const QString &name)
{
    int n = 0;
    for (const PublishingBook &b : books)
        n += b.bookName == name;
    return n;
}
} // namespace

class RepeatedSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    void salesInvoiceAndQuotation()
    {
        ProxiedSession s;
        auto *page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        QPointer<SalesDocumentEditor> editor = salesEditorWithALine(page->addButton(), QStringLiteral("2"));
        QVERIFY(editor);

        s.loseAnswers("/api/sales-invoices");
        clickThrough(editor->saveButton());
        QVERIFY(failedWith(editor, QStringLiteral("خطأ في الحفظ: ")));
        QVERIFY(editor->isVisible());
        QVERIFY(editor->saveButton()->isEnabled());
        QCOMPARE(editor->state().lines().size(), 1);
        QCOMPARE(s.posted("/api/sales-invoices"), CreateRetries::kCreateAttempts);
        QCOMPARE(await(ApiService::getSalesInvoices()).size(), 1); // stored by the first try

        // The same press again: the server knows the invoice; the editor closes as saved.
        clickThrough(editor->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), kPressDoneMs);
        QCOMPARE(s.posted("/api/sales-invoices"), CreateRetries::kCreateAttempts + 1);
        QCOMPARE(await(ApiService::getSalesInvoices()).size(), 1);
        QCOMPARE(s.store()->salesInvoices().size(), 1);
        QCOMPARE(s.store()->salesInvoices().at(0).items.size(), 1);
        QCOMPARE(stockOf(*s.store(), s.book.id), 3); // taken once
        QCOMPARE(snackText(page), QString()); // no failure shown behind

        // A quotation's line ids are made as it is saved: the second press sends the same.
        auto *quotations = s.open<QuotationPage>();
        QVERIFY(quotations);
        editor = salesEditorWithALine(quotations->addButton(), QStringLiteral("4"));
        QVERIFY(editor);
        s.loseAnswers("/api/quotations", Fault::WrongLength);
        clickThrough(editor->saveButton());
        QVERIFY(failedWith(editor, QStringLiteral("خطأ أثناء الحفظ: ")));
        clickThrough(editor->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), kPressDoneMs);
        QCOMPARE(s.posted("/api/quotations"), CreateRetries::kCreateAttempts + 1);
        QCOMPARE(s.store()->quotations().size(), 1);
        QCOMPARE(s.store()->quotations().at(0).items.size(), 1);
    }

    void salesReturn()
    {
        ProxiedSession s;
        PublishingSalesInvoice invoice;
        invoice.id = newId();
        invoice.number = 1;
        invoice.date = QStringLiteral("2024-05-01 10:00");
        invoice.partyId = s.client.id;
        invoice.partyName = s.client.companyName;
        invoice.total = 300;
        invoice.netTotal = 300;
        invoice.paymentSource = QStringLiteral("bank");
        invoice.items = {PublishingSaleItem{newId(), s.book.id, s.book.bookName, 3, 100, 300, {}, {}, 60}};
        await(s.store()->addPublishingInvoice(invoice));
        auto *page = s.open<SalesReturnPage>();
        QVERIFY(page);
        clickThrough(page->addButton());
        QPointer<SalesReturnEditor> editor = ShellTest::waitForDialog<SalesReturnEditor>();
        QVERIFY(editor);
        editor->chooseInvoice(0);
        type(editor->quantityField(0), QStringLiteral("2"));

        s.loseAnswers("/api/sales-returns", Fault::HtmlPage);
        clickThrough(editor->saveButton());
        QVERIFY(failedWith(editor, QStringLiteral("خطأ في الحفظ: ")));
        QCOMPARE(editor->quantityField(0)->text(), QStringLiteral("2"));
        clickThrough(editor->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), kPressDoneMs);
        QCOMPARE(s.posted("/api/sales-returns"), CreateRetries::kCreateAttempts + 1);
        QCOMPARE(s.store()->salesReturns().size(), 1);
        QCOMPARE(stockOf(*s.store(), s.book.id), 4); // 5 − 3 + 2, given back once
    }

    void bookAndClientForms()
    {
        ProxiedSession s;
        await(s.store()->addCategory(QStringLiteral("سير")));
        auto *warehouse = s.open<BookWarehousePage>();
        QVERIFY(warehouse);
        warehouse->showBookFormDialog();
        QPointer<BookFormDialog> form = warehouse->openForm();
        QVERIFY(form);
        form->categoryBox()->setCurrentIndex(0);
        typeText(form->nameField(), QStringLiteral("الأيام"));
        typeText(form->authorField(), QStringLiteral("طه حسين"));
        typeText(form->priceField(), QStringLiteral("50"));
        s.loseAnswers("/api/books");
        clickThrough(form->saveButton());
        QVERIFY2(failedWith(form, QStringLiteral("خطأ أثناء الحفظ: ")), qPrintable(snackText(form)));
        QCOMPARE(form->nameField()->text(), QStringLiteral("الأيام"));
        clickThrough(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isVisible(), kPressDoneMs);
        QCOMPARE(s.posted("/api/books"), CreateRetries::kCreateAttempts + 2); // the session's book too
        QCOMPARE(countOf(await(ApiService::getBooks()), QStringLiteral("الأيام")), 1);

        // The category dialog closes as it saves: adding the same name again after a lost
        // answer sends the same id. (No answer at all: a cut one this short Qt may send
        // again by itself.)
        s.loseAnswers("/api/books/categories", Fault::Silent);
        // The silent press gives up after a short limit; the second gets the long one again.
        ApiTransport::setSilenceLimit(kSilenceMs);
        for (int press = 0; press < 2; ++press) {
            warehouse->showAddCategoryDialog();
            QDialog *dialog = ScreenTest::waitForDialogNamed(QStringLiteral("AddCategoryDialog"));
            QVERIFY(dialog);
            typeText(dialog->findChild<QLineEdit *>(), QStringLiteral("تاريخ"));
            QPushButton *save = nullptr;
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("حفظ")) save = b;
            QVERIFY(save);
            clickThrough(save);
            if (press == 0) {
                QVERIFY2(failedWith(warehouse, QStringLiteral("خطأ في إضافة التصنيف: ")),
                         qPrintable(snackText(warehouse)));
                ApiTransport::setSilenceLimit(kBusyMachineSilenceMs);
            }
        }
        QTRY_COMPARE(s.store()->categories().size(), 2);
        int categories = 0;
        for (const BookCategory &c : await(ApiService::getCategories()))
            categories += c.name == QStringLiteral("تاريخ");
        QCOMPARE(categories, 1);
        QCOMPARE(s.posted("/api/books/categories"), 1 + 2); // a silent server is asked once

        auto *clients = s.open<PublishingClientsPage>();
        QVERIFY(clients);
        clickThroughWindow(clients->addEntryButton());
        QPointer<PartyFormDialog> party = ShellTest::waitForDialog<PartyFormDialog>();
        QVERIFY(party);
        typeText(party->nameField()->lineEdit(), QStringLiteral("دار الشروق"));
        s.loseAnswers("/api/clients");
        clickThrough(party->saveButton());
        QVERIFY2(failedWith(party, QStringLiteral("خطأ في الحفظ: ")),
                 qPrintable(party ? snackText(party) : QStringLiteral("the form closed")));
        QCOMPARE(party->nameField()->lineEdit()->text(), QStringLiteral("دار الشروق"));
        clickThrough(party->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!party || !party->isVisible(), kPressDoneMs);
        int named = 0;
        for (const PublishingClient &c : await(ApiService::getClients(false)))
            named += c.companyName == QStringLiteral("دار الشروق");
        QCOMPARE(named, 1);
        QCOMPARE(s.store()->clients().size(), 2);
    }

    void employeeForm()
    {
        ProxiedSession s;
        auto *list = TestSupport::newScreen<PublishingEmployeeListPage>(*s.app);
        s.app->navigator()->replace(list);
        QTRY_VERIFY(!s.app->publishingEmployeeProvider()->isLoading());
        clickThrough(list->addEmployeeButton());
        auto *form = ShellTest::currentScreen<PublishingAddEmployeePage>(*s.app);
        QVERIFY(form);
        typeText(form->nameField()->lineEdit(), QStringLiteral("سعاد"));
        typeText(form->jobField()->lineEdit(), QStringLiteral("مصححة"));
        form->salaryField()->lineEdit()->setText(QStringLiteral("3000"));
        s.loseAnswers("/api/employees");
        clickThrough(form->saveButton());
        QVERIFY(failedWith(form, QStringLiteral("خطأ في الحفظ: ")));
        QVERIFY(ShellTest::currentScreen<PublishingAddEmployeePage>(*s.app) == form);
        QCOMPARE(form->nameField()->lineEdit()->text(), QStringLiteral("سعاد"));
        clickThrough(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(ShellTest::currentScreen<PublishingEmployeeListPage>(*s.app) == list, kPressDoneMs);
        QCOMPARE(snackText(list), QStringLiteral("تم إضافة الموظف بنجاح"));
        QCOMPARE(await(ApiService::getEmployees(QStringLiteral("publishing"))).size(), 1);
    }
};

class SilentSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    void saveToASilentServerKeepsWhatWasTypedThenSavesOnce()
    {
        ProxiedSession s(kSilenceMs);
        auto *page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        QPointer<SalesDocumentEditor> editor = salesEditorWithALine(page->addButton(), QStringLiteral("2"));
        QVERIFY(editor);
        type(editor->cashDiscountField(), QStringLiteral("20"));

        // The server takes the request and never answers, nor when asked for the invoice; the
        // client does not send it again.
        const int checkBefore = CreateRetries::storedCheckLimit();
        CreateRetries::setStoredCheckLimit(kSilenceMs);
        const auto restoreCheck = qScopeGuard([checkBefore] { CreateRetries::setStoredCheckLimit(checkBefore); });
        s.loseAnswers("/api/sales-invoices", Fault::Silent);
        s.proxy->spoil("GET", "/api/sales-invoices/*", Fault::Silent);
        clickThrough(editor->saveButton());
        QVERIFY(!editor->saveButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(editor->findChild<Spinner *>(QStringLiteral("workSpinner"))
                                     && editor->findChild<Spinner *>(QStringLiteral("workSpinner"))->isVisible(),
                                 5000);

        // After the limit and the question: the Arabic notice over the editor, in front, that
        // the outcome is not known and a second press saves it once; not announced as a failure.
        const QString notice = CreateRetries::unknownOutcomeText();
        QVERIFY(waitForSnack(editor, notice, 20000));
        QCOMPARE(QApplication::activeModalWidget(), editor.data());
        SnackBar *bar = SnackBar::current(QApplication::activeModalWidget());
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->text(), notice);
        QVERIFY2(!bar->text().contains(QStringLiteral("خطأ")), qPrintable(bar->text()));
        QCOMPARE(bar->window(), editor.data());
        const QPoint centre = bar->mapTo(editor, bar->rect().center());
        QWidget *hit = editor->childAt(centre);
        QVERIFY2(hit == bar || bar->isAncestorOf(hit), "another widget covers the notice");
        const Spinner *spinner = editor->findChild<Spinner *>(QStringLiteral("workSpinner"));
        QVERIFY(!spinner || !spinner->isVisible());

        // Everything typed is still there.
        QVERIFY(editor->isVisible());
        QVERIFY(editor->saveButton()->isEnabled());
        QCOMPARE(editor->state().lines().size(), 1);
        QCOMPARE(editor->state().lines().at(0).quantity, 2);
        QCOMPARE(editor->clientBox()->currentIndex(), 0);
        QCOMPARE(editor->cashDiscountField()->text(), QStringLiteral("20"));
        QCOMPARE(s.posted("/api/sales-invoices"), 1);

        // The server answers again: the same save, under the same id, is done once.
        clickThrough(editor->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), kPressDoneMs);
        QCOMPARE(s.posted("/api/sales-invoices"), 2);
        const QList<PublishingSalesInvoice> invoices = await(ApiService::getSalesInvoices());
        QCOMPARE(invoices.size(), 1);
        QCOMPARE(invoices.at(0).netTotal, 180.0);
        QCOMPARE(stockOf(*s.store(), s.book.id), 3);
        QCOMPARE(snackText(page), QString());
    }

    // The server stores the invoice but answers only after the limit: the client asks for the
    // invoice by its id, finds it, and the editor closes as on any save; nothing is posted
    // twice and no failure is shown.
    void saveStoredPastTheLimitIsDone()
    {
        ProxiedSession s;
        auto *page = s.open<SalesInvoicePage>();
        QVERIFY(page);
        QPointer<SalesDocumentEditor> editor = salesEditorWithALine(page->addButton(), QStringLiteral("2"));
        QVERIFY(editor);
        s.loseAnswers("/api/sales-invoices", Fault::Silent);
        clickThrough(editor->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), 20000);
        QCOMPARE(s.posted("/api/sales-invoices"), 1);
        const QList<PublishingSalesInvoice> invoices = await(ApiService::getSalesInvoices());
        QCOMPARE(invoices.size(), 1);
        QCOMPARE(s.proxy->forwarded("GET", "/api/sales-invoices/" + invoices.at(0).id.toUtf8()), 1);
        QCOMPARE(stockOf(*s.store(), s.book.id), 3);
        QCOMPARE(snackText(page), QString());
    }
};

PUBLISHING_TEST(RepeatedSaveTest)
PUBLISHING_TEST(SilentSaveTest)
#include "repeated_save_test.moc"
