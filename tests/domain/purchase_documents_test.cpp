// The purchase editors' rules: lines of catalogue and new books with their refusals and the
// merge by name, totals and the saved record, lines read from a purchase-items file, the
// return chooser's search, and the purchase return's matching of its lines.
#include "domain/purchase_documents.h"
#include "domain/purchase_return_draft.h"
#include "support/test_registry.h"

#include <QTest>

using namespace PurchaseDocuments;

namespace {
// Checks the purchase rules without a window or a database: small builders make books, spreadsheet
// rows, invoices and returns, and the tests pass them to the drafts and free functions. For an
// invoice, text is first prepared into an entry that is refused, appended or waiting for a merge
// to be confirmed; committing it changes the lines, and totals and the saved record are then read
// from the draft. Imported rows become lines in one step and are checked against the same refusals
// afterwards. A return draft starts from a chosen invoice and limits each quantity by what earlier
// returns left over.
QString nextId()
{
    // One counter serves the whole run, starting with id-1. The number a line gets depends on
    // which tests ran before, so expectations must not name a particular id.
    static int n = 0;
    return QStringLiteral("id-%1").arg(++n);
}

// Author and ISBN are derived from the arguments, and expectations rely on it: book b1 named Dune
// has the ISBN 978-b1 and the author text followed by Dune. The category is the same novels
// category for every book made here.
PublishingBook book(const QString &id, const QString &name, double price = 150)
{
    PublishingBook b;
    b.id = id;
    b.bookName = name;
    b.authorName = QStringLiteral("مؤلف ") + name;
    b.categoryId = QStringLiteral("cat-novels");
    b.categoryName = QStringLiteral("روايات");
    b.price = price;
    b.isbn = QStringLiteral("978-") + id;
    return b;
}

// The default author satisfies the rule that name and author are required, so a test that is not
// about that rule can pass a name alone. Designated initialisers must keep the order in which the
// struct declares its members.
NewBook newBook(const QString &name, const QString &author = QStringLiteral("مؤلف"))
{
    return NewBook{.name = name,
                   .author = author,
                   .isbn = {},
                   .publicationYear = {},
                   .sellingPrice = {},
                   .depositNumber = {},
                   .publisher = {},
                   .category = std::nullopt};
}

// Builds an imported row with all ten columns present, so a test lists only the cells it cares
// about. Unlisted cells are empty text, quantity 1 and price 0, which stands for a price left out
// of the file.
ImportRows::Row row(int number, const QVariantMap &values)
{
    QVariantMap full{{QStringLiteral("bookName"), QString()},
                     {QStringLiteral("authorName"), QString()},
                     {QStringLiteral("categoryName"), QString()},
                     {QStringLiteral("quantity"), 1},
                     {QStringLiteral("price"), 0.0},
                     {QStringLiteral("publicationYear"), QString()},
                     {QStringLiteral("sellingPrice"), 0.0},
                     {QStringLiteral("depositNumber"), QString()},
                     {QStringLiteral("isbn"), QString()},
                     {QStringLiteral("publisherName"), QString()}};
    // Inserting under an existing key replaces the default, so the caller's cells win.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        full.insert(it.key(), it.value());
    // The sheet name and the row number both reappear in the refusal text for a bad row.
    return {QStringLiteral("PurchaseItems"), number, full};
}

// Cash invoice with the fixed id pi-1, the id that earlierReturn() points back to. Changing one
// without the other would detach the returns from their invoice.
PublishingPurchaseInvoice purchase(QList<PublishingPurchaseItem> items)
{
    PublishingPurchaseInvoice inv;
    inv.id = QStringLiteral("pi-1");
    inv.number = 12;
    inv.items = std::move(items);
    // Sums inv.items and not the parameter, which was emptied by the move above.
    for (const auto &i : inv.items)
        inv.total += i.total;
    inv.isCash = true;
    inv.paymentSource = QStringLiteral("bank");
    return inv;
}

// A purchased line as it stands on a saved invoice. Passing std::nullopt as the id makes a line
// for a new book that has no catalogue entry.
PublishingPurchaseItem bought(std::optional<QString> bookId, const QString &name, int quantity, double price = 10)
{
    PublishingPurchaseItem line;
    line.id = nextId();
    line.bookId = std::move(bookId);
    line.bookName = name;
    line.quantity = quantity;
    line.price = price;
    // Plain product with no rounding, so 5 copies at the default price of 10 give 50.
    line.total = quantity * price;
    return line;
}

// A past return against pi-1 with a single line. The id here is plain text, so a line without a
// catalogue book is given an empty string where bought() uses std::nullopt.
PublishingPurchaseReturn earlierReturn(const QString &bookId, const QString &name, int quantity)
{
    PublishingPurchaseReturn r;
    r.id = nextId();
    r.originalInvoiceId = QStringLiteral("pi-1");
    PublishingPurchaseReturnItem line;
    line.bookId = bookId;
    line.bookName = name;
    line.quantity = quantity;
    r.items = {line};
    return r;
}
} // namespace

