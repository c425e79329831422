// Sales returns against their invoice, the quotation → invoice conversion, and the rows of
// a sales-items spreadsheet matched against the catalogue.
#include "domain/sales_documents.h"
#include "domain/sales_return_draft.h"
#include "support/test_registry.h"

#include <QTest>

namespace {
// The counter is shared by all tests in this file, so ids are unique but their numbers depend on
// what ran before. Tests may compare these ids with one another, not with a literal such as
// "id-1". The function is also passed as the id source to the code under test.
QString nextId()
{
    static int n = 0;
    return QStringLiteral("id-%1").arg(++n);
}

// The total is quantity × price, so invoice() can add lines up without checking them. The values
// are given by position and must follow the field order of PublishingSaleItem. The name is the
// fixed Arabic word plus the id, and the over-return message below expects exactly that.
PublishingSaleItem sold(const QString &bookId, int quantity, double price, std::optional<double> currencyPrice = {})
{
    return PublishingSaleItem{nextId(),      bookId, QStringLiteral("كتاب ") + bookId,
                              quantity,      price,  quantity * price,
                              currencyPrice, {},     50};
}

// Later tests rely on the fixed values: the id "inv-1" ties earlier returns to this invoice,
// number 12 is expected on the saved return, and cash from the treasury becomes the refund choice.
PublishingSalesInvoice invoice(QList<PublishingSaleItem> items, double cash = 0, double percent = 0)
{
    PublishingSalesInvoice inv;
    inv.id = QStringLiteral("inv-1");
    inv.number = 12;
    inv.items = std::move(items);
    // Reads inv.items, not the parameter, which has just been moved from.
    for (const auto &i : inv.items)
        inv.total += i.total;
    inv.cashDiscount = cash;
    inv.percentageDiscount = percent;
    inv.isCash = true;
    inv.paymentSource = QStringLiteral("treasury");
    return inv;
}

// Builds a one-line return that does not name the invoice line it came from, like the older
// records; a test that needs the link adds it afterwards. Quantity 0 makes a return that uses
// nothing up.
PublishingSalesReturn earlier(const QString &invoiceId, const QString &bookId, int quantity)
{
    PublishingSalesReturn r;
    r.id = nextId();
    r.originalInvoiceId = invoiceId;
    PublishingReturnItem line;
    line.bookId = bookId;
    line.quantity = quantity;
    r.items = {line};
    return r;
}

// The cost of 40 differs from every price used with it, so an imported line shows whether it took
// the cost or the price.
PublishingBook catalogueBook(const QString &id, const QString &name, double price, int stock)
{
    PublishingBook b;
    b.id = id;
    b.bookName = name;
    b.price = price;
    b.cost = 40;
    b.quantity = stock;
    return b;
}
} // namespace

