// The editor state of the sales invoice and quotation editors: line entry and merging,
// summary rows, broken rules, and the records built from it.
#include "domain/document_editor_state.h"
#include "domain/sales_documents.h"
#include "support/test_registry.h"

#include <QTest>

using Kind = DocumentEditorState::Kind;
using Outcome = LineEntry::Outcome;

namespace {
// The defaults leave a margin of 40 between price and cost. The name is built from the id, so "b1"
// gives "كتاب b1", the text the merge question has to quote.
PublishingBook book(const QString &id, int stock, double price = 100, double cost = 60)
{
    PublishingBook b;
    b.id = id;
    b.bookName = QStringLiteral("كتاب ") + id;
    b.quantity = stock;
    b.price = price;
    b.cost = cost;
    return b;
}

// The count sits behind a shared pointer, so copies of one maker go on with the same numbers. Each
// call of counter() starts again at line-1.
DocumentEditorState::IdMaker counter()
{
    auto n = std::make_shared<int>(0);
    return [n] { return QStringLiteral("line-%1").arg(++*n); };
}

// Enters and, when asked, answers yes.
LineEntry enter(DocumentEditorState &state, const PublishingBook &b, const QString &q, const QString &p)
{
    // Static, so the numbering goes on over all calls and two lines entered through this helper
    // never get the same id.
    static auto ids = counter();
    const LineEntry e = state.prepareEntry(b, q, p, ids);
    state.commit(e);
    return e;
}
} // namespace

