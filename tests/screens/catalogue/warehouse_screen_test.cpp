// The book warehouse screen against the project's server: totals and filters, the column
// chips and digit keys, the book form's checks and duplicate rules, the category dialogs,
// refused permissions, deleting the whole warehouse, and the warehouse report's text.
#include "catalogue_fixture.h"
#include "services/api_session.h"
#include "services/user_accounts_api.h"

#include "domain/warehouse.h"
#include "screens/catalogue/book_form_dialog.h"
#include "screens/catalogue/book_warehouse_page.h"
#include "services/reports/list_reports.h"
#include "support/client_sandbox.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"
#include "support/typing.h"
#include "widgets/alert_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/form_field.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

using namespace CatalogueTest;

namespace {
// The names come back in list order, so comparing the result with an expected list checks the
// order of the books as well as which ones are there.
QStringList namesOf(const QList<PublishingBook> &books)
{
    QStringList names;
    for (const PublishingBook &b : books)
        names << b.bookName;
    return names;
}

// Returns every entry of the box from index 0. For the page's filter boxes that includes the
// leading "all" entry, so the expected lists start with it, or the caller drops it with mid(1).
QStringList itemsOf(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Clears the four fields before typing, so one open form can be filled again after a refused save
// without the earlier text getting in. Category, publisher, cost and quantity are not touched: a
// category chosen once stays chosen for the following attempts. Leaving out the ISBN leaves that
// field empty.
void fillForm(BookFormDialog *form, const QString &name, const QString &author, const QString &price,
              const QString &isbn = QString())
{
    for (QLineEdit *e : {form->nameField(), form->authorField(), form->priceField(), form->isbnField()})
        e->clear();
    TestSupport::typeText(form->nameField(), name);
    TestSupport::typeText(form->authorField(), author);
    TestSupport::typeText(form->priceField(), price);
    TestSupport::typeText(form->isbnField(), isbn);
}
} // namespace

// Each test builds its own Fixture with its own books, then opens the page and works it through
// its buttons, fields and dialogs. Results are read back in two places: from the widgets, for what
// the user sees, and from the store, for what was saved. Books and categories are added before the
// page is opened in most tests, and rows and indexes are then addressed by the order in which they
// were added.
class WarehouseScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also when a failed check has
    // left the function early. Dialogs are looked up by type or name, so one left open could be
    // taken for the dialog of the next test.
    void cleanup() { ShellTest::closeAllDialogs(); }

    // Walks one open page through totals, filters, reset, column chips, digit keys and cell texts.
    // The parts run in sequence on the same page, so each relies on the resets between them.
    void totalsFiltersAndColumns()
    {
        Fixture f;
        const QString novels = f.categoryId(QStringLiteral("روايات"));
        const QString poetry = f.categoryId(QStringLiteral("شعر"));
        // The three books differ on purpose: one has everything, one has a negative stock, one has
        // no category. Adam wrote two of them, which shows whether the author box lists a repeated
        // name once.
        PublishingBook a =
            f.addBook(QStringLiteral("ABC Book"), novels, 120, 5, QStringLiteral("Zed"), QStringLiteral("978-ABC"));
        PublishingBook b = f.addBook(QStringLiteral("ديوان"), poetry, 99.5, -2, QStringLiteral("Adam"));
        PublishingBook c = f.addBook(QStringLiteral("بلا تصنيف"), std::nullopt, 10, 1, QStringLiteral("Adam"));
        Q_UNUSED(c);
        // Years 2023, 2024 and 999 (texts): set through edits.
        a.publicationYear = QStringLiteral("2023");
        a.publisherName = QStringLiteral("دار الشروق");
        // The awaited result has to convert to false: a set result would mean the update failed,
        // and the filters below would then be tested on wrong data.
        QVERIFY(!TestSupport::await(f.store()->updatePublishingBook(a)));
        // "999" is chosen because text order and number order disagree about it. The third book is
        // not edited, and the 2024 in the year box is the year it already carries.
        b.publicationYear = QStringLiteral("999");
        QVERIFY(!TestSupport::await(f.store()->updatePublishingBook(b)));

        // The page is opened after the edits, so its totals and filter boxes are expected to
        // reflect the final state of all three books.
        BookWarehousePage *page = f.open<BookWarehousePage>();
        QVERIFY(page);
        QCOMPARE(page->statValue(0)->text(), QStringLiteral("3"));
        // Copies are summed with their sign: 5 - 2 + 1 = 4. A negative stock lowers the total and
        // is not counted as zero.
        QCOMPARE(page->statValue(1)->text(), QStringLiteral("4"));
        // cost = price / 2: 300 - 99.5 + 5 = 205.5 → 206; sale 600 - 199 + 10 = 411.
        QCOMPARE(page->statValue(2)->text(), QStringLiteral("206 ج.م"));
        QCOMPARE(page->statValue(3)->text(), QStringLiteral("411 ج.م"));
        // The profit is taken from the unrounded sums: 411 - 205.5 = 205.5, shown as 206.
        // Subtracting the rounded figures above would give 411 - 206 = 205.
        QCOMPARE(page->statValue(4)->text(), QStringLiteral("206 ج.م"));

        // Years are sorted downwards as texts, so "999" comes before "2024" because "9" is greater
        // than "2". Sorted as numbers it would come last.
        QCOMPARE(itemsOf(page->yearBox()), (QStringList{"كل السنوات", "999", "2024", "2023"}));
        // Adam appears once for his two books, and the names run upwards.
        QCOMPARE(itemsOf(page->authorBox()), (QStringList{"كل المؤلفين", "Adam", "Zed"}));
        // The books without a publisher add no entry, neither an empty one nor a "-".
        QCOMPARE(itemsOf(page->publisherBox()), (QStringList{"كل الناشرين", "دار الشروق"}));
        QCOMPARE(itemsOf(page->categoryBox()), (QStringList{"كل التصنيفات", "روايات", "شعر"}));

        // The search filters as typed; small letters find the capital name.
        // The clear button shows only over a typed search and empties it.
        QAction *clearSearch = page->searchField()->findChild<QAction *>(QStringLiteral("ClearSearch"));
        // The action is looked up by object name inside the search field, so renaming it in the
        // page breaks this test at this line.
        QVERIFY(clearSearch);
        QVERIFY(!clearSearch->isVisible());
        TestSupport::typeText(page->searchField(), QStringLiteral("abc"));
        QCOMPARE(namesOf(page->shownBooks()), QStringList{"ABC Book"});
        QVERIFY(clearSearch->isVisible());
        clearSearch->trigger();
        QCOMPARE(page->searchField()->text(), QString());
        QVERIFY(!clearSearch->isVisible());
        // Triggering the clear action must also refilter: with the text gone, all three books are
        // back.
        QCOMPARE(page->shownBooks().size(), 3);

        // Index 0 is the "all" entry, so the first real author is at index 1.
        page->authorBox()->setCurrentIndex(1); // Adam
        // Both of Adam's books are shown in the order they were added.
        QCOMPARE(namesOf(page->shownBooks()), (QStringList{"ديوان", "بلا تصنيف"}));
        // The choices are combined: the author stays on Adam while the category narrows the two
        // books to one.
        page->categoryBox()->setCurrentIndex(2); // شعر: a book without category fails
        QCOMPARE(namesOf(page->shownBooks()), QStringList{"ديوان"});
        // With an author chosen and a search typed, the report lists every book of the
        // choices, including those the search hides.
        TestSupport::typeText(page->searchField(), QStringLiteral("zzz"));
        // The search is applied on top of both dropdowns, so a text found in no book empties the
        // table and brings up the label for a filter without matches.
        QVERIFY(page->shownBooks().isEmpty());
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("لا توجد كتب تطابق الفلتر المختار"));
        QCOMPARE(namesOf(page->reportBooks()), QStringList{"ديوان"});
        // The chosen category is handed to the report by name, taken from the dropdown and not
        // from the books listed.
        QCOMPARE(page->reportCategoryName(), std::optional<QString>(QStringLiteral("شعر")));