// The expected amounts are worked by hand from small invoices, and ids come from a callable the
// tests supply. Data slots feed the slot of the same name one row at a time; as above, an empty
// message column means no rule was broken.
class SalesDocumentsRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void returnTotals_data()
    {
        QTest::addColumn<double>("invoiceCash");
        QTest::addColumn<double>("invoicePercent");
        QTest::addColumn<int>("returned"); // copies of a 100-pound book out of 4
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("net");
        // With no copies returned the cash share is zero as well, so the net is 0 and not −50.
        QTest::newRow("nothing returned") << 50.0 << 0.0 << 0 << 0.0 << 0.0;
        // The share of the cash is 50 × 100 / 400 = 12.5, rounded to 13 before it is taken off:
        // 100 − 13 = 87.
        QTest::newRow("a quarter carries a quarter of the cash") << 50.0 << 0.0 << 1 << 100.0 << 87.0; // 100 − r(12.5)
        // The full 400 comes back, so the share is the whole 50 and the net is 350.
        QTest::newRow("all of it carries the whole cash") << 50.0 << 0.0 << 4 << 400.0 << 350.0;
        // A percentage needs no sharing out: 10% of the returned 200 is 20, leaving 180.
        QTest::newRow("percentage 10 on 200") << 0.0 << 10.0 << 2 << 200.0 << 180.0;
    }
    void returnTotals()
    {
        QFETCH(double, invoiceCash);
        QFETCH(double, invoicePercent);
        QFETCH(int, returned);
        QFETCH(double, total);
        QFETCH(double, net);
        SalesReturnDraft draft;
        // The invoice must be chosen first: it creates the draft's lines, and quantities are then
        // set by line index.
        draft.chooseInvoice(invoice({sold("b1", 4, 100)}, invoiceCash, invoicePercent), nextId);
        draft.setQuantity(0, returned);
        QCOMPARE(draft.returnTotal(), total);
        QCOMPARE(draft.totals().net, net);
        // A return with no copies on it cannot be saved.
        QCOMPARE(draft.canSave(), returned > 0);
    }

    void currencyReturn()
    {
        // The invoice totals 5 × 100 + 1 × 100 = 600 pounds, and the cash discount is as large.
        // The second line has no currency price, to show that it adds to the pound total but not
        // to the currency one.
        PublishingSalesInvoice inv = invoice({sold("b1", 5, 100, 2.0), sold("b2", 1, 100)}, 600);
        inv.currencyName = QStringLiteral("دولار");
        inv.multiplyBy = 1;
        // Multiply by 1 and divide by 50: fifty pounds make one dollar.
        inv.divideBy = 50;
        SalesReturnDraft draft;
        draft.chooseInvoice(inv, nextId);
        // Blanks around a typed quantity are ignored.
        draft.setQuantityText(0, QStringLiteral(" 3 "));
        draft.setQuantityText(1, QStringLiteral("1"));
        // 3 copies at 2.00 dollars each.
        QCOMPARE(draft.lines().at(0).currencyTotal, 6.0);
        QVERIFY(!draft.lines().at(1).currencyTotal); // no currency price: no currency total
        QCOMPARE(draft.currencyReturnTotal(), 6.0);
        // Share of the cash: 600 × 400 / 600 = 400 pounds → 8 in the currency; 6 − 8 floors at 0.
        QCOMPARE(draft.currencyNet(), 0.0);
        // Replaces the 600 taken over from the invoice. The net is worked out from the current
        // text when asked for, so nothing has to be refreshed after the assignment.
        draft.cashDiscountText = QStringLiteral("75");
        // 75 × 400 / 600 = 50 → 1 dollar: 6 − 1 = 5.
        QCOMPARE(draft.currencyNet(), 5.0);
        // Row 0 is the returned total and row 1 the net, both with two decimals and the currency's
        // name.
        QCOMPARE(draft.summaryRows().at(0).value, QStringLiteral("6.00 دولار"));
        QCOMPARE(draft.summaryRows().at(1).value, QStringLiteral("5.00 دولار"));
        // With no earlier returns, what remains equals what was sold. A line with a currency price
        // shows that price; the next one falls back to pounds.
        QCOMPARE(draft.soldText(0, {}), QStringLiteral("المباع: 5 (المتبقي للارتجاع: 5) × 2.00 دولار"));
        QCOMPARE(draft.soldText(1, {}), QStringLiteral("المباع: 1 (المتبقي للارتجاع: 1) × 100 ج.م"));
    }

    void choosingPrefillsAndResets()
    {
        SalesReturnDraft draft;
        const PublishingSalesInvoice inv = invoice({sold("b1", 4, 100)}, 50, 7.5);
        draft.chooseInvoice(inv, nextId);
        // Choosing an invoice fills the discount boxes with its own discounts as text, and a whole
        // number keeps one decimal.
        QCOMPARE(draft.cashDiscountText, QStringLiteral("50.0"));
        QCOMPARE(draft.percentDiscountText, QStringLiteral("7.5"));
        // The invoice was paid in cash, so its payment source is the first refund choice.
        QCOMPARE(draft.refundChoice(), QStringLiteral("treasury"));
        draft.setQuantity(0, 2);
        draft.chooseRefund(QStringLiteral("credit"));
        const PublishingSalesReturn saved =
            draft.build({.id = QStringLiteral("r1"), .number = 3, .date = QStringLiteral("2024-03-05 14:07")});
        // "credit" clears the cash flag but does not become the payment source, which stays the
        // invoice's "treasury".
        QVERIFY(!saved.isCash);
        QCOMPARE(saved.paymentSource, QStringLiteral("treasury"));
        QCOMPARE(saved.originalInvoiceNumber, 12);
        QCOMPARE(saved.items.size(), 1);
        draft.chooseInvoice(inv, nextId); // the same one again drops what was typed
        QCOMPARE(draft.returnTotal(), 0.0);
        QCOMPARE(draft.refundChoice(), QStringLiteral("treasury"));
        // A negative quantity does not make the draft savable.
        draft.setQuantityText(0, QStringLiteral("-2"));
        QVERIFY(!draft.canSave());
        // Text that is not a number counts as 0.
        draft.setQuantityText(0, QStringLiteral("x"));
        QCOMPARE(draft.lines().at(0).quantity, 0);
    }

    // Sold 14 of b1 on two lines of the invoice (5 and 9): what remains is counted per invoice
    // line. Earlier returns that name their invoice line count against it; older ones without
    // the link take from the book's lines in order.
    void returnCheck_data()
    {
        QTest::addColumn<QList<int>>("typed"); // quantity per line
        QTest::addColumn<int>("before"); // earlier returns of b1 against this invoice, unlinked
        QTest::addColumn<int>("beforeSecond"); // earlier returns linked to the second line
        QTest::addColumn<int>("elsewhere"); // returns of b1 against another invoice
        QTest::addColumn<QList<int>>("left"); // remaining per line
        QTest::addColumn<QString>("message");
        // %1 is the quantity typed on the line and %2 what remains on that same line, not on the
        // whole book.
        const QString over = QStringLiteral("الكتاب \"كتاب b1\" كميته المرتجعة المستهدفة (%1) تتجاوز الحد المتبقي "
                                            "القابل للارتجاع وهو (%2).\nيرجى تعديل العدد للمتابعة.");
        // The 2 unlinked copies come off the first line: 5 − 2 = 3, and the second keeps its 9.
        QTest::newRow("within") << QList<int>{3, 0} << 2 << 0 << 0 << QList<int>{3, 9} << "";
        // Three is allowed when three remain. The 9 copies returned against another invoice change
        // nothing.
        QTest::newRow("exactly the rest") << QList<int>{3, 0} << 2 << 0 << 9 << QList<int>{3, 9} << "";
        QTest::newRow("above the rest") << QList<int>{4, 0} << 2 << 0 << 0 << QList<int>{3, 9} << over.arg(4).arg(3);
        // Four copies in all exceed the first line's 3, but each line is held to its own rest.
        QTest::newRow("each line from its own invoice line")
            << QList<int>{2, 2} << 2 << 0 << 0 << QList<int>{3, 9} << "";
        QTest::newRow("the whole sale comes back") << QList<int>{5, 9} << 0 << 0 << 0 << QList<int>{5, 9} << "";
        // The book sold 14, yet 10 on one line is refused because that line sold 9.
        QTest::newRow("second line above its own")
            << QList<int>{0, 10} << 0 << 0 << 0 << QList<int>{5, 9} << over.arg(10).arg(9);
        // Seven unlinked copies use up the first line's 5 and take the other 2 from the second: 9
        // − 2 = 7.
        QTest::newRow("unlinked returns spill to the next line")
            << QList<int>{0, 3} << 7 << 0 << 0 << QList<int>{0, 7} << "";
        // 20 returned against 14 sold: the rest stops at 0 instead of going negative.
        QTest::newRow("more returned than sold")
            << QList<int>{1, 0} << 20 << 0 << 0 << QList<int>{0, 0} << over.arg(1).arg(0);
        // The 8 linked copies leave the first line alone, though it comes first: 5 remain there
        // and 9 − 8 = 1 on the second.
        QTest::newRow("linked returns count on their line")
            << QList<int>{5, 2} << 0 << 8 << 0 << QList<int>{5, 1} << over.arg(2).arg(1);
        // The 5 unlinked copies empty the first line and the 8 linked ones leave 1 on the second.
        // Typing 1 on each breaks the rule on the first line only.
        QTest::newRow("linked and unlinked together")
            << QList<int>{1, 1} << 5 << 8 << 0 << QList<int>{0, 1} << over.arg(1).arg(0);
    }
    void returnCheck()
    {
        QFETCH(QList<int>, typed);
        QFETCH(int, before);
        QFETCH(int, beforeSecond);
        QFETCH(int, elsewhere);
        QFETCH(QList<int>, left);
        QFETCH(QString, message);
        SalesReturnDraft draft;
        // The lines share book and price, so only their ids tell them apart.
        const PublishingSalesInvoice inv = invoice({sold("b1", 5, 10), sold("b1", 9, 10)});
        draft.chooseInvoice(inv, nextId);
        // Each return line names the invoice line it comes from.
        QCOMPARE(draft.lines().at(0).originalItemId, std::optional<QString>(inv.items.at(0).id));
        QCOMPARE(draft.lines().at(1).originalItemId, std::optional<QString>(inv.items.at(1).id));
        for (int i = 0; i < typed.size(); ++i)
            draft.setQuantity(i, typed.at(i));
        PublishingSalesReturn linked = earlier(QStringLiteral("inv-1"), QStringLiteral("b1"), beforeSecond);
        // Turns the return into a linked one, naming the second line.
        linked.items[0].originalItemId = inv.items.at(1).id;
        // All three returns are passed in every row; a quantity of 0 switches one off.
        const QList<PublishingSalesReturn> returns{earlier(QStringLiteral("inv-1"), QStringLiteral("b1"), before),
                                                   linked,
                                                   earlier(QStringLiteral("other"), QStringLiteral("b1"), elsewhere)};
        QCOMPARE(QList<int>({draft.remaining(0, returns), draft.remaining(1, returns)}), left);
        QCOMPARE(draft.firstBrokenRule(returns).value_or(QString()), message);
        const PublishingSalesReturn built =
            draft.build({.id = QStringLiteral("r"), .number = 1, .date = QStringLiteral("2024-06-01 10:00")});
        // The saved lines must keep the link, so that later returns count them against the right
        // invoice line.
        for (const PublishingReturnItem &line : built.items)
            QVERIFY(line.originalItemId);
    }

    void conversion()
    {
        PublishingQuotation q;
        q.id = QStringLiteral("q-1");
        q.partyId = QStringLiteral("c1");
        q.partyName = QStringLiteral("مكتبة");
        q.total = 999; // copied even when lines would sum otherwise
        q.cashDiscount = 9;
        q.netTotal = 990;
        q.currencyName = QStringLiteral("دولار");
        q.divideBy = 50; // no multiplier: counts 1
        // This line has a stored currency total but no currency price and no cost, so the checks
        // below can tell copied values from computed ones.
        q.items = {PublishingQuotationItem{"ql", "b1", "أ", 2, 100, 200, std::nullopt, 7.0, std::nullopt}};
        const PublishingSalesInvoice inv =
            SalesDocuments::invoiceFromQuotation(q, 31, QDate(2024, 6, 1), true, QStringLiteral("treasury"), nextId);
        // The invoice's id comes from the quotation's id, not from nextId, so converting the same
        // quotation again gives the same id, while another quotation gives another.
        QCOMPARE(inv.id, SalesDocuments::convertedInvoiceId(q.id));
        QVERIFY(inv.id != SalesDocuments::convertedInvoiceId(QStringLiteral("q-2")));
        QCOMPARE(inv.number, 31);
        QCOMPARE(inv.date, QStringLiteral("2024-06-01"));
        // Every other header field is the quotation's.
        DocumentHeader header = q;
        header.id = inv.id;
        header.number = inv.number;
        header.date = inv.date;
        QVERIFY(static_cast<const DocumentHeader &>(inv) == header);
        QCOMPARE(inv.partyName, q.partyName);
        QCOMPARE(inv.total, 999.0);
        // The 19.8 is rounded to a whole 20.
        QCOMPARE(inv.currencyNetTotal, 20.0); // 990 / 50 = 19.8
        // The missing currency price is worked out from the rate: 100 / 50 = 2.
        QCOMPARE(inv.items.at(0).currencyPrice, 2.0);
        // Computing it again would give 2 × 2.0 = 4.
        QCOMPARE(inv.items.at(0).currencyTotal, 7.0); // stored amount passes unchanged
        // Invoice lines get ids of their own instead of reusing the quotation's.
        QVERIFY(inv.items.at(0).id != QStringLiteral("ql"));
        QVERIFY(!inv.buyerName);
        // When the sale is not in cash the source makes no difference to the word.
        QCOMPARE(SalesDocuments::paymentWord(false, QStringLiteral("bank")), QStringLiteral("آجلة"));
        QCOMPARE(SalesDocuments::paymentWord(true, QStringLiteral("bank")), QStringLiteral("نقدية (بنك)"));
        QCOMPARE(SalesDocuments::paymentWord(true, QStringLiteral("treasury")), QStringLiteral("نقدية (خزينة)"));

        // The divisor of 50 stays in place: without a currency name, no currency amounts are
        // worked out from it.
        q.currencyName.reset();
        const PublishingSalesInvoice pounds =
            SalesDocuments::invoiceFromQuotation(q, 32, QDate(2024, 6, 1), false, QStringLiteral("bank"), nextId);
        QVERIFY(!pounds.currencyNetTotal);
        QVERIFY(!pounds.items.at(0).currencyPrice);
        // A line without a cost takes its book's, as a line typed in the invoice editor does;
        // one with a cost keeps it.
        QVERIFY(!pounds.items.at(0).cost);
        PublishingBook b1;
        b1.id = QStringLiteral("b1");
        b1.cost = 61;
        // The optional last argument is the list of books the missing cost is looked up in.
        QCOMPARE(SalesDocuments::invoiceFromQuotation(q, 33, QDate(2024, 6, 1), false, QStringLiteral("bank"), nextId,
                                                      {b1})
                     .items.at(0)
                     .cost,
                 std::optional<double>(61));
        // The book still costs 61, so a result of 40 shows that the line's own cost wins.
        q.items[0].cost = 40;
        QCOMPARE(SalesDocuments::invoiceFromQuotation(q, 34, QDate(2024, 6, 1), false, QStringLiteral("bank"), nextId,
                                                      {b1})
                     .items.at(0)
                     .cost,
                 std::optional<double>(40));
    }

    void importMatching()
    {
        // b1 and b3 have the same name once trimmed but different prices, so the price shows which
        // one was matched.
        const QList<PublishingBook> books{catalogueBook("b1", QStringLiteral(" الأيام "), 12.5, 5),
                                          catalogueBook("b2", QStringLiteral("Dune"), 100, 1),
                                          catalogueBook("b3", QStringLiteral("الأيام"), 1, 1)};
        // Each row holds sheet, row number, book name and quantity. The third has a blank name and
        // must yield neither an item nor a missing name.
        const QList<SalesDocuments::SalesItemsRow> rows{
            {"S", 2, QStringLiteral("الأيام  "), 3}, {"S", 3, QStringLiteral("dune"), 1},
            {"S", 4, QStringLiteral("  "), 1},       {"S", 5, QStringLiteral("مجهول"), 1},
            {"S", 6, QStringLiteral("dune"), 1},
        };
        const auto result = SalesDocuments::matchSalesRows(rows, books, nextId);
        QCOMPARE(result.items.size(), 1);
        QCOMPARE(result.items.at(0).bookId, QStringLiteral("b1")); // the first book of that name
        // The item carries the catalogue's spelling, blanks included, not the sheet's.
        QCOMPARE(result.items.at(0).bookName, QStringLiteral(" الأيام "));
        // The price of 12.5 is rounded to 13 before it is multiplied: 3 × 13 = 39, not 37.5.
        QCOMPARE(result.items.at(0).price, 13.0);
        QCOMPARE(result.items.at(0).total, 39.0);
        QCOMPARE(result.items.at(0).cost, 40.0);
        // "dune" does not match "Dune", as this lookup trims names but respects case. It occurs on
        // two rows and is listed once.
        QCOMPARE(result.missingBookNames, (QStringList{QStringLiteral("dune"), QStringLiteral("مجهول")}));
    }

    void importDuplicates_data()
    {
        QTest::addColumn<QStringList>("imported");
        QTest::addColumn<QStringList>("inEditor");
        QTest::addColumn<QStringList>("duplicates");
        QTest::newRow("none") << QStringList{"أ", "ب"} << QStringList{"ج"} << QStringList{};
        // Trimmed, all three are one name. The second and third are expected back, each spelled as
        // it was imported.
        QTest::newRow("twice in the file, once named")
            << QStringList{"أ", " أ ", "أ"} << QStringList{} << QStringList{" أ ", "أ"};
        // This check ignores case as well as outer blanks, unlike the catalogue lookup above.
        QTest::newRow("already in the editor") << QStringList{"Dune"} << QStringList{" dune"} << QStringList{"Dune"};
    }
    void importDuplicates()
    {
        QFETCH(QStringList, imported);
        QFETCH(QStringList, inEditor);
        QFETCH(QStringList, duplicates);
        QList<PublishingSaleItem> items;
        // Each item gets a fresh book id, as do the editor lines below, so a duplicate can be
        // found by name alone.
        for (const QString &name : imported)
            items.append(PublishingSaleItem{nextId(), nextId(), name, 1, 1, 1, {}, {}, {}});
        QList<EditorLine> lines;
        for (const QString &name : inEditor)
            lines.append(EditorLine{nextId(), nextId(), name, 1, 1, 1, {}});
        QCOMPARE(SalesDocuments::duplicateBookNames(items, lines), duplicates);
    }

    void importRowChecks_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("checkStock");
        QTest::addColumn<QString>("message");
        QTest::newRow("fine") << 5 << true << "";
        // The book has 5 in stock: the row before asks for exactly 5 and passes, this one asks for
        // 6.
        QTest::newRow("above stock")
            << 6 << true << "الورقة \"SalesItems\" - الصف 7: عفواً، الكمية المطلوبة أكبر من المتاح في المخزن";
        // A quotation passes false for the stock check, so the same 6 is accepted.
        QTest::newRow("above stock, quotation") << 6 << false << "";
        // The quantity must be above zero even when stock is not checked.
        QTest::newRow("zero") << 0 << false
                              << "الورقة \"SalesItems\" - الصف 7: العدد يجب أن يكون رقماً صحيحاً أكبر من صفر";
    }
    void importRowChecks()
    {
        QFETCH(int, quantity);
        QFETCH(bool, checkStock);
        QFETCH(QString, message);
        const QList<PublishingBook> books{catalogueBook("b1", QStringLiteral("أ"), 10, 5)};
        // The sheet name and row number reappear in the message, so the user can find the row.
        const QList<SalesDocuments::SalesItemsRow> rows{
            {QStringLiteral("SalesItems"), 7, QStringLiteral("أ"), quantity}};
        QCOMPARE(SalesDocuments::firstBadImportRow(rows, books, checkStock).value_or(QString()), message);
    }

    // A quotation's import skips books it already holds, and books of earlier rows.
    void quotationImportSkipsHeldBooks_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("imported");
        QTest::addColumn<QStringList>("books");
        QTest::newRow("nothing held") << QStringList{} << QStringList{"b1", "b2"} << QStringList{"b1", "b2"};
        // b1 is added after the held b2: the import's order does not rearrange the lines.
        QTest::newRow("one held") << QStringList{"b2"} << QStringList{"b1", "b2"} << QStringList{"b2", "b1"};
        QTest::newRow("all held") << QStringList{"b1", "b2"} << QStringList{"b2", "b1"} << QStringList{"b1", "b2"};
        // The second b1 is dropped although the quotation held nothing at first.
        QTest::newRow("a row repeated") << QStringList{} << QStringList{"b1", "b1", "b3"} << QStringList{"b1", "b3"};
        QTest::newRow("empty import") << QStringList{"b1"} << QStringList{} << QStringList{"b1"};
    }
    void quotationImportSkipsHeldBooks()
    {
        QFETCH(QStringList, held);
        QFETCH(QStringList, imported);
        QFETCH(QStringList, books);
        QList<EditorLine> lines;
        // Quantity 3, price 10 and cost 7 differ from the imported 2 and 15, so a held line that
        // was overwritten would show.
        for (const QString &b : held)
            lines.append(EditorLine{QStringLiteral("held-") + b, b, QStringLiteral("كتاب ") + b, 3, 10, 30, 7});
        QList<PublishingSaleItem> items;
        // sold() gives each item a cost, which the new lines must not take over.
        for (const QString &b : imported)
            items.append(sold(b, 2, 15));
        // A counter of its own instead of nextId, so that the new ids can be checked exactly.
        int n = 0;
        const QList<EditorLine> after =
            SalesDocuments::quotationLinesAfterImport(lines, items, [&n] { return QStringLiteral("new-%1").arg(++n); });
        QStringList got;
        for (const EditorLine &l : after)
            got << l.bookId;
        QCOMPARE(got, books);
        for (int i = 0; i < after.size(); ++i) {
            const EditorLine &l = after.at(i);
            if (i < lines.size()) {
                QCOMPARE(l.id, lines.at(i).id); // held lines stay as they were
                QCOMPARE(l.cost, lines.at(i).cost);
                continue;
            }
            // Numbering starts at the first added line: with one line held, index 1 is "new-1".
            // For "a row repeated" b3 must be "new-2", so a skipped row may not use up an id.
            QCOMPARE(l.id, QStringLiteral("new-%1").arg(i - lines.size() + 1));
            QCOMPARE(l.quantity, 2);
            QCOMPARE(l.price, 15.0);
            QCOMPARE(l.total, 30.0);
            QVERIFY(!l.cost); // a quotation carries no cost
        }
    }

    void walkInClient_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("index"); // -1: none
        QTest::newRow("no clients") << QStringList{} << -1;
        // The second name differs from the expected one in its last letter alone, ي instead of ى,
        // and the two are not treated as equal.
        QTest::newRow("not among them") << QStringList{"مكتبة النور", "عميل نقدي"} << -1;
        QTest::newRow("found") << QStringList{"مكتبة النور", "عميل نقدى"} << 1;
        // With two clients of that name the earlier one is taken.
        QTest::newRow("first of two") << QStringList{"عميل نقدى", "عميل نقدى"} << 0;
        // The name is not trimmed here, unlike in the import checks above.
        QTest::newRow("spaces count") << QStringList{" عميل نقدى"} << -1;
    }
    void walkInClient()
    {
        QFETCH(QStringList, names);
        QFETCH(int, index);
        QList<PublishingClient> clients;
        for (const QString &name : names) {
            PublishingClient c;
            c.id = QStringLiteral("cl-%1").arg(clients.size());
            c.companyName = name;
            clients.append(c);
        }
        // No match becomes −1, which cannot be a list index.
        QCOMPARE(SalesDocuments::walkInClientIndex(clients).value_or(-1), index);
    }
};

PUBLISHING_TEST(SalesDocumentsRulesTest)
#include "sales_documents_rules_test.moc"