// An entry takes two steps: prepareEntry works out the outcome and the line without touching the
// state, and commit then puts the line in. Discounts and currency are set as the texts a user
// typed, and summaryRows, firstBrokenAmountRule and belowCostNames read them when called.
// SalesDocuments builds the invoice or quotation record from the same state. Each slot makes its
// own state, and the kind passed to it decides stock checks, price rounding and whether lines
// carry a cost.
class DocumentEditorStateTest : public QObject
{
    Q_OBJECT
private slots:
    // One entry into an editor that may already hold `before` copies of the book.
    void entry_data()
    {
        // The last three columns are compared only for an appended or merged line, and message
        // only for a refusal. In other rows they hold a 0 or an empty text that is not looked at.
        QTest::addColumn<bool>("quotation");
        QTest::addColumn<int>("stock");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lineQuantity");
        QTest::addColumn<double>("linePrice");
        QTest::addColumn<double>("lineTotal");

        const QString stockText = QStringLiteral("عفواً، الكمية المطلوبة أكبر من المتاح في المخزن");
        const QString qtyText = QStringLiteral("العدد يجب أن يكون رقماً صحيحاً أكبر من صفر");
        const QString priceText = QStringLiteral("السعر يجب أن يكون رقماً لا يقل عن صفر");
        const int app = int(Outcome::Append), ref = int(Outcome::Refused), ign = int(Outcome::Ignored),
                  merge = int(Outcome::ConfirmMerge);
        // Taking the whole stock is allowed; the next row goes one over it and is refused.
        QTest::newRow("stock 5 takes 5") << false << 5 << 0 << "5"
                                         << "100" << app << "" << 5 << 100.0 << 500.0;
        QTest::newRow("stock 5 refuses 6") << false << 5 << 0 << "6"
                                           << "100" << ref << stockText << 0 << 0.0 << 0.0;
        // The 3 typed would fit the stock of 5, but with the 3 already on the invoice it makes 6.
        // The text names both figures, unlike the plain stock refusal.
        QTest::newRow("3 on the invoice, 3 more")
            << false << 5 << 3 << "3"
            << "100" << ref << QStringLiteral("عفواً، الكمية الإجمالية (6) أكبر من المتاح في المخزن (5)") << 0 << 0.0
            << 0.0;
        // The whole merged line moves to the typed price: 2 + 2 = 4 copies at 80 make 320,
        // although the first two were entered at 100.
        QTest::newRow("merge takes the new price") << false << 5 << 2 << "2"
                                                   << "80" << merge << "" << 4 << 80.0 << 320.0;
        // The price is rounded before it is multiplied. Rounding only the total would give 3 ×
        // 12.5 = 37.5, so 38.
        QTest::newRow("price 12.5 → 13, ×3 = 39") << false << 9 << 0 << "3"
                                                  << "12.5" << app << "" << 3 << 13.0 << 39.0;
        QTest::newRow("price 12.4 → 12") << false << 9 << 0 << "1"
                                         << "12.4" << app << "" << 1 << 12.0 << 12.0;
        // An empty field is ignored, not refused: the user has not finished typing, so it is not
        // an error.
        QTest::newRow("empty quantity") << false << 9 << 0 << ""
                                        << "10" << ign << "" << 0 << 0.0 << 0.0;
        QTest::newRow("empty price") << false << 9 << 0 << "1"
                                     << "" << ign << "" << 0 << 0.0 << 0.0;
        // A quantity must be a whole number above zero. Fractions, zero, negative numbers and
        // words all get the same text.
        QTest::newRow("quantity 2.5") << false << 9 << 0 << "2.5"
                                      << "10" << ref << qtyText << 0 << 0.0 << 0.0;
        QTest::newRow("quantity 0") << false << 9 << 0 << "0"
                                    << "10" << ref << qtyText << 0 << 0.0 << 0.0;
        QTest::newRow("quantity -3") << false << 9 << 0 << "-3"
                                     << "10" << ref << qtyText << 0 << 0.0 << 0.0;
        QTest::newRow("quantity text") << false << 9 << 0 << "abc"
                                       << "10" << ref << qtyText << 0 << 0.0 << 0.0;
        QTest::newRow("negative price") << false << 9 << 0 << "1"
                                        << "-5" << ref << priceText << 0 << 0.0 << 0.0;
        QTest::newRow("price text") << false << 9 << 0 << "1"
                                    << "x" << ref << priceText << 0 << 0.0 << 0.0;
        // Seven copies pass with a stock of 0, and the price keeps its fraction: 7 × 12.5 = 87.5.
        QTest::newRow("quotation: no stock check") << true << 0 << 0 << "7"
                                                   << "12.5" << app << "" << 7 << 12.5 << 87.5;
        // The reverse of the invoice merge: the typed 80 is dropped and the line stays at 100, so
        // 2 + 3 = 5 copies make 500.
        QTest::newRow("quotation: merge keeps old price") << true << 0 << 2 << "3"
                                                          << "80" << merge << "" << 5 << 100.0 << 500.0;
        // Leaving out the stock check does not loosen the quantity rule.
        QTest::newRow("quotation: quantity 2.5") << true << 0 << 0 << "2.5"
                                                 << "10" << ref << qtyText << 0 << 0.0 << 0.0;
    }
    void entry()
    {
        QFETCH(bool, quotation);
        QFETCH(int, stock);
        QFETCH(int, before);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(int, lineQuantity);
        QFETCH(double, linePrice);
        QFETCH(double, lineTotal);

        DocumentEditorState state(quotation ? Kind::Quotation : Kind::SalesInvoice);
        const PublishingBook b = book(QStringLiteral("b1"), stock);
        // The line already in the editor has a price of 100, no cost and the id "kept", by which a
        // merge can be recognised further down.
        if (before > 0)
            state.setLines({EditorLine{QStringLiteral("kept"), b.id, b.bookName, before, 100, before * 100.0, {}}});
        const QList<EditorLine> linesBefore = state.lines();
        const LineEntry e = state.prepareEntry(b, quantity, price, counter());
        QCOMPARE(int(e.outcome), outcome);
        QCOMPARE(state.lines(), linesBefore); // nothing changes before the commit
        // A merge also carries a message, but its rows leave the column empty;
        // mergeQuestionNamesBothQuantities() checks that text.
        if (outcome == int(Outcome::Refused)) QCOMPARE(e.message, message);
        if (outcome == int(Outcome::Append) || outcome == int(Outcome::ConfirmMerge)) {
            QCOMPARE(e.line.quantity, lineQuantity);
            QCOMPARE(e.line.price, linePrice);
            QCOMPARE(e.line.total, lineTotal);
            // Invoice lines carry a cost and quotation lines don't. The line set above has none,
            // so after an invoice merge the cost must have been filled in.
            QCOMPARE(e.line.cost.has_value(), !quotation);
        }
        if (outcome == int(Outcome::ConfirmMerge)) {
            // A merge keeps the id of the old line and replaces that line, so there is still one
            // line after the commit.
            QCOMPARE(e.line.id, QStringLiteral("kept"));
            state.commit(e);
            QCOMPARE(state.lines().size(), 1);
            QCOMPARE(state.lines().at(0), e.line);
        }
    }

