// The pound discount row of every screen that sums a document: the five editors, the
// details dialogs of the four document lists (the returns' two) and the walk-in register's
// details. Each shows the row whenever the total is above the net, however small the
// discount: 4 off 1000 has its row on screen, though the printed document leaves it out.
#include "screens/editor_test_util.h"
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"

#include "screens/documents/document_details.h"
#include "screens/purchases/purchase_invoice_editor.h"
#include "screens/purchases/purchase_invoice_page.h"
#include "screens/purchases/purchase_return_editor.h"
#include "screens/purchases/purchase_return_page.h"
#include "screens/sales/public_sales_invoices_page.h"
#include "screens/sales/quotation_page.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/sales/sales_return_editor.h"
#include "screens/sales/sales_return_page.h"
#include "services/api_service.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/app_dialog.h"
#include "widgets/kit/totals_panel.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableView>

using namespace EditorTest;
using TestSupport::await;
namespace Records = TestSupport::Records;

namespace {
// Chooses the path a test row takes. The value travels through the data table as an int and is
// cast back in the test body, which sends editors to the helpers that type discounts,
// WalkInDetails to the register helper and the remaining values to detailsDialog. Whichever path
// runs, a successful one returns one line per entry of kCashOff, in that order, and the list is
// compared whole with the expected one.
enum class Screen {
    SalesInvoiceEditor,
    QuotationEditor,
    PurchaseInvoiceEditor,
    SalesReturnEditor,
    PurchaseReturnEditor,
    SalesInvoiceDetails,
    PurchaseInvoiceDetails,
    SalesReturnDetails,
    PurchaseReturnDetails,
    QuotationDetails,
    WalkInDetails,
};

// Every screen sums a document of 1000 pounds with each of these cash discounts.
const QList<double> kCashOff{4, 0, 1000, 100};

// QString::number writes a double with up to six significant digits and no trailing zeros, so 4
// gives "4 off 1000" and not "4.00 off 1000". The expected and the shown lines both take their
// prefix from here, so they can differ only in the part after the colon.
QString caseName(double cash)
{
    return QString::number(cash) + QStringLiteral(" off 1000");
}

// "label value" of each summary row shown, top to bottom: an editor's totals panel...
QStringList shownRows(const TotalsPanel *panel)
{
    QStringList rows;
    // Walks the layout by index so that the rows come out in the order they are laid out.
    for (int i = 0; i < panel->layout()->count(); ++i) {
        const QLayout *line = panel->layout()->itemAt(i)->layout();
        if (!line) continue; // a rule
        // The label is the first item of a line and the value the last, whatever stands between
        // them. An item that is not a QLabel, a spacer for instance, casts to null and its line is
        // skipped. A line must hold at least one item, because itemAt(0) is dereferenced.
        auto *label = qobject_cast<QLabel *>(line->itemAt(0)->widget());
        auto *value = qobject_cast<QLabel *>(line->itemAt(line->count() - 1)->widget());
        // isVisible() is true only when the ancestors are shown too, so a row that exists but is
        // hidden counts as absent, which is what the test is about.
        if (label && value && label->isVisible() && value->isVisible())
            rows << label->text() + QLatin1Char(' ') + value->text();
    }
    return rows;
}

// ... or a details dialog's summary rows.
QStringList shownRows(const QWidget *dialog)
{
    QStringList rows;
    // Rows are found by object name at any depth below the dialog, so renaming SummaryRow,
    // SummaryLabel or SummaryValue in the dialog breaks this lookup.
    for (const QWidget *row : dialog->findChildren<QWidget *>(QStringLiteral("SummaryRow"))) {
        if (!row->isVisible()) continue;
        // Both labels are dereferenced directly, so a visible SummaryRow has to contain the two of
        // them.
        rows << row->findChild<QLabel *>(QStringLiteral("SummaryLabel"))->text() + QLatin1Char(' ')
                    + row->findChild<QLabel *>(QStringLiteral("SummaryValue"))->text();
    }
    return rows;
}

// The discount rows among them ("… قبل الخصم" is the total's), named by the case: one line
// per case, "4 off 1000: <row>" or "4 off 1000: none".
QString discountRowsOf(double cash, const QStringList &rows)
{
    QStringList found;
    for (const QString &row : rows) {
        // Only the text before the first colon is searched, so the value cannot cause a match:
        // "الخصم: 4 ج.م" is judged by "الخصم".
        const QString label = row.section(QLatin1Char(':'), 0, 0);
        if (label.contains(QStringLiteral("الخصم")) && !label.contains(QStringLiteral("قبل الخصم"))) found << row;
    }
    // Two discount rows on one screen would be joined with " | " into a single line, so a
    // duplicated row fails the comparison too.
    return caseName(cash) + QStringLiteral(": ") + (found.isEmpty() ? QStringLiteral("none") : found.join(" | "));
}

// The administrator signed in on the screen, with two books, a client and a supplier.
struct EditorWorld : ScreenTest::Session, ScreenTest::Shelf
{
    // Null until open() has run, so a helper has to open its page before it saves anything through
    // the store.
    PublishingProvider *store = nullptr;
    PublishingClient supplier;

