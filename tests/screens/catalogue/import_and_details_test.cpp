// Book import through the warehouse screen (bad rows write nothing, a good file creates
// the missing category and publisher, the rights to create them), and the book and author
// details screens with their history rows.
#include "catalogue_fixture.h"

#include "screens/catalogue/author_details_page.h"
#include "screens/catalogue/book_details_page.h"
#include "screens/catalogue/book_warehouse_page.h"
#include "screens/catalogue/catalogue_files.h"
#include "screens/slow_file.h"
#include "services/xlsx/xlsx_writer.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/file_pickers.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace CatalogueTest;

namespace {
// A book file: the header row, then one row per list of cells (publisher, category, name,
// author, year, price, cost, deposit, ISBN, count).
QString writeBookFile(const QString &path, const QList<QStringList> &rows, const QList<QStringList> &secondSheet = {})
{
    // The workbook is built in memory first. The target file is opened after the sheets are filled
    // and receives the encoded bytes in one write.
    Xlsx::Writer writer;
    // Each call adds a sheet and then fills it. The cell calls name no sheet, so addSheet has to
    // come before them, and the first sheet must be finished before the second is added.
    const auto sheet = [&](const QString &name, const QList<QStringList> &lines) {
        writer.addSheet(name, true);
        // The order of these titles fixes the column numbers used below: price is column 5, cost
        // column 6 and count column 9. A new column in the middle would shift those numbers and
        // the cell lists of the tests.
        const QStringList header{"الناشر", "التصنيف", "اسم الكتاب",  "المؤلف", "سنة النشر",
                                 "السعر",  "التكلفة", "رقم الإيداع", "ISBN",   "العدد"};
        // The header takes row index 0, so lines[r] lands at index r + 1. The import's messages
        // count rows from 1 with the header included: lines[1] is reported as row 3.
        for (int c = 0; c < header.size(); ++c)
            writer.text(0, c, header[c]);
        // A list of cells may be shorter than the header. The loop follows the cells given, so
        // {"", "روايات", "كتاب ب", "", "", "20"} leaves cost, deposit, ISBN and count unwritten.
        for (int r = 0; r < lines.size(); ++r)
            for (int c = 0; c < lines[r].size(); ++c) {
                // Being readable as a number is not enough for a numeric cell: a year such as
                // "2024" parses too, but stands in column 4 and is written as text. Empty cells
                // fail to parse and are skipped, so they are absent from the sheet and not stored
                // as empty text.
                bool number = false;
                const double value = lines[r][c].toDouble(&number);
                if (number && (c == 5 || c == 6 || c == 9))
                    writer.number(r + 1, c, value);
                else if (!lines[r][c].isEmpty())
                    writer.text(r + 1, c, lines[r][c]);
            }
    };
    // This name is part of the expected error texts, which say on which sheet a bad row stands.
    sheet(QStringLiteral("BooksTemplate"), rows);
    if (!secondSheet.isEmpty()) sheet(QStringLiteral("ورقة2"), secondSheet);
    QFile file(path);
    // An empty path stands for a file that could not be opened. Otherwise the local QFile closes
    // as the function returns, so the bytes are on disk before the caller hands the path to the
    // import.
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(writer.encode());
    return path;
}

// Returns the error list as one string, so that a test compares lines, order and wording at once.
// A dialog that does not come gives a marker text, which makes the comparison fail with something
// readable.
QString importErrors()
{
    QDialog *dialog = waitForDialogNamed(QStringLiteral("ImportErrorsDialog"));
    if (!dialog) return QStringLiteral("<no dialog>");
    return dialog->findChild<QLabel *>(QStringLiteral("ImportErrors"))->text();
}

// The bold line over the errors.
QString importLead()
{
    // The lead is read from the same dialog as the errors and does not close it, so both helpers
    // can be called in either order. A dialog without a lead gives a marker of its own, to tell
    // that case from a missing dialog.
    QDialog *dialog = waitForDialogNamed(QStringLiteral("ImportErrorsDialog"));
    if (!dialog) return QStringLiteral("<no dialog>");
    auto *lead = dialog->findChild<QLabel *>(QStringLiteral("ImportLead"));
    return lead ? lead->text() : QStringLiteral("<no lead>");
}

// Shared by the two cases in which the file leaves nothing behind: rows refused for lack of
// rights, and an import that stopped at its very first book.
const QString kRefusedLead = QStringLiteral("تم العثور على أخطاء تمنع الاستيراد. يرجى تصحيح الملف والمحاولة مرة أخرى:");

// Answers the open-file picker with a fixed path for as long as the guard lives, so a click on the
// upload button goes straight to the import. The override is one shared setting: a test that
// imports two files ends the first guard before making the second, since the end of either one
// clears it.
struct PickerGuard
{
    explicit PickerGuard(const QString &path)
    {
        // The path is copied into the lambda, because the picker is called later, when the
        // constructor's argument may be gone.
        FilePickers::setOverride({.openFile = [path](const QString &, const QString &) { return path; }});
    }
    ~PickerGuard() { FilePickers::clearOverride(); }
};
} // namespace

