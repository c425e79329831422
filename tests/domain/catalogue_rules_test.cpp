// The book import's checking pass, a book's movement history, the bulk price rule and the
// statistics figures, each with the worked cases of their screens.
#include "domain/book_history.h"
#include "domain/book_import.h"
#include "domain/catalogue_statistics.h"
#include "domain/list_filters.h"
#include "domain/price_change.h"
#include "support/test_registry.h"

#include <QTest>

namespace {
// A reader row: publisher, category, name, author, year, price, cost, deposit, ISBN, count.
ImportRows::Row row(int number, const QStringList &cells, const QString &sheet = QStringLiteral("BooksTemplate"))
{
    // A null QString becomes an absent cell, while "" stays a cell with empty text, so a test can
    // tell the two apart.
    ImportRows::Cells c;
    for (const QString &s : cells)
        c.append(s.isNull() ? std::nullopt : std::optional<QString>(s));
    // The cells pass through the reader's own conversion, so the tests check rows as an import
    // would see them. Cells at the end may be left out, as the six-cell rows below do.
    return {sheet, number, ImportRows::book(c).value()};
}

// Price and category are fixed and valid, so a case varies only the id, name, ISBN or author it is
// about.
PublishingBook catalogueBook(const QString &id, const QString &name, const QString &isbn,
                             const QString &author = QStringLiteral("مؤلف"))
{
    PublishingBook b;
    b.id = id;
    b.bookName = name;
    b.authorName = author;
    b.isbn = isbn;
    b.price = 10;
    b.categoryId = QStringLiteral("c1");
    return b;
}

// The start of an error message for the default sheet; n is the row's number in the sheet, not its
// place in the list.
QString label(int n)
{
    return QStringLiteral("الورقة \"BooksTemplate\" - الصف %1: ").arg(n);
}
} // namespace

