// The purchase invoice and purchase return editors against the project's own server, driven
// through their widgets: a catalogue line by barcode and a new-book line saved (the server
// makes the book; stock and the supplier's account follow), the merge by name, a category
// added from the editor, the refusals, the spreadsheet import, and returns within and above
// what remains.
#include "models/app_exception.h"
#include "providers/user_provider.h"
#include "screens/editor_test_util.h"
#include "screens/purchases/purchase_invoice_editor.h"
#include "screens/purchases/purchase_invoice_page.h"
#include "screens/purchases/purchase_return_editor.h"
#include "screens/purchases/purchase_return_page.h"
#include "screens/screen_session.h"
#include "services/api_service.h"
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_writer.h"
#include "shell/shell_fixture.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "widgets/alert_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/totals_panel.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace TestSupport;
using namespace EditorTest;

namespace {
// The administrator signed in, a book in the catalogue and a supplier.
struct PurchaseWorld : ScreenTest::Session
{
    // Null until open() has run; bookNamed() and the tests read through it, so open() has to come
    // first.
    PublishingProvider *store = nullptr;
    PublishingBook dune;
    PublishingClient supplier;

    PurchaseWorld() : ScreenTest::Session(Start::Later) {}

    // Starts the session on the given page, then stores the book and the supplier. The store is
    // taken after startOn(), because addBook() and addParty() need a running session. It returns
    // null when either record could not be stored, and the tests check for that before they touch
    // the page.
    template <typename Page>
    Page *open()
    {
        Page *page = startOn<Page>();
        store = publishing();
        dune = Records::dune(newId());
        // Name, price and stock are fixed here because later figures rest on them: the price 150
        // fills an empty price on import, and the stock of 2 becomes 7 after buying 5, or 10 after
        // two purchases of 4.
        dune.bookName = QStringLiteral("Dune");
        dune.price = 150;
        dune.quantity = 2;
        if (!addBook(dune)) return nullptr;
        supplier = addParty(QStringLiteral("دار النيل"), QStringLiteral("أحمد"), QStringLiteral("01000000000"), true);
        if (supplier.id.isEmpty()) return nullptr;
        return page;
    }

    // Compares names exactly, letter case and spaces included, and gives the first match or null.
    // The pointer refers to a book in the store's list, so use it before the books change again.
    const PublishingBook *bookNamed(const QString &name) const
    {
        for (const PublishingBook &b : store->books())
            if (b.bookName == name) return &b;
        return nullptr;
    }
};

// Returns what the wait for the dialog finds, so callers check the result before using the editor.
PurchaseInvoiceEditor *openInvoiceEditor(PurchaseInvoicePage *page)
{
    clickThrough(page->addButton());
    return ShellTest::waitForDialog<PurchaseInvoiceEditor>();
}

// Each tuple is name, quantity and price. The author is the same for each row, so a new book does
// not fail for lack of one.
QString writePurchaseWorkbook(const QTemporaryDir &dir, const QString &name,
                              const QList<std::tuple<QString, int, double>> &rows)
{
    Xlsx::Writer writer;
    writer.addSheet(QStringLiteral("PurchaseItems"), true);
    writer.text(0, 0, QStringLiteral("اسم الكتاب"));
    // Row 0 holds the header, so entry i lands on index i + 1, which a spreadsheet user sees as
    // row i + 2. The second entry is therefore "row 3" in the error the import test expects.
    // Column 2 is left empty; quantity and price go to columns 3 and 4.
    for (int i = 0; i < rows.size(); ++i) {
        writer.text(i + 1, 0, std::get<0>(rows.at(i)));
        writer.text(i + 1, 1, QStringLiteral("مؤلف"));
        writer.number(i + 1, 3, std::get<1>(rows.at(i)));
        writer.number(i + 1, 4, std::get<2>(rows.at(i)));
    }
    const QString path = dir.filePath(name);
    // The file is closed when this object goes out of scope at the return, so the workbook is
    // completely written before a caller imports it.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(writer.encode());
    return path;
}
} // namespace