// Each test builds its own drafts and data; the id counter is the only thing they share, so they
// can run in any order.
class PurchaseDocumentsTest : public QObject
{
    Q_OBJECT
private slots:
    // Rows for both ways of typing a line. A row with a refusal text expects that message, and its
    // two amount columns are then not looked at.
    void typedLineRules_data()
    {
        QTest::addColumn<bool>("newMode");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<double>("linePrice");
        QTest::addColumn<double>("lineTotal");
        const QString amounts = QStringLiteral("يرجى إدخال الكمية والسعر");
        // The price is rounded before it is multiplied: 12.5 becomes 13, and 3 × 13 gives 39,
        // where the unrounded price would give 37.5.
        QTest::newRow("catalogue book") << false << true << ""
                                        << ""
                                        << "3"
                                        << "12.5"
                                        << "" << 13.0 << 39.0;
        // A price above zero can still be refused, because the check sees the rounded value.
        QTest::newRow("0.4 rounds to 0") << false << true << ""
                                         << ""
                                         << "1"
                                         << "0.4" << amounts << 0.0 << 0.0;
        // The smallest price that passes: a half rounds up to 1, so two copies cost 2.
        QTest::newRow("0.5 is taken as 1") << false << true << ""
                                           << ""
                                           << "2"
                                           << "0.5"
                                           << "" << 1.0 << 2.0;
        // Unlike the price, a quantity with a fraction is not rounded but refused.
        QTest::newRow("2.5 is not whole") << false << true << ""
                                          << ""
                                          << "2.5"
                                          << "10" << amounts << 0.0 << 0.0;
        QTest::newRow("zero quantity") << false << true << ""
                                       << ""
                                       << "0"
                                       << "10" << amounts << 0.0 << 0.0;
        QTest::newRow("negative quantity") << false << true << ""
                                           << ""
                                           << "-3"
                                           << "10" << amounts << 0.0 << 0.0;
        QTest::newRow("no price") << false << true << ""
                                  << ""
                                  << "1"
                                  << "" << amounts << 0.0 << 0.0;
        // The amounts are valid here, so the missing book is what gets refused.
        QTest::newRow("no book chosen") << false << false << ""
                                        << ""
                                        << "1"
                                        << "10"
                                        << "يرجى اختيار كتاب من المخزن" << 0.0 << 0.0;
        // Blanks around name and author are accepted and trimmed from the line; 4 × 20 gives 80.
        QTest::newRow("new book") << true << false << " رواية "
                                  << " كاتب "
                                  << "4"
                                  << "20"
                                  << "" << 20.0 << 80.0;
        // An author made of blanks alone counts as missing.
        QTest::newRow("new book without author") << true << false << "رواية"
                                                 << "  "
                                                 << "1"
                                                 << "20"
                                                 << "اسم الكتاب واسم المؤلف إلزاميان" << 0.0 << 0.0;
        // Name, author and quantity are all wrong, which fixes the order of the checks: the
        // message about amounts wins over the one about the names.
        QTest::newRow("amounts come first") << true << false << ""
                                            << ""
                                            << "0"
                                            << "20" << amounts << 0.0 << 0.0;
    }
    // Prepares one entry by the route the row selects and checks either the refusal or the
    // finished line.
    void typedLineRules()
    {
        QFETCH(bool, newMode);
        QFETCH(bool, selected);
        QFETCH(QString, name);
        QFETCH(QString, author);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, refusal);
        QFETCH(double, linePrice);
        QFETCH(double, lineTotal);
        // A new draft has no lines, so no name can match and a valid entry comes back as Append,
        // not as a merge.
        InvoiceDraft draft;
        // An empty optional stands for no book chosen in the catalogue.
        const std::optional<PublishingBook> chosen =
            selected ? std::optional(book(QStringLiteral("b1"), QStringLiteral("الأيام"))) : std::nullopt;
        const Entry entry = newMode ? draft.prepareNewBookEntry(newBook(name, author), quantity, price, nextId)
                                    : draft.prepareCatalogueEntry(chosen, quantity, price, nextId);
        // An empty refusal column means the entry should be accepted. Returning here keeps a
        // refused entry from being tested for a line.
        if (!refusal.isEmpty()) {
            QCOMPARE(entry.outcome, Entry::Outcome::Refused);
            QCOMPARE(entry.message, refusal);
            return;
        }
        QCOMPARE(entry.outcome, Entry::Outcome::Append);
        QCOMPARE(entry.line.price, linePrice);
        QCOMPARE(entry.line.total, lineTotal);
        if (newMode) {
            QCOMPARE(entry.line.bookName, name.trimmed());
            QCOMPARE(entry.line.authorName, author.trimmed());
            // A missing book id is what marks a line as a new book.
            QVERIFY(!entry.line.bookId);
        } else {
            QCOMPARE(entry.line.bookId, std::optional<QString>(QStringLiteral("b1")));
            QCOMPARE(entry.line.categoryName, std::optional<QString>(QStringLiteral("روايات")));
        }
    }

    // Merging adds the quantities and applies the latest price to all copies, while the line's
    // identity stays that of the first entry.
    void mergeByNameRepricesTheWholeQuantity()
    {
        InvoiceDraft draft;
        const PublishingBook dune = book(QStringLiteral("b1"), QStringLiteral("Dune"));
        // The line has to be committed before the second entry is prepared, since the search for
        // an equal name runs over the draft's lines.
        draft.commit(draft.prepareCatalogueEntry(dune, QStringLiteral("3"), QStringLiteral("10"), nextId));
        // A new-book line of the same name in other letters merges into the catalogue line.
        const Entry again = draft.prepareNewBookEntry(newBook(QStringLiteral("DUNE")), QStringLiteral("2"),
                                                      QStringLiteral("12"), nextId);
        // Preparing only proposes the merge and names the line it would join; the draft changes
        // when the entry is committed, which stands for the user's consent.
        QCOMPARE(again.outcome, Entry::Outcome::ConfirmMerge);
        QCOMPARE(again.lineIndex, 0);
        // The question shows the new spelling, the 3 copies already there, the 2 to be added and
        // the sum of 5.
        QCOMPARE(again.message, QStringLiteral("الكتاب \"DUNE\" موجود بالفعل في الفاتورة بعدد 3.\n\nهل تريد إضافة "
                                               "العدد الجديد (2) ليصبح الإجمالي 5؟"));
        draft.commit(again);
        QCOMPARE(draft.lines().size(), 1);
        const PublishingPurchaseItem &line = draft.lines().at(0);
        QCOMPARE(line.quantity, 5);
        // The price of 12 replaces 10 for the old copies too: 5 × 12 gives 60, not 3 × 10 + 2 × 12
        // = 54.
        QCOMPARE(line.price, 12.0);
        QCOMPARE(line.total, 60.0);
        // The book id, spelling and ISBN survive, so the line still belongs to the catalogue book
        // although a new-book entry was merged into it.
        QCOMPARE(line.bookId, std::optional<QString>(QStringLiteral("b1")));
        QCOMPARE(line.bookName, QStringLiteral("Dune"));
        QCOMPARE(line.isbn, std::optional<QString>(QStringLiteral("978-b1")));
    }

    // Discount texts as the user types them, with the net amount and the summary rows they should
    // lead to.
    void totalsAndRecord_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("net");
        QTest::addColumn<QStringList>("labels");
        const QStringList all{QStringLiteral("الإجمالي:"), QStringLiteral("إجمالي الخصم:"),
                              QStringLiteral("الصافي النهائي:")};
        const QStringList plain{QStringLiteral("الإجمالي:"), QStringLiteral("الصافي النهائي:")};
        // Lines total 300.
        QTest::newRow("no discount: no discount row") << "0"
                                                      << "0" << 300.0 << plain;
        // A discount larger than the total stops at 0 and does not make the net negative.
        QTest::newRow("cash above the total") << "500"
                                              << "0" << 0.0 << all;
        // 13 % of 300 is 39, which leaves 261; at 12.5 % it would be 262.5.
        QTest::newRow("12.5 % counts as 13") << "0"
                                             << "12.5" << 261.0 << all;
        // The percentage applies to what the cash discount leaves: 300 − 100 = 200, less 10 %
        // gives 180. The reverse order would give 170.
        QTest::newRow("cash then percent") << "100"
                                           << "10" << 180.0 << all;
        // Text that is no number and an empty field both count as no discount, so the discount row
        // is absent as well.
        QTest::newRow("words count as 0") << "abc"
                                          << "" << 300.0 << plain;
    }
    // Checks the totals on the draft first and then that the built record carries the same net
    // amount.
    void totalsAndRecord()
    {
        QFETCH(QString, cash);
        QFETCH(QString, percent);
        QFETCH(double, net);
        QFETCH(QStringList, labels);
        InvoiceDraft draft;
        // 10 copies at 30 make the 300 that the expected net amounts start from.
        draft.commit(draft.prepareNewBookEntry(newBook(QStringLiteral("أ")), QStringLiteral("10"), QStringLiteral("30"),
                                               nextId));
        draft.cashDiscountText = cash;
        draft.percentDiscountText = percent;
        QCOMPARE(draft.totals().net, net);
        // Collecting the labels in order checks both which summary rows appear and how they are
        // arranged.
        QStringList shown;
        for (const SummaryRow &r : draft.summaryRows())
            shown << r.label;
        QCOMPARE(shown, labels);
        const PublishingPurchaseInvoice saved = draft.build({.id = QStringLiteral("x"),
                                                             .number = 7,
                                                             .date = QStringLiteral("2024-05-01 00:00"),
                                                             .partyId = QStringLiteral("s1"),
                                                             .partyName = QStringLiteral("دار")},
                                                            {.isCash = false, .paymentSource = QStringLiteral("bank")});
        // The saved total is the amount before discounts; only the net total reflects them.
        QCOMPARE(saved.total, 300.0);
        QCOMPARE(saved.netTotal, net);
        QCOMPARE(saved.percentageDiscount, DocumentMath::readNumberOr(percent, 0)); // as typed, not rounded
        // Without a foreign currency these three fields stay unset, not zero or empty.
        QVERIFY(!saved.currencyName && !saved.multiplyBy && !saved.currencyNetTotal);
        QCOMPARE(saved.paymentSource, QStringLiteral("bank")); // also on a credit invoice
    }

    // The hint takes 12.5 % off 10 and shows 8.75. The rounded 13 % used by the totals would give
    // 8.70, so the two calculations must not be merged without care.
    void costHintUsesThePercentageAsTyped()
    {
        InvoiceDraft draft;
        draft.percentDiscountText = QStringLiteral("12.5");
        PublishingPurchaseItem line;
        line.price = 10;
        QCOMPARE(draft.costHint(line), QStringLiteral("التكلفة بعد الخصم: 8.75 ج.م"));
    }

    // Empty optional texts reach the line as empty strings and not as unset values, which is why
    // the expectations wrap QString() in an optional.
    void newBookOptionalTextsAreSentAsTyped()
    {
        InvoiceDraft draft;
        NewBook fresh = newBook(QStringLiteral("كتاب"));
        fresh.sellingPrice = QStringLiteral("غير رقم");
        fresh.category = BookCategory{QStringLiteral("cat-1"), QStringLiteral("شعر")};
        const Entry entry = draft.prepareNewBookEntry(fresh, QStringLiteral("1"), QStringLiteral("5"), nextId);
        QCOMPARE(entry.line.publicationYear, std::optional<QString>(QString()));
        QCOMPARE(entry.line.depositNumber, std::optional<QString>(QString()));
        QCOMPARE(entry.line.publisherName, std::optional<QString>(QString()));
        // The selling price behaves differently from the texts: input that is no number leaves it
        // unset.
        QVERIFY(!entry.line.sellingPrice);
        // A chosen category passes both its id and its name to the line.
        QCOMPARE(entry.line.categoryId, std::optional<QString>(QStringLiteral("cat-1")));
        QCOMPARE(entry.line.categoryName, std::optional<QString>(QStringLiteral("شعر")));
    }

    // One file with five rows covers a catalogue match, a mismatch by letter case, an unknown
    // category on a known book, and new books with a known and an unknown category. Items keep the
    // order of the rows, so index 0 belongs to sheet row 2.
    void linesFromSpreadsheetRows()
    {
        const QList<PublishingBook> books{book(QStringLiteral("b1"), QStringLiteral("Dune"), 150)};
        const QList<BookCategory> categories{{QStringLiteral("cat-poetry"), QStringLiteral("شعر")}};
        const QList<ImportRows::Row> rows{
            row(2, {{QStringLiteral("bookName"), QStringLiteral(" Dune ")}, {QStringLiteral("quantity"), 3}}),
            row(3, {{QStringLiteral("bookName"), QStringLiteral("dune")}, {QStringLiteral("price"), 12.5}}),
            row(4, {{QStringLiteral("bookName"), QStringLiteral("Dune")},
                    {QStringLiteral("categoryName"), QStringLiteral("غير موجود")}}),
            row(5, {{QStringLiteral("bookName"), QStringLiteral("ديوان")},
                    {QStringLiteral("categoryName"), QStringLiteral(" شعر ")},
                    {QStringLiteral("sellingPrice"), 19.5},
                    {QStringLiteral("price"), 10.0}}),
            row(6, {{QStringLiteral("bookName"), QStringLiteral("ديوان جديد")},
                    {QStringLiteral("categoryName"), QStringLiteral(" فلسفة ")},
                    {QStringLiteral("price"), 30.0}}),
        };
        const QList<PublishingPurchaseItem> items = itemsFromRows(rows, books, categories, nextId);
        // Each row gives its own item, even though Dune occurs several times: importing does not
        // merge. Repeated names are reported separately by duplicateNames().
        QCOMPARE(items.size(), 5);
        // A catalogue book by its trimmed name: its id, author, price and category.
        QCOMPARE(items[0].bookId, std::optional<QString>(QStringLiteral("b1")));
        // Blanks are ignored when searching for the book, but the line keeps the name as written
        // in the file.
        QCOMPARE(items[0].bookName, QStringLiteral(" Dune "));
        QCOMPARE(items[0].authorName, QStringLiteral("مؤلف Dune"));
        // The row has no price, so the catalogue price of 150 is used, and 3 copies total 450.
        QCOMPARE(items[0].price, 150.0);
        QCOMPARE(items[0].total, 450.0);
        // The catalogue price fills the line's price only and is not copied into its selling
        // price.
        QVERIFY(!items[0].sellingPrice);
        // Another letter case finds no book: a new-book line; 12.5 becomes 13.
        QVERIFY(!items[1].bookId);
        // Without a catalogue match there is no author to take over, so the row's empty author
        // remains.
        QCOMPARE(items[1].authorName, QString());
        QCOMPARE(items[1].price, 13.0);
        // An unknown category: the book's id, the row's name.
        QCOMPARE(items[2].categoryId, std::optional<QString>(QStringLiteral("cat-novels")));
        QCOMPARE(items[2].categoryName, std::optional<QString>(QStringLiteral("غير موجود")));
        // A new book in a category the catalogue lacks keeps the row's name (the server
        // makes the book with it).
        QVERIFY(!items[4].bookId);
        // A category that is not in the list gives no id, and its name is trimmed before it is
        // kept.
        QVERIFY(!items[4].categoryId);
        QCOMPARE(items[4].categoryName, std::optional<QString>(QStringLiteral("فلسفة")));
        // A known category by trimmed name; the selling price rounded.
        QCOMPARE(items[3].categoryId, std::optional<QString>(QStringLiteral("cat-poetry")));
        QCOMPARE(items[3].categoryName, std::optional<QString>(QStringLiteral("شعر")));
        // 19.5 rounds up to 20, like the purchase price.
        QCOMPARE(items[3].sellingPrice, std::optional<double>(20));
        // Takes the rows along with the items because the items do not carry sheet row numbers.
        // Row 4 passes without a price of its own, since the catalogue book supplied one.
        QCOMPARE(firstBadRow(rows, items), std::nullopt);
    }

    // Importing itself refuses nothing; firstBadRow() afterwards applies the rule for quantity and
    // price and words the refusal with the sheet and row.
    void importedRowsPassTheTypedRules()
    {
        const QList<ImportRows::Row> rows{
            row(2, {{QStringLiteral("bookName"), QStringLiteral("أ")}, {QStringLiteral("price"), 5.0}}),
            row(7, {{QStringLiteral("bookName"), QStringLiteral("ب")},
                    {QStringLiteral("price"), 5.0},
                    {QStringLiteral("quantity"), 0}}),
        };
        const QList<PublishingPurchaseItem> items = itemsFromRows(rows, {}, {}, nextId);
        // The message names row 7, the number in the sheet, and not the position in the list,
        // which would be 1.
        QCOMPARE(firstBadRow(rows, items),
                 std::optional<QString>(QStringLiteral("الورقة \"PurchaseItems\" - الصف 7: يرجى إدخال الكمية والسعر")));
        // A new book without a price has none to fall back on.
        const QList<ImportRows::Row> unpriced{row(3, {{QStringLiteral("bookName"), QStringLiteral("ج")}})};
        QVERIFY(firstBadRow(unpriced, itemsFromRows(unpriced, {}, {}, nextId))->contains(QStringLiteral("الصف 3")));
    }

    // The first argument holds the incoming lines and the second those already in the editor.
    // Names are compared trimmed and without regard to case, which is looser than the import's
    // catalogue search, where dune does not find Dune.
    void duplicatesWithinTheFileAndTheEditor()
    {
        // Only the name matters here, so the other values are fixed.
        auto named = [](const QString &n) { return bought(std::nullopt, n, 1); };
        // The later of two equal names is reported, in its own spelling with the blanks kept.
        QCOMPARE(duplicateNames({named(QStringLiteral("Dune")), named(QStringLiteral(" dune "))}, {}),
                 QStringList{QStringLiteral(" dune ")});
        // A clash with the editor also returns the incoming spelling, here with its trailing
        // blank, and not the editor's.
        QCOMPARE(duplicateNames({named(QStringLiteral("الأيام ")), named(QStringLiteral("جديد"))},
                                {named(QStringLiteral("الأيام"))}),
                 QStringList{QStringLiteral("الأيام ")});
        QCOMPARE(duplicateNames({named(QStringLiteral("أ")), named(QStringLiteral("ب"))}, {}), QStringList{});
    }

    // The search text is looked for anywhere in the invoice number or the supplier's name, so 12
    // finds 112 and 120 but not 21.
    void returnChooserSearch_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("offered");
        QTest::newRow("12 in 12") << 12 << "دار"
                                  << "12" << true;
        QTest::newRow("12 in 112") << 112 << "دار"
                                   << "12" << true;
        QTest::newRow("12 in 120") << 120 << "دار"
                                   << "12" << true;
        QTest::newRow("12 not in 21") << 21 << "دار"
                                      << "12" << false;
        QTest::newRow("supplier, any case") << 3 << "Nile House"
                                            << "nile" << true;
        // The search text is not trimmed: nothing precedes Nile in the name, so the leading blank
        // prevents a match, while the blank before house in the next row does occur in the name.
        QTest::newRow("leading blank kept") << 3 << "Nile House"
                                            << " nile" << false;
        QTest::newRow("blank inside matches") << 3 << "Nile House"
                                              << " house" << true;
        // An invoice without a supplier is found by the word for cash, the same word its entry in
        // the list shows.
        QTest::newRow("no supplier is cash") << 3 << ""
                                             << "نقدي" << true;
        QTest::newRow("empty offers all") << 3 << "x"
                                          << "" << true;
    }
    // Checks the filter and the displayed text on the same invoice, so what is searched and what
    // is shown stay in step.
    void returnChooserSearch()
    {
        QFETCH(int, number);
        QFETCH(QString, supplier);
        QFETCH(QString, search);
        QFETCH(bool, offered);
        PublishingPurchaseInvoice inv;
        inv.number = number;
        inv.date = QStringLiteral("2024-05-01 10:00");
        // An empty supplier column leaves the name untouched, which gives the cash case.
        if (!supplier.isEmpty()) inv.partyName = supplier;
        QCOMPARE(invoiceMatches(inv, search), offered);
        // The time is cut from the date. U+200E is the left-to-right mark, which keeps the digits
        // of the date in order inside right-to-left text.
        QCOMPARE(invoiceChoiceText(inv), QStringLiteral("فاتورة #%1 - %2 (\u200E2024-05-01)")
                                             .arg(number)
                                             .arg(supplier.isEmpty() ? QStringLiteral("نقدي") : supplier));
    }

    // Follows a return from choosing the invoice, through the limits left by earlier returns, to
    // the saved record.
    void returnLinesFindTheirPurchasedLine()
    {
        // A catalogue line, a new-book line (no id), and a second line of another book.
        const PublishingPurchaseInvoice inv = purchase({bought(QStringLiteral("b1"), QStringLiteral("أ"), 5),
                                                        bought(std::nullopt, QStringLiteral("جديد "), 4),
                                                        bought(QStringLiteral("b3"), QStringLiteral("ج"), 2)});
        PurchaseReturnDraft draft;
        // Creates one return line per purchased line in the same order, so the indexes used below
        // match the invoice.
        draft.chooseInvoice(inv, nextId);
        QCOMPARE(draft.lines().size(), 3);
        // The unset id of the new-book line turns into empty text on the return line, so such
        // lines have to be matched by name.
        QCOMPARE(draft.lines().at(1).bookId, QString());
        const QList<PublishingPurchaseReturn> returns{
            earlierReturn(QStringLiteral("b1"), QStringLiteral("أ"), 2),
            earlierReturn(QString(), QStringLiteral(" جديد"), 1), // no id: counted by trimmed name
            earlierReturn(QStringLiteral("other"), QStringLiteral("جديد"), 3), // another id: not counted
        };
        // What remains is the purchased quantity less the earlier returns of the same book: 5 − 2
        // = 3, then 4 − 1 = 3, and 2 with nothing returned yet.
        QCOMPARE(draft.remaining(0, returns), 3);
        QCOMPARE(draft.remaining(1, returns), 3);
        QCOMPARE(draft.remaining(2, returns), 2);
        QCOMPARE(draft.soldText(0, returns), QStringLiteral("المشترى: 5 (المتبقي للارتجاع: 3) × 10 ج.م"));

        // 4 copies were bought, so this quantity fails only because one has already gone back.
        draft.setQuantityText(1, QStringLiteral("4"));
        QCOMPARE(draft.firstBrokenRule(returns), std::optional<QString>(QStringLiteral(
                                                     "الكتاب \"جديد \" كميته المرتجعة المستهدفة (4) تتجاوز الحد "
                                                     "المتبقي القابل للارتجاع وهو (3).\nيرجى تعديل العدد للمتابعة.")));
        // Returning exactly what remains is allowed; the limit itself is not a violation.
        draft.setQuantityText(1, QStringLiteral("3"));
        QCOMPARE(draft.firstBrokenRule(returns), std::nullopt);

        const PublishingPurchaseReturn r =
            draft.build({.id = QStringLiteral("r"), .number = 4, .date = QStringLiteral("2024-06-01 10:00")});
        // Only the line that was given a quantity is saved; the other two lines of the draft are
        // left out.
        QCOMPARE(r.items.size(), 1);
        QVERIFY(!r.currencyName && !r.currencyNetTotal);
        // The record keeps the id of the invoice it returns from, which ties it to that purchase.
        QCOMPARE(r.originalInvoiceId, std::optional<QString>(QStringLiteral("pi-1")));
    }

    // The search for the purchased line has to report a miss as nullptr and must not fall back on
    // some other line.
    void aReturnLineOffTheInvoiceHasNothingToReturn()
    {
        const PublishingPurchaseInvoice inv = purchase({bought(QStringLiteral("b1"), QStringLiteral("أ"), 5)});
        PurchaseReturnDraft draft;
        draft.chooseInvoice(inv, nextId);
        PublishingPurchaseReturnItem stray;
        stray.bookId = QStringLiteral("b9");
        stray.bookName = QStringLiteral("غريب");
        // Not the invoice's first line: no line at all.
        QCOMPARE(PurchaseReturnDraft::findOriginalItem(inv, stray), nullptr);
        // Blanks around the id are ignored, and a matching id is enough even though the name is
        // still a different one.
        stray.bookId = QStringLiteral(" b1 ");
        // Comparing addresses shows that the result points into the invoice's own items, not to a
        // copy, so it is usable only while that invoice exists unchanged.
        QCOMPARE(PurchaseReturnDraft::findOriginalItem(inv, stray), &inv.items.at(0));
    }
};

PUBLISHING_TEST(PurchaseDocumentsTest)
#include "purchase_documents_test.moc"