// Drives the import the way a user does, through the warehouse screen's action buttons (3 saves
// the template, 4 uploads a file). The results are then read from the dialogs and notices, from
// the store and from the page's own list.
class BookImportScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, failed ones included. A dialog left open would
    // otherwise be found by the next test's wait for a dialog of the same name.
    void cleanup() { ShellTest::closeAllDialogs(); }

    // Two imports in one window: the refused file comes first, so the second also shows that a
    // refusal leaves the screen able to import.
    void badRowsWriteNothingAndAGoodFileImports()
    {
        Fixture f;
        const QString novels = f.categoryId(QStringLiteral("روايات"));
        // Stored with capitals so that "old title" in the file meets it: the match with existing
        // books ignores letter case.
        f.addBook(QStringLiteral("Old Title"), novels, 10, 1);
        BookWarehousePage *page = f.open<BookWarehousePage>();

        // The first row is valid alone, so its absence afterwards proves that one bad row holds
        // back the whole file. The others break one rule each. A price of 0.4 counts as 0 once
        // rounded. The second sheet repeats "كتاب أ" with blanks around it, which shows that names
        // are trimmed and compared across sheets.
        const QString bad =
            writeBookFile(f.env.filePath(QStringLiteral("bad.xlsx")),
                          {{"دار س", "روايات", "كتاب أ", "مؤلف", "2024", "150", "100", "1/2024", "978-1", "10"},
                           {"", "روايات", "كتاب ب", "", "", "20"},
                           {"", "روايات", "old title", "م", "", "20"},
                           {"", "روايات", "كتاب أ", "م", "", "0.4"}},
                          {{"", "جديد", " كتاب أ ", "م", "", "5"}});
        {
            // The block ends this guard before the one for the good file is made.
            PickerGuard picker(bad);
            page->actionButton(4)->click(); // رفع ملف
            QCOMPARE(importErrors(),
                     QStringLiteral(
                         "• الورقة \"BooksTemplate\" - الصف 3: اسم المؤلف فارغ\n"
                         "• الورقة \"BooksTemplate\" - الصف 4: اسم الكتاب \"old title\" موجود بالفعل في المخزن\n"
                         "• الورقة \"BooksTemplate\" - الصف 5: السعر يجب أن يكون أكبر من صفر\n"
                         "• الورقة \"ورقة2\" - الصف 2: اسم الكتاب \"كتاب أ\" مكرر داخل ملف الإكسيل"));
        }
        // The error dialog has to go before the next import, and the books are fetched again so
        // that the count comes from the server and not from a list the refused import never
        // touched.
        ShellTest::closeAllDialogs();
        TestSupport::await(f.store()->fetchBooks());
        // The one book is the seeded one. The category "جديد" and the publisher "دار س" named in
        // the file must not have been created either.
        QCOMPARE(f.store()->books().size(), 1);
        QCOMPARE(f.store()->categories().size(), 1);
        QVERIFY(f.store()->clients().isEmpty());

        // " شعر " and "شعر" are one category once trimmed, and "دار س" stands in two rows, so the
        // import has to reuse what it created a row earlier. The last row leaves out publisher,
        // cost and count, which are therefore optional.
        const QString good =
            writeBookFile(f.env.filePath(QStringLiteral("good.xlsx")),
                          {{"دار س", "روايات", "كتاب أ", "مؤلف", "2024", "149.5", "99.5", "1/2024", "978-1", "10"},
                           {"دار س", " شعر ", "كتاب ب", "مؤلف", "2023", "20", "", "", "-", "3"},
                           {"", "شعر", "كتاب ج", "مؤلف", "2023", "0.5", "", "", "-", ""}});
        PickerGuard picker(good);
        page->actionButton(4)->click();
        // The counts below are read with no further wait, so the store and the page must already
        // hold the new books when this notice shows.
        QVERIFY(waitForSnack(page, QStringLiteral("تم استيراد الكتب بنجاح")));
        // One seeded book plus the three of the file.
        QCOMPARE(f.store()->books().size(), 4);
        QCOMPARE(page->shownBooks().size(), 4);
        // The new category once, the publisher as one client; rounded prices.
        QCOMPARE(f.store()->categories().size(), 2);
        // Two rows name the publisher and the third has none: one client, no duplicate and no
        // client with an empty name.
        QCOMPARE(f.store()->clients().size(), 1);
        QCOMPARE(f.store()->clients().at(0).companyName, QStringLiteral("دار س"));
        // The file has no column for a manager, so the import fills in a fixed text.
        QCOMPARE(f.store()->clients().at(0).managerName, QStringLiteral("مستورد من إكسيل"));
        // Books are looked up by name, so the test does not depend on the order of the store's
        // list.
        for (const PublishingBook &b : f.store()->books()) {
            if (b.bookName == QStringLiteral("كتاب أ")) {
                // Prices and costs go to whole pounds with halves upwards: 149.5 becomes 150, 99.5
                // becomes 100, and 0.5 below becomes 1, which lifts it over the "above zero" rule
                // that 0.4 failed.
                QCOMPARE(b.price, 150.0);
                QCOMPARE(b.cost, 100.0);
                // The category that existed before the import is used by its id, not created a
                // second time under the same name.
                QCOMPARE(b.categoryId, std::optional<QString>(novels));
                QCOMPARE(b.publisherId, std::optional<QString>(f.store()->clients().at(0).id));
            }
            if (b.bookName == QStringLiteral("كتاب ج")) QCOMPARE(b.price, 1.0);
        }
    }

    // The three rows need nothing new, a new category and a new client in turn. The editor may add
    // books, so the first row alone would pass, yet the file is refused as a whole.
    void creatingCategoriesAndClientsNeedsTheirRights()
    {
        Fixture f;
        // The category is created while the administrator is still signed in. The editor of the
        // next line has no right to add one.
        f.categoryId(QStringLiteral("روايات"));
        f.becomeEditor({QStringLiteral("view_warehouse"), QStringLiteral("add_book")});
        BookWarehousePage *page = f.open<BookWarehousePage>();
        const QString file =
            writeBookFile(f.env.filePath(QStringLiteral("rights.xlsx")), {{"", "روايات", "كتاب أ", "م", "", "10"},
                                                                          {"", "جديد", "كتاب ب", "م", "", "10"},
                                                                          {"دار", "روايات", "كتاب ج", "م", "", "10"}});
        PickerGuard picker(file);
        page->actionButton(4)->click();
        // Both missing rights are reported in one go, each with its row. Row 2 is absent from the
        // list because its category exists and it names no publisher.
        QCOMPARE(importErrors(),
                 QStringLiteral(
                     "• الورقة \"BooksTemplate\" - الصف 3: التصنيف \"جديد\" غير موجود وليس لديك صلاحية إضافة تصنيف\n"
                     "• الورقة \"BooksTemplate\" - الصف 4: الناشر \"دار\" غير مسجل كعميل وليس لديك صلاحية إضافة عميل"));
        QCOMPARE(importLead(), kRefusedLead);
        // A fresh fetch asks the server whether the permitted row was written after all.
        TestSupport::await(f.store()->fetchBooks());
        QVERIFY(f.store()->books().isEmpty());
    }

    // The checks made before writing pass here and the failure comes from the server, so books
    // already saved stay saved. The dialog has to tell the user how far the import came.
    void aFailurePartWaySaysWhatWasWritten()
    {
        Fixture f;
        BookWarehousePage *page = f.open<BookWarehousePage>();
        // The server refuses a price beyond its limit, after the first book was written.
        const QString file = writeBookFile(f.env.filePath(QStringLiteral("partial.xlsx")),
                                           {{"", "روايات", "كتاب أ", "م", "", "10"},
                                            {"", "روايات", "كتاب ب", "م", "", "5000000000000"},
                                            {"", "روايات", "كتاب ج", "م", "", "10"}});
        {
            // Row 2 is written, row 3 is refused and row 4 is not tried, hence "1 of 3" and row 3
            // as the place where it stopped.
            PickerGuard picker(file);
            page->actionButton(4)->click();
            // The lead says what was saved and where it stopped, not that errors prevent the import.
            QCOMPARE(importLead(),
                     QStringLiteral("تم حفظ 1 من 3 كتاب، ثم توقف الاستيراد عند الورقة \"BooksTemplate\" - "
                                    "الصف 3 بسبب الخطأ التالي:"));
            // The server's own reason follows the general prefix.
            QCOMPARE(importErrors(), QStringLiteral("• حدث خطأ أثناء معالجة الملف: السعر غير صالح"));
            // The store was reloaded: the written book shows at once.
            QCOMPARE(f.store()->books().size(), 1);
            // The page's list is checked beside the store's, as the table has to follow the reload
            // without any action by the user.
            QCOMPARE(page->shownBooks().size(), 1);
            QVERIFY(!f.store()->isLoading());
            // This dialog must be gone before the second import. The next wait looks for the same
            // name and would otherwise read the old texts.
            waitForDialogNamed(QStringLiteral("ImportErrorsDialog"))->accept();
            QTRY_VERIFY(!ScreenTest::dialogNamed(QStringLiteral("ImportErrorsDialog")));
        }

        // Stopped at its first book, nothing was saved: the lead is the refusal's.
        const QString first = writeBookFile(f.env.filePath(QStringLiteral("first.xlsx")),
                                            {{"", "روايات", "كتاب د", "م", "", "5000000000000"},
                                             {"", "روايات", "كتاب هـ", "م", "", "10"}});
        // This guard lives to the end of the function, which is fine as no further file is picked.
        PickerGuard picker(first);
        page->actionButton(4)->click();
        QCOMPARE(importLead(), kRefusedLead);
        QCOMPARE(importErrors(), QStringLiteral("• حدث خطأ أثناء معالجة الملف: السعر غير صالح"));
        // Still the one book of the first import: the valid second row of this file was not tried
        // after the first had failed.
        QCOMPARE(f.store()->books().size(), 1);
    }

    // A round trip: the template the screen saves must be accepted by the import as it stands. The
    // store starts empty, so the entries at index 0 below can only come from the sample row.
    void theTemplateImportsItsSampleBook()
    {
        Fixture f;
        BookWarehousePage *page = f.open<BookWarehousePage>();
        page->actionButton(3)->click(); // نموذج الاكسيل
        const QString prefix = QStringLiteral("تم تحميل النموذج بنجاح في: \u200E"); // the path as written
        // The file is saved after the click has returned, so the notice is waited for, up to 10
        // seconds. On a timeout the message shows what notice was there instead.
        QVERIFY2(QTest::qWaitFor([&] { return snackText(page).startsWith(prefix); }, 10000),
                 qPrintable(snackText(page)));
        QCOMPARE(SnackBar::current(page)->actionButton()->text(), QStringLiteral("فتح"));
        // What follows the prefix is the path. The invisible mark U+200E belongs to the prefix;
        // left in the path, it would make the file impossible to find.
        const QString path = snackText(page).mid(prefix.size());
        QVERIFY(QFile::exists(path));

        PickerGuard picker(path);
        page->actionButton(4)->click();
        QVERIFY(waitForSnack(page, QStringLiteral("تم استيراد الكتب بنجاح")));
        QCOMPARE(f.store()->books().size(), 1);
        QCOMPARE(f.store()->books().at(0).bookName, QStringLiteral("كتاب تجريبي"));
        QCOMPARE(f.store()->categories().at(0).name, QStringLiteral("روايات"));
        QCOMPARE(f.store()->clients().at(0).companyName, QStringLiteral("دار النشر س"));
    }

    // The file is read off the interface thread behind the card: while a file that is slow to
    // arrive is read, the card is up and the window goes on; the import ends once it is read.
    void theFileIsReadOffTheInterfaceThread()
    {
        Fixture f;
        f.categoryId(QStringLiteral("روايات"));
        BookWarehousePage *page = f.open<BookWarehousePage>();
        const QString source =
            writeBookFile(f.env.filePath(QStringLiteral("good.xlsx")),
                          {{"دار س", "روايات", "كتاب أ", "مؤلف", "2024", "150", "100", "1/2024", "978-1", "10"}});
        QFile sourceFile(source);
        QVERIFY(sourceFile.open(QIODevice::ReadOnly));
        // The slow file delivers a real workbook, but only once release() is called. Until then
        // the read stays pending, and afterwards the import can succeed.
        ScreenTest::SlowFile slow(f.env.filePath(QStringLiteral("slow.xlsx")), sourceFile.readAll());
        QVERIFY(slow.made());
        PickerGuard picker(slow.path());
        page->actionButton(4)->click(); // رفع ملف
        QDialog *card = ScreenTest::waitForDialogNamed(QStringLiteral("ProgressDialog"), 2000);
        QVERIFY(card);
        // A zero timer fires when the event loop turns, so it tells that the window still handles
        // events while the card is up.
        bool fired = false;
        QTimer::singleShot(0, page, [&fired] { fired = true; });
        QTRY_VERIFY(fired);
        // This has to be asked before release(). With the content still held back, the card and
        // the timer above must have come while the read was waiting.
        QVERIFY2(!slow.written(), "the window was frozen until the file was read");
        QVERIFY(card->isVisible());
        slow.release();
        QVERIFY(waitForSnack(page, QStringLiteral("تم استيراد الكتب بنجاح")));
        // The progress card has to be closed by the time success is announced, not some time
        // later.
        QVERIFY(!ScreenTest::dialogNamed(QStringLiteral("ProgressDialog")));
        QCOMPARE(f.store()->books().size(), 1);
    }

    void unreadableFile()
    {
        Fixture f;
        BookWarehousePage *page = f.open<BookWarehousePage>();
        const QString path = f.env.filePath(QStringLiteral("broken.xlsx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a workbook");
        // Closing puts the bytes on disk before the import opens the file.
        file.close();
        PickerGuard picker(path);
        page->actionButton(4)->click();
        // Just the prefix is compared, as the rest is the reader's own description of what is
        // wrong with the file.
        QVERIFY(importErrors().startsWith(QStringLiteral("• حدث خطأ أثناء معالجة الملف: ")));
    }
};