// Covers the pass that splits the read rows into error messages and pending books, and the lookups
// that match a row's category and publisher with stored records. Nothing is stored here: the
// catalogue is a list, and ids come from a callback given by each test.
class BookImportTest : public QObject
{
    Q_OBJECT

private slots:
    // Each case gives the full list of messages, in row order, and the number of rows left to be
    // written; a row ends up in one or the other.
    void rowsAreCheckedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QList<ImportRows::Row>>("rows");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("pending");
        const QList<ImportRows::Row> good{
            row(2, {"دار", "روايات", "كتاب أ", "مؤلف", "2024", "150", "100", "1/2024", "978-1", "10"})};
        QTest::newRow("one good row") << good << QStringList{} << 1;
        // The publisher cell is empty as well and brings no message: a book may come without one.
        QTest::newRow("empty author") << QList<ImportRows::Row>{row(2, {"", "روايات", "كتاب", "", "", "10"})}
                                      << QStringList{label(2) + "اسم المؤلف فارغ"} << 0;
        QTest::newRow("empty category") << QList<ImportRows::Row>{row(3, {"", "", "كتاب", "م", "", "10"})}
                                        << QStringList{label(3) + "اسم التصنيف فارغ"} << 0;
        // The price is rounded before it is compared with zero, so 0.4 becomes 0 and is refused,
        // while 0.5 in the next case becomes 1 and passes.
        QTest::newRow("price 0.4 rounds to zero") << QList<ImportRows::Row>{row(2, {"", "ر", "كتاب", "م", "", "0.4"})}
                                                  << QStringList{label(2) + "السعر يجب أن يكون أكبر من صفر"} << 0;
        QTest::newRow("price 0.5 passes")
            << QList<ImportRows::Row>{row(2, {"", "ر", "كتاب", "م", "", "0.5"})} << QStringList{} << 1;
        // The check goes on after an error: rows 2 and 4 stay pending though row 3 is refused.
        QTest::newRow("one bad row among good ones: only it is listed")
            << QList<ImportRows::Row>{row(2, {"", "ر", "أ", "م", "", "5"}), row(3, {"", "ر", "ب", "", "", "5"}),
                                      row(4, {"", "ر", "ج", "م", "", "5"})}
            << QStringList{label(3) + "اسم المؤلف فارغ"} << 2;
        // Names are compared without outer blanks and without regard to case. The first row keeps
        // the name and stays pending; the message quotes the later one trimmed, "BOOK".
        QTest::newRow("same name differing in case and blanks")
            << QList<ImportRows::Row>{row(2, {"", "ر", "Book", "م", "", "5"}),
                                      row(3, {"", "ر", " BOOK ", "م", "", "5"})}
            << QStringList{label(3) + "اسم الكتاب \"BOOK\" مكرر داخل ملف الإكسيل"} << 1;
        // The names differ, so the ISBN alone refuses the second row.
        QTest::newRow("same ISBN in the file")
            << QList<ImportRows::Row>{row(2, {"", "ر", "أ", "م", "", "5", "", "", "978-9"}),
                                      row(3, {"", "ر", "ب", "م", "", "5", "", "", "978-9"})}
            << QStringList{label(3) + "الترقيم الدولي \"978-9\" مكرر داخل ملف الإكسيل"} << 1;
        // A dash and an empty cell both mean no ISBN, so neither counts as a repeat and all four
        // rows pass.
        QTest::newRow("ISBN dash twice and none twice")
            << QList<ImportRows::Row>{row(2, {"", "ر", "أ", "م", "", "5", "", "", "-"}),
                                      row(3, {"", "ر", "ب", "م", "", "5", "", "", "-"}),
                                      row(4, {"", "ر", "ج", "م", "", "5"}), row(5, {"", "ر", "د", "م", "", "5"})}
            << QStringList{} << 4;
        // A refused row adds nothing to the names seen, so the later row gets the same
        // catalogue message.
        QTest::newRow("name already in the catalogue, twice")
            << QList<ImportRows::Row>{row(2, {"", "ر", "Old Title", "م", "", "5"}),
                                      row(3, {"", "ر", "old title", "م", "", "5"})}
            << QStringList{label(2) + "اسم الكتاب \"Old Title\" موجود بالفعل في المخزن",
                           label(3) + "اسم الكتاب \"old title\" موجود بالفعل في المخزن"}
            << 0;
        // The name is new; only the ISBN meets the catalogue's "111", and the message speaks of
        // another book.
        QTest::newRow("ISBN already in the catalogue")
            << QList<ImportRows::Row>{row(2, {"", "ر", "جديد", "م", "", "5", "", "", "111"})}
            << QStringList{label(2) + "الترقيم الدولي (ISBN) \"111\" موجود بالفعل لكتاب آخر"} << 0;
        // The prefix takes the sheet from the row itself, so the label helper, tied to the default
        // sheet, is not used.
        QTest::newRow("rows of a second sheet are named by it")
            << QList<ImportRows::Row>{row(4, {"", "ر", "س", "", "", "5"}, QStringLiteral("ورقة2"))}
            << QStringList{QStringLiteral("الورقة \"ورقة2\" - الصف 4: اسم المؤلف فارغ")} << 0;
    }
    void rowsAreCheckedBeforeAnythingIsWritten()
    {
        QFETCH(QList<ImportRows::Row>, rows);
        QFETCH(QStringList, errors);
        QFETCH(int, pending);
        int ids = 0;
        // The callback counts up, so no row gets the id "x" of the catalogue book, and a match
        // with that book is a real clash.
        const BookImport::Checked checked =
            BookImport::check(rows, {catalogueBook("x", "Old Title", "111")},
                              [&](const PublishingBook &) { return QString::number(++ids); });
        QCOMPARE(checked.errors, errors);
        QCOMPARE(checked.pending.size(), pending);
    }

    // An import run again after a failure gives its rows the ids of the failed run: a
    // catalogue book under the row's own id is the row, stored by that run; under another
    // id it is another book.
    void aBookStoredUnderTheRowsOwnIdIsTheRow()
    {
        const QList<PublishingBook> catalogue{catalogueBook("earlier", "كتاب أ", "978-1"),
                                              catalogueBook("other", "كتاب ب", "978-2")};
        // Only "كتاب أ" gets an id the catalogue already has; the other rows get "new", which
        // belongs to no stored book.
        const BookImport::IdFor idFor = [](const PublishingBook &b) {
            return b.bookName == QStringLiteral("كتاب أ") ? QStringLiteral("earlier") : QStringLiteral("new");
        };
        // Row 2 matches "earlier" in name and ISBN but also in id, so it passes. Row 3 clashes
        // with "other" by name and row 4 by ISBN alone.
        const BookImport::Checked checked =
            BookImport::check({row(2, {"", "ر", "كتاب أ", "م", "", "5", "", "", "978-1"}),
                               row(3, {"", "ر", "كتاب ب", "م", "", "5"}),
                               row(4, {"", "ر", "كتاب ج", "م", "", "5", "", "", "978-2"})},
                              catalogue, idFor);
        QCOMPARE(checked.errors, (QStringList{label(3) + "اسم الكتاب \"كتاب ب\" موجود بالفعل في المخزن",
                                              label(4) + "الترقيم الدولي (ISBN) \"978-2\" موجود بالفعل لكتاب آخر"}));
        QCOMPARE(checked.pending.size(), 1);
        // The accepted row keeps the id of the stored book, so no second book is made for it.
        QCOMPARE(checked.pending.at(0).book.id, QStringLiteral("earlier"));
        QCOMPARE(checked.pending.at(0).rowNumber, 2);
    }

    void pendingBooksAreTrimmedAndRounded()
    {
        // Blanks surround most cells, and both amounts end in a half, to show which fields are
        // cleaned and which way the halves go.
        const BookImport::Checked checked =
            BookImport::check({row(2, {"دار", " روايات ", " كتاب ", " مؤلف ", " 2024", "149.5", "99.5", " 1/2024",
                                       " 978-1 ", "10"})},
                              {}, [](const PublishingBook &) { return QStringLiteral("new"); });
        QCOMPARE(checked.errors, QStringList{});
        const PublishingBook &b = checked.pending.at(0).book;
        QCOMPARE(b.id, QStringLiteral("new"));
        QCOMPARE(b.bookName, QStringLiteral("كتاب"));
        QCOMPARE(b.authorName, QStringLiteral("مؤلف"));
        // The category is kept as a trimmed name; finding its id is a separate step, tested below.
        QCOMPARE(b.categoryName, std::optional<QString>(QStringLiteral("روايات")));
        QCOMPARE(b.isbn, QStringLiteral("978-1"));
        QCOMPARE(b.publicationYear, QStringLiteral(" 2024")); // year and deposit as read
        QCOMPARE(b.depositNumber, QStringLiteral(" 1/2024"));
        // Halves go up: 149.5 becomes 150, and the cost of 99.5 becomes 100.
        QCOMPARE(b.price, 150.0);
        QCOMPARE(b.cost, 100.0);
        QCOMPARE(b.quantity, 10);
        QCOMPARE(b.publisherName, std::optional<QString>(QStringLiteral("دار")));
        QCOMPARE(checked.pending.at(0).rowNumber, 2);
    }

    void categoriesAndPublishersFound()
    {
        // The stored name has blanks around it, so the lookup must trim both sides. Unlike book
        // names, categories differ by letter case.
        const QList<BookCategory> categories{{"c1", " روايات "}, {"c2", "Poetry"}};
        QCOMPARE(BookImport::categoryIdFor("روايات", categories), std::optional<QString>("c1"));
        QCOMPARE(BookImport::categoryIdFor("poetry", categories), std::nullopt); // letter case counts
        PublishingClient client;
        client.id = "cl";
        client.companyName = "دار س";
        PublishingClient supplier = client;
        supplier.id = "sp";
        supplier.companyName = "مطبعة";
        supplier.isSupplier = true;
        QCOMPARE(BookImport::publisherIdFor(" دار س ", {client, supplier}), std::optional<QString>("cl"));
        // A supplier of the same name is no publisher, so the lookup finds nothing.
        QCOMPARE(BookImport::publisherIdFor("مطبعة", {client, supplier}), std::nullopt);
        // Blanks alone count as no publisher, just like an absent cell.
        QVERIFY(!BookImport::hasPublisher(QStringLiteral("   ")));
        QVERIFY(!BookImport::hasPublisher(std::nullopt));

        BookImport::Pending p;
        p.book.categoryName = "روايات";
        // The category is known and no publisher is named, so there is nothing to create.
        QCOMPARE(BookImport::creations({p}, categories, {client}).categories, false);
        p.book.publisherName = "مطبعة";
        // "مطبعة" exists only as a supplier, so a client of that name would still have to be
        // created.
        QCOMPARE(BookImport::creations({p}, categories, {client, supplier}).clients, true);
        p.book.categoryName = "جديد";
        QCOMPARE(BookImport::creations({p}, categories, {}).categories, true);
    }
};