class PurchaseEditorsTest : public QObject
{
    Q_OBJECT
private slots:
    // Follows one invoice from the first scan to the server. Dune is bought as 3 at 10, then
    // merged to 5 at 12; a new book is bought as 2 at 40. That makes 60 + 80 = 140, and 40 off
    // leaves 100.
    void purchaseOfACatalogueBookAndANewBookIsSaved()
    {
        PurchaseWorld w;
        auto *page = w.open<PurchaseInvoicePage>();
        QVERIFY(page);
        auto *editor = openInvoiceEditor(page);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("فاتورة مشتريات رقم #1"));
        QCOMPARE(QApplication::focusWidget(), editor->barcodeField());

        // A scan selects the book and writes its price; Enter in the quantity adds the line.
        typeText(editor->barcodeField(), QStringLiteral("978-1"));
        // Enter ends the code, as a scanner does, and starts the lookup that the next checks read.
        enter(editor->barcodeField());
        QCOMPARE(editor->selectedBook()->id, w.dune.id);
        QCOMPARE(editor->priceField()->text(), QStringLiteral("150.0"));
        QCOMPARE(QApplication::focusWidget(), editor->quantityField());
        type(editor->quantityField(), QStringLiteral("3"));
        // 0.4 is above zero and still refused, so a plain test for a positive price would not be
        // enough. The import test keeps 12.5 as 13; rounded the same way, 0.4 comes to 0.
        type(editor->priceField(), QStringLiteral("0.4"));
        enter(editor->priceField());
        QCOMPARE(snackText(editor), QStringLiteral("يرجى إدخال الكمية والسعر"));
        // The refusal left the book and the quantity of 3 in place, so correcting the price alone
        // is enough to add the line.
        type(editor->priceField(), QStringLiteral("10"));
        enter(editor->priceField());
        QCOMPARE(editor->draft().lines().size(), 1);
        QCOMPARE(QApplication::focusWidget(), editor->barcodeField());
        // Adding a line drops the selection, so the next entry cannot pick up the previous book by
        // mistake.
        QVERIFY(!editor->selectedBook());

        // A new book, with a category added from the editor.
        clickThrough(editor->newBookModeButton());
        QVERIFY(editor->newBookMode());
        type(editor->nameField(), QStringLiteral("ثلاثية القاهرة"));
        type(editor->quantityField(), QStringLiteral("2"));
        type(editor->priceField(), QStringLiteral("40"));
        // Name, quantity and price are filled but the author is not, and a new book needs both
        // names.
        enter(editor->priceField());
        QCOMPARE(snackText(editor), QStringLiteral("اسم الكتاب واسم المؤلف إلزاميان"));
        type(editor->authorField(), QStringLiteral("نجيب محفوظ"));
        // Awaited because the category has to be stored and chosen in the box before the line is
        // added; the line takes its category name from that choice.
        await(editor->addCategory(QStringLiteral("أدب عربي")));
        QCOMPARE(editor->newCategoryBox()->currentText(), QStringLiteral("أدب عربي"));
        enter(editor->priceField());
        QCOMPARE(editor->draft().lines().size(), 2);
        QCOMPARE(editor->draft().lines().at(1).categoryName, std::optional<QString>(QStringLiteral("أدب عربي")));
        // The entry fields are emptied after a successful add, so the next new book starts from
        // nothing.
        QVERIFY(editor->nameField()->text().isEmpty());

        // The same name again (other letters) asks to merge and reprices the whole quantity.
        type(editor->nameField(), QStringLiteral("DUNE"));
        // The editor is still in new-book mode and the author differs, yet the name alone,
        // compared without regard to case, finds the Dune line.
        type(editor->authorField(), QStringLiteral("x"));
        type(editor->quantityField(), QStringLiteral("2"));
        type(editor->priceField(), QStringLiteral("12"));
        enter(editor->priceField());
        // The entry waits on this question, and the message already names the sum: 3 on the line
        // plus 2 typed make 5.
        auto *question = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(question);
        QVERIFY(question->messageLabel()->text().contains(QStringLiteral("ليصبح الإجمالي 5")));
        // Asked in orange, as the sales editors ask (their colours are read off the screen there).
        QCOMPARE(question->titleLabel()->text(), QStringLiteral("الكتاب موجود بالفعل"));
        QCOMPARE(question->titleLabel()->palette().color(QPalette::WindowText), Theme::deepOrange);
        QCOMPARE(question->confirmButton()->property("kind").toString(), QStringLiteral("deepOrange"));
        clickThrough(question->confirmButton());
        // Retried, because the merge goes on through the event loop after the click. The checks
        // after it can then read the line at once.
        QTRY_COMPARE(editor->draft().lines().at(0).quantity, 5);
        // 5 × 12 = 60: the newer price applies to the whole quantity. Keeping each part at its own
        // price would give 3 × 10 + 2 × 12 = 54.
        QCOMPARE(editor->draft().lines().at(0).total, 60.0);
        // The merged line keeps the catalogue id although the second entry was typed as a new
        // book; without it the stock of Dune would not rise on saving.
        QCOMPARE(editor->draft().lines().at(0).bookId, std::optional<QString>(w.dune.id));