    // The session is not started here, because the page to start on is known only when open() is
    // called with its type.
    EditorWorld() : ScreenTest::Session(Start::Later) {}

    template <typename Page>
    Page *open()
    {
        // The start comes first; the store is fetched and the books and parties are added after
        // it. Records that use the supplier or the store must therefore be built after open()
        // returns.
        Page *page = startOn<Page>();
        store = publishing();
        stock(*this);
        supplier = addParty(QStringLiteral("دار الورق"), QStringLiteral("سعيد"), QStringLiteral("01100000000"), true);
        return page;
    }
};

template <typename Editor>
Editor *openEditor(QPushButton *addButton)
{
    // Callers check the returned editor for null before using it, so a dialog that does not appear
    // ends as a failed comparison and not a crash.
    clickThrough(addButton);
    return ShellTest::waitForDialog<Editor>();
}

// Each discount typed into the editor's cash discount, the discount rows its totals show.
template <typename Editor>
QStringList typedDiscounts(Editor *editor)
{
    QStringList out;
    // The same editor takes all the discounts in turn, so the 0 typed after 4 checks that a row
    // already on screen goes away again, and the 1000 after it that the row comes back.
    for (const double cash : kCashOff) {
        type(editor->cashDiscountField(), QString::number(cash));
        // Lets pending events run, so that queued updates and layout work are done before the
        // visibility of the rows is read.
        QCoreApplication::processEvents();
        out << discountRowsOf(cash, shownRows(editor->totalsPanel()));
    }
    return out;
}

// A sales invoice or a quotation: 2 copies of "كثيب" at 500.
QStringList salesDocumentEditor(Screen screen)
{
    EditorWorld w;
    // Only the chosen branch of the conditional runs, so a single page is opened in this world.
    QPushButton *add = screen == Screen::QuotationEditor ? w.open<QuotationPage>()->addButton()
                                                         : w.open<SalesInvoicePage>()->addButton();
    auto *editor = openEditor<SalesDocumentEditor>(add);
    // A list of one message can never equal the expected four lines, so returning early fails the
    // test row.
    if (!editor) return {QStringLiteral("no editor")};
    TestSupport::typeText(editor->barcodeField(), QStringLiteral("978-1"));
    enter(editor->barcodeField());
    type(editor->priceField(), QStringLiteral("500"));
    type(editor->quantityField(), QStringLiteral("2"));
    enter(editor->quantityField());
    // 2 × 500 must have reached the document before any discount is typed. Without this check, a
    // line that was not added would look like a missing discount row.
    if (editor->state().totals().total != 1000) return {QStringLiteral("no line of 1000")};
    return typedDiscounts(editor);
}

// 10 copies of "كثيب" bought at 100.
QStringList purchaseInvoiceEditor()
{
    EditorWorld w;
    auto *editor = openEditor<PurchaseInvoiceEditor>(w.open<PurchaseInvoicePage>()->addButton());
    if (!editor) return {QStringLiteral("no editor")};
    TestSupport::typeText(editor->barcodeField(), QStringLiteral("978-1"));
    enter(editor->barcodeField());
    type(editor->priceField(), QStringLiteral("100"));
    type(editor->quantityField(), QStringLiteral("10"));
    enter(editor->quantityField());
    // The same guard as for sales, here 10 × 100 and read from the draft.
    if (editor->draft().totals().total != 1000) return {QStringLiteral("no line of 1000")};
    return typedDiscounts(editor);
}

// The whole of an invoice of 1000 returned: 4 copies of "الأيام" sold at 250, or 10 of
// "كثيب" bought at 100.
QStringList returnEditor(Screen screen)
{
    EditorWorld w;
    // Held through the common base, so that choosing the invoice and typing the quantity are
    // written once for both kinds of return.
    ReturnEditor *editor = nullptr;
    QString copies;
    if (screen == Screen::SalesReturnEditor) {
        // Opened before the invoice is built, because the store used below is set by open().
        auto *page = w.open<SalesReturnPage>();
        auto sale = Records::documentHeader<PublishingSalesInvoice>(newId(), "2024-05-01 10:00", 0, w.client);
        sale.number = 1;
        sale.paymentSource = QStringLiteral("bank");
        sale.items = {Records::bookLine<PublishingSaleItem>(newId(), w.days.id, w.days.bookName, 4, 250)};
        // Has to follow the items, since the totals are worked out from them: 4 × 250 = 1000.
        Records::workOutTotals(sale);
        // The invoice is saved before the editor opens, so that it can be among the invoices the
        // editor offers.
        await(w.store->addPublishingInvoice(sale));
        editor = openEditor<SalesReturnEditor>(page->addButton());
        copies = QStringLiteral("4");
    } else {
        auto *page = w.open<PurchaseReturnPage>();
        // The supplier is filled in by open(), so this line too must stay below it.
        auto purchase = Records::documentHeader<PublishingPurchaseInvoice>(newId(), "2024-05-01 10:00", 0, w.supplier);
        purchase.number = 1;
        purchase.paymentSource = QStringLiteral("bank");
        purchase.items = {Records::bookLine<PublishingPurchaseItem>(newId(), w.dune.id, w.dune.bookName, 10, 100)};
        Records::workOutTotals(purchase);
        await(w.store->addPurchaseInvoice(purchase));
        editor = openEditor<PurchaseReturnEditor>(page->addButton());
        copies = QStringLiteral("10");
    }
    // The null check comes first and guards the second test, and a non-empty list is what makes
    // at(0) valid below.
    if (!editor || editor->offeredInvoices().isEmpty()) return {QStringLiteral("no editor with the invoice")};
    editor->chooseInvoice(editor->offeredInvoices().at(0));
    // The quantity is that of the whole invoice line, so the return comes to the same 1000 as the
    // invoice.
    type(editor->quantityField(0), copies);
    return typedDiscounts(editor);
}

// Changes the caller's document in place and returns it, so the call can sit inside the argument
// list of a dialog function. The items must already be set and come to 1000. The percentage is
// cleared so that the cash amount is the only discount in the totals.
template <typename Document>
Document &of1000(Document &document, double cash)
{
    document.cashDiscount = cash;
    document.percentageDiscount = 0;
    Records::workOutTotals(document);
    return document;
}

// Each discount's document opened in its details dialog.
QStringList detailsDialog(Screen screen)
{
    QStringList out;
    for (const double cash : kCashOff) {
        // A new host for each discount, declared inside the loop so that it outlives the dialog
        // shown over it and is gone before the next one.
        QWidget host;
        host.show();
        AppDialog *dialog = nullptr;
        switch (screen) {
        case Screen::SalesInvoiceDetails: {
            PublishingSalesInvoice invoice = Records::salesInvoice();
            invoice.items = {Records::saleLine(QStringLiteral("l-1"), QStringLiteral("b-1"), 10, 100)};
            dialog = DocumentDetails::showSalesInvoiceDetails(&host, of1000(invoice, cash));
            break;
        }
        case Screen::PurchaseInvoiceDetails: {
            PublishingPurchaseInvoice invoice = Records::purchaseInvoice();
            invoice.items = {Records::bookLine<PublishingPurchaseItem>("l-1", "b-2", "Book 2", 10, 100)};
            dialog = DocumentDetails::showPurchaseInvoiceDetails(&host, of1000(invoice, cash));
            break;
        }
        case Screen::SalesReturnDetails: {
            PublishingSalesReturn r = Records::salesReturn();
            r.items = {Records::bookLine<PublishingReturnItem>("l-1", "b-1", "Book", 10, 100)};
            dialog = DocumentDetails::showSalesReturnDetails(&host, of1000(r, cash));
            break;
        }
        case Screen::PurchaseReturnDetails: {
            PublishingPurchaseReturn r = Records::purchaseReturn();
            r.items = {Records::bookLine<PublishingPurchaseReturnItem>("l-1", "b-2", "Book 2", 10, 100)};
            dialog = DocumentDetails::showPurchaseReturnDetails(&host, of1000(r, cash));
            break;
        }
        case Screen::QuotationDetails: {
            auto q = Records::documentHeader<PublishingQuotation>("q-1", "2025-01-02 10:30", 0, Records::client());
            q.number = 3;
            q.items = {Records::bookLine<PublishingQuotationItem>("l-1", "b-1", "Book", 10, 100)};
            dialog = DocumentDetails::showQuotationDetails(&host, of1000(q, cash));
            break;
        }
        // The test body sends here any screen it does not name, so a new Screen value without a
        // case of its own fails with this message.
        default: return {QStringLiteral("not a details dialog")};
        }
        out << discountRowsOf(cash, shownRows(dialog));
        // The dialog is finished before the host goes out of scope at the end of the pass.
        dialog->accept();
    }
    return out;
}

// Each discount's walk-in sale (one copy at 1000) saved, then its details opened from the
// register.
QStringList walkInDetails()
{
    using Page = PublicSalesInvoicesPage;
    ScreenTest::Session s;
    // The book and the client are saved ahead of the sales that refer to them, and the register is
    // opened only after everything is stored.
    await(ApiService::saveBook(Records::book()));
    await(ApiService::addClient(Records::client()));
    for (int i = 0; i < kCashOff.size(); ++i) {
        PublishingSalesInvoice sale = Records::salesInvoice();
        // The index ties each sale to its discount: inv-40 has 4 off, inv-41 has 0, inv-42 has
        // 1000 and inv-43 has 100.
        sale.id = QStringLiteral("inv-%1").arg(40 + i);
        sale.number = 40 + i;
        sale.buyerName = QStringLiteral("سارة");
        sale.buyerPhone = QStringLiteral("01000000000");
        sale.items = {Records::saleLine(sale.id + QStringLiteral("-1"), QStringLiteral("b-1"), 1, 1000)};
        // The returned reference is not needed here, as the sale itself is changed. It must come
        // after the items and before the save.
        of1000(sale, kCashOff.at(i));
        await(ApiService::saveSalesInvoice(sale, sale.items));
    }
    auto *page = s.open<Page>();
    // Waits up to ten seconds for the register to list exactly as many rows as there are
    // discounts.
    if (!page || !QTest::qWaitFor([page] { return page->table()->model()->rowCount() == kCashOff.size(); }, 10000))
        return {QStringLiteral("the register does not list the sales")};
    QStringList out;
    for (int i = 0; i < kCashOff.size(); ++i) {
        const QAbstractItemModel *shown = page->table()->model();
        // The sale is looked up by its shown number, such as "#42" for the third, so the test does
        // not depend on how the register sorts its rows.
        int row = -1;
        for (int r = 0; r < shown->rowCount(); ++r)
            if (shown->index(r, Page::Number).data().toString() == QStringLiteral("#%1").arg(40 + i)) row = r;
        page->triggerRowAction(row, Page::Details);
        AppDialog *dialog = nullptr;
        // The dialog may open some time after the action, so it is polled for. Checking the object
        // name keeps another AppDialog from being taken for the details, and the capture by
        // reference leaves the pointer usable after the wait.
        if (!QTest::qWaitFor(
                [&] {
                    dialog = ShellTest::openDialog<AppDialog>();
                    return dialog && dialog->objectName() == QStringLiteral("DocumentDetailsDialog");
                },
                10000))
            return {QStringLiteral("no details for #%1").arg(40 + i)};
        out << discountRowsOf(kCashOff.at(i), shownRows(dialog));
        // The next sale's details carry the same object name, so this dialog has to be gone first
        // or the next pass could read its rows again.
        dialog->close();
        (void)QTest::qWaitFor([] { return !ShellTest::openDialog<AppDialog>(); }, 5000);
    }
    return out;
}
} // namespace