// Follows one book through sales, purchases and both kinds of return, then tests the search that
// finds a book. The history is built from four document lists: each line with the book's id gives
// one row, and the totals are summed by kind.
class BookHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    // One book "B" appears in every kind of document, among lines that must not count: another
    // book's and one without an id.
    void rowsFromEveryKindNewestFirst()
    {
        PublishingSalesInvoice sale;
        sale.number = 12;
        sale.date = "2024-05-01";
        PublishingSaleItem s1;
        s1.bookId = "B";
        s1.quantity = 3;
        s1.price = 150;
        s1.total = 450;
        PublishingSaleItem other = s1;
        other.bookId = "X";
        // Both lines of "B" give a row of their own and are not merged; the line of "X" is left
        // out.
        sale.items = {s1, other, s1}; // sold on two lines of one invoice

        PublishingSalesInvoice foreign = sale;
        foreign.number = 13;
        // Same day as the first sale but with a time, so it must come before the one that has only
        // a date.
        foreign.date = "2024-05-01 09:30";
        foreign.partyName = "مكتبة";
        foreign.currencyName = "دولار";
        // The copy still holds a price of 150 in pounds, so finding 2.5 in the row shows that the
        // currency price was taken. The quantity of 0 tests an effect without a sign.
        PublishingSaleItem f1 = s1;
        f1.quantity = 0;
        f1.currencyPrice = 2.5;
        f1.currencyTotal = 7.5;
        foreign.items = {f1};

        PublishingSalesReturn ret;
        ret.number = 4;
        ret.date = "2024-04-30 18:00";
        PublishingReturnItem r1;
        r1.bookId = "B";
        r1.quantity = 1;
        ret.items = {r1};

        PublishingPurchaseInvoice purchase;
        purchase.number = 7;
        purchase.date = "2024-03-01 10:00";
        purchase.partyName = "مطبعة";
        PublishingPurchaseItem p1;
        p1.bookId = QStringLiteral("B");
        p1.quantity = 5;
        PublishingPurchaseItem pNew; // a new book: no identifier
        // These nine copies must not reach the book: the total bought stays 5, not 14.
        pNew.quantity = 9;
        purchase.items = {p1, pNew};

        PublishingPurchaseReturn pret;
        pret.number = 2;
        pret.date = "2024-06-01 08:00";
        PublishingPurchaseReturnItem pr1;
        pr1.bookId = "B";
        pr1.quantity = 2;
        pret.items = {pr1};

        const QList<PublishingSalesInvoice> sales{sale, foreign};
        const QList<PublishingSalesReturn> returns{ret};
        const QList<PublishingPurchaseInvoice> purchases{purchase};
        const QList<PublishingPurchaseReturn> purchaseReturns{pret};
        const BookHistory::History h = BookHistory::of("B", {sales, returns, purchases, purchaseReturns});

        QStringList order;
        for (const auto &t : h.rows)
            order << t.type + " " + t.invoiceNumber + " " + t.date;
        // Newest first across all kinds. The two equal rows at the end of the sales are the two
        // lines of invoice 12.
        QCOMPARE(order, (QStringList{"مرتجع مشتريات #2 2024-06-01 08:00", "فاتورة مبيعات #13 2024-05-01 09:30",
                                     "فاتورة مبيعات #12 2024-05-01", "فاتورة مبيعات #12 2024-05-01",
                                     "مرتجع مبيعات #4 2024-04-30 18:00", "فاتورة مشتريات #7 2024-03-01 10:00"}));
        // 3 + 3 from invoice 12, and 0 from the foreign one.
        QCOMPARE(h.totals.sold, qint64(6));
        QCOMPARE(h.totals.salesReturned, qint64(1));
        QCOMPARE(h.totals.bought, qint64(5));
        QCOMPARE(h.totals.purchaseReturned, qint64(2));

        const BookHistory::Transaction &pr = h.rows.at(0);
        // A purchase return without a party reads "unknown", whereas a sale without one, further
        // down, is a cash sale.
        QCOMPARE(pr.partyName, QStringLiteral("غير معروف"));
        // Goods sent back to a supplier leave the stock, so the effect is negative.
        QCOMPARE(pr.stockEffect, qint64(-2));
        const BookHistory::Transaction &fx = h.rows.at(1);
        QCOMPARE(fx.currency, QStringLiteral("دولار"));
        QCOMPARE(fx.price, 2.5);
        // Whole numbers round a half up: 2.5 is shown as 3.
        QCOMPARE(BookHistory::whole(fx.price), QStringLiteral("3"));
        QCOMPARE(BookHistory::effectText(fx.stockEffect), QStringLiteral("0"));
        const BookHistory::Transaction &s = h.rows.at(2);
        QCOMPARE(s.partyName, QStringLiteral("نقدي"));
        QCOMPARE(s.currency, QStringLiteral("ج.م"));
        QCOMPARE(BookHistory::effectText(s.stockEffect), QStringLiteral("-3"));
        QCOMPARE(s.color, quint32(0xFF2196F3));
        // The oldest row is the purchase; goods coming in carry a plus sign.
        QCOMPARE(BookHistory::effectText(h.rows.at(5).stockEffect), QStringLiteral("+5"));
        QCOMPARE(Filters::dayText(h.rows.at(5).date), QStringLiteral("2024-03-01"));

        // An id found in no document gives no rows and zero totals, not an error.
        const BookHistory::History none = BookHistory::of("nothing", {sales, returns, purchases, purchaseReturns});
        QVERIFY(none.rows.isEmpty());
        QCOMPARE(none.totals.sold, qint64(0));
    }

    // The filled fields must all match. Name and author ignore case, the ISBN does not, and a
    // search of blanks alone finds nothing instead of the whole catalogue.
    void searches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("spaces only find nothing") << "  "
                                                  << ""
                                                  << "" << QStringList{};
        QTest::newRow("name in capitals") << "ABC"
                                          << ""
                                          << "" << QStringList{"1"};
        QTest::newRow("isbn case counts") << ""
                                          << ""
                                          << "x" << QStringList{};
        // The blanks around the typed ISBN are dropped, and a part is enough: "X" is found in
        // "978-X".
        QTest::newRow("isbn exact case") << ""
                                         << ""
                                         << " X " << QStringList{"1"};
        // "book" fits both titles, so it is the author that narrows the result to the second.
        QTest::newRow("name and author together") << "book"
                                                  << "sara"
                                                  << "" << QStringList{"2"};
        QTest::newRow("store order kept") << "book"
                                          << ""
                                          << "" << QStringList{"1", "2"};
    }
    void searches()
    {
        QFETCH(QString, name);
        QFETCH(QString, author);
        QFETCH(QString, isbn);
        QFETCH(QStringList, found);
        const QList<PublishingBook> books{catalogueBook("1", "abc book", "978-X", "ali"),
                                          catalogueBook("2", "Other Book", "-", "Sara")};
        QStringList got;
        for (const auto &b : BookHistory::findBooks(books, {name, author, isbn}))
            got << b.id;
        QCOMPARE(got, found);
        // The letter occurs in both "ali" and "Sara", whatever its case.
        QCOMPARE(BookHistory::findByAuthor(books, "A").size(), 2);
        QCOMPARE(BookHistory::isbnOrNone("-"), QStringLiteral("بدون ISBN"));
        QCOMPARE(BookHistory::isbnOrUnset(""), QStringLiteral("غير محدد"));
    }
};

