// The warehouse's totals, filters, choice lists, price texts and the book form's rules.
#include "domain/warehouse.h"
#include "support/test_registry.h"

#include <QTest>

namespace {
// Fills only the fields that the totals and the form need and gives each book the same author.
// ISBN, deposit number, category, publisher and year keep their defaults, so a test that looks at
// one of them sets it afterwards. choiceLists counts on the shared author for the books it doesn't
// rename.
PublishingBook book(const QString &id, const QString &name, double price, double cost, int quantity)
{
    PublishingBook b;
    b.id = id;
    b.bookName = name;
    b.authorName = QStringLiteral("مؤلف");
    b.price = price;
    b.cost = cost;
    b.quantity = quantity;
    return b;
}
} // namespace

// Qt Test runs each slot ending in _data first, then the slot of the same name once per row. The
// calls to Warehouse are static and get values built inside the slot, so no test depends on
// another or on their order.
class WarehouseTest : public QObject
{
    Q_OBJECT

private slots:
    // The column names and types have to match the QFETCH lines in totals, as they are looked up
    // by name at run time. The money columns hold finished texts, so a row pins the sum, the
    // rounding and the currency sign together.
    void totals_data()
    {
        QTest::addColumn<QList<PublishingBook>>("books");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("copies");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("sale");
        QTest::addColumn<QString>("profit");
        QTest::newRow("empty catalogue") << QList<PublishingBook>{} << 0 << qint64(0) << "0 ج.م"
                                         << "0 ج.م"
                                         << "0 ج.م";
        // Sale is 120*5 + 99.5*2 = 799 and cost is 80*5 + 60.25*2 = 520.5, shown as 521. Profit is
        // 278.5, shown as 279, though the two shown figures differ by 278.
        QTest::newRow("two books") << QList<PublishingBook>{book("1", "a", 120, 80, 5), book("2", "b", 99.5, 60.25, 2)}
                                   << 2 << qint64(7) << "521 ج.م"
                                   << "799 ج.م"
                                   << "279 ج.م";
        // A negative stock lowers the copies and both money sums.
        QTest::newRow("negative stock") << QList<PublishingBook>{book("1", "a", 100, 50, 4), book("2", "b", 10, 5, -3)}
                                        << 2 << qint64(1) << "185 ج.م"
                                        << "370 ج.م"
                                        << "185 ج.م";
        // The profit is the difference of the unrounded sums, rounded once: 2.5 - 0 is 3.
        QTest::newRow("halves away from zero")
            << QList<PublishingBook>{book("1", "a", 2.5, 0, 1)} << 1 << qint64(1) << "0 ج.م"
            << "3 ج.م"
            << "3 ج.م";
    }
    void totals()
    {
        QFETCH(QList<PublishingBook>, books);
        QFETCH(int, count);
        QFETCH(qint64, copies);
        QFETCH(QString, cost);
        QFETCH(QString, sale);
        QFETCH(QString, profit);
        const Warehouse::Totals t = Warehouse::totals(books);
        QCOMPARE(t.books, count);
        QCOMPARE(t.copies, copies);
        // The sums are compared through pounds because rounding happens there and not in totals. A
        // value rounded earlier would change the profit text of the two-book row.
        QCOMPARE(Warehouse::pounds(t.costValue), cost);
        QCOMPARE(Warehouse::pounds(t.saleValue), sale);
        QCOMPARE(Warehouse::pounds(t.profit()), profit);
    }