        // One click has to undo all the choices made so far, the typed search and the dropdowns
        // together. The chip checks below start from this full list.
        page->resetButton()->click();
        QCOMPARE(page->shownBooks().size(), 3);
        QCOMPARE(page->searchField()->text(), QString());
        QCOMPARE(page->categoryBox()->currentIndex(), 0);

        // Chips: every chip off leaves six columns; "الإجمالي" changes nothing in the table.
        for (const QString &name : Warehouse::optionalColumns())
            page->columnChip(name)->click();
        // Counts the columns left in sight. This relies on every chip being on when the page
        // opens, since a click switches a chip over: had one started off, it would now be on and
        // the count or visibleColumns() would differ.
        int shown = 0;
        for (int col = 0; col < page->table()->model()->columnCount(); ++col)
            shown += page->table()->isColumnHidden(col) ? 0 : 1;
        QCOMPARE(shown, 6);
        QVERIFY(page->visibleColumns().isEmpty());
        // One chip is switched back on to show that hiding can be undone and that the chip is tied
        // to its own column.
        page->columnChip(QStringLiteral("ISBN"))->click();
        QVERIFY(!page->table()->isColumnHidden(BookWarehousePage::Isbn));

        // A digit typed while a dropdown has the focus goes to the end of the search box.
        QVERIFY(ShellTest::activate(page->window()));
        page->yearBox()->setFocus();
        QTest::keyClick(page->yearBox(), Qt::Key_7, Qt::NoModifier);
        // Polls, because the key goes to the dropdown first and may reach the search box only
        // after events have been handled.
        QTRY_COMPARE(page->searchField()->text(), QStringLiteral("7"));
        QVERIFY(page->searchField()->hasFocus());
        // An Arabic-Indic seven is left to the focused control.
        page->categoryBox()->setFocus();
        // The digit has no Qt key code of its own, so it is sent as an unknown key that carries
        // the character U+0667 as its text.
        QTest::sendKeyEvent(QTest::Click, page->categoryBox(), Qt::Key_unknown, QString(QChar(0x0667)), Qt::NoModifier);
        // A check that nothing happens passes trivially if made too early. The short wait gives a
        // forwarded key time to arrive before the search box is read.
        QTest::qWait(20);
        QCOMPARE(page->searchField()->text(), QStringLiteral("7"));