// Covers the steps before a bulk price change: reading the typed value, which depends on the
// rule's method and type, then wording the scope, counting the books it touches and asking for
// confirmation.
class PriceChangeRuleTest : public QObject
{
    Q_OBJECT

private slots:
    // An empty message means the text must read as a number; otherwise the message is compared and
    // the value column is not used.
    void value_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("blanks around a number") << " 10 "
                                                << "fixed"
                                                << "increase" << 10.0 << "";
        QTest::newRow("decimal") << "2.5"
                                 << "percentage"
                                 << "increase" << 2.5 << "";
        QTest::newRow("empty") << ""
                               << "fixed"
                               << "increase" << 0.0 << "يرجى إدخال القيمة";
        // Blanks are trimmed first, so this counts as nothing entered and not as a wrong value.
        QTest::newRow("blanks only") << "   "
                                     << "fixed"
                                     << "increase" << 0.0 << "يرجى إدخال القيمة";
        QTest::newRow("zero") << "0"
                              << "fixed"
                              << "increase" << 0.0 << "قيمة غير صحيحة";
        QTest::newRow("negative") << "-5"
                                  << "fixed"
                                  << "increase" << 0.0 << "قيمة غير صحيحة";
        QTest::newRow("letters") << "abc"
                                 << "fixed"
                                 << "increase" << 0.0 << "قيمة غير صحيحة";
        // Only a point separates decimals; a comma is refused, so 2,5 cannot turn into 25.
        QTest::newRow("comma decimal") << "2,5"
                                       << "fixed"
                                       << "increase" << 0.0 << "قيمة غير صحيحة";
        // Qt's number parsing accepts "inf" as infinity, so a successful parse alone does not make
        // a usable value.
        QTest::newRow("infinity") << "inf"
                                  << "fixed"
                                  << "increase" << 0.0 << "قيمة غير صحيحة";
        // Taking off 100 percent would leave every price at zero, so the limit itself is refused,
        // with a message of its own; 99.9 still passes.
        QTest::newRow("percentage decrease 100")
            << "100"
            << "percentage"
            << "decrease" << 0.0 << "قيمة غير صحيحة: لا يمكن خفض الأسعار بنسبة 100% أو أكثر";
        QTest::newRow("percentage decrease 99.9") << "99.9"
                                                  << "percentage"
                                                  << "decrease" << 99.9 << "";
        QTest::newRow("percentage increase 150") << "150"
                                                 << "percentage"
                                                 << "increase" << 150.0 << "";
        // The limit is for percentages alone: here 100 is an amount of money.
        QTest::newRow("fixed decrease 100") << "100"
                                            << "fixed"
                                            << "decrease" << 100.0 << "";
    }
    void value()
    {
        QFETCH(QString, typed);
        QFETCH(QString, method);
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(QString, message);
        PriceChange::Rule rule;
        rule.method = method;
        rule.type = type;
        // The result holds either the number or the message to show, never both.
        const auto read = PriceChange::readValue(typed, rule);
        if (message.isEmpty()) {
            // Checked before std::get, which throws when the other alternative is held.
            QVERIFY(std::holds_alternative<double>(read));
            QCOMPARE(std::get<double>(read), value);
        } else {
            QCOMPARE(std::get<QString>(read), message);
        }
    }

    void scopeAndConfirmation()
    {
        const QList<BookCategory> categories{{"c1", "روايات"}};
        PriceChange::Rule rule;
        // A rule without any criteria means the whole stock, and the text says so.
        QCOMPARE(PriceChange::scopeText(rule, categories), QStringLiteral("جميع الكتب في المخزن"));
        rule.author = "نجيب";
        rule.publisher = "دار";
        // Criteria left empty are skipped, and the rest are joined by "و".
        QCOMPARE(PriceChange::scopeText(rule, categories), QStringLiteral("مؤلف: نجيب و ناشر: دار"));
        rule.categoryId = "c1";
        rule.year = "2024";
        // The order of the parts is fixed as category, author, year, publisher, no matter which
        // was set first; the category id is turned into its name.
        QCOMPARE(PriceChange::scopeText(rule, categories),
                 QStringLiteral("تصنيف: روايات و مؤلف: نجيب و سنة: 2024 و ناشر: دار"));

        PublishingBook a = catalogueBook("a", "a", "", "نجيب");
        a.publisherName = "دار";
        a.publicationYear = "2024";
        // Equal to the first book but for the year, so this one criterion must keep it out: a book
        // has to meet them all.
        PublishingBook b = a;
        b.publicationYear = "2023";
        QCOMPARE(PriceChange::affectedBooks(rule, {a, b}), 1);

        PriceChange::Rule all;
        // Only the type is changed. The amount in pounds in the text below shows that the method
        // is a fixed amount by default.
        all.type = "decrease";
        QCOMPARE(PriceChange::confirmationText(all, 10, categories, 2),
                 QStringLiteral("هل أنت متأكد من نقصان أسعار الكتب بنسبة/قيمة 10.0 ج.م؟\nسيتم تطبيق هذا على "
                                "جميع الكتب في المخزن\nعدد الكتب المتأثرة: 2"));
    }
};

