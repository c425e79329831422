// The figures a printed commercial document and a list report show, from the records.
#include "domain/document_list_report.h"
#include "domain/list_filters.h"
#include "domain/printed_document.h"
#include "support/test_registry.h"

#include "domain/money.h"

#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>

using PrintedDocument::Amounts;

namespace {
// Builds the input record for the rows of totals_data. The four trailing arguments default to
// empty optionals, so a call with two numbers describes a document with no currency, no rates and
// no stored currency net.
Amounts amounts(double total, double net, std::optional<QString> currency = {}, std::optional<double> multiplyBy = {},
                std::optional<double> divideBy = {}, std::optional<double> currencyNet = {})
{
    return Amounts{.total = total,
                   .netTotal = net,
                   .currencyName = std::move(currency),
                   .multiplyBy = multiplyBy,
                   .divideBy = divideBy,
                   .currencyNetTotal = currencyNet};
}
} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot it is named after, which then runs once per row.
class PrintedFiguresTest : public QObject
{
    Q_OBJECT
private slots:
    // Laid out right to left (a table cell, a card, a PDF cell), the signed form keeps its
    // minus sign in front of the digits, at their left; the plain form loses it to the right.
    void signedAmountKeepsItsSignInFront_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("signLeftOfDigits");
        QTest::newRow("signed form") << Money::signedFixed(-480, 2) << true;
        // The Arabic prefix moves the number away from index 0, so the test has to search for the
        // sign and the digit. It contains neither '-' nor '4', which keeps both searches on the
        // number.
        QTest::newRow("signed form after Arabic") << QStringLiteral("الإجمالي: ") + Money::signedFixed(-480, 2) << true;
        QTest::newRow("plain form") << Money::fixed(-480, 2) << false;
    }
    // Lays the text out right to left on one line, then compares the x positions at which the
    // minus and the 4 are drawn. The plain row expects the opposite order, which shows that the
    // measurement can tell the two forms apart.
    void signedAmountKeepsItsSignInFront()
    {
        QFETCH(QString, text);
        QFETCH(bool, signLeftOfDigits);
        QTextLayout layout(text);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        // A line can only be created between beginLayout and endLayout. It refers to data held by
        // the layout, so the layout must outlive it and the lambda that captures it.
        QTextLine line = layout.createLine();
        line.setLineWidth(400);
        layout.endLayout();
        const int sign = int(text.indexOf(QLatin1Char('-')));
        const int digit = int(text.indexOf(QLatin1Char('4')));
        // Where each glyph is drawn: the minus at the left edge of the number, the first digit
        // just right of it. (A cursor position is no measure: at the edge of a run of the other
        // direction it stands for either side.)
        const auto drawnAt = [&line](int at) {
            const QList<QGlyphRun> runs = line.glyphRuns(at, 1);
            // The value -1 marks a character for which no glyph run came back.
            return runs.isEmpty() ? -1.0 : runs.first().boundingRect().left();
        };
        const double signX = drawnAt(sign);
        const double digitX = drawnAt(digit);
        // Must come before the comparison: a missing minus would give -1, which is less than any
        // real digit position and would pass as "sign on the left".
        QVERIFY(signX >= 0 && digitX >= 0);
        QCOMPARE(signX < digitX, signLeftOfDigits);
    }

    // The values streamed into a row must follow the order and types of these columns, and the
    // names must match those fetched in totals().
    void totals_data()
    {
        QTest::addColumn<Amounts>("amounts");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("net");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("discountShown");
        QTest::addColumn<QString>("words");
        const QString usd = QStringLiteral("دولار");
        QTest::newRow("pounds 1000 / 900")
            << amounts(1000, 900) << 1000.0 << 900.0 << 10 << true << "فقط تسعمائة جنيه مصري لا غير";
        QTest::newRow("no discount") << amounts(500, 500) << 500.0 << 500.0 << 0 << false
                                     << "فقط خمسمائة جنيه مصري لا غير";
        QTest::newRow("total 0") << amounts(0, 0) << 0.0 << 0.0 << 0 << false << "صفر جنيه مصري لا غير";
        // Pound amounts are converted as amount × multiplyBy / divideBy: 5000 × 1 / 50 = 100. The
        // net is 90, so the discount is 10 of 100, or 10 percent.
        QTest::newRow("currency net stored")
            << amounts(5000, 4500, usd, 1, 50, 90) << 100.0 << 90.0 << 10 << true << "فقط تسعون دولار لا غير";
        QTest::newRow("currency net absent")
            << amounts(5000, 4500, usd, 1, 50, std::nullopt) << 100.0 << 90.0 << 10 << true << "فقط تسعون دولار لا غير";
        // A stored currency net of 0 counts as absent: the net is again converted from pounds,
        // 4500 × 1 / 50 = 90.
        QTest::newRow("currency net 0") << amounts(5000, 4500, usd, 1, 50, 0.0) << 100.0 << 90.0 << 10 << true
                                        << "فقط تسعون دولار لا غير";
        // With the divisor taken as 1, 100 × 2 / 1 = 200 for both total and net, so there is no
        // discount.
        QTest::newRow("divisor 0 counts 1")
            << amounts(100, 100, usd, 2, 0, std::nullopt) << 200.0 << 200.0 << 0 << false << "فقط مائتان دولار لا غير";
        // The rates are given but not applied: the total stays 100 instead of becoming 100 × 1 /
        // 50 = 2.
        QTest::newRow("empty currency name is pounds") << amounts(100, 90, QString(), 1, 50, std::nullopt) << 100.0
                                                       << 90.0 << 10 << true << "فقط تسعون جنيه مصري لا غير";
        // A discount of 1 on 1000 is 0.1 percent, which rounds to 0. The discount is then not
        // shown, although its amount is still 1.
        QTest::newRow("tiny discount rounds to 0 percent")
            << amounts(1000, 999) << 1000.0 << 999.0 << 0 << false << "فقط تسعمائة و تسعة و تسعون جنيه مصري لا غير";
    }
    void totals()
    {
        QFETCH(Amounts, amounts);
        QFETCH(double, total);
        QFETCH(double, net);
        QFETCH(int, percent);
        QFETCH(bool, discountShown);
        QFETCH(QString, words);
        const PrintedDocument::Totals t = PrintedDocument::totals(amounts);
        QCOMPARE(t.total, total);
        QCOMPARE(t.net, net);
        // The discount is expected in the printed currency, after conversion: 100 - 90 = 10 in the
        // currency rows, not the 500 pounds between 5000 and 4500.
        QCOMPARE(t.discount, total - net);
        QCOMPARE(t.discountPercent, percent);
        QCOMPARE(t.showDiscount, discountShown);
        QCOMPARE(t.words, words);
    }

    // The arguments are the pound price, the currency price and whether currency mode is on. In
    // that mode a currency price of 0 or none falls back to the pound price. The two are made
    // whole differently: 12.7 in currency gives 12, while 12.5 pounds gives 13.
    void lineValues()
    {
        QCOMPARE(PrintedDocument::lineValue(12.5, 12.7, true), 12.0); // fraction cut off
        QCOMPARE(PrintedDocument::lineValue(12.5, 0.0, true), 13.0); // pound price, rounded
        QCOMPARE(PrintedDocument::lineValue(12.5, std::nullopt, true), 13.0);
        QCOMPARE(PrintedDocument::lineValue(12.4, 30.0, false), 12.0); // pound mode ignores currency
    }

    void textsOfADocument()
    {
        QCOMPARE(Filters::dayText("2024-03-05 14:30"), QStringLiteral("2024-03-05"));
        QCOMPARE(Filters::dayText("2024-03-05"), QStringLiteral("2024-03-05"));
        // A document that is not cash reads as deferred even when a payment source is set.
        QCOMPARE(PrintedDocument::paymentKind(false, "treasury"), QStringLiteral("آجلة"));
        QCOMPARE(PrintedDocument::paymentKind(true, "treasury"), QStringLiteral("نقدية خزينة"));
        QCOMPARE(PrintedDocument::paymentKind(true, ""), QStringLiteral("نقدية بنك"));
        QCOMPARE(PrintedDocument::paymentKindOf(PublishingQuotation{}), QString());
        QCOMPARE(PrintedDocument::partyOrCash(std::nullopt), QStringLiteral("نقدي"));
    }

    void salesReportCurrencies()
    {
        PublishingSalesInvoice a, b;
        a.number = 1;
        a.date = "2024-03-05 14:30";
        // The two nets sit on either side of the rounding limit: 1234.5 prints as 1235 and 1234.49
        // as 1234. Invoice b gets no currency net, which matters for the USD report below.
        a.netTotal = 1234.5;
        a.currencyNetTotal = 20;
        a.isCash = true;
        a.paymentSource = "treasury";
        b.number = 2;
        b.date = "2024-03-06";
        b.partyName = "مكتبة";
        b.netTotal = 1234.49;
        const QList<PublishingSalesInvoice> list{a, b};

        auto all = DocumentListReport::sales(std::nullopt, list);
        QCOMPARE(all.subtitle, QStringLiteral("كافة الفواتير المسجلة"));
        QCOMPARE(all.columns.last(), QStringLiteral("الصافي ( ج.م)"));
        QCOMPARE(all.rows.at(0), (QStringList{"#1", "2024-03-05", "نقدي", "خزينة", "1235"}));
        QCOMPARE(all.rows.at(1), (QStringList{"#2", "2024-03-06", "مكتبة", "آجلة", "1234"}));
        QCOMPARE(all.totalLine, QStringLiteral("إجمالي المبيعات: 2469  ج.م"));
        // The word for "all" gives the same subtitle as passing no currency.
        QCOMPARE(DocumentListReport::sales(QStringLiteral("الكل"), list).subtitle,
                 QStringLiteral("كافة الفواتير المسجلة"));

        auto pounds = DocumentListReport::sales(QStringLiteral("ج.م"), list);
        QCOMPARE(pounds.subtitle, QStringLiteral("عملة التقرير: ج.م"));
        QCOMPARE(pounds.columns.last(), QStringLiteral("الصافي ( ج.م)"));
        // The total field keeps the unrounded sum, 2468.99; only the printed line shows 2469.
        QCOMPARE(pounds.total, 1234.5 + 1234.49);

        // Any other currency switches the amounts to currencyNetTotal. Invoice b stays in the list
        // with 0, so the total is 20 + 0 = 20.
        auto usd = DocumentListReport::sales(QStringLiteral("USD"), list);
        QCOMPARE(usd.subtitle, QStringLiteral("عملة التقرير: USD"));
        QCOMPARE(usd.columns.last(), QStringLiteral("الصافي ( USD)"));
        QCOMPARE(usd.rows.at(1).last(), QStringLiteral("0")); // no currencyNetTotal
        QCOMPARE(usd.totalLine, QStringLiteral("إجمالي المبيعات: 20  USD"));
    }

    // Rounding happens once, after summing: 3 × 0.4 = 1.2 prints as 1, while adding the printed
    // rows would give 0. An empty list still gets a total line, with 0.
    void listTotalsSumUnroundedAmounts()
    {
        QList<PublishingPurchaseInvoice> list(3);
        for (auto &d : list)
            d.netTotal = 0.4;
        const auto r = DocumentListReport::purchases(list);
        QCOMPARE(r.rows.at(0).last(), QStringLiteral("0"));
        QCOMPARE(r.totalLine, QStringLiteral("إجمالي المشتريات: 1 ج.م"));
        QCOMPARE(DocumentListReport::purchases({}).totalLine, QStringLiteral("إجمالي المشتريات: 0 ج.م"));
    }

    void returnsAndNegativeAmounts()
    {
        PublishingSalesReturn r;
        r.number = 4;
        r.originalInvoiceNumber = 12;
        r.date = "2024-01-02 10:00";
        r.netTotal = -150;
        r.isCash = true;
        r.paymentSource = "bank";
        PublishingSalesReturn noOriginal;
        noOriginal.number = 5;
        // Return rows carry the original invoice number in second place, which moves the party to
        // index 3. A return without an original shows "-" there, and its unset net leaves the
        // total at -150.
        const auto report = DocumentListReport::salesReturns({r, noOriginal});
        QCOMPARE(report.rows.at(0), (QStringList{"#4", "#12", "2024-01-02", "نقدي", "بنك", "-150"}));
        QCOMPARE(report.rows.at(1).at(1), QStringLiteral("-"));
        QCOMPARE(report.totalLine, QStringLiteral("إجمالي المرتجعات: -150 ج.م"));
        PublishingPurchaseReturn p;
        p.partyName = "مورد";
        QCOMPARE(DocumentListReport::purchaseReturns({p}).rows.at(0).at(3), QStringLiteral("مورد"));
        QCOMPARE(DocumentListReport::purchaseReturns({p}).columns.at(3), QStringLiteral("المورد"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it;
// without that the meta-object code would be missing at link time.
PUBLISHING_TEST(PrintedFiguresTest)
#include "printed_figures_test.moc"