        // Table cells: price as number text, missing publisher and category as "-".
        page->resetButton()->click();
        // The search still held "7" from the digit test, so the reset comes first: the loop needs
        // all three rows in the order they were added.
        QAbstractItemModel *model = page->table()->model();
        QStringList prices, categories;
        for (int r = 0; r < model->rowCount(); ++r) {
            prices << model->index(r, BookWarehousePage::Price).data().toString();
            categories << model->index(r, BookWarehousePage::Category).data().toString();
        }
        // Prices keep one decimal even when whole, so 120 reads "120.0" and 10 reads "10.0".
        QCOMPARE(prices, (QStringList{"120.0", "99.5", "10.0"}));
        QCOMPARE(categories, (QStringList{"روايات", "شعر", "-"}));
    }

    // Uses one form for a chain of refused saves and then a good one, which also proves that no
    // refusal closes the form or loses the chosen category. The saved book is then opened again
    // for editing.
    void bookFormChecksAndDuplicates()
    {
        Fixture f;
        const QString novels = f.categoryId(QStringLiteral("روايات"));
        // The first book supplies the name and ISBN that later entries collide with. The second
        // already holds the ISBN "-", so that saving another "-" is a real repetition.
        f.addBook(QStringLiteral("Existing Title"), novels, 50, 1, QStringLiteral("م"), QStringLiteral("978-1"));
        f.addBook(QStringLiteral("Dash One"), novels, 50, 1, QStringLiteral("م"), QStringLiteral("-"));
        BookWarehousePage *page = f.open<BookWarehousePage>();
        QVERIFY(page);

        page->actionButton(2)->click(); // اضافة كتاب
        BookFormDialog *form = page->openForm();
        QVERIFY(form);
        QCOMPARE(form->titleLabel()->text(), QStringLiteral("اضافة كتاب جديد"));
        // The first failing check is shown and the form keeps its values.
        fillForm(form, QStringLiteral("كتاب"), QStringLiteral("مؤلف"), QStringLiteral("10"));
        // Name, author and price are all valid here, so the missing category is the reason for the
        // refusal. A new form starts without a chosen category.
        form->saveButton()->click();
        QVERIFY(waitForSnack(form, QStringLiteral("يرجى اختيار تصنيف للكتاب")));
        // Index 0 is a real category here: unlike the page's filter box, the form's box has no
        // leading "all" entry. The choice holds for every later save in this form.
        form->categoryBox()->setCurrentIndex(0);
        // Zero is a well-formed number but still refused, as the price must be greater than zero.
        fillForm(form, QStringLiteral("كتاب"), QStringLiteral("مؤلف"), QStringLiteral("0"));
        form->saveButton()->click();
        QVERIFY(waitForSnack(form, QStringLiteral("السعر يجب أن يكون أكبر من صفر")));
        // The refused text is still in the field, so the user can correct the price without typing
        // the rest again.
        QCOMPARE(form->nameField()->text(), QStringLiteral("كتاب"));

        // The name is compared trimmed and case-folded: the store refuses it in the alert.
        fillForm(form, QStringLiteral("  existing TITLE "), QStringLiteral("مؤلف"), QStringLiteral("10"));
        form->saveButton()->click();
        auto *alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->titleLabel()->text(), QStringLiteral("تنبيه"));
        // The comparison ignores blanks and case, but the message quotes the name exactly as
        // typed, with its blanks.
        QCOMPARE(alert->messageLabel()->text(),
                 QStringLiteral("اسم الكتاب \"  existing TITLE \" موجود بالفعل في المخزن"));
        alert->button()->click();
        // Closing the alert leads back to the form, which is still open and is filled again below
        // through the same pointer.
        QVERIFY(page->openForm());
        // The ISBN is compared trimmed as well: " 978-1 " collides with "978-1", while the new
        // name is free, so the ISBN alone causes the refusal.
        fillForm(form, QStringLiteral("جديد"), QStringLiteral("مؤلف"), QStringLiteral("10"), QStringLiteral(" 978-1 "));
        form->saveButton()->click();
        alert = ShellTest::waitForDialog<AlertDialog>();
        QVERIFY(alert);
        QCOMPARE(alert->messageLabel()->text(),
                 QStringLiteral("الترقيم الدولي (ISBN) \" 978-1 \" موجود بالفعل لكتاب آخر"));
        alert->button()->click();

        // The ISBN "-" may repeat; Enter in a field saves; the form closes once saved.
        fillForm(form, QStringLiteral("Dash Two"), QStringLiteral("مؤلف"), QStringLiteral("150.75"),
                 QStringLiteral("-"));
        // The publisher is typed with blanks around it, and the saved value below is expected
        // without them.
        TestSupport::typeText(form->publisherField(), QStringLiteral("  دار  "));
        QTest::keyClick(form->priceField(), Qt::Key_Return);
        // openForm() turning null is the sign that the form has closed. The longer limit allows
        // for the save's trip to the server.
        QTRY_VERIFY_WITH_TIMEOUT(!page->openForm(), 10000);
        // Two books from the start and one new one: none of the refused attempts has left a book
        // behind.
        QTRY_COMPARE(f.store()->books().size(), 3);
        // A new book is placed at the end of the store's list, which is why last() finds it.
        const PublishingBook saved = f.store()->books().last();
        QCOMPARE(saved.bookName, QStringLiteral("Dash Two"));
        QCOMPARE(saved.price, 150.75);
        QCOMPARE(saved.publisherName, std::optional<QString>(QStringLiteral("دار")));
        QCOMPARE(saved.categoryName, std::optional<QString>(QStringLiteral("روايات")));

        // Editing a book without changing it saves: it is not its own duplicate.
        page->showBookFormDialog(saved);
        form = page->openForm();
        QCOMPARE(form->titleLabel()->text(), QStringLiteral("تعديل كتاب"));
        QCOMPARE(form->priceField()->text(), QStringLiteral("150.75"));
        // The field already holds the saved quantity, so it has to be emptied before typing a new
        // one.
        form->quantityField()->clear();
        TestSupport::typeText(form->quantityField(), QStringLiteral("5.5")); // no whole number: refused, kept
        QCOMPARE(form->quantityField()->text(), QStringLiteral("5.5"));
        form->saveButton()->click();
        QVERIFY(waitForSnack(form, QStringLiteral("العدد يجب أن يكون رقماً صحيحاً")));
        QVERIFY(page->openForm());
        form->quantityField()->clear();
        TestSupport::typeText(form->quantityField(), QStringLiteral("55"));
        form->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page->openForm(), 10000);
        QCOMPARE(f.store()->books().last().quantity, 55);
        // The price went into the form as text and back again unchanged, so an edit of the
        // quantity leaves 150.75 as it was.
        QCOMPARE(f.store()->books().last().price, 150.75);
    }

    // At 1366x768 every column, the row actions included, is in sight without scrolling,
    // and each shown cell has its text.
    void tableFitsA1366Window()
    {
        // The texts are long and the optional fields are filled on purpose, because short or
        // missing values could make the columns fit more easily than real ones do.
        Fixture f;
        PublishingBook b = f.addBook(QStringLiteral("الأعمال الكاملة لنجيب محفوظ - المجلد الأول"),
                                     f.categoryId(QStringLiteral("روايات")), 120, 5, QStringLiteral("نجيب محفوظ"),
                                     QStringLiteral("978-977-09-1234-5"));
        b.publicationYear = QStringLiteral("2023");
        b.publisherName = QStringLiteral("دار الشروق");
        b.depositNumber = QStringLiteral("2023/1234");
        QVERIFY(!TestSupport::await(f.store()->updatePublishingBook(b)));
        BookWarehousePage *page = f.open<BookWarehousePage>();
        QWidget *window = page->window();
        window->resize(1366, 768);
        // A resize may take effect later than the call, and the row arrives on its own time. Both
        // are awaited, and pending events handled, before anything is measured; otherwise the
        // rectangles could belong to the old layout.
        QTRY_COMPARE(window->size(), QSize(1366, 768));
        QTRY_COMPARE(page->table()->model()->rowCount(), 1);
        QApplication::processEvents();
        QTableView *table = page->table();
        // The table could fit its page while the page itself is wider than the window, so this is
        // checked first.
        QVERIFY2(page->width() <= window->width(), qPrintable(QString::number(page->width())));
        const QRect inSight = table->viewport()->rect();
        // A scroll bar maximum of 0 means there is nothing to scroll to. Any other value is the
        // number of pixels missing, which the failure message reports.
        QVERIFY2(table->horizontalScrollBar()->maximum() == 0,
                 qPrintable(
                     QStringLiteral("the table needs %1 more pixels").arg(table->horizontalScrollBar()->maximum())));
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            // A hidden column has an empty rectangle, which no area contains, so it would fail the
            // check below without being a layout problem.
            if (table->isColumnHidden(c)) continue;
            // visualRect() uses the viewport's coordinates, the same as inSight, so the two can be
            // compared directly.
            const QRect cell = table->visualRect(table->model()->index(0, c));
            QVERIFY2(inSight.contains(cell), qPrintable(QStringLiteral("column %1 at %2..%3 of %4")
                                                            .arg(c)
                                                            .arg(cell.left())
                                                            .arg(cell.right())
                                                            .arg(inSight.width())));
        }
        // The row actions are separate areas inside a row, so each is checked by its own rectangle
        // as well as by its column.
        for (int action : {BookWarehousePage::Preview, BookWarehousePage::Edit, BookWarehousePage::Delete})
            QVERIFY(inSight.contains(page->rowActionRect(0, action)));
        const QAbstractItemModel *m = table->model();
        // Each of these columns was given a value above, so an empty text here means the value was
        // lost between store and table.
        for (int c : {BookWarehousePage::Publisher, BookWarehousePage::Category, BookWarehousePage::Name,
                      BookWarehousePage::Author, BookWarehousePage::Year, BookWarehousePage::Price,
                      BookWarehousePage::Deposit, BookWarehousePage::Isbn, BookWarehousePage::Quantity})
            QVERIFY2(!m->index(0, c).data().toString().isEmpty(), qPrintable(QString::number(c)));
        QCOMPARE(m->index(0, BookWarehousePage::Name).data().toString(), b.bookName);
        QCOMPARE(m->index(0, BookWarehousePage::Isbn).data().toString(), b.isbn);
    }

    // Price, cost and stock keep what is typed, key by key: a comma, letters or a third
    // decimal are never dropped into another number. What is no number is refused, with the
    // form's message, when the book is saved; Eastern Arabic digits show as the digits they are.
    void numberFieldsKeepWhatIsTyped_data()
    {
        // Each row names the field, the keys typed, the text expected in the field, and the
        // message expected on saving. An empty message marks a row that must be saved.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal"); // empty: saved as shown
        // The three messages are those of the form's own checks, one for each number field.
        const QString price = QStringLiteral("السعر يجب أن يكون أكبر من صفر");
        const QString cost = QStringLiteral("التكلفة يجب أن تكون رقماً");
        const QString stock = QStringLiteral("العدد يجب أن يكون رقماً صحيحاً");
        // The comma must neither vanish, which would make 15 of "1,5", nor count as a decimal
        // point, which would make 1.5. The save is refused with the price message.
        QTest::newRow("price: comma for a point") << "price"
                                                  << "1,5"
                                                  << "1,5" << price;
        QTest::newRow("price: comma in 12,5") << "price"
                                              << "12,5"
                                              << "12,5" << price;
        QTest::newRow("price: letters") << "price"
                                        << "12a"
                                        << "12a" << price;
        // Three decimals are accepted and saved in full: 1.234 is not cut to 1.23.
        QTest::newRow("price: three decimals") << "price"
                                               << "1.234"
                                               << "1.234"
                                               << "";
        // The digits and the Arabic decimal separator change to their ASCII forms while typing, so
        // the field shows "150.75" and that value is saved.
        QTest::newRow("price: Arabic digits") << "price" << QStringLiteral("١٥٠٫٧٥") << "150.75"
                                              << "";
        QTest::newRow("cost: comma for a point") << "cost"
                                                 << "12,5"
                                                 << "12,5" << cost;
        QTest::newRow("cost: letters") << "cost"
                                       << "abc"
                                       << "abc" << cost;
        QTest::newRow("cost: decimals") << "cost"
                                        << "7.125"
                                        << "7.125"
                                        << "";
        QTest::newRow("stock: point") << "quantity"
                                      << "5.5"
                                      << "5.5" << stock;
        QTest::newRow("stock: comma") << "quantity"
                                      << "1,5"
                                      << "1,5" << stock;
        // A negative stock is a valid whole number and is saved, in line with the totals test,
        // which counts one.
        QTest::newRow("stock: below zero") << "quantity"
                                           << "-3"
                                           << "-3"
                                           << "";
    }
    void numberFieldsKeepWhatIsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        Fixture f;
        // The form needs a category to choose. Without one each save would be refused for that
        // reason, not for the number under test.
        f.categoryId(QStringLiteral("روايات"));
        BookWarehousePage *page = f.open<BookWarehousePage>();
        QVERIFY(page);
        page->actionButton(2)->click(); // اضافة كتاب
        BookFormDialog *form = page->openForm();
        QVERIFY(form);
        // Any field name other than price or cost leads to the quantity field.
        QLineEdit *edit = field == QLatin1String("price")  ? form->priceField()
                          : field == QLatin1String("cost") ? form->costField()
                                                           : form->quantityField();
        edit->setFocus();
        TestSupport::typeText(edit, typed);
        // Checked before saving, so a character dropped during typing is told apart from a change
        // made by the save.
        QCOMPARE(edit->text(), shown);

        form->categoryBox()->setCurrentIndex(0);
        TestSupport::typeText(form->nameField(), QStringLiteral("كتاب"));
        TestSupport::typeText(form->authorField(), QStringLiteral("مؤلف"));
        // The price has to be valid when another field is under test, or the refusal could come
        // from the price. When the price itself is tested, the typed text must stay alone in the
        // field.
        if (field != QLatin1String("price")) TestSupport::typeText(form->priceField(), QStringLiteral("10"));
        form->saveButton()->click();
        if (!refusal.isEmpty()) {
            // If the expected notice does not come, the failure message shows the one that did.
            QVERIFY2(waitForSnack(form, refusal), qPrintable(snackText(form)));
            QVERIFY(page->openForm());
            QCOMPARE(edit->text(), shown); // kept for the user to mend
            // The list is read again from the server, so a book that was saved in spite of the
            // refusal would be found even if the store had not yet listed it.
            TestSupport::await(f.store()->fetchBooks());
            QVERIFY(f.store()->books().isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!page->openForm(), 10000);
        QCOMPARE(f.store()->books().size(), 1);
        const PublishingBook saved = f.store()->books().first();
        // The text shown is the reference for the saved number, which also covers the Arabic row:
        // "150.75" from the field must equal the stored 150.75.
        if (field == QLatin1String("price")) QCOMPARE(saved.price, shown.toDouble());
        if (field == QLatin1String("cost")) QCOMPARE(saved.cost, shown.toDouble());
        if (field == QLatin1String("quantity")) QCOMPARE(saved.quantity, shown.toInt());
    }

    // A refused delete, add or rename says why in a red notice, and the list shows what the
    // server holds: a book or category deleted elsewhere leaves, one the server kept stays.
    void refusedCatalogueWritesShowTheirReason_data()
    {
        // The action picks the branch to run, the flag picks which of two causes makes the server
        // refuse, and the last column is what the list must hold afterwards.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("goneElsewhere"); // else the server refuses the editor
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("listed"); // books or categories afterwards
        // The first book is gone from the server, so the failed delete still has to remove it from
        // the page. In the next row the server kept it, so both books stay.
        QTest::newRow("book deleted elsewhere")
            << "delete book" << true << "خطأ في حذف الكتاب: السجل غير موجود" << QStringList{"ب"};
        QTest::newRow("book delete refused")
            << "delete book" << false << "خطأ في حذف الكتاب: ليست لديك صلاحية لتنفيذ هذه العملية"
            << QStringList{"أ", "ب"};
        QTest::newRow("category add refused")
            << "add category" << false << "خطأ في إضافة التصنيف: ليست لديك صلاحية لتنفيذ هذه العملية"
            << QStringList{"روايات", "شعر"};
        // Neither the old name nor the new one may remain: the category no longer exists, and the
        // refused rename must not bring it back.
        QTest::newRow("category renamed after it went")
            << "rename category" << true << "خطأ في تعديل التصنيف: السجل غير موجود" << QStringList{"شعر"};
        QTest::newRow("category deleted elsewhere")
            << "delete category" << true << "خطأ في حذف التصنيف: السجل غير موجود" << QStringList{"شعر"};
        QTest::newRow("category delete refused")
            << "delete category" << false << "خطأ في حذف التصنيف: ليست لديك صلاحية لتنفيذ هذه العملية"
            << QStringList{"روايات", "شعر"};
    }
    void refusedCatalogueWritesShowTheirReason()
    {
        QFETCH(QString, action);
        QFETCH(bool, goneElsewhere);
        QFETCH(QString, notice);
        QFETCH(QStringList, listed);
        Fixture f;
        // This category is created first, so categories().first() further down refers to it, the
        // same one that gets deleted elsewhere.
        const QString novels = f.categoryId(QStringLiteral("روايات"));
        f.categoryId(QStringLiteral("شعر"));
        const PublishingBook first = f.addBook(QStringLiteral("أ"), novels, 10, 1);
        f.addBook(QStringLiteral("ب"), novels, 10, 1);
        // These keys let the page open its dialogs and send the requests. Without them the page
        // would stop the action itself and the server's refusal would not be reached.
        const QStringList keys{QStringLiteral("view_warehouse"), QStringLiteral("delete_book"),
                               QStringLiteral("add_category"), QStringLiteral("edit_category")};
        const AppUser editor = f.becomeEditor(keys);
        BookWarehousePage *page = f.open<BookWarehousePage>();
        QVERIFY(page);
        // Stays null for the book rows, which do not read it. The category rows open this dialog
        // before the server's data changes, so its list has to be brought up to date by the failed
        // action.
        QDialog *manage = nullptr;
        if (action != QLatin1String("delete book")) {
            page->actionButton(1)->click(); // ادارة التصنيفات
            manage = waitForDialogNamed(QStringLiteral("ManageCategoriesDialog"));
            QVERIFY(manage);
        }
        if (goneElsewhere) {
            // Someone else deletes the record; this program has not read the lists since.
            if (action == QLatin1String("delete book"))
                TestSupport::await(ApiService::deleteBook(first.id));
            else
                TestSupport::await(ApiService::deleteCategory(novels));
        } else {
            // The administrator takes the keys away on the server; this program still holds
            // them from the login.
            TestSupport::await(ApiSession::login(TestSupport::LocalServer::adminUsername(),
                                                 TestSupport::LocalServer::adminPassword()));
            // The update sends the whole account, so the other values are repeated as they were
            // and only the keys shrink to "view_warehouse".
            TestSupport::await(
                UserAccountsApi::updateUser(AppUser(editor.id, editor.username, editor.password, editor.displayName,
                                                    editor.role, true, {QStringLiteral("view_warehouse")})));
            // The requests that follow must come from the editor again, not the administrator, who
            // would be allowed everything. Logging in directly through ApiSession leaves the keys
            // the program already holds as they are.
            TestSupport::await(ApiSession::login(Fixture::editorUsername(), Fixture::editorPassword()));
        }

        if (action == QLatin1String("delete book")) {
            // Row 0 is the first book added, the one deleted elsewhere when the flag is set.
            page->triggerRowAction(0, BookWarehousePage::Delete);
            auto *confirm = ShellTest::waitForDialog<ConfirmDialog>();
            QVERIFY(confirm);
            confirm->confirmButton()->click();
        } else if (action == QLatin1String("add category")) {
            page->showAddCategoryDialog();
            QDialog *add = waitForDialogNamed(QStringLiteral("AddCategoryDialog"));
            QVERIFY(add);
            auto *field = add->findChild<QLineEdit *>();
            TestSupport::typeText(field, QStringLiteral("قصص"));
            QTest::keyClick(field, Qt::Key_Return);
        } else if (action == QLatin1String("rename category")) {
            // The store has not been read since the change, so its first category is still the old
            // record even when the server has lost it.
            page->showRenameCategoryDialog(f.store()->categories().first());
            QDialog *rename = waitForDialogNamed(QStringLiteral("RenameCategoryDialog"));
            QVERIFY(rename);
            auto *field = rename->findChild<QLineEdit *>();
            // The whole text is replaced, so the old name cannot end up as part of the new one.
            field->setText(QStringLiteral("قصص"));
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            page->confirmDeleteCategory(f.store()->categories().first());
            auto *confirm = ShellTest::waitForDialog<ConfirmDialog>();
            QVERIFY(confirm);
            confirm->confirmButton()->click();
        }
        QVERIFY2(waitForSnack(page, notice), qPrintable(snackText(page)));
        QCOMPARE(SnackBar::current(page)->kind(), SnackBar::Kind::Error);

        if (action == QLatin1String("delete book")) {
            // Polled, because the list may be reloaded after the notice has appeared.
            QTRY_COMPARE(namesOf(page->shownBooks()), listed);
            // The row must be released after a failed delete, or its actions would stay blocked.
            QVERIFY(!page->isRowBusy(0));
        } else {
            auto *list = manage->findChild<QTableView *>(QStringLiteral("CategoryList"));
            // Reads the rows afresh on each call, which lets the polling check below see the list
            // change.
            const auto names = [list] {
                QStringList out;
                for (int r = 0; r < list->model()->rowCount(); ++r)
                    out << list->model()->index(r, 0).data().toString();
                return out;
            };
            QTRY_COMPARE(names(), listed);
            // The page's category filter must agree with the dialog's list. mid(1) skips its
            // leading "all" entry.
            QCOMPARE(itemsOf(page->categoryBox()).mid(1), listed);
        }
    }

    // Adds, renames and deletes a category while the management dialog stays open, and checks
    // after each step that the store and the dialog's list agree. After the rename, the book's row
    // must follow too.
    void categoryDialogs()
    {
        Fixture f;
        f.addBook(QStringLiteral("كتاب"), f.categoryId(QStringLiteral("روايات")), 10, 1);
        BookWarehousePage *page = f.open<BookWarehousePage>();
        QCOMPARE(page->table()->model()->index(0, BookWarehousePage::Category).data().toString(),
                 QStringLiteral("روايات"));

        page->actionButton(0)->click(); // اضافة تصنيف
        QDialog *add = waitForDialogNamed(QStringLiteral("AddCategoryDialog"));
        QVERIFY(add);
        auto *field = add->findChild<QLineEdit *>();
        // The name field has the focus from the start, so the user can type at once.
        QCOMPARE(add->focusWidget(), field);
        // A single blank is used on purpose: adding takes the name as typed, while the rename
        // further down refuses blanks and trims.
        TestSupport::typeText(field, QStringLiteral(" "));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(f.store()->categories().size(), 2); // a blank name is saved as typed
        QCOMPARE(f.store()->categories().last().name, QStringLiteral(" "));

        page->actionButton(1)->click(); // ادارة التصنيفات
        QDialog *manage = waitForDialogNamed(QStringLiteral("ManageCategoriesDialog"));
        QVERIFY(manage);
        auto *list = manage->findChild<QTableView *>(QStringLiteral("CategoryList"));
        QCOMPARE(list->model()->rowCount(), 2);

        // Renaming to blanks does nothing; a real name is saved trimmed.
        page->showRenameCategoryDialog(f.store()->categories().first());
        QDialog *rename = waitForDialogNamed(QStringLiteral("RenameCategoryDialog"));
        auto *renameField = rename->findChild<QLineEdit *>();
        renameField->setText(QStringLiteral("   "));
        QTest::keyClick(renameField, Qt::Key_Return);
        // The dialog is still open after the blank name, which is why the same field can be used
        // for the second attempt.
        QVERIFY(rename->isVisible());
        renameField->setText(QStringLiteral(" قصص "));
        QTest::keyClick(renameField, Qt::Key_Return);
        QTRY_COMPARE(f.store()->categories().first().name, QStringLiteral("قصص"));
        // The open management dialog is expected to follow the store without being opened again.
        QTRY_COMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("قصص"));
        // The book of that category shows the new name once the books are read again.
        QTRY_COMPARE(f.store()->books().first().categoryName, std::optional<QString>(QStringLiteral("قصص")));
        QTRY_COMPARE(page->table()->model()->index(0, BookWarehousePage::Category).data().toString(),
                     QStringLiteral("قصص"));

        // The last category is the one named with a single blank, so the question quotes a blank
        // between its marks. The renamed category and its book are left alone.
        page->confirmDeleteCategory(f.store()->categories().last());
        auto *confirm = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        QCOMPARE(confirm->titleLabel()->text(), QStringLiteral("حذف التصنيف"));
        QCOMPARE(confirm->messageLabel()->text(), QStringLiteral("هل تريد حذف التصنيف \" \"؟"));
        confirm->confirmButton()->click();
        QTRY_COMPARE(f.store()->categories().size(), 1);
        QTRY_COMPARE(list->model()->rowCount(), 1);
    }

    // The editor may view the warehouse and nothing else. Add and delete must each stop at the
    // permission notice, before any form or confirmation opens.
    void refusedPermissionsOpenNothing()
    {
        Fixture f;
        f.addBook(QStringLiteral("كتاب"), f.categoryId(QStringLiteral("ر")), 10, 1);
        f.becomeEditor({QStringLiteral("view_warehouse")});
        BookWarehousePage *page = f.open<BookWarehousePage>();
        page->actionButton(2)->click();
        QDialog *denied = waitForDialogNamed(QStringLiteral("PermissionDeniedDialog"));
        QVERIFY(denied);
        QVERIFY(labelsOf(denied).contains(QStringLiteral("ليس لديك صلاحية إضافة كتاب")));
        QVERIFY(!page->openForm());
        // The notice is closed before the next action, so the following wait finds a new one and
        // not this one.
        denied->accept();
        page->triggerRowAction(0, BookWarehousePage::Delete);
        denied = waitForDialogNamed(QStringLiteral("PermissionDeniedDialog"));
        // The pointer is tested within the same check, so a notice that did not appear fails the
        // test and does not crash it.
        QVERIFY(denied && labelsOf(denied).contains(QStringLiteral("حذف كتاب")));
        QVERIFY(!ShellTest::openDialog<ConfirmDialog>());
        denied->accept();
        // The preview asks nothing.
        page->triggerRowAction(0, BookWarehousePage::Preview);
        QDialog *preview = waitForDialogNamed(QStringLiteral("BookPreviewDialog"));
        QVERIFY(preview);
        QVERIFY(labelsOf(preview).contains(QStringLiteral("10.0 ج.م")));
    }

    // Three books stand for three kinds of cover path: an existing local file, a network share and
    // a file that is not there. Only the first may give a cover.
    void coverShownOnlyFromAnExistingLocalFile()
    {
        Fixture f;
        const QString cat = f.categoryId(QStringLiteral("ر"));
        // A real image is written to disk, because the preview has to load it and not merely
        // accept its path.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = f.env.filePath(QStringLiteral("cover.png"));
        QVERIFY(image.save(file));
        PublishingBook local = f.addBook(QStringLiteral("محلي"), cat, 10, 1);
        local.coverPath = file;
        QVERIFY(!TestSupport::await(f.store()->updatePublishingBook(local)));
        PublishingBook share = f.addBook(QStringLiteral("مشاركة"), cat, 10, 1);
        // A path that starts with two slashes names a network share. It must give no cover, so
        // showing the table does not reach out to another machine.
        share.coverPath = QStringLiteral("//server/share/cover.png");
        QVERIFY(!TestSupport::await(f.store()->updatePublishingBook(share)));
        PublishingBook missing = f.addBook(QStringLiteral("مفقود"), cat, 10, 1);
        // The path is well formed and local, but no file was written under that name.
        missing.coverPath = file + QStringLiteral(".gone");
        QVERIFY(!TestSupport::await(f.store()->updatePublishingBook(missing)));
        BookWarehousePage *page = f.open<BookWarehousePage>();
        // Rows follow the order of adding: 0 is the local file, 1 the share, 2 the missing file.
        // An empty string stands for no cover.
        QCOMPARE(page->coverPathShown(0), QFileInfo(file).absoluteFilePath());
        QCOMPARE(page->coverPathShown(1), QString());
        QCOMPARE(page->coverPathShown(2), QString());
        page->showBookPreview(local);
        QDialog *preview = waitForDialogNamed(QStringLiteral("BookPreviewDialog"));
        // The label sets this property when it holds a picture, so the test need not compare
        // pixels.
        QVERIFY(preview->findChild<QLabel *>(QStringLiteral("PreviewCover"))->property("hasImage").toBool());
    }

    // Covers deleting one book, first cancelled and then confirmed, and after that emptying the
    // whole warehouse, with the totals that remain.
    void deleteOneAndAll()
    {
        Fixture f;
        const QString cat = f.categoryId(QStringLiteral("ر"));
        f.addBook(QStringLiteral("أ"), cat, 10, 1);
        f.addBook(QStringLiteral("ب"), cat, 10, 1);
        f.addBook(QStringLiteral("ج"), cat, 10, 1);
        BookWarehousePage *page = f.open<BookWarehousePage>();

        page->triggerRowAction(0, BookWarehousePage::Delete);
        auto *confirm = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        QVERIFY(confirm->messageLabel()->text().contains(
            QStringLiteral("أنت على وشك حذف كتاب \"أ\" بشكل نهائي من المخزن.")));
        confirm->cancelButton()->click();
        // Gives a delete started in spite of the cancel time to show itself before the books are
        // counted.
        QTest::qWait(50);
        QCOMPARE(f.store()->books().size(), 3);
        page->triggerRowAction(0, BookWarehousePage::Delete);
        confirm = ShellTest::waitForDialog<ConfirmDialog>();
        confirm->confirmButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(page->shownBooks().size(), 2, 10000);

        page->actionButton(5)->click(); // حذف كل المخزن
        confirm = ShellTest::waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        // Emptying the warehouse uses the same kind of dialog as a single delete, so the title is
        // checked to be sure this is the stronger warning.
        QCOMPARE(confirm->titleLabel()->text(), QStringLiteral("تحذير شديد للغاية!"));
        confirm->confirmButton()->click();
        QVERIFY(waitForSnack(page, QStringLiteral("تم مسح المخزن بالكامل بنجاح")));
        QVERIFY(f.store()->books().isEmpty());
        // With no books left the totals return to zero and keep their form: a plain "0" for the
        // count, "0 ج.م" for money.
        QCOMPARE(page->statValue(0)->text(), QStringLiteral("0"));
        QCOMPARE(page->statValue(2)->text(), QStringLiteral("0 ج.م"));
        QVERIFY(page->emptyLabel()->isVisible());
    }
};