namespace {
// Seeds the book "الطريق" (5 in stock) with a sale of 3 (cash), a purchase of 4 from a
// supplier-less invoice and a sales return of 1.
PublishingBook seedHistory(Fixture &f)
{
    // The first two books share an author and the third has another. This gives the author
    // searches two hits or one, and a book without any history.
    const QString cat = f.categoryId(QStringLiteral("روايات"));
    PublishingBook book =
        f.addBook(QStringLiteral("الطريق"), cat, 99.5, 5, QStringLiteral("نجيب محفوظ"), QStringLiteral("978-X"));
    f.addBook(QStringLiteral("السراب"), cat, 40, 0, QStringLiteral("نجيب محفوظ"));
    f.addBook(QStringLiteral("ديوان"), cat, 40, 2, QStringLiteral("أحمد شوقي"));

    namespace Records = TestSupport::Records;
    // A line as a converted quotation keeps it: 3 × 99.5 = 298.5; the invoice's total is 299.
    auto sale = Records::documentHeader<PublishingSalesInvoice>(newId(), QStringLiteral("2024-05-01 10:15"), 0);
    // Numbers are asked from the store and not made up, so tests must not rely on their value.
    sale.number = TestSupport::await(f.store()->getNextInvoiceNumber());
    sale.items = {Records::bookLine<PublishingSaleItem>(newId(), book.id, book.bookName, 3, 99.5)};
    // The header was made with a total of 0. The totals are worked out from the lines, so the
    // lines have to be set before this call.
    Records::workOutTotals(sale);
    TestSupport::await(f.store()->addPublishingInvoice(sale));

    // The total of 200 is given directly: 4 × 50, with nothing to round. The earlier date puts
    // this purchase below the sale in the history.
    auto purchase =
        Records::documentHeader<PublishingPurchaseInvoice>(newId(), QStringLiteral("2024-04-01 09:00"), 200);
    purchase.number = TestSupport::await(f.store()->getNextPurchaseInvoiceNumber());
    purchase.items = {Records::bookLine<PublishingPurchaseItem>(newId(), book.id, book.bookName, 4, 50)};
    TestSupport::await(f.store()->addPurchaseInvoice(purchase));
    // The returned copy was made before the invoices and still says 5 in stock, while the server
    // has moved on to 6. Use it for its id and name, not for its quantity.
    return book;
}
} // namespace