    void filters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        // A: name "ABC Book", ISBN "978-ABC", deposit "DEP-1"; B: name "other", ISBN "x", deposit "abc"
        QTest::newRow("small letters find the capital name but not the capital ISBN") << "abc" << QStringList{"A", "B"};
        // Book A matches by its name and by its ISBN. B stays out although its deposit number is
        // "abc", so the deposit number is matched with regard to case.
        QTest::newRow("capitals find name, ISBN and deposit") << "ABC" << QStringList{"A"};
        // Only A's deposit number contains this text, so the row fails if the search stops looking
        // at that field.
        QTest::newRow("deposit as typed") << "DEP" << QStringList{"A"};
        // The blank is found in "ABC Book" but not after B's deposit number "abc". If the search
        // were trimmed, B would come back as well, as it does in the first row.
        QTest::newRow("trailing blank counts") << "abc " << QStringList{"A"};
        QTest::newRow("empty search") << "" << QStringList{"A", "B"};
    }
    void filters()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        PublishingBook a = book("A", "ABC Book", 1, 0, 0);
        a.isbn = "978-ABC";
        a.depositNumber = "DEP-1";
        PublishingBook b = book("B", "other", 1, 0, 0);
        b.isbn = "x";
        b.depositNumber = "abc";
        QStringList got;
        // The books are tried in the fixed order a, b, so the expected lists are ordered too.
        for (const PublishingBook &x : {a, b})
            if (Warehouse::passesSearch(x, search)) got << x.id;
        QCOMPARE(got, found);
    }

    // Filter has one field per choice. Each step sets one field on a fresh filter, so a wrong
    // count points to a single rule. reportBooks is checked by the number of books left, passes by
    // single books.
    void choicesNarrowTheTableAndReport()
    {
        PublishingBook a = book("A", "a", 1, 0, 0);
        a.categoryId = "c1";
        a.publisherName = "P";
        a.publicationYear = "2024";
        PublishingBook b = book("B", "b", 1, 0, 0); // no category, no publisher
        b.authorName = "other";
        const QList<PublishingBook> all{a, b};

        Warehouse::Filter f;
        QCOMPARE(Warehouse::reportBooks(all, f).size(), 2);
        f.categoryId = "c1";
        QCOMPARE(Warehouse::reportBooks(all, f).size(), 1);
        // Clearing the filter matters: with the category still set, the publisher step would pass
        // even if the publisher were ignored.
        f = {};
        f.publisher = "P";
        QCOMPARE(Warehouse::reportBooks(all, f).size(), 1);
        f = {};
        // Only b has this author, so the report keeps one book. The same filter fails in passes
        // below, because "zzz" is in none of b's searched fields.
        f.author = "other";
        f.search = "zzz"; // the report ignores the search
        QCOMPARE(Warehouse::reportBooks(all, f).size(), 1);
        QVERIFY(!Warehouse::passes(b, f));
        f = {};
        f.year = "2024";
        QVERIFY(Warehouse::passes(a, f));
        // b has no publication year at all, and a book without a value doesn't match a chosen one.
        QVERIFY(!Warehouse::passes(b, f));
        // A category that no longer exists still filters by its id.
        f = {};
        f.categoryId = "gone";
        QVERIFY(Warehouse::reportBooks(all, f).isEmpty());
        // The name lookup gives nullopt for an unknown id, not an empty text, so a caller can tell
        // a vanished category from one without a name.
        QCOMPARE(Warehouse::categoryName({{"c1", "روايات"}}, f.categoryId), std::nullopt);
    }

    void choiceLists()
    {
        QList<PublishingBook> books;
        // The list holds a repeated year, an empty one and one of three digits, to show merging,
        // skipping and sorting. The year also serves as the id, so two books share the id "2024",
        // which the choice lists don't mind.
        for (const char *y : {"2023", "2024", "999", "", "2024"}) {
            PublishingBook b = book(y, "n", 1, 0, 0);
            b.publicationYear = y;
            books << b;
        }
        // Only the first three books are changed. The last two keep the helper's author and have
        // no publisher, which gives the author list a repeated name and the publisher list missing
        // values.
        books[0].authorName = "Zed";
        books[1].authorName = "Adam";
        books[2].authorName = "";
        books[0].publisherName = "P2";
        books[1].publisherName = "P1";
        books[2].publisherName = "";
        // Years sort downwards as text, not as numbers: "999" comes before "2024" because 9 is
        // greater than 2. The two 2024 books give one entry and the empty year gives none.
        QCOMPARE(Warehouse::years(books), (QStringList{"999", "2024", "2023"}));
        // Names sort upwards, with the Latin ones before the Arabic one. The name shared by two
        // books appears once and the empty name is dropped.
        QCOMPARE(Warehouse::authors(books), (QStringList{"Adam", "Zed", "مؤلف"}));
        // An empty publisher and a missing one are both left out, so three of the five books add
        // nothing here.
        QCOMPARE(Warehouse::publishers(books), (QStringList{"P1", "P2"}));
        QCOMPARE(Warehouse::years({}), QStringList{});
    }

    void coverPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("local");
        QTest::newRow("local file") << "/home/u/cover.png" << true;
        // The colon after the drive letter must not be taken for the end of an address scheme such
        // as "http:".
        QTest::newRow("windows drive") << "C:\\covers\\a.jpg" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("network share") << "\\\\server\\share\\a.jpg" << false;
        // The same kind of share as the row above, written with forward slashes. A check for
        // backslashes alone would let it through.
        QTest::newRow("share with slashes") << "//server/share/a.jpg" << false;
        QTest::newRow("device path") << "\\\\.\\PhysicalDrive0" << false;
        QTest::newRow("address") << "http://example.com/a.jpg" << false;
        // Refused although it names a file on this machine: the function accepts paths, not
        // addresses of any scheme.
        QTest::newRow("file address") << "file:///tmp/a.jpg" << false;
        // This is an absolute path just like the first row's, so a single leading slash isn't
        // enough to be accepted.
        QTest::newRow("device file") << "/dev/zero" << false;
    }
    // None of these files is created by the test, so the answer depends on the form of the path
    // and not on whether a file exists there.
    void coverPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, local);
        QCOMPARE(Warehouse::isLocalCoverPath(path), local);
    }

    // From the second row on, the fields before the one under test are valid, and the first three
    // rows leave the later fields empty as well. That proves the order of the checks, not just
    // their presence. An empty message means the form passes.
    void bookFormChecks_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        // The first failing check wins, in this order.
        QTest::newRow("no category") << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "يرجى اختيار تصنيف للكتاب";
        QTest::newRow("blank name") << "c1"
                                    << "   "
                                    << ""
                                    << ""
                                    << "اسم الكتاب إلزامي";
        QTest::newRow("blank author") << "c1"
                                      << "n"
                                      << " "
                                      << ""
                                      << "اسم المؤلف إلزامي";
        QTest::newRow("zero price") << "c1"
                                    << "n"
                                    << "a"
                                    << "0"
                                    << "السعر يجب أن يكون أكبر من صفر";
        QTest::newRow("negative price") << "c1"
                                        << "n"
                                        << "a"
                                        << "-5"
                                        << "السعر يجب أن يكون أكبر من صفر";
        QTest::newRow("price no number") << "c1"
                                         << "n"
                                         << "a"
                                         << "abc"
                                         << "السعر يجب أن يكون أكبر من صفر";
        // Qt's number conversion reads "inf" as infinity, which is greater than zero, so a plain
        // comparison with zero would accept it.
        QTest::newRow("price inf") << "c1"
                                   << "n"
                                   << "a"
                                   << "inf"
                                   << "السعر يجب أن يكون أكبر من صفر";
        QTest::newRow("passes") << "c1"
                                << " n "
                                << "a"
                                << "150.75"
                                << "";
    }
    void bookFormChecks()
    {
        QFETCH(QString, category);
        QFETCH(QString, name);
        QFETCH(QString, author);
        QFETCH(QString, price);
        QFETCH(QString, message);
        Warehouse::BookFormInput in;
        // An empty column leaves categoryId at its default, which is how a form looks before a
        // category is chosen.
        if (!category.isEmpty()) in.categoryId = category;
        in.bookName = name;
        in.authorName = author;
        in.price = price;
        QCOMPARE(Warehouse::checkBookForm(in).value_or(QString()), message);
    }

    // A cost or stock typed but not a number is refused rather than saved as 0.
    void bookFormRefusesCostAndStockThatAreNoNumbers_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        // Cost and stock are optional, and a field of blanks counts as empty.
        QTest::newRow("both empty") << ""
                                    << "  "
                                    << "";
        // A negative stock is a valid entry here, in line with the totals, which also accept one.
        QTest::newRow("both numbers") << "12.5"
                                      << "-3"
                                      << "";
        QTest::newRow("cost with a comma") << "12,5"
                                           << "3"
                                           << "التكلفة يجب أن تكون رقماً";
        QTest::newRow("cost in letters") << "abc"
                                         << ""
                                         << "التكلفة يجب أن تكون رقماً";
        QTest::newRow("stock with a point") << ""
                                            << "5.5"
                                            << "العدد يجب أن يكون رقماً صحيحاً";
        QTest::newRow("stock with a comma") << ""
                                            << "1,5"
                                            << "العدد يجب أن يكون رقماً صحيحاً";
    }
    void bookFormRefusesCostAndStockThatAreNoNumbers()
    {
        QFETCH(QString, cost);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        // The other fields are all valid, so a message can come only from the cost or the stock.
        const Warehouse::BookFormInput in{.categoryId = QStringLiteral("c1"),
                                          .bookName = QStringLiteral("n"),
                                          .authorName = QStringLiteral("a"),
                                          .price = QStringLiteral("10"),
                                          .cost = cost,
                                          .quantity = quantity};
        QCOMPARE(Warehouse::checkBookForm(in).value_or(QString()), message);
    }

    void bookFormBuildsTheBook()
    {
        Warehouse::BookFormInput in{.categoryId = QStringLiteral("c1"),
                                    .bookName = QStringLiteral(" الطريق "),
                                    .authorName = QStringLiteral("نجيب"),
                                    .publicationYear = QStringLiteral("2024"),
                                    .price = QStringLiteral("150.75"),
                                    .cost = QStringLiteral("abc"),
                                    .depositNumber = QStringLiteral("12/2024"),
                                    .isbn = QStringLiteral("-"),
                                    .publisher = QStringLiteral("  دار  "),
                                    .quantity = QStringLiteral("5.5")};
        // buildBook doesn't refuse anything: the cost "abc" and the stock "5.5" become 0 below.
        // checkBookForm has to run before it, or a mistyped number is stored as zero.
        PublishingBook b = Warehouse::buildBook(in, QStringLiteral("id-1"), {{"c1", "روايات"}});
        QCOMPARE(b.id, QStringLiteral("id-1"));
        QCOMPARE(b.bookName, QStringLiteral(" الطريق ")); // saved as typed
        QCOMPARE(b.categoryName, std::optional<QString>(QStringLiteral("روايات")));
        QCOMPARE(b.price, 150.75);
        QCOMPARE(b.cost, 0.0);
        QCOMPARE(b.quantity, 0);
        // The publisher is trimmed, unlike the book name, and the trimmed text serves as both id
        // and name.
        QCOMPARE(b.publisherId, std::optional<QString>(QStringLiteral("دار")));
        QCOMPARE(b.publisherName, std::optional<QString>(QStringLiteral("دار")));

        in.publisher = QStringLiteral("   ");
        in.categoryId = QStringLiteral("gone");
        in.quantity = QStringLiteral("7");
        b = Warehouse::buildBook(in, QStringLiteral("id-1"), {{"c1", "روايات"}});
        // A blank publisher gives no id but a name that is set and empty. The two fields differ
        // here, so one can't stand in for the other.
        QCOMPARE(b.publisherId, std::nullopt);
        QCOMPARE(b.publisherName, std::optional<QString>(QString()));
        // An id missing from the category list is kept and only the name is left unset, so saving
        // a book doesn't detach it from its category.
        QCOMPARE(b.categoryId, std::optional<QString>(QStringLiteral("gone")));
        QCOMPARE(b.categoryName, std::nullopt);
        QCOMPARE(b.quantity, 7);

        // An edited book's form shows 150.0 and saving it unchanged keeps 150.
        PublishingBook stored = book("b1", "x", 150, 0, 3);
        stored.categoryId = "c1";
        const Warehouse::BookFormInput form = Warehouse::formOf(stored);
        QCOMPARE(form.price, QStringLiteral("150.0"));
        // The category list is empty because only the price matters here: it goes from 150 to
        // "150.0" and back without change.
        QCOMPARE(Warehouse::buildBook(form, stored.id, {}).price, 150.0);
    }
};

PUBLISHING_TEST(WarehouseTest)
#include "warehouse_test.moc"