// Tests the report apart from the screen: the books are built in memory, the report is made as a
// PDF, and the text read back from it is searched for headings, values and totals.
class BooksReportTest : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data()
    {
        // Each row gives the optional columns chosen, texts that must be in the report, and texts
        // that must not.
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // With nothing chosen the fixed columns remain. "978-5" is among the absent texts, so
        // leaving out a column must drop its values along with its heading.
        QTest::newRow("no optional column")
            << QStringList{} << QStringList{"اسم الكتاب", "المؤلف", "سنة النشر", "السعر", "العدد", "كافة الكتب"}
            << QStringList{"الناشر", "ISBN", "متوفر", "978-5"};
        // "600" is the first book's line total, 120 * 5. It can come from that column only, since
        // the total for the whole report is 501.
        QTest::newRow("all seven") << Warehouse::optionalColumns()
                                   << QStringList{"الغلاف", "الناشر",   "التصنيف", "التكلفة", "رقم الإيداع",
                                                  "ISBN",   "الإجمالي", "متوفر",   "978-5",   "600"}
                                   << QStringList{};
    }
    void reportText()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        TestSupport::ClientSandbox sandbox;
        PublishingBook a;
        a.id = "a";
        a.bookName = "الطريق";
        a.authorName = "نجيب";
        a.publicationYear = "2024";
        a.price = 120;
        a.cost = 80;
        a.quantity = 5;
        a.isbn = "978-5";
        a.coverPath = "/tmp/x.png";
        // The second book copies the first and changes only what matters: a price with a fraction,
        // a negative quantity, no ISBN and no cover.
        PublishingBook b = a;
        b.id = "b";
        b.bookName = "ديوان";
        b.price = 99.5;
        b.quantity = -1;
        b.isbn = "";
        b.coverPath = QString();
        // No category is given, and the report then says it covers all books, the text "كافة
        // الكتب" expected in the first row.
        const QByteArray pdf =
            TestSupport::await(ListReports::generatePublishingBooksReport({a, b}, std::nullopt, chosen));
        const QString text = TestSupport::PdfReader(pdf).allText();
        // Each missing text is named in the failure message, so a failing row shows which heading
        // or value is at fault.
        for (const QString &p : present)
            QVERIFY2(text.contains(p), qPrintable(p));
        for (const QString &p : absent)
            QVERIFY2(!text.contains(p), qPrintable(p));
        QVERIFY(text.contains(QStringLiteral("تقرير مخزن الكتب")));
        // 5 - 1 copies; 600 - 99.5 = 500.5 → 501.
        QVERIFY(text.contains(QStringLiteral("إجمالي العدد: 4")));
        QVERIFY(text.contains(QStringLiteral("إجمالي القيمة: 501 ج.م")));
    }

    // An empty list still gives a full report: the chosen category is named from the argument, as
    // there are no books to take it from, and both totals are 0.
    void emptyListWithCategory()
    {
        TestSupport::ClientSandbox sandbox;
        const QByteArray pdf =
            TestSupport::await(ListReports::generatePublishingBooksReport({}, QStringLiteral("روايات"), {}));
        const QString text = TestSupport::PdfReader(pdf).allText();
        QVERIFY(text.contains(QStringLiteral("التصنيف: روايات")));
        QVERIFY(text.contains(QStringLiteral("إجمالي العدد: 0")));
        QVERIFY(text.contains(QStringLiteral("إجمالي القيمة: 0 ج.م")));
    }
};

// Both classes are registered with the test program here. They use Q_OBJECT inside a .cpp file, so
// the .moc file has to be included after them; without it their meta-object code would be missing
// when linking.
PUBLISHING_TEST(WarehouseScreenTest)
PUBLISHING_TEST(BooksReportTest)
#include "warehouse_screen_test.moc"