// Covers the period that picks the records, then the figures computed from all documents together.
// The figures share one set of records, run first without a period, then for May, then with an
// empty catalogue.
class CatalogueStatisticsTest : public QObject
{
    Q_OBJECT

private slots:
    void periodRule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("date"); // "<none>" for a record without a date
        QTest::addColumn<bool>("in");
        QTest::newRow("no period, no date") << ""
                                            << ""
                                            << "<none>" << true;
        // With a period set, a record without a date is left out, but one whose date cannot be
        // read is kept by the next case.
        QTest::newRow("period, no date") << "2024-01-01"
                                         << ""
                                         << "<none>" << false;
        QTest::newRow("period, unreadable date") << "2024-01-01"
                                                 << "2024-01-31"
                                                 << "yesterday" << true;
        // Days are compared, not times, so the last day counts up to midnight.
        QTest::newRow("same day at night") << "2024-05-01"
                                           << "2024-05-01"
                                           << "2024-05-01 23:59" << true;
        QTest::newRow("day before") << "2024-05-01"
                                    << "2024-05-01"
                                    << "2024-04-30 23:59" << false;
        QTest::newRow("day after") << "2024-05-01"
                                   << "2024-05-01"
                                   << "2024-05-02" << false;
        // A period that ends before it begins holds no day; the two ends are not swapped.
        QTest::newRow("first after last") << "2024-06-01"
                                          << "2024-05-01"
                                          << "2024-05-15" << false;
        // An end left open sets no limit on that side.
        QTest::newRow("only the last day") << ""
                                           << "2024-05-01"
                                           << "2020-01-01" << true;
    }
    void periodRule()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, date);
        QFETCH(bool, in);
        CatalogueStatistics::Period p;
        if (!from.isEmpty()) p.from = QDate::fromString(from, Qt::ISODate);
        if (!to.isEmpty()) p.to = QDate::fromString(to, Qt::ISODate);
        // The marker stands for an absent date, because an empty cell in the table would mean an
        // empty text instead.
        QCOMPARE(p.contains(date == "<none>" ? std::nullopt : std::optional<QString>(date)), in);
    }

    void figures()
    {
        // Four books with different parts: A is sold, B only bought, C is sold but has the author
        // "unknown", and D has no author at all.
        QList<PublishingBook> books{catalogueBook("A", "أ", "", "نجيب"), catalogueBook("B", "ب", "", "طه"),
                                    catalogueBook("C", "ج", "", "غير معروف"), catalogueBook("D", "د", "", "")};
        PublishingSalesInvoice s1;
        s1.date = "2024-05-01 10:00";
        s1.netTotal = 300;
        PublishingSaleItem l;
        l.bookId = "A";
        l.quantity = 4;
        PublishingSaleItem l2 = l;
        l2.bookId = "GONE"; // no longer in the catalogue
        l2.quantity = 2;
        s1.items = {l, l2};
        PublishingSalesInvoice s2 = s1;
        s2.date = "2024-06-01";
        s2.partyName = "مكتبة";
        s2.netTotal = 1000;
        // The first invoice already holds its own copy of this line, so changing it here leaves
        // that invoice as it was.
        l.bookId = "C";
        l.quantity = 1;
        s2.items = {l};
        // An invoice without lines: it adds to the client's number of invoices and value, but not
        // to the copies sold.
        PublishingSalesInvoice s3 = s2;
        s3.netTotal = 50;
        s3.items = {};

        PublishingPurchaseInvoice p;
        p.date = "2024-05-02";
        PublishingPurchaseItem withId;
        withId.bookId = QStringLiteral("B");
        withId.quantity = 5;
        PublishingPurchaseItem noId;
        // Without a book id these 7 copies are left out of the figures for purchases.
        noId.quantity = 7;
        p.items = {withId, noId};

        PublishingSalesReturn r;
        r.date = "2024-05-03";
        PublishingReturnItem ri;
        ri.bookId = "A";
        ri.quantity = 1;
        // The same line twice makes two copies but one title.
        r.items = {ri, ri};
        PublishingPurchaseReturn pr;
        pr.date = "2024-05-04";
        PublishingPurchaseReturnItem pri;
        pri.bookId = "B";
        pri.quantity = 2;
        pr.items = {pri};

        HouseTransaction in1;
        in1.type = "إيراد";
        in1.amount = 100.4;
        in1.date = "2024-05-01";
        HouseTransaction out1 = in1;
        out1.type = "مصاريف";
        out1.amount = 300;
        // A type that is neither income nor expense; its 100.4 must not change the treasury's
        // sums.
        HouseTransaction other = in1;
        other.type = "تحويل";
        BankStatementRow dep;
        dep.date = "2024-05-01";
        dep.debit = 500;
        BankStatementRow wd = dep;
        wd.debit = 0;
        wd.credit = 800;

        const QList<PublishingSalesInvoice> sales{s1, s2, s3};
        const QList<PublishingSalesReturn> returns{r};
        const QList<PublishingPurchaseInvoice> purchases{p};
        const QList<PublishingPurchaseReturn> purchaseReturns{pr};
        const QList<HouseTransaction> treasury{in1, out1, other};
        const QList<BankStatementRow> bank{dep, wd};
        const CatalogueStatistics::Inputs inputs{books, sales, returns, purchases, purchaseReturns, treasury, bank};

        // An empty period takes in every record.
        CatalogueStatistics::Figures f = CatalogueStatistics::compute(inputs, {});
        // 4 + 2 + 1; the copies of the book missing from the catalogue count too.
        QCOMPARE(f.sold.copies, qint64(7));
        // A, GONE and C: titles are counted from the lines, not from the catalogue.
        QCOMPARE(f.sold.titles, 3);
        QCOMPARE(f.bought.copies, qint64(5)); // the line without a book counts in neither
        QCOMPARE(f.bought.titles, 1);
        QCOMPARE(f.salesReturned.copies, qint64(2));
        QCOMPARE(f.salesReturned.titles, 1);
        QCOMPARE(f.purchaseReturned.copies, qint64(2));
        QCOMPARE(f.treasury.size(), 1);
        // 100.4 is shown in whole pounds.
        QCOMPARE(CatalogueStatistics::moneyText(f.treasury.at(0).income), QStringLiteral("100 ج.م"));
        // 100.4 - 300 is -199.6, shown as -200. The isolate characters U+2066 and U+2069 keep the
        // minus sign in front of the digits inside the right-to-left text.
        QCOMPARE(CatalogueStatistics::moneyText(f.treasury.at(0).balance()), QStringLiteral("\u2066-200\u2069 ج.م"));
        // The bank's balance, 500 - 800, stands apart from the treasury's.
        QCOMPARE(f.balance(), -300.0);
        QCOMPARE(f.bestSellers.at(0).bookId, QStringLiteral("A"));
        QCOMPARE(f.bestSellers.at(0).copies, qint64(4));
        QCOMPARE(f.bestSellers.size(), 3);
        // The slow sellers begin with a book that sold nothing.
        QCOMPARE(f.stagnant.at(0).copies, qint64(0));
        // "غير معروف" and empty authors are not ranked.
        QCOMPARE(f.topAuthor->name, QStringLiteral("نجيب"));
        // Authors are ranked by copies sold: the 4 copies of A.
        QCOMPARE(f.topAuthor->value, 4.0);
        // An author whose books sold nothing is still ranked: B was only bought.
        QCOMPARE(f.bottomAuthor->name, QStringLiteral("طه"));
        QCOMPARE(f.clientsByCount.at(0).name, QStringLiteral("مكتبة"));
        // Both June invoices are this client's, the one without lines included.
        QCOMPARE(f.clientsByCount.at(0).value, 2.0);
        // The May invoice names no party, so it is counted as a cash sale.
        QCOMPARE(f.clientsByCount.at(1).name, QStringLiteral("نقدي"));
        // 1000 + 50 over the two June invoices.
        QCOMPARE(f.clientsByValue.at(0).value, 1050.0);

        // May only: the June invoices drop out.
        f = CatalogueStatistics::compute(inputs, {QDate(2024, 5, 1), QDate(2024, 5, 31)});
        // Only the May invoice is left: 4 + 2 copies.
        QCOMPARE(f.sold.copies, qint64(6));
        QCOMPARE(f.clientsByCount.size(), 1);
        QCOMPARE(f.clientsByCount.at(0).name, QStringLiteral("نقدي"));

        // An empty catalogue: no book or author figures, the document lines still count.
        const QList<PublishingBook> noBooks;
        f = CatalogueStatistics::compute({noBooks, sales, returns, purchases, purchaseReturns, treasury, bank}, {});
        QVERIFY(f.bestSellers.isEmpty());
        // Lines carry only a book id, so without the catalogue no author can be found for them.
        QVERIFY(!f.topAuthor);
        QCOMPARE(f.sold.copies, qint64(7));
    }
};

PUBLISHING_TEST(BookImportTest)
PUBLISHING_TEST(BookHistoryTest)
PUBLISHING_TEST(PriceChangeRuleTest)
PUBLISHING_TEST(CatalogueStatisticsTest)
#include "catalogue_rules_test.moc"