    void mergeQuestionNamesBothQuantities()
    {
        // The question is the same for both kinds except for the word naming the document.
        for (const bool quotation : {false, true}) {
            DocumentEditorState state(quotation ? Kind::Quotation : Kind::SalesInvoice);
            const PublishingBook b = book(QStringLiteral("b1"), 10);
            // Puts 3 copies in first, so the entry of 2 below finds the book there and asks about
            // a total of 5. A stock of 10 keeps the invoice from refusing.
            enter(state, b, QStringLiteral("3"), QStringLiteral("100"));
            const LineEntry e = state.prepareEntry(b, QStringLiteral("2"), QStringLiteral("100"), counter());
            const QString place = quotation ? QStringLiteral("عرض السعر") : QStringLiteral("الفاتورة");
            QCOMPARE(e.message, QStringLiteral("الكتاب \"كتاب b1\" موجود بالفعل في ") + place
                                    + QStringLiteral(" بعدد 3.\n\nهل تريد إضافة العدد الجديد (2) ليصبح الإجمالي 5؟"));
        }
    }

    void summaryRows_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("currency");
        QTest::addColumn<QString>("divide");
        QTest::addColumn<QStringList>("values");
        const QString p = QStringLiteral(" ج.م");
        // The percentage is taken after the cash discount: 1000 − 100 = 900, of which 10 % is 90.
        // The discount is 190 and the net 810; taking 10 % of the full 1000 would leave 800.
        QTest::newRow("1000, 100 cash, 10 %")
            << "100"
            << "10" << false << "1" << QStringList{"1000.0" + p, "190" + p, "810" + p};
        // Without a discount only the total and the net remain. The total keeps one decimal and
        // the net has none, which is why the same amount appears in two forms.
        QTest::newRow("no discount: no discount row") << "0"
                                                      << "0" << false << "1" << QStringList{"1000.0" + p, "1000" + p};
        // Under half a percent of the total: its row on screen (paper leaves it out).
        QTest::newRow("4 off 1000: its discount row")
            << "4"
            << "0" << false << "1" << QStringList{"1000.0" + p, "4" + p, "996" + p};
        // A net of 0 still has its row.
        QTest::newRow("all of it off") << "1000"
                                       << "0" << false << "1" << QStringList{"1000.0" + p, "1000" + p, "0" + p};
        QTest::newRow("texts that are not numbers count 0")
            << "x"
            << "" << false << "1" << QStringList{"1000.0" + p, "1000" + p};
        // The foreign rows follow the pound rows. 1000 / 50 is 20, and 810 / 50 is 16.2, shown as
        // 16, which leaves a discount of 4.
        QTest::newRow("dollar at /50") << "100"
                                       << "10" << true << "50" << QStringList{"1000.0" + p, "190" + p, "810" + p,
                                                                              "20 دولار",   "4 دولار", "16 دولار"};
        // 10.5 dollars net shows as 11: the discount shown is 20 - 11, as the saved invoice prints it.
        QTest::newRow("discount of the shown figures")
            << "475"
            << "0" << true << "50"
            << QStringList{"1000.0" + p, "475" + p, "525" + p, "20 دولار", "9 دولار", "11 دولار"};
        // A divisor of 0 counts as 1, so the amounts stay at 1000 instead of becoming infinite.
        // brokenRules() shows that the same 0 is reported before saving.
        QTest::newRow("divide 0 converts with 1")
            << "0"
            << "0" << true << "0" << QStringList{"1000.0" + p, "1000" + p, "1000 دولار", "1000 دولار"};
    }
    void summaryRows()
    {
        QFETCH(QString, cash);
        QFETCH(QString, percent);
        QFETCH(bool, currency);
        QFETCH(QString, divide);
        QFETCH(QStringList, values);
        DocumentEditorState state(Kind::SalesInvoice);
        // One line of 10 copies at 100, so every expected value starts from a total of 1000.
        state.setLines({EditorLine{"l1", "b1", "أ", 10, 100, 1000, 60}});
        state.cashDiscountText = cash;
        state.percentDiscountText = percent;
        state.currencyOn = currency;
        // Set in every row, also where the currency is off. Those rows expect no dollar values, so
        // the tick decides and not the name.
        state.currencyName = QStringLiteral("دولار");
        state.divideText = divide;
        QStringList shown;
        // Only the values are gathered, in order. A row too many or too few changes the length of
        // the list and fails the comparison.
        for (const SummaryRow &row : state.summaryRows())
            shown << row.value;
        QCOMPARE(shown, values);
    }

    void brokenRules_data()
    {
        // The table sets the typed amounts, the currency tick, its name and both factors, along
        // with the one message expected. An empty message means that no rule is broken.
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("currency");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("multiply");
        QTest::addColumn<QString>("divide");
        QTest::newRow("fine") << "10"
                              << "5" << false << ""
                              << ""
                              << "1"
                              << "1";
        QTest::newRow("negative cash") << "-50"
                                       << "0" << false << ""
                                       << "الخصم النقدي لا يمكن أن يكون أقل من صفر."
                                       << "1"
                                       << "1";
        // This row and the next step outside the range of 0 to 100 on either side and get the same
        // text.
        QTest::newRow("percent 150") << "0"
                                     << "150" << false << ""
                                     << "نسبة الخصم يجب أن تكون من 0 إلى 100."
                                     << "1"
                                     << "1";
        QTest::newRow("percent -1") << "0"
                                    << "-1" << false << ""
                                    << "نسبة الخصم يجب أن تكون من 0 إلى 100."
                                    << "1"
                                    << "1";
        // A name made of blanks counts as missing.
        QTest::newRow("currency without name") << "0"
                                               << "0" << true << "  "
                                               << "اسم العملة إجباري عند اختيار عملة أجنبية."
                                               << "1"
                                               << "1";
        // Without the tick no name is asked for.
        QTest::newRow("currency off ignores name") << "0"
                                                   << "0" << false << ""
                                                   << ""
                                                   << "1"
                                                   << "1";
        const QString zero = QStringLiteral(
            "معاملات تحويل العملة لا يمكن أن تكون صفراً: اكتب في \"اضرب في\" و\"اقسم على\" رقماً أكبر من صفر.");
        // One factor of 0 is enough to break the rule; the other one is fine here, and in the next
        // row it is the other way round.
        QTest::newRow("multiply by 0") << "0"
                                       << "0" << true << "دولار" << zero << "0"
                                       << "50";
        // The text is read as a number, so "0.0" is caught just like "0".
        QTest::newRow("divide by 0.0") << "0"
                                       << "0" << true << "دولار" << zero << "1"
                                       << "0.0";
        QTest::newRow("factors 1 and 50") << "0"
                                          << "0" << true << "دولار"
                                          << ""
                                          << "1"
                                          << "50";
        // An empty factor is not a zero: it counts as 1 and breaks no rule.
        QTest::newRow("empty factors count 1") << "0"
                                               << "0" << true << "دولار"
                                               << ""
                                               << ""
                                               << "";
        QTest::newRow("currency off ignores a 0") << "0"
                                                  << "0" << false << ""
                                                  << ""
                                                  << "0"
                                                  << "0";
    }
    void brokenRules()
    {
        QFETCH(QString, cash);
        QFETCH(QString, percent);
        QFETCH(bool, currency);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, multiply);
        QFETCH(QString, divide);
        DocumentEditorState state(Kind::SalesInvoice);
        state.cashDiscountText = cash;
        state.percentDiscountText = percent;
        state.currencyOn = currency;
        state.currencyName = name;
        state.multiplyText = multiply;
        state.divideText = divide;
        // Turns "no broken rule" into an empty text, so that both cases fit the one message
        // column.
        QCOMPARE(state.firstBrokenAmountRule().value_or(QString()), message);
    }

    void salesParty_data()
    {
        QTest::addColumn<bool>("hasClient");
        QTest::addColumn<bool>("walkIn");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        // For a sale to a registered client the buyer's name and phone may stay empty.
        QTest::newRow("client chosen") << true << false << ""
                                       << ""
                                       << "";
        QTest::newRow("no client") << false << false << ""
                                   << ""
                                   << "اسم العميل إجباري - يجب اختيار عميل قبل حفظ الفاتورة.";
        // Name and phone are good here, so only the missing cash client can cause the refusal. A
        // walk-in sale is booked on that client, and its message differs from the one for an
        // ordinary sale.
        QTest::newRow("walk-in without the cash client")
            << false << true << "x"
            << "01012345678"
            << "يجب أولاً تسجيل عميل باسم (عميل نقدى) من شاشة بيانات العملاء.";
        // The phone is valid, which leaves the blank name as the only cause.
        QTest::newRow("walk-in without buyer") << true << true << "  "
                                               << "01012345678"
                                               << "اسم المشترى إجباري في حالة بيع للجمهور.";
        // Has the right length of 11 digits but begins with 013, so the prefix alone must be
        // enough to refuse it.
        QTest::newRow("walk-in bad phone")
            << true << true << "سعيد"
            << "01312345678"
            << "رقم التليفون يجب أن يكون 11 رقم ويبدأ بأحد الأكواد المصرية (010 - 011 - 012 - 015) فقط.";
        // Blanks around the number are dropped before length and prefix are checked.
        QTest::newRow("walk-in phone with blanks") << true << true << "سعيد"
                                                   << " 01512345678 "
                                                   << "";
    }
    void salesParty()
    {
        QFETCH(bool, hasClient);
        QFETCH(bool, walkIn);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        QCOMPARE(EditorTexts::salesPartyRule(hasClient, walkIn, name, phone).value_or(QString()), message);
    }

    // A quotation knows no walk-in buyer, so having a client is the whole rule. The text matches
    // the invoice one except that it names the quotation.
    void quotationParty_data()
    {
        QTest::addColumn<bool>("hasClient");
        QTest::addColumn<QString>("message");
        QTest::newRow("client chosen") << true << "";
        QTest::newRow("no client") << false << "اسم العميل إجباري - يجب اختيار عميل قبل حفظ عرض السعر.";
    }
    void quotationParty()
    {
        QFETCH(bool, hasClient);
        QFETCH(QString, message);
        QCOMPARE(EditorTexts::quotationPartyRule(hasClient).value_or(QString()), message);
    }

    void belowCostUsesTheBooksCost()
    {
        // The second argument gives book costs by book id. Only b1 is listed, and that list is
        // what the check reads, not the cost stored on a line.
        DocumentEditorState state(Kind::SalesInvoice, {{QStringLiteral("b1"), 95.0}});
        // The second line carries a cost of 200 against a price of 100. It would be reported if
        // line costs were used.
        state.setLines({EditorLine{"l1", "b1", "أ", 1, 100, 100, 95}, EditorLine{"l2", "b2", "ب", 1, 100, 100, 200}});
        state.cashDiscountText = QStringLiteral("5000");
        QVERIFY(state.belowCostNames().isEmpty()); // cash discount plays no part; b2 not listed: cost 0
        // 100 less 10 % is 90, below the cost of 95.
        state.percentDiscountText = QStringLiteral("10");
        QCOMPARE(state.belowCostNames(), QStringList{QStringLiteral("أ")});
        // 100 less 5 % is exactly 95. A price equal to the cost is not below it.
        state.percentDiscountText = QStringLiteral("5");
        QVERIFY(state.belowCostNames().isEmpty());
    }

    void salesInvoiceRecord()
    {
        DocumentEditorState state(Kind::SalesInvoice);
        state.setLines({EditorLine{"l1", "b1", "أ", 10, 100, 1000, 60}});
        state.cashDiscountText = QStringLiteral("100");
        state.percentDiscountText = QStringLiteral("10");
        state.currencyOn = true;
        state.currencyName = QStringLiteral("دولار");
        // A typed 0, to show what the record stores in its place.
        state.divideText = QStringLiteral("0");
        SalesDocuments::SaleHeader h;
        // Hour and minute are kept and the seconds are cut off, not rounded: 14:07:59 must give
        // 14:07.
        h.document = SalesDocuments::clientHeader(QStringLiteral("inv"), 7,
                                                  SalesDocuments::documentDate(QDate(2024, 3, 5), QTime(14, 7, 59)),
                                                  PublishingClient{.id = QStringLiteral("c1"),
                                                                   .companyName = QStringLiteral("مكتبة")});
        // Name and phone have blanks around them, which the record must not keep.
        h.walkIn = DocumentBuyer{QStringLiteral(" سعيد "), QStringLiteral("01012345678 ")};
        PublishingSalesInvoice inv = SalesDocuments::salesInvoice(state, h);
        QCOMPARE(inv.date, QStringLiteral("2024-03-05 14:07"));
        // 1000 − 100 = 900, less 10 % is 810, the same net that summaryRows() shows.
        QCOMPARE(inv.netTotal, 810.0);
        QCOMPARE(inv.divideBy, 1.0); // stored as the 1 the amounts were computed with
        // With a divisor of 1 the foreign net equals the pound net.
        QCOMPARE(inv.currencyNetTotal, 810.0);
        QCOMPARE(inv.items.at(0).currencyTotal, 1000.0);
        QCOMPARE(inv.buyerName, QStringLiteral("سعيد"));
        QCOMPARE(inv.buyerPhone, QStringLiteral("01012345678"));

        // The record is built anew from the state on each call, so one state and one header serve
        // for all three cases.
        state.divideText = QStringLiteral("50");
        inv = SalesDocuments::salesInvoice(state, h);
        // 810 / 50 = 16.2, stored as the whole 16.
        QCOMPARE(inv.currencyNetTotal, 16.0);
        // Ticked, typed and unticked again: pounds only.
        state.currencyOn = false;
        // The name and the divisor of 50 are still in the state. The record must drop them because
        // the tick is gone: no name, factors of 1, a foreign net of 0 and no foreign price on the
        // line.
        inv = SalesDocuments::salesInvoice(state, h);
        QVERIFY(!inv.currencyName);
        QCOMPARE(inv.multiplyBy, 1.0);
        QCOMPARE(inv.divideBy, 1.0);
        QCOMPARE(inv.currencyNetTotal, 0.0);
        QVERIFY(!inv.items.at(0).currencyPrice);
    }

    void quotationRecord()
    {
        DocumentEditorState state(Kind::Quotation);
        // The price keeps its half, so 3 × 33.5 = 100.5, which gives the totals below something to
        // round.
        state.setLines({EditorLine{"keep", "b1", "أ", 3, 33.5, 100.5, {}}});
        state.cashDiscountText = QStringLiteral("10.5");
        state.currencyOn = true;
        // Without a name the amounts are still converted. Asking for the name is the work of
        // firstBrokenAmountRule, not of building the record.
        state.currencyName = QString();
        state.multiplyText = QStringLiteral("50");
        // A null text counts as a divisor of 1, like an empty one.
        state.divideText = QString();
        // Called without an id maker, so the lines keep the ids they have in the editor. The 1 at
        // the end of the header comes back as isConverted.
        const PublishingQuotation q =
            SalesDocuments::quotation(state, {{QStringLiteral("q1"), 4, QStringLiteral("2024-01-02"), {}, {}}, 1});
        // 100.5 is rounded up to 101.
        QCOMPARE(q.total, 101.0);
        QCOMPARE(q.netTotal, 90.0); // 101 − 11
        QCOMPARE(q.cashDiscount, 10.5); // stored as typed
        QCOMPARE(q.date, QStringLiteral("2024-01-02"));
        QCOMPARE(q.divideBy, 1.0);
        // The rounded net is converted: 90 × 50 = 4500.
        QCOMPARE(q.currencyNetTotal, 4500.0);
        QCOMPARE(q.items.at(0).id, QStringLiteral("keep"));
        // The line price is converted unrounded: 33.5 × 50 = 1675. Rounding it to 34 first would
        // give 1700.
        QCOMPARE(q.items.at(0).currencyPrice, 1675.0);
        QVERIFY(!q.items.at(0).cost);
        QCOMPARE(q.isConverted, 1);
        // With an id maker the line gets a new id instead of "keep", so a second quotation made
        // from the same state does not share line ids with the first.
        const PublishingQuotation fresh =
            SalesDocuments::quotation(state, {{QStringLiteral("q2"), 5, QStringLiteral("2024-01-02"), {}, {}}, 0},
                                      [] { return QStringLiteral("new"); });
        QCOMPARE(fresh.items.at(0).id, QStringLiteral("new"));
    }
};

PUBLISHING_TEST(DocumentEditorStateTest)
#include "document_editor_state_test.moc"