// One data-driven test with a row per screen. Each helper builds its own session or dialogs, so
// the rows do not share documents.
class DiscountRowTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every data row, failed ones included, so a dialog left open by an
    // early return does not reach the next screen.
    void cleanup() { ShellTest::closeAllDialogs(); }

    // Per screen, the discount row for each of kCashOff (4, 0, 1000 and 100 off 1000), as
    // that screen labels and writes it.
    void shownWheneverTheTotalIsAboveTheNet_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QStringList>("expected");
        // Builds lines in the form discountRowsOf gives, for example "100 off 1000: الخصم: 100
        // ج.م", with an empty value standing for "none". The values must be as many as kCashOff
        // and in its order, because they are matched by index.
        const auto rows = [](const QString &label, const QStringList &values) {
            QStringList out;
            for (int i = 0; i < kCashOff.size(); ++i)
                out << caseName(kCashOff.at(i)) + QStringLiteral(": ")
                           + (values.at(i).isEmpty()
                                  ? QStringLiteral("none")
                                  : label + QLatin1Char(' ') + values.at(i) + QStringLiteral(" ج.م"));
            return out;
        };
        // The empty second entry belongs to the discount of 0, where total and net are equal and
        // no row may show.
        const QStringList whole{"4", "", "1000", "100"};
        // The wording differs between screens and is matched exactly, colon included, so changing
        // a label on a screen means changing it here.
        const QString sales = QStringLiteral("إجمالي الخصم (ج.م):");
        const QString purchase = QStringLiteral("إجمالي الخصم:");
        const QString returned = QStringLiteral("إجمالي الخصم ج.م:");
        QTest::newRow("sales invoice editor") << int(Screen::SalesInvoiceEditor) << rows(sales, whole);
        QTest::newRow("quotation editor") << int(Screen::QuotationEditor) << rows(sales, whole);
        QTest::newRow("purchase invoice editor") << int(Screen::PurchaseInvoiceEditor) << rows(purchase, whole);
        QTest::newRow("sales return editor") << int(Screen::SalesReturnEditor) << rows(returned, whole);
        QTest::newRow("purchase return editor") << int(Screen::PurchaseReturnEditor) << rows(returned, whole);
        QTest::newRow("sales invoice details") << int(Screen::SalesInvoiceDetails) << rows(sales, whole);
        // This dialog writes its amounts with two decimals, unlike the other screens, so it has
        // values of its own.
        QTest::newRow("purchase invoice details")
            << int(Screen::PurchaseInvoiceDetails) << rows(purchase, {"4.00", "", "1000.00", "100.00"});
        QTest::newRow("sales return details") << int(Screen::SalesReturnDetails) << rows(returned, whole);
        QTest::newRow("purchase return details") << int(Screen::PurchaseReturnDetails) << rows(returned, whole);
        // The quotation's details use a shorter label than its editor, which shares the sales
        // wording.
        QTest::newRow("quotation details") << int(Screen::QuotationDetails) << rows(QStringLiteral("الخصم:"), whole);
        // The register's details show a sale but label the discount as the purchase screens do,
        // without the currency.
        QTest::newRow("walk-in register details") << int(Screen::WalkInDetails) << rows(purchase, whole);
    }
    void shownWheneverTheTotalIsAboveTheNet()
    {
        QFETCH(int, screen);
        QFETCH(QStringList, expected);
        QStringList shown;
        switch (Screen(screen)) {
        case Screen::SalesInvoiceEditor:
        case Screen::QuotationEditor: shown = salesDocumentEditor(Screen(screen)); break;
        case Screen::PurchaseInvoiceEditor: shown = purchaseInvoiceEditor(); break;
        case Screen::SalesReturnEditor:
        case Screen::PurchaseReturnEditor: shown = returnEditor(Screen(screen)); break;
        case Screen::WalkInDetails: shown = walkInDetails(); break;
        default: shown = detailsDialog(Screen(screen)); break;
        }
        // Comparing whole lists also checks the cases where no row may appear, not just the
        // presence of the others.
        QCOMPARE(shown, expected);
    }
};

PUBLISHING_TEST(DiscountRowTest)
#include "discount_row_test.moc"