// Both pages share the lookup flow of prompt, results and details. The tests walk it forwards and
// back, and check the texts as well as the state at each stop.
class DetailsScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ShellTest::closeAllDialogs(); }

    void bookDetailsSearchCardAndHistory()
    {
        Fixture f;
        const PublishingBook book = seedHistory(f);
        BookDetailsPage *page = f.open<BookDetailsPage>();
        QVERIFY(page);
        QCOMPARE(page->state(), BookLookupPage::State::Prompt);
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("ابحث عن كتاب لعرض تفاصيله وتعاملاته"));

        // Spaces only: the clear button shows and the prompt stays.
        TestSupport::typeText(page->nameField(), QStringLiteral("  "));
        QVERIFY(!page->clearButton()->isHidden());
        QCOMPARE(page->state(), BookLookupPage::State::Prompt);
        // Each query is cleared before the next one, so that a result can be traced to one field.
        page->nameField()->clear();
        // The ISBN query keeps its letter case.
        TestSupport::typeText(page->isbnField(), QStringLiteral("x"));
        // A search without hits is still the Results state, told apart by its message. The stored
        // ISBN is "978-X", so a lower-case "x" finds nothing.
        QCOMPARE(page->state(), BookLookupPage::State::Results);
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("لا توجد نتائج مطابقة"));
        page->isbnField()->clear();
        TestSupport::typeText(page->authorField(), QStringLiteral("نجيب"));
        QCOMPARE(page->searchResults().size(), 2);
        // Column 1 joins author and ISBN, with a text in place of a missing ISBN. Column 2 holds
        // the stock, and a book with 0 copies is listed like the others.
        QCOMPARE(page->resultsView()->model()->index(0, 1).data().toString(), QStringLiteral("نجيب محفوظ • 978-X"));
        QCOMPARE(page->resultsView()->model()->index(1, 1).data().toString(), QStringLiteral("نجيب محفوظ • بدون ISBN"));
        QCOMPARE(page->resultsView()->model()->index(1, 2).data().toString(), QStringLiteral("رصيد: 0"));

        page->selectResult(0);
        QCOMPARE(page->state(), BookLookupPage::State::Details);
        QCOMPARE(page->selectedBook()->id, book.id);
        // 5 + 4 bought - 3 sold, as the server keeps it.
        QCOMPARE(page->stockLabel()->text(), QStringLiteral("6"));
        // One sale and one purchase make two rows. The three counters below hold 4 bought, 3 sold
        // and 0 for the kind that was not seeded.
        QCOMPARE(page->historyTitle()->text(), QStringLiteral("سجل التعاملات (2 عملية)"));
        QCOMPARE(page->kindCount(0)->text(), QStringLiteral("4"));
        QCOMPARE(page->kindCount(1)->text(), QStringLiteral("3"));
        QCOMPARE(page->kindCount(2)->text(), QStringLiteral("0"));
        QAbstractItemModel *history = page->historyView()->model();
        QStringList first, second;
        for (int c = 0; c < history->columnCount(); ++c) {
            first << history->index(0, c).data().toString();
            second << history->index(1, c).data().toString();
        }
        // Column 2 is the document's number, which the store hands out. Its "#" is checked and the
        // cell removed, so later columns of this row move down by one, while those of the second
        // row keep their places.
        QVERIFY(first.at(2).startsWith(QLatin1Char('#')));
        first.removeAt(2);
        // The May sale stands above the April purchase: newest first. Amounts show in whole
        // pounds, 99.5 as 100 and 298.5 as 299, and the last cell is the signed change in stock.
        QCOMPARE(first, (QStringList{"2024-05-01", "فاتورة مبيعات", "نقدي", "3", "100 ج.م", "299 ج.م", "-3"}));
        QCOMPARE(second.at(1), QStringLiteral("فاتورة مشتريات"));
        // Column 3 names the other party. The purchase has none and reads "unknown", while the
        // sale without a client reads "cash".
        QCOMPARE(second.at(3), QStringLiteral("غير معروف"));
        QCOMPARE(second.at(7), QStringLiteral("+4"));
        const auto info = page->infoRows();
        QCOMPARE(info.at(2), qMakePair(QStringLiteral("الترقيم الدولي (ISBN)"), QStringLiteral("978-X")));
        QCOMPARE(info.at(4), qMakePair(QStringLiteral("سعر البيع"), QStringLiteral("100 ج.م")));

        // After a reload the panel shows the latest stock.
        PublishingBook changed = *page->selectedBook();
        // The change is sent straight to the server, past the store, so the page can learn of it
        // only from the reload that follows. The open panel must then take its book from the new
        // list and not keep the copy made at selection.
        changed.quantity = 42;
        TestSupport::await(ApiService::updateBook(changed));
        TestSupport::await(f.store()->fetchBooks());
        QTRY_COMPARE(page->stockLabel()->text(), QStringLiteral("42"));

        // Going back keeps the query and its two results. Clearing is what empties the fields and
        // returns to the prompt.
        page->backButton()->click();
        QCOMPARE(page->state(), BookLookupPage::State::Results);
        QCOMPARE(page->searchResults().size(), 2);
        page->clearButton()->click();
        QCOMPARE(page->state(), BookLookupPage::State::Prompt);
        QCOMPARE(page->authorField()->text(), QString());
    }

    // The same lookup by author alone, with the list worded differently: price in column 1 and the
    // stock as "رصيد المخزن" in column 2.
    void authorDetails()
    {
        Fixture f;
        seedHistory(f);
        AuthorDetailsPage *page = f.open<AuthorDetailsPage>();
        QVERIFY(page);
        // Part of the name is enough: the stored author is "أحمد شوقي".
        TestSupport::typeText(page->authorField(), QStringLiteral("شوقي"));
        QCOMPARE(page->searchResults().size(), 1);
        QCOMPARE(page->resultsView()->model()->index(0, 1).data().toString(),
                 QStringLiteral("أحمد شوقي • سعر البيع: 40 ج.م"));
        QCOMPARE(page->resultsView()->model()->index(0, 2).data().toString(), QStringLiteral("رصيد المخزن: 2"));
        page->selectResult(0);
        // The other book has two operations, so a zero here also shows that the history is limited
        // to the selected book.
        QCOMPARE(page->historyTitle()->text(), QStringLiteral("سجل التعاملات (0 عملية)"));
        QCOMPARE(page->backButton()->text(), QStringLiteral("رجوع لكتب المؤلف"));
        page->backButton()->click();
        // Returning from the details must not lose the author typed, as the button leads back to
        // that author's books.
        QCOMPARE(page->authorField()->text(), QStringLiteral("شوقي"));
        page->authorField()->clear();
        TestSupport::typeText(page->authorField(), QStringLiteral("zzz"));
        QCOMPARE(page->messageLabel()->text(), QStringLiteral("لا توجد كتب مسجلة لهذا المؤلف"));
    }
};

// Both classes are passed to the registering macro. The .moc file has to be included after the
// class definitions, because it holds the meta-object code of Q_OBJECT classes declared in this
// source file.
PUBLISHING_TEST(BookImportScreenTest)
PUBLISHING_TEST(DetailsScreensTest)
#include "import_and_details_test.moc"
#include "widgets/file_pickers.h"