        // No supplier: the alert, nothing sent.
        clickThrough(editor->saveButton());
        auto *alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->messageLabel()->text(),
                 QStringLiteral("يجب اختيار المورد لإتمام الفاتورة، سواء كانت نقدية أو آجلة."));
        alert->button()->click();
        QVERIFY(w.store->purchaseInvoices().isEmpty());

        // The world has one supplier, so index 0 is that one; the saved party id confirms it
        // below.
        editor->supplierBox()->setCurrentIndex(0);
        type(editor->cashDiscountField(), QStringLiteral("40"));
        // 60 for Dune and 2 × 40 for the new book make 140; less 40 in cash discount, 100.
        QCOMPARE(editor->totalsPanel()->valueOf(QStringLiteral("الصافي النهائي:")), QStringLiteral("100 ج.م"));
        // A saved editor may be deleted as it closes. The guarded pointer turns null then, so the
        // check accepts either a deleted or a hidden dialog.
        QPointer<PurchaseInvoiceEditor> guard(editor);
        QCOMPARE(await(editor->save()), true);
        QVERIFY(!guard || !guard->isVisible());

        QCOMPARE(w.store->purchaseInvoices().size(), 1);
        const PublishingPurchaseInvoice saved = w.store->purchaseInvoices().at(0);
        QCOMPARE(saved.netTotal, 100.0);
        QCOMPARE(saved.partyId, std::optional<QString>(w.supplier.id));
        QVERIFY(!saved.isCash);
        QCOMPARE(EditorTest::stockOf(*w.store, w.dune.id), 7); // 2 + 5
        const PublishingBook *made = w.bookNamed(QStringLiteral("ثلاثية القاهرة"));
        QVERIFY2(made, "the server made the new book");
        QCOMPARE(made->quantity, 2);
        QCOMPARE(made->categoryName, std::optional<QString>(QStringLiteral("أدب عربي")));
        // Asked of the server directly and not of the store, so the movement is known to be
        // recorded there. Its amount is the net 100, not the 140 before the discount.
        const QList<PublishingTransaction> movements = await(ApiService::getClientTransactions());
        QVERIFY(std::any_of(movements.cbegin(), movements.cend(), [&](const PublishingTransaction &t) {
            return t.clientId == w.supplier.id && t.type == QStringLiteral("فاتورة مشتريات") && t.amount == 100;
        }));
    }

    // Runs four files through one editor. A failed file must leave the draft as it was: empty
    // after the first two, and still holding two lines after the last.
    void importAddsAllOrNothing()
    {
        PurchaseWorld w;
        auto *page = w.open<PurchaseInvoicePage>();
        QVERIFY(page);
        auto *editor = openInvoiceEditor(page);
        QVERIFY(editor);
        QTemporaryDir dir;

        // A price of 0 is no fault for Dune, which has a catalogue price to fall back on. The
        // second book is unknown and has none, so row 3 is refused, and the good row before it is
        // not kept either.
        const QString bad =
            writePurchaseWorkbook(dir, QStringLiteral("bad.xlsx"),
                                  {{QStringLiteral("Dune"), 2, 0}, {QStringLiteral("كتاب بلا سعر"), 1, 0}});
        await(editor->importFile(bad));
        QCOMPARE(snackText(editor), QStringLiteral("خطأ: الورقة \"PurchaseItems\" - الصف 3: يرجى إدخال الكمية والسعر"));
        QVERIFY(editor->draft().lines().isEmpty());

        // The two names differ in case and outer spaces but count as one book. The warning lists
        // the name as the file has it, spaces included.
        const QString twice = writePurchaseWorkbook(dir, QStringLiteral("twice.xlsx"),
                                                    {{QStringLiteral("Dune"), 2, 0}, {QStringLiteral(" dune "), 1, 5}});
        await(editor->importFile(twice));
        QDialog *warning = waitForNamedDialog(QStringLiteral("DuplicateBooksDialog"));
        QVERIFY(warning);
        QVERIFY(warning->findChild<QLabel *>(QStringLiteral("NamesList"))->text().contains(QStringLiteral(" dune ")));
        // Accepting closes the warning and imports nothing, not even the first of the two rows.
        warning->accept();
        QVERIFY(editor->draft().lines().isEmpty());

        const QString good = writePurchaseWorkbook(dir, QStringLiteral("good.xlsx"),
                                                   {{QStringLiteral("Dune"), 2, 0}, {QStringLiteral("جديد"), 3, 12.5}});
        await(editor->importFile(good));
        QCOMPARE(snackText(editor), QStringLiteral("تم استيراد الأصناف بنجاح"));
        QCOMPARE(editor->draft().lines().size(), 2);
        QCOMPARE(editor->draft().lines().at(0).price, 150.0); // the catalogue price
        // 12.5 from the sheet is kept as 13, rounded to a whole number.
        QCOMPARE(editor->draft().lines().at(1).price, 13.0);
        // The unknown book has no id at this stage; it is a new-book line, like the one typed by
        // hand in the first test.
        QVERIFY(!editor->draft().lines().at(1).bookId);

        // This file was never written, so reading it fails. Just the start of the message is
        // compared, as the rest depends on the reading error.
        await(editor->importFile(dir.filePath(QStringLiteral("absent.xlsx"))));
        QVERIFY(snackText(editor).startsWith(QStringLiteral("خطأ: ")));
        QCOMPARE(editor->draft().lines().size(), 2);
    }

    // The quantity and price fields take, as typed, only what they can hold: letters are
    // refused, a price keeps its point.
    // Letters typed into the quantity and price are kept as typed (the entry names what is no
    // number), never dropped into another number.
    void numberFieldsKeepLettersAsTyped()
    {
        PurchaseWorld w;
        auto *editor = openInvoiceEditor(w.open<PurchaseInvoicePage>());
        QVERIFY(editor);
        // The second string of a pair serves to choose what is typed: "5" gives "abc5", the other
        // gives "abc5.25x".
        const QList<QPair<QLineEdit *, QString>> fields{{editor->quantityField(), QStringLiteral("5")},
                                                        {editor->priceField(), QStringLiteral("5.25")}};
        for (const auto &[field, shown] : fields) {
            field->clear();
            field->setFocus();
            const QString typed = shown == QLatin1String("5") ? QStringLiteral("abc5") : QStringLiteral("abc5.25x");
            // Real key events are used because setText() would go past an input filter on the
            // field, and that filtering is what the test is about.
            QTest::keyClicks(field, typed);
            QCOMPARE(field->text(), typed);
        }
    }

    // Returns 3 of the 4 bought on invoice 12, then tries 2 when 1 is left. The second attempt is
    // refused while typing, on saving, and by the server.
    void returnsWithinAndAboveWhatRemains()
    {
        PurchaseWorld w;
        auto *page = w.open<PurchaseReturnPage>();
        QVERIFY(page);
        // Two purchases, 12 and 3; the first buys 4 of Dune.
        for (int number : {12, 3}) {
            // Both invoices carry the same line of 4 and the same supplier; they differ in number,
            // so a search for "12" can tell them apart.
            PublishingPurchaseInvoice invoice;
            invoice.id = newId();
            invoice.number = number;
            invoice.date = QStringLiteral("2024-05-01 10:00");
            invoice.partyId = w.supplier.id;
            invoice.partyName = w.supplier.companyName;
            invoice.total = 400;
            invoice.netTotal = 400;
            invoice.paymentSource = QStringLiteral("bank");
            PublishingPurchaseItem line;
            line.id = newId();
            // The id ties the line to the existing book, so the purchase raises its stock and
            // makes no second Dune.
            line.bookId = w.dune.id;
            line.bookName = w.dune.bookName;
            line.quantity = 4;
            line.price = 100;
            line.total = 400;
            invoice.items = {line};
            await(w.store->addPurchaseInvoice(invoice));
        }
        // 2 to begin with and 4 from each of the two invoices.
        QCOMPARE(EditorTest::stockOf(*w.store, w.dune.id), 10);

        QVERIFY(page->addButton());
        clickThrough(page->addButton());
        auto *editor = ShellTest::waitForDialog<PurchaseReturnEditor>();
        QVERIFY(editor);
        QCOMPARE(editor->invoiceBox()->count(), 2);
        type(editor->searchField(), QStringLiteral("12"));
        QCOMPARE(editor->invoiceBox()->count(), 1);
        // The date appears without its time. The left-to-right mark before it keeps its parts in
        // order inside the right-to-left text.
        QCOMPARE(editor->invoiceBox()->itemText(0), QStringLiteral("فاتورة #12 - دار النيل (\u200E2024-05-01)"));
        // The offered invoices follow the search, so the first one is number 12 while the search
        // still holds "12".
        editor->chooseInvoice(editor->offeredInvoices().at(0));
        type(editor->searchField(), QStringLiteral("لا شيء"));
        QCOMPARE(editor->invoiceBox()->count(), 0);
        // The search narrows what is offered but does not touch the draft, so the chosen invoice
        // and its quantity fields remain usable.
        QVERIFY(editor->draft().invoice()); // still chosen

        // Letters are kept as typed and named at once; the line returns nothing meanwhile.
        type(editor->quantityField(0), QStringLiteral("abc5"));
        QCOMPARE(editor->quantityField(0)->text(), QStringLiteral("abc5"));
        // The message comes from typing alone; save has not been pressed.
        QCOMPARE(snackText(editor), QStringLiteral("الكمية المرتجعة يجب أن تكون رقماً صحيحاً"));
        type(editor->quantityField(0), QStringLiteral("3"));
        // Kept to tell the second editor from this one further down, whether or not this one has
        // been deleted by then.
        QPointer<PurchaseReturnEditor> guard(editor);
        QCOMPARE(await(editor->save()), true);
        // The notice is read from the page, because the editor has closed by now.
        QCOMPARE(snackText(page), QStringLiteral("تم حفظ المرتجع بنجاح"));
        QCOMPARE(w.store->purchaseReturns().size(), 1);
        QCOMPARE(EditorTest::stockOf(*w.store, w.dune.id), 7);

        clickThrough(page->addButton());
        editor = ShellTest::waitForDialog<PurchaseReturnEditor>();
        QVERIFY(editor && editor != guard);
        // Searched again so that index 0 is invoice 12, with 4 − 3 = 1 left. Invoice 3 still has
        // its full 4, and 2 of those would be accepted.
        type(editor->searchField(), QStringLiteral("12"));
        editor->chooseInvoice(editor->offeredInvoices().at(0));
        type(editor->quantityField(0), QStringLiteral("2"));
        QCOMPARE(snackText(editor), QStringLiteral("الكمية المرتجعة لا يمكن أن تزيد عن المتبقي (1)"));
        // The button can still be pressed with a bad quantity; the press ends in an alert and not
        // in a save.
        clickThrough(editor->saveButton());
        auto *alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->windowTitle(), QStringLiteral("فشل الحفظ - قيمة غير صحيحة"));
        alert->button()->click();
        QCOMPARE(w.store->purchaseReturns().size(), 1);

        // The server holds the same rule.
        const PublishingPurchaseReturn over =
            editor->draft().build({.id = newId(), .number = 2, .date = QStringLiteral("2024-05-02 10:00")});
        // The return was built from the draft the editor has just refused, with 2 against 1 left.
        // Sending it through the store goes past the editor's own check.
        bool refused = false;
        try {
            await(w.store->addPurchaseReturn(over));
        } catch (const AppException &) {
            refused = true;
        }
        QVERIFY(refused);
        // The refused return must not stay in the store's own list either.
        QCOMPARE(w.store->purchaseReturns().size(), 1);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output is included below, after the class
// is complete.
PUBLISHING_TEST(PurchaseEditorsTest)
#include "purchase_editors_test.moc"
