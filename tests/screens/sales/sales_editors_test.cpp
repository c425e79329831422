// The sales invoice, quotation and sales return editors against the project's own server,
// driven through their widgets: lines by barcode and search, merging, refusals, discounts
// and currency, saving, the failed opening, returns within and above what remains, the
// quotation saved and converted (also after a failed mark), and the line import.
#include "domain/document_editor_state.h"
#include "domain/sales_documents.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/editor_test_util.h"
#include "screens/sales/quotation_page.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/sales/sales_return_editor.h"
#include "screens/sales/sales_return_page.h"
#include "screens/sales/sales_spreadsheet.h"
#include "screens/screen_session.h"
#include "services/api_session.h"
#include "services/xlsx/xlsx_writer.h"
#include "shell/shell_fixture.h"
#include "support/fault_proxy.h"
#include "support/local_server.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/alert_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/line_table_view.h"
#include "widgets/kit/totals_panel.h"
#include "widgets/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace TestSupport;
using namespace EditorTest;

namespace {
// The administrator signed in, two books, a client and the walk-in client.
struct SalesWorld : ScreenTest::Session, ScreenTest::Shelf
{
    // Null until open() has run; the tests read through it afterwards.
    PublishingProvider *store = nullptr;

    // The direct route is the default. A test that needs the server to fail on demand passes
    // ThroughProxy and then works with the proxy member.
    explicit SalesWorld(Route route = Route::Direct) : ScreenTest::Session(Start::Later, route) {}

    // Starts the session on the given page and then fills the shelf, in that order, since the
    // books and the client are stored through the running session. The tests rely on dune at 100
    // with 5 in stock and days at 50 with 10.
    template <typename Page>
    Page *open()
    {
        Page *page = startOn<Page>();
        store = publishing();
        stock(*this);
        return page;
    }
};

// A sales-items workbook: one sheet, a header row, then (name, quantity) rows.
QString writeWorkbook(const QTemporaryDir &dir, const QString &name, const QList<QPair<QString, int>> &rows)
{
    Xlsx::Writer writer;
    writer.addSheet(QStringLiteral("SalesItems"), true);
    writer.text(0, 0, QStringLiteral("اسم الكتاب"));
    writer.text(0, 1, QStringLiteral("العدد"));
    // Row 0 is the header, so entry i goes to index i + 1, which a spreadsheet user counts as row
    // i + 2.
    for (int i = 0; i < rows.size(); ++i) {
        writer.text(i + 1, 0, rows.at(i).first);
        writer.number(i + 1, 1, rows.at(i).second);
    }
    const QString path = dir.filePath(name);
    // Closed on leaving the function, so the workbook is complete on disk before the editor reads
    // it.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(writer.encode());
    return path;
}

// Works for both editor types, as the caller names the dialog to wait for. The wait may find
// nothing, so callers check the result.
template <typename Editor>
Editor *openEditor(QPushButton *addButton)
{
    clickThrough(addButton);
    return ShellTest::waitForDialog<Editor>();
}
} // namespace

class SalesEditorsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function. The override set in importAddsAllOrNothing holds
    // a reference to a local list; left in place, it would outlive that list and also stand in for
    // the workbook reader in later tests.
    void cleanup() { SalesSpreadsheet::reset(); }

    // Builds one invoice by hand: 3 of dune by barcode, 2 of days by search, then 2 more of dune
    // merged in. The refusals in between must leave the lines alone, since the totals and the
    // stock at the end count on 5 and 2.
    void saleTypedByBarcodeAndSearchIsSaved()
    {
        SalesWorld w;
        auto *page = w.open<SalesInvoicePage>();
        auto *editor = openEditor<SalesDocumentEditor>(page->addButton());
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("فاتورة مبيعات رقم #1"));
        QCOMPARE(QApplication::focusWidget(), editor->barcodeField());

        // A scan selects the book and moves to the quantity; Enter there adds the line.
        typeText(editor->barcodeField(), QStringLiteral(" 978-1 "));
        // The code was typed with a space on each side and still finds the book, so the lookup
        // ignores outer spaces.
        enter(editor->barcodeField());
        QCOMPARE(editor->selectedBook()->id, w.dune.id);
        QCOMPARE(editor->priceField()->text(), QStringLiteral("100.0"));
        QCOMPARE(QApplication::focusWidget(), editor->quantityField());
        type(editor->quantityField(), QStringLiteral("3"));
        enter(editor->quantityField());
        QCOMPARE(editor->state().lines().size(), 1);
        QCOMPARE(editor->state().lines().at(0).total, 300.0);
        // The quantity goes back to 1, not to empty, so a scan followed by Enter adds a single
        // copy. The walk-in test uses this.
        QCOMPARE(editor->quantityField()->text(), QStringLiteral("1"));
        QVERIFY(editor->priceField()->text().isEmpty());

        // Unknown code: the message, field emptied.
        typeText(editor->barcodeField(), QStringLiteral("000"));
        enter(editor->barcodeField());
        QCOMPARE(snackText(editor), QStringLiteral("عفواً، لا يوجد كتاب مسجل بهذا الباركود"));
        // Emptied so that the next scan does not run on from the unknown code.
        QVERIFY(editor->barcodeField()->text().isEmpty());

        // Search picks the first match; Enter moves on, Enter adds.
        type(editor->searchField(), QStringLiteral("طه"));
        // The book is selected while typing, before Enter. The letters are not in its title, so
        // the search looks at more than the title.
        QCOMPARE(editor->selectedBook()->id, w.days.id);
        // With a book already selected, Enter in the search moves the focus and adds nothing.
        enter(editor->searchField());
        QCOMPARE(QApplication::focusWidget(), editor->quantityField());
        type(editor->quantityField(), QStringLiteral("2"));
        enter(editor->quantityField());
        QCOMPARE(editor->state().lines().size(), 2);

        // Over the stock (3 held + 3 of 5): refused. A bad quantity: refused.
        typeText(editor->barcodeField(), QStringLiteral("978-1"));
        // The line already holds 3 of the 5 in stock. Another 3 would fit on its own, so the check
        // has to add what the draft holds: 3 + 3 = 6.
        enter(editor->barcodeField());
        type(editor->quantityField(), QStringLiteral("3"));
        enter(editor->quantityField());
        // The refusal comes in place of the merge question, and the book stays selected: the
        // quantities that follow are typed without another scan.
        QCOMPARE(snackText(editor), QStringLiteral("عفواً، الكمية الإجمالية (6) أكبر من المتاح في المخزن (5)"));
        // A minus is kept as typed and named on Enter, as a zero is.
        type(editor->quantityField(), QStringLiteral("-3"));
        QCOMPARE(editor->quantityField()->text(), QStringLiteral("-3"));
        enter(editor->quantityField());
        QCOMPARE(snackText(editor), QStringLiteral("العدد يجب أن يكون رقماً صحيحاً أكبر من صفر"));
        type(editor->quantityField(), QStringLiteral("0"));
        enter(editor->quantityField());
        QCOMPARE(snackText(editor), QStringLiteral("العدد يجب أن يكون رقماً صحيحاً أكبر من صفر"));
        // None of the three refusals changed the line.
        QCOMPARE(editor->state().lines().at(0).quantity, 3);

        // A merge asks first; "نعم، أضف العدد" sums.
        type(editor->quantityField(), QStringLiteral("2"));
        // 3 + 2 = 5 is exactly the stock, the highest quantity that still passes.
        enter(editor->quantityField());
        auto *question = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(question);
        QVERIFY(question->messageLabel()->text().contains(QStringLiteral("ليصبح الإجمالي 5")));
        clickThrough(question->confirmButton());
        // Retried, because the merge follows the answer through the event loop and may not be done
        // when the click returns.
        QTRY_COMPARE(editor->state().lines().at(0).quantity, 5);
        // The merge went into the existing line and added no third one.
        QCOMPARE(editor->state().lines().size(), 2);

        // Saving without a client, then with a negative discount: alerts, nothing sent.
        clickThrough(editor->saveButton());
        auto *alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->messageLabel()->text(),
                 QStringLiteral("اسم العميل إجباري - يجب اختيار عميل قبل حفظ الفاتورة."));
        alert->button()->click();
        // Choosing a client clears the first obstacle, so the next save gets as far as the
        // discount check.
        editor->clientBox()->setCurrentIndex(0);
        type(editor->cashDiscountField(), QStringLiteral("-5"));
        // The field takes a negative discount as typed; it is on saving that the amount is
        // refused.
        clickThrough(editor->saveButton());
        alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->messageLabel()->text(), QStringLiteral("الخصم النقدي لا يمكن أن يكون أقل من صفر."));
        alert->button()->click();
        // Both refused saves stopped in the editor, so the store still has no invoice.
        QVERIFY(w.store->salesInvoices().isEmpty());

        // 500 + 100 = 600, 100 off, then 10 %: 450; in dollars at 1/50: 9.
        type(editor->cashDiscountField(), QStringLiteral("100"));
        type(editor->percentDiscountField(), QStringLiteral("10"));
        // The cash discount comes off first and the percentage is taken of the rest: 600 − 100 =
        // 500, less 50, is 450. The other order would give 540 − 100 = 440.
        QCOMPARE(editor->totalsPanel()->valueOf(QStringLiteral("الصافي النهائي (ج.م):")), QStringLiteral("450 ج.م"));
        // The two discounts together, in money: 100 in cash and 10 % of 500, which is 50.
        QCOMPARE(editor->totalsPanel()->valueOf(QStringLiteral("إجمالي الخصم (ج.م):")), QStringLiteral("150 ج.م"));
        clickThrough(editor->currencyBox());
        type(editor->currencyNameField(), QStringLiteral("دولار"));
        type(editor->divideField(), QStringLiteral("50"));
        // The label carries the currency name as typed, and the amount is the net divided by the
        // rate: 450 / 50 = 9.
        QCOMPARE(editor->totalsPanel()->valueOf(QStringLiteral("الصافي بـ دولار:")), QStringLiteral("9 دولار"));

        // A saved editor may be deleted as it closes; the guarded pointer is null then, and the
        // check takes either outcome.
        QPointer<SalesDocumentEditor> guard(editor);
        QCOMPARE(await(editor->save()), true);
        QVERIFY(!guard || !guard->isVisible());
        QCOMPARE(w.store->salesInvoices().size(), 1);
        const PublishingSalesInvoice saved = w.store->salesInvoices().at(0);
        QCOMPARE(saved.netTotal, 450.0);
        // Both nets are saved, the one in pounds and the one in the typed currency.
        QCOMPARE(saved.currencyNetTotal, 9.0);
        QCOMPARE(saved.partyId, w.client.id);
        // 5 in stock and 5 sold after the merge; for days, 10 − 2 = 8.
        QCOMPARE(stockOf(*w.store, w.dune.id), 0);
        QCOMPARE(stockOf(*w.store, w.days.id), 8);
        // The client's account shows the sale, in the invoice's currency.
        const QList<PublishingTransaction> movements = await(ApiService::getClientTransactions());
        // The amount looked for is 9 with the currency name beside it; a movement of 450 would not
        // match.
        QVERIFY(std::any_of(movements.cbegin(), movements.cend(), [&](const PublishingTransaction &t) {
            return t.clientId == w.client.id && t.type == QStringLiteral("فاتورة مبيعات") && t.amount == 9
                   && t.currencyName == QStringLiteral("دولار");
        }));
    }

    // The quantity and price fields keep what is typed, letters too: nothing is dropped into
    // another number (the line's entry names what is no number).
    void numberFieldsKeepLettersAsTyped_data()
    {
        QTest::addColumn<int>("kind"); // 0 invoice, 1 quotation, 2 return
        QTest::newRow("sales invoice") << 0;
        QTest::newRow("quotation") << 1;
        QTest::newRow("sales return") << 2;
    }
    // Runs once for each data row, each time with a world of its own.
    void numberFieldsKeepLettersAsTyped()
    {
        QFETCH(int, kind);
        SalesWorld w;
        QList<QPair<QLineEdit *, QString>> fields; // the field and what "abc5" + rest leaves
        // The return editor has a quantity field for a line of a chosen invoice, so an invoice has
        // to be saved first. The other two kinds have their entry fields from the start.
        if (kind == 2) {
            auto *page = w.open<SalesReturnPage>();
            PublishingSalesInvoice invoice;
            invoice.id = newId();
            invoice.number = 1;
            invoice.date = QStringLiteral("2024-05-01 10:00");
            invoice.partyId = w.client.id;
            invoice.partyName = w.client.companyName;
            invoice.total = invoice.netTotal = 400;
            invoice.paymentSource = QStringLiteral("bank");
            invoice.items = {PublishingSaleItem{newId(), w.days.id, w.days.bookName, 8, 50, 400, {}, {}, 45}};
            // Stored before the editor is opened, so that it is among the invoices to choose from.
            await(w.store->addPublishingInvoice(invoice));
            auto *editor = openEditor<SalesReturnEditor>(page->addButton());
            QVERIFY(editor);
            // Index 0 is the one invoice just saved. Choosing it creates the quantity field
            // checked next.
            editor->chooseInvoice(0);
            QVERIFY(editor->quantityField(0));
            fields = {{editor->quantityField(0), QStringLiteral("5")}};
        } else {
            // One branch of the condition runs, so the session is started on a single page.
            QPushButton *add =
                kind == 0 ? w.open<SalesInvoicePage>()->addButton() : w.open<QuotationPage>()->addButton();
            auto *editor = openEditor<SalesDocumentEditor>(add);
            QVERIFY(editor);
            fields = {{editor->quantityField(), QStringLiteral("5")}, {editor->priceField(), QStringLiteral("5.25")}};
        }
        for (const auto &[field, shown] : fields) {
            // Emptied first, because the quantity starts with a number of its own and the
            // comparison expects just the typed text.
            field->clear();
            field->setFocus();
            const QString typed = shown == QLatin1String("5") ? QStringLiteral("abc5") : QStringLiteral("abc5.25x");
            // Sent as key events, because setText() would go past an input filter on the field.
            QTest::keyClicks(field, typed);
            QCOMPARE(field->text(), typed);
        }
    }

    // Covers a walk-in sale with no client registered under the cash client's name. The box
    // refuses the tick, and the sale then falls under the usual rule that a client must be chosen.
    void walkInSaleNeedsItsBuyer()
    {
        SalesWorld w;
        auto *page = w.open<SalesInvoicePage>();
        auto *editor = openEditor<SalesDocumentEditor>(page->addButton());
        QVERIFY(editor);
        typeText(editor->barcodeField(), QStringLiteral("978-2"));
        enter(editor->barcodeField());
        // The quantity was left at its initial 1, so this Enter adds one copy and the invoice has
        // a line to save.
        enter(editor->quantityField());
        // Without the cash client the box says so as it is ticked, and stays off.
        clickThrough(editor->walkInBox());
        auto *alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->messageLabel()->text(),
                 QStringLiteral("يجب أولاً تسجيل عميل باسم (عميل نقدى) من شاشة بيانات العملاء."));
        alert->button()->click();
        // Waits until the first alert is gone; otherwise the next wait could find that one again
        // and compare the wrong message.
        QTRY_VERIFY(!ShellTest::openDialog<AlertDialog>());
        QVERIFY(!editor->walkInBox()->isChecked());
        clickThrough(editor->saveButton());
        alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->messageLabel()->text(),
                 QStringLiteral("اسم العميل إجباري - يجب اختيار عميل قبل حفظ الفاتورة."));
        alert->button()->click();
        QVERIFY(w.store->salesInvoices().isEmpty());
    }

    // The client box is sized by a count of letters, not by measuring every name (which held
    // the editor's opening with thousands of clients): a long name widens nothing. It holds
    // every client with its id, and typing a name's first letters chooses it.
    void clientBoxHoldsEveryClientWithoutMeasuringThem()
    {
        SalesWorld w;
        auto *page = w.open<SalesInvoicePage>();
        // 400 wide letters make a name far longer than a sensible dialog, so a box measured by its
        // contents would show it at once.
        const QString longName = QStringLiteral("مكتبة ") + QString(400, QChar(u'ط'));
        // Both clients are added before the editor opens, so they are in the list its client box
        // is filled from.
        const PublishingClient wide = w.addParty(longName, QStringLiteral("علي"), QStringLiteral("01000000001"));
        const PublishingClient other =
            w.addParty(QStringLiteral("دار الشروق"), QStringLiteral("سامي"), QStringLiteral("01000000002"));
        auto *editor = openEditor<SalesDocumentEditor>(page->addButton());
        QVERIFY(editor);
        QComboBox *box = editor->clientBox();
        // The size is cast to int because QCOMPARE needs both sides to have the same type.
        QCOMPARE(box->count(), int(w.store->clients().size()));
        for (int i = 0; i < box->count(); ++i) {
            // The order matches the store's list as well, so an index in the box is also an index
            // in clients().
            QCOMPARE(box->itemText(i), w.store->clients().at(i).companyName);
            QCOMPARE(box->itemData(i).toString(), w.store->clients().at(i).id);
        }
        // Nothing is chosen in advance. Saving without a choice then raises the missing-client
        // alert and does not bill the first client in the list.
        QCOMPARE(box->currentIndex(), -1);
        QVERIFY(box->findText(longName) >= 0);
        // The name is in the box in full, but the preferred width must stay under half of what it
        // would take to show it. The actual width is printed on failure.
        QVERIFY2(box->sizeHint().width() < box->fontMetrics().horizontalAdvance(longName) / 2,
                 qPrintable(QString::number(box->sizeHint().width())));
        // The dialog itself must not have been stretched by the name either.
        QVERIFY(editor->width() < box->fontMetrics().horizontalAdvance(longName));

        box->setFocus();
        // Arabic letters are sent as the text of the event with an unknown key, since the combo
        // box chooses by that text and not by the key code. The letters add up to "دار" when they
        // come quickly one after another.
        for (const QChar ch : QStringLiteral("دار"))
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QCOMPARE(box->currentText(), other.companyName);
        QCOMPARE(box->currentData().toString(), other.id);
        // Makes sure the long-named client was really stored; without it the width checks would
        // prove little.
        QVERIFY(!wide.id.isEmpty());
    }

    // The invoice number is fetched before the editor is shown, so a server that cannot be reached
    // means a message on the page and no half-filled editor.
    void failedNextNumberOpensNoEditor()
    {
        SalesWorld w;
        auto *page = w.open<SalesInvoicePage>();
        // Switched after the page has opened, so that the session starts normally and just the
        // later request fails.
        await(ApiSession::setServerUrl(ShellTest::unreachableApiBase()));
        // Called directly instead of clicking the button, so that the test can wait for the
        // attempt to end. Looking once for an open editor is enough after that.
        await(page->showNewInvoiceDialog());
        QVERIFY(!ShellTest::openDialog<SalesDocumentEditor>());
        // The start of the message is fixed; what follows depends on the network error.
        QVERIFY(snackText(page).startsWith(QStringLiteral("خطأ في فتح نموذج الفاتورة: ")));
    }

    // Sells 8 of days, returns 2, then tries 7 when 6 are left. The attempt is refused while
    // typing, on saving, and by the server.
    void partialReturnsWithinAndAboveTheRest()
    {
        SalesWorld w;
        auto *page = w.open<SalesReturnPage>();
        PublishingSalesInvoice invoice;
        invoice.id = newId();
        invoice.number = 1;
        invoice.date = QStringLiteral("2024-05-01 10:00");
        invoice.partyId = w.client.id;
        invoice.partyName = w.client.companyName;
        invoice.total = 400;
        // 400 less 40 gives the net of 360; the return below gives back a share of this discount.
        invoice.cashDiscount = 40;
        invoice.netTotal = 360;
        invoice.paymentSource = QStringLiteral("bank");
        invoice.items = {PublishingSaleItem{newId(), w.days.id, w.days.bookName, 8, 50, 400, {}, {}, 45}};
        await(w.store->addPublishingInvoice(invoice));

        QVERIFY(page->addButton());
        auto *editor = openEditor<SalesReturnEditor>(page->addButton());
        QVERIFY(editor);
        // Nothing can be saved until an invoice is chosen.
        QVERIFY(!editor->saveButton()->isEnabled());
        editor->chooseInvoice(0);
        // The field shows the discount of the whole invoice, not the share that belongs to the
        // return.
        QCOMPARE(editor->cashDiscountField()->text(), QStringLiteral("40.0"));
        type(editor->quantityField(0), QStringLiteral("2"));
        // 100 back of 400: a quarter of the 40 off.
        QCOMPARE(editor->totalsPanel()->valueOf(QStringLiteral("الصافي المستحق للمرتجع ج.م:")),
                 QStringLiteral("90 ج.م"));
        QCOMPARE(await(editor->save()), true);
        QCOMPARE(w.store->salesReturns().size(), 1);
        QCOMPARE(stockOf(*w.store, w.days.id), 4); // 10 − 8 + 2

        editor = openEditor<SalesReturnEditor>(page->addButton());
        QVERIFY(editor);
        editor->chooseInvoice(0);
        // 7 is within the 8 sold but above the 8 − 2 = 6 still open, so the limit has to count
        // earlier returns.
        type(editor->quantityField(0), QStringLiteral("7"));
        QCOMPARE(snackText(editor), QStringLiteral("الكمية المرتجعة لا يمكن أن تزيد عن المتبقي (6)"));
        // The message while typing does not lock the button; the press is answered by an alert and
        // nothing is saved.
        clickThrough(editor->saveButton());
        auto *alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->windowTitle(), QStringLiteral("فشل الحفظ - قيمة غير صحيحة"));
        alert->button()->click();
        QCOMPARE(w.store->salesReturns().size(), 1);

        // The server holds the same rule: 7 more of the 6 left is refused.
        PublishingSalesReturn over =
            editor->draft().build({.id = newId(), .number = 2, .date = QStringLiteral("2024-05-02 10:00")});
        // The return comes from the draft the editor has just refused and is sent through the
        // store, past the editor's own check.
        bool refused = false;
        try {
            await(w.store->addPublishingReturn(over));
        } catch (const AppException &) {
            refused = true;
        }
        QVERIFY(refused);
        // Fetched again, so the count is what the server holds and not just the store's copy.
        await(w.store->fetchReturns());
        QCOMPARE(w.store->salesReturns().size(), 1);
    }

    // Checks that converting a quotation twice does not bill it twice. The first attempt saves the
    // invoice and then fails to mark the quotation; the second one finishes the job with the same
    // invoice.
    void quotationSavedAndConvertedOnce()
    {
        SalesWorld w;
        auto *page = w.open<QuotationPage>();
        auto *editor = openEditor<SalesDocumentEditor>(page->addButton());
        QVERIFY(editor);
        QCOMPARE(editor->kind(), SalesDocumentEditor::Kind::Quotation);
        typeText(editor->barcodeField(), QStringLiteral("978-1"));
        enter(editor->barcodeField());
        type(editor->quantityField(), QStringLiteral("9")); // no stock check on a quotation
        // A price with a half, chosen so that the line and the document total come out
        // differently: 9 × 12.5 = 112.5.
        type(editor->priceField(), QStringLiteral("12.5"));
        enter(editor->quantityField());
        QCOMPARE(editor->state().lines().at(0).total, 112.5);
        editor->clientBox()->setCurrentIndex(0);
        QCOMPARE(await(editor->save()), true);
        QCOMPARE(w.store->quotations().size(), 1);
        const PublishingQuotation saved = w.store->quotations().at(0);
        // The line keeps 112.5 while the total of the document is rounded to 113.
        QCOMPARE(saved.total, 113.0);

        // A quotation the server does not hold: the invoice is saved, the mark fails.
        PublishingQuotation ghost = saved;
        // With a new id the copy is unknown to the server, so marking it as converted has to fail.
        ghost.id = newId();
        ghost.number = 99;
        // The failure is not thrown at the caller; it is reported in a message on the page, which
        // is read next.
        await(page->processConversion(ghost, false));
        QVERIFY(snackText(page).startsWith(QStringLiteral("خطأ في تحويل عرض السعر: ")));
        // The invoice id is worked out from the quotation's id, so a repeated conversion arrives
        // at the same id and can be recognised.
        const QString invoiceId = SalesDocuments::convertedInvoiceId(ghost.id);
        // Asks the server afresh on each call, so it counts what is stored there and not what the
        // page believes.
        const auto countOf = [&](const QString &id) {
            const auto list = await(ApiService::getSalesInvoices());
            return std::count_if(list.cbegin(), list.cend(),
                                 [&](const PublishingSalesInvoice &i) { return i.id == id; });
        };
        // The invoice stays although the mark failed, and although its 9 copies are more than the
        // 5 in stock.
        QCOMPARE(countOf(invoiceId), 1);
        // Once the quotation is there, converting again only marks it: still one invoice.
        await(w.store->addPublishingQuotation(ghost));
        // This time the sale is paid in cash from the treasury, where the first attempt was not a
        // cash sale; the id still leads to the one invoice.
        await(page->processConversion(ghost, true, QStringLiteral("treasury")));
        QCOMPARE(snackText(page), QStringLiteral("تم تحويل عرض السعر إلى فاتورة نقدية (خزينة) بنجاح"));
        QCOMPARE(countOf(invoiceId), 1);

        await(page->processConversion(saved, true, QStringLiteral("bank")));
        QCOMPARE(snackText(page), QStringLiteral("تم تحويل عرض السعر إلى فاتورة نقدية (بنك) بنجاح"));
        // Covers both quotations, the copy and the first one.
        for (const PublishingQuotation &q : w.store->quotations())
            QCOMPARE(q.isConverted, 1);
        // One invoice for each quotation, although three conversions were run.
        QCOMPARE(w.store->salesInvoices().size(), 2);
    }

    // A quotation the server refuses: the notice names the save and gives the server's reason,
    // whatever its script, and the editor stays open with what was typed.
    void refusedQuotationNamesItsSaveAndTheServersReason_data()
    {
        // Two scripts, because the server's reason must be shown as it is, whether its letters are
        // Latin or Arabic.
        QTest::addColumn<QString>("reason");
        QTest::newRow("Latin letters") << QStringLiteral("Quotation number 7 is already taken");
        QTest::newRow("Arabic") << QStringLiteral("رقم عرض السعر مستخدم");
    }
    void refusedQuotationNamesItsSaveAndTheServersReason()
    {
        QFETCH(QString, reason);
        // Faults are set on the proxy, so the session has to go through it from the start.
        SalesWorld w(ScreenTest::Session::Route::ThroughProxy);
        auto *page = w.open<QuotationPage>();
        auto *editor = openEditor<SalesDocumentEditor>(page->addButton());
        QVERIFY(editor);
        typeText(editor->barcodeField(), QStringLiteral("978-1"));
        enter(editor->barcodeField());
        type(editor->quantityField(), QStringLiteral("2"));
        type(editor->priceField(), QStringLiteral("10"));
        enter(editor->quantityField());
        editor->clientBox()->setCurrentIndex(0);
        // The reason and the fault are set just before saving, after the page and the editor have
        // opened normally. The fault is tied to posting a quotation.
        w.proxy->setRefusalReason(reason);
        w.proxy->spoil("POST", "/api/quotations", FaultProxy::Fault::Refused);
        QCOMPARE(await(editor->save()), false);
        // The message is made of the action that failed followed by the server's own words,
        // unchanged.
        QTRY_COMPARE(snackText(editor), QStringLiteral("خطأ أثناء الحفظ: تعذر حفظ عرض السعر: ") + reason);
        QVERIFY(ShellTest::openDialog<SalesDocumentEditor>());
        // The line typed before the refusal is still there, so the user can correct and save
        // again.
        QCOMPARE(editor->state().lines().size(), 1);
    }

    // Writes real workbooks and lets the editor read them, with no override in place, so the
    // reading of the file is tested along with the import.
    void importOfRealWorkbooks()
    {
        SalesWorld w;
        auto *page = w.open<SalesInvoicePage>();
        auto *editor = openEditor<SalesDocumentEditor>(page->addButton());
        QVERIFY(editor);
        QTemporaryDir dir;
        // The first row is a known book and the second is not. The known one must not be added
        // alone.
        const QString bad = writeWorkbook(dir, QStringLiteral("bad.xlsx"),
                                          {{QStringLiteral("كثيب"), 1}, {QStringLiteral("كتاب مجهول"), 2}});
        await(editor->importFile(bad));
        QDialog *missing = waitForNamedDialog(QStringLiteral("MissingBooksDialog"));
        QVERIFY(missing);
        QVERIFY(
            missing->findChild<QLabel *>(QStringLiteral("NamesList"))->text().contains(QStringLiteral("كتاب مجهول")));
        // Accepting closes the list of missing names; it does not import the rows that were found.
        missing->accept();
        QVERIFY(editor->state().lines().isEmpty());

        const QString good = writeWorkbook(dir, QStringLiteral("good.xlsx"),
                                           {{QStringLiteral("كثيب"), 2}, {QStringLiteral("الأيام"), 3}});
        await(editor->importFile(good));
        QCOMPARE(snackText(editor), QStringLiteral("تم استيراد الأصناف بنجاح"));
        QCOMPARE(editor->state().lines().size(), 2);
        QCOMPARE(editor->state().lines().at(0).quantity, 2);
        // The price is not in the sheet and comes from the catalogue: 3 × 50 = 150.
        QCOMPARE(editor->state().lines().at(1).total, 150.0);

        await(editor->importFile(dir.filePath(QStringLiteral("absent.xlsx"))));
        QVERIFY(snackText(editor).startsWith(QStringLiteral("خطأ أثناء الاستيراد: ")));
        // A file that cannot be read leaves the earlier lines in place.
        QCOMPARE(editor->state().lines().size(), 2);
    }

    // Feeds the import with rows made in the test, to reach its rules without writing workbooks.
    void importAddsAllOrNothing()
    {
        SalesWorld w;
        auto *page = w.open<SalesInvoicePage>();
        QList<SalesDocuments::SalesItemsRow> rows;
        // The list is captured by reference, so giving rows a new value decides what the next
        // import reads. The file name is ignored, and the names used below need not exist.
        SalesSpreadsheet::override([&rows](const QString &) { return rows; });
        auto *editor = openEditor<SalesDocumentEditor>(page->addButton());
        QVERIFY(editor);

        const QString sheet = QStringLiteral("SalesItems");
        // A row is sheet, row number, name and quantity. Numbers start at 2, since row 1 of a
        // sheet is its header.
        rows = {{sheet, 2, QStringLiteral("كثيب"), 2}, {sheet, 3, QStringLiteral("غير موجود"), 1}};
        await(editor->importFile(QStringLiteral("bad.xlsx")));
        QDialog *missing = waitForNamedDialog(QStringLiteral("MissingBooksDialog"));
        QVERIFY(missing);
        missing->accept();
        QVERIFY(editor->state().lines().isEmpty());

        // 9 is more than the 5 in stock. The message below names the sheet and the row, both taken
        // from this entry.
        rows = {{sheet, 2, QStringLiteral("كثيب"), 9}};
        await(editor->importFile(QStringLiteral("over.xlsx")));
        QCOMPARE(
            snackText(editor),
            QStringLiteral(
                "خطأ أثناء الاستيراد: الورقة \"SalesItems\" - الصف 2: عفواً، الكمية المطلوبة أكبر من المتاح في المخزن"));
        QVERIFY(editor->state().lines().isEmpty());

        // The spaces around the first name do not keep it from matching the book.
        rows = {{sheet, 2, QStringLiteral(" كثيب "), 2}, {sheet, 3, QStringLiteral("الأيام"), 3}};
        await(editor->importFile(QStringLiteral("good.xlsx")));
        QCOMPARE(snackText(editor), QStringLiteral("تم استيراد الأصناف بنجاح"));
        QCOMPARE(editor->state().lines().size(), 2);
        QCOMPARE(editor->state().lines().at(1).total, 150.0);

        // The same file again: every book is already a line.
        await(editor->importFile(QStringLiteral("good.xlsx")));
        // Here the repeats are found against the lines already in the draft, since the file itself
        // names each book once.
        QVERIFY(waitForNamedDialog(QStringLiteral("DuplicateBooksDialog")));
        // The lines are neither doubled nor merged by the second import.
        QCOMPARE(editor->state().lines().size(), 2);
    }
};

// As the class with Q_OBJECT sits in a .cpp file, its moc output is included below it.
PUBLISHING_TEST(SalesEditorsTest)
#include "sales_editors_test.moc"
