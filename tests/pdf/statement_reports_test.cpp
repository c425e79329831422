// The account, treasury and bank statements read back from their PDFs: titles, party and
// period lines, currency labels, the debit and credit or income and expense cells, the
// closing rows and totals, what is printed for rows of other kinds, and the totals given once
// per currency where the rows hold several.
#include "services/reports/statement_reports.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;

namespace {
// A row as the account statement screen holds it; its party's id is its name.
PartyStatement::Row accountRow(const QString &date, const QString &type, const QString &client, const QString &desc,
                               double amount, const QString &currency = QStringLiteral("ج.م"))
{
    // Fields not named here keep their defaults. The date goes in as given, so a test may pass it
    // with or without a time of day.
    return {.date = date,
            .clientId = client,
            .type = type,
            .amount = amount,
            .description = desc,
            .currencyName = currency};
}

// The screen's statement of the rows: their parties' names and its totals.
PartyStatement::Statement shown(const QList<PartyStatement::Row> &rows)
{
    // One party is added per row, so a name used by several rows is listed several times, each
    // time with the same id and name. The lookup by clientId therefore finds the printed name
    // whichever entry it meets.
    QList<PublishingClient> parties;
    for (const PartyStatement::Row &r : rows)
        parties.append(TestSupport::Records::party(r.clientId, r.clientId));
    // The side is fixed to Clients here; the supplier test changes it on the finished statement.
    return PartyStatement::statement(PartyStatement::Side::Clients, rows, parties);
}

// Builds a treasury movement with a fixed date. The description doubles as the id, so two
// movements with the same text in one list would share an id. Leaving out the currency gives a
// movement without one, which the tests below expect to be totalled apart from the dollars.
HouseTransaction movement(const QString &type, double amount, const QString &description,
                          std::optional<QString> currency = std::nullopt)
{
    HouseTransaction m;
    m.currencyName = std::move(currency);
    m.id = description;
    m.type = type;
    m.amount = amount;
    m.date = QStringLiteral("2024-05-10 09:15");
    m.description = description;
    return m;
}

// Builds a bank row with a fixed date and other party. Amounts are passed on unchecked, so a test
// can hand in a negative debit, and an empty code stands for a movement without a known kind.
BankStatementRow bankRow(const QString &code, double debit, double credit, const QString &statement,
                         const QString &memo = {})
{
    BankStatementRow r;
    r.date = QStringLiteral("2024-05-11 10:00");
    r.referenceType = code;
    r.offsetAccountName = QStringLiteral("مكتبة النور");
    r.debit = debit;
    r.credit = credit;
    r.statement = statement;
    r.memo = memo;
    return r;
}

// Only the part is compacted here: the text must already have gone through compact(), or a part
// written with spaces could not match. Parts without spaces are looked up in the tests with a
// plain contains().
bool has(const QString &text, const QString &part)
{
    return text.contains(compact(part));
}
} // namespace

// Each test builds its rows with the helpers above, has the report generated, waits for its bytes
// and searches the text read back from them. There is no shared state and no init slot, so the
// tests can run alone or in any order. A slot ending in _data fills the table for the test of the
// same name, which Qt Test then runs once per table row.
class StatementReportsTest : public QObject
{
    Q_OBJECT
private slots:
    void accountStatementColumnsAndTotals()
    {
        // The five rows cover an invoice, a receipt, a positive and a negative amount of kinds in
        // neither list, and a zero. The zero row must still be printed, which its description
        // shows below.
        const QList<PartyStatement::Row> rows{
            accountRow("2024-03-05 10:00", "فاتورة مبيعات", "مكتبة النور", "فاتورة 12", 500),
            accountRow("2024-03-05 10:00", "قبض", "مكتبة النور", "تحصيل فاتورة مبيعات", 500),
            // The cards' rule: a kind of neither list by its sign, a negative amount by its size.
            accountRow("2024-03-06", "مردود مبيعات", "مكتبة النور", "مردود قديم", 70),
            accountRow("2024-03-07", "صرف", "مكتبة النور", "تسوية", -20),
            accountRow("2024-03-08", "فاتورة مبيعات", "مكتبة النور", "بلا مبلغ", 0),
        };
        const PdfReader pdf(
            await(StatementReports::generatePublishingClientTreasuryReport(QStringLiteral("مكتبة النور"), std::nullopt,
                                                                           shown(rows))));
        QVERIFY(pdf.isValid());
        // This is A4 in points. Both sizes are rounded to whole points, 595 by 842, so tiny
        // differences in the stored page size don't matter.
        QCOMPARE(pdf.pageSize(0).toSize(), QSizeF(595.28, 841.89).toSize());
        const QString text = compact(pdf.allText());
        for (const char *part : {"كشف حساب", "مكتبة النور", "مدين (ج.م)", "دائن (ج.م)", "الرصيد النهائي (ج.م)",
                                 "اسم العميل", "البيان", "مردود قديم", "بلا مبلغ", "الإجمالي", "2024-03-05"})
            QVERIFY2(has(text, QString::fromUtf8(part)), part);
        // The box is the screen's cards: debit 500 + 20 + 0, credit 500 + 70, balance -50.
        // The totals row adds up its columns as printed: debit 500 - 20 + 0, credit 570.
        QCOMPARE(text.count(QStringLiteral("520")), 1);
        QCOMPARE(text.count(QStringLiteral("480")), 1);
        // Once in the box and once in the totals row: no credit is negative here, so adding
        // magnitudes and adding the printed amounts both give 500 + 70.
        QCOMPARE(text.count(QStringLiteral("570")), 2);
        // In right-to-left text the minus sign may be extracted on either side of the number, so
        // both orders are accepted.
        QVERIFY(text.contains(QStringLiteral("-50")) || text.contains(QStringLiteral("50-")));
        QVERIFY(text.contains(QStringLiteral("70")));
        // Whole amounts are printed without decimals in this statement. The search would also hit
        // 570.00, so it covers the credit totals as well as the row.
        QVERIFY(!text.contains(QStringLiteral("70.00")));
    }

    // A negative amount in a column lowers that column's total: 1000, -50 and 70 under
    // "مدين" total 1020, on one currency and per currency alike.
    void totalsRowAddsWhatTheColumnsShow_data()
    {
        QTest::addColumn<QString>("dollarRow"); // a second currency's row, or none
        QTest::addColumn<QString>("debitTotal");
        // The empty string means no dollar row. With one currency the total is looked up as a bare
        // number; with two, its currency label must follow it directly.
        QTest::newRow("pounds") << QString() << QStringLiteral("1020");
        QTest::newRow("per currency") << QStringLiteral("USD") << QStringLiteral("1020ج.م");
    }
    void totalsRowAddsWhatTheColumnsShow()
    {
        QFETCH(QString, dollarRow);
        QFETCH(QString, debitTotal);
        QList<PartyStatement::Row> rows{
            accountRow("2024-03-05", "فاتورة مبيعات", "مكتبة النور", "فاتورة 12", 1000),
            accountRow("2024-03-06", "صرف", "مكتبة النور", "تسوية", -50),
            accountRow("2024-03-07", "فاتورة مبيعات", "مكتبة النور", "فاتورة 13", 70),
        };
        // The dollar amount is small but visible: if it leaked into the pounds, 1020 would become
        // 1029 and 1120 would become 1129, and the checks below would fail.
        if (!dollarRow.isEmpty())
            rows.append(accountRow("2024-03-08", "فاتورة مبيعات", "دار الفجر", "فاتورة دولار", 9, dollarRow));
        const PartyStatement::Statement statement = shown(rows);
        const QString text =
            compact(PdfReader(await(StatementReports::generatePublishingClientTreasuryReport(std::nullopt, std::nullopt,
                                                                                             statement)))
                        .allText());
        QVERIFY2(text.contains(debitTotal), qPrintable(text));
        // 1120 is the screen's debit card (magnitudes), printed in the box only: as its debit
        // and, no row being a credit, as its balance.
        QCOMPARE(text.count(QStringLiteral("1120")), 2);
        // columnTotals() adds the amounts whatever their currency, so the dollar row brings 1000 -
        // 50 + 70 to 1029.
        const PartyStatement::Totals columns = PartyStatement::columnTotals(statement.rows);
        QCOMPARE(columns.dueToUs, dollarRow.isEmpty() ? 1020.0 : 1029.0);
        // Grouped by currency, the first entry is the pounds and stays at 1020 with or without the
        // dollar row.
        QCOMPARE(PartyStatement::columnTotalsByCurrency(statement.rows).first().totals.dueToUs, 1020.0);
    }

    // The supplier side prints its balance's magnitude, as its card shows it; the colour tells
    // the sign.
    void supplierBalancePrintsItsMagnitude()
    {
        PartyStatement::Statement statement =
            shown({accountRow("2024-03-05", "فاتورة مشتريات", "مطبعة الأمل", "فاتورة 3", 500)});
        // Only the side changes after shown() has built the statement; the row and its party stay
        // as they were for a client.
        statement.side = PartyStatement::Side::Suppliers;
        const QString text =
            compact(PdfReader(await(StatementReports::generatePublishingClientTreasuryReport(std::nullopt, std::nullopt,
                                                                                             statement)))
                        .allText());
        // The row, the totals row, the credit and the balance.
        QCOMPARE(text.count(QStringLiteral("500")), 4);
        QVERIFY(!text.contains(QStringLiteral("-500")) && !text.contains(QStringLiteral("500-")));
    }

    void accountStatementHeaderVariants_data()
    {
        // The values in the data rows must have exactly the column's type, so the optionals are
        // spelled out there; a plain QString or nullopt would not match what QFETCH asks for.
        QTest::addColumn<std::optional<QString>>("party");
        QTest::addColumn<std::optional<QString>>("currency");
        QTest::addColumn<QStringList>("expected");
        // Without a party the heading names all clients, and without a currency or rows to take
        // one from, the labels fall back to pounds.
        QTest::newRow("all parties, pounds")
            << std::optional<QString>() << std::optional<QString>() << QStringList{"كافة العملاء", "(ج.م)"};
        QTest::newRow("dollars") << std::optional<QString>(QStringLiteral("دار الفجر"))
                                 << std::optional<QString>(QStringLiteral("USD")) << QStringList{"دار الفجر", "USD"};
    }
    void accountStatementHeaderVariants()
    {
        QFETCH(std::optional<QString>, party);
        QFETCH(std::optional<QString>, currency);
        QFETCH(QStringList, expected);
        // The statement is empty, so the party and currency found in the text can only come from
        // the two arguments.
        const QString text = compact(
            PdfReader(await(StatementReports::generatePublishingClientTreasuryReport(party, currency, {}))).allText());
        for (const QString &e : expected)
            QVERIFY2(has(text, e), qPrintable(e));
        // The totals row is printed even when there are no rows to add up.
        QVERIFY(has(text, QStringLiteral("الإجمالي")));
    }

    void accountStatementTotalsPerCurrency()
    {
        // Expected per currency: dollars 120 debit, 0 credit; pounds 500 debit, 200 credit,
        // balance 300. The dollar row comes first although its date is later.
        const QList<PartyStatement::Row> rows{
            accountRow("2024-03-07", "فاتورة مبيعات", "دار الفجر", "فاتورة دولار", 120, QStringLiteral("USD")),
            accountRow("2024-03-05", "فاتورة مبيعات", "مكتبة النور", "فاتورة 12", 500),
            accountRow("2024-03-05", "قبض", "مكتبة النور", "تحصيل", 200),
        };
        // Sums over two currencies mean nothing: the box and the totals row per currency.
        const QString text =
            compact(PdfReader(await(StatementReports::generatePublishingClientTreasuryReport(std::nullopt, std::nullopt,
                                                                                             shown(rows))))
                        .allText());
        // One totals row for each of the two currencies.
        QCOMPARE(text.count(compact(QStringLiteral("الإجمالي"))), 2);
        for (const char *part : {"120USD", "0USD", "500ج.م", "200ج.م", "300ج.م"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        // 620 would be 500 pounds and 120 dollars added together.
        QVERIFY(!text.contains(QStringLiteral("620")));
        // With two currencies in a column its heading can't carry one label, so the currency moves
        // next to the amounts.
        QVERIFY(!has(text, QStringLiteral("مدين (ج.م)")));
        QVERIFY(has(text, QStringLiteral("الرصيد النهائي")));
    }

    void treasuryStatementTotalsPerCurrency()
    {
        // The pounds net is 1500 - 400 = 1100. The dollars have income only, so their expenses
        // must be printed as 0.00 and not left out.
        const QList<HouseTransaction> list{movement("إيراد", 1500, "pounds in"), movement("مصاريف", 400, "pounds out"),
                                           movement("إيراد", 100, "dollars in", QStringLiteral("USD"))};
        const QString text = compact(
            PdfReader(await(StatementReports::generatePublishingHouseTreasuryReport(std::nullopt, std::nullopt,
                                                                                    std::nullopt, std::nullopt, list)))
                .allText());
        // Extraction reorders the words of a line that mixes scripts: count words, not phrases.
        QCOMPARE(text.count(QStringLiteral("صافي")), 2);
        QCOMPARE(text.count(QStringLiteral("الإيرادات")), 2);
        QCOMPARE(text.count(QStringLiteral("الحالي")), 2);
        for (const char *part : {"1100", "USD100.00", "USD0.00"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        // Mixing the currencies would give an income of 1500 + 100 = 1600 and a net of 1600 - 400
        // = 1200; neither may appear.
        QVERIFY(!text.contains(QStringLiteral("1600.00")));
        QVERIFY(!text.contains(QStringLiteral("1200.00")));
    }

    // Totals of movements all in one foreign currency carry that currency, not pounds: the
    // treasury's totals line and the account statement's balance box when no currency was
    // chosen.
    void statementsInOneForeignCurrency()
    {
        const QList<HouseTransaction> moves{movement("إيراد", 500, "dollars in", QStringLiteral("USD")),
                                            movement("مصاريف", 120, "dollars out", QStringLiteral("USD"))};
        // The text is taken line by line here, because the checks below count currency labels
        // within the totals line alone and not over the page.
        const QStringList treasury = pdftotextLines(
            await(StatementReports::generatePublishingHouseTreasuryReport(std::nullopt, std::nullopt, std::nullopt,
                                                                          std::nullopt, moves)));
        // Returns the first line holding the word, comparing compacted text but handing back the
        // line with its spaces. If no line matches, the result is empty and the checks for an
        // expected amount or label fail.
        const auto lineWith = [](const QStringList &lines, const QString &word) {
            for (const QString &line : lines)
                if (compact(line).contains(compact(word))) return line;
            return QString();
        };
        const QString totals = lineWith(treasury, QStringLiteral("الإيرادات"));
        QVERIFY2(totals.contains(QStringLiteral("500.00 USD")) || totals.contains(QStringLiteral("USD 500.00")),
                 qPrintable(treasury.join(QLatin1Char('\n'))));
        QVERIFY2(totals.contains(QStringLiteral("380.00")), qPrintable(totals));
        // One label each for the income, the expenses and the net, which is 500 - 120 = 380.
        QCOMPARE(totals.count(QStringLiteral("USD")), 3);
        QVERIFY2(!totals.contains(QStringLiteral("ج.م")), qPrintable(totals));

        const QList<PartyStatement::Row> rows{accountRow("2024-03-07", "فاتورة مبيعات", "دار الفجر", "فاتورة دولار",
                                                         120, QStringLiteral("USD")),
                                              accountRow("2024-03-08", "قبض", "دار الفجر", "تحصيل دولار", 20,
                                                         QStringLiteral("USD"))};
        const QStringList account = pdftotextLines(
            await(StatementReports::generatePublishingClientTreasuryReport(std::nullopt, std::nullopt, shown(rows))));
        const QString box = lineWith(account, QStringLiteral("الرصيد النهائي"));
        // Debit 120, credit 20 and balance 100 each carry the label, though no currency was
        // passed: it has to come from the rows.
        QCOMPARE(box.count(QStringLiteral("USD")), 3);
        QVERIFY2(!box.contains(QStringLiteral("ج.م")), qPrintable(account.join(QLatin1Char('\n'))));
    }

    void treasuryStatementPrintsWhatItIsGiven()
    {
        // The third movement is neither income nor expense. Its description must be printed, but
        // its 99 may show neither in a cell nor in the totals.
        const QList<HouseTransaction> list{movement("إيراد", 1500, "تحصيل من مكتبة النور"),
                                           movement("مصاريف", 2000, "store rent"), movement("تسوية", 99, "other move")};
        // Both a client and a supplier are given, and only one of the two dates. The supplier line
        // and the period line are expected, the client line is not.
        const PdfReader pdf(
            await(StatementReports::generatePublishingHouseTreasuryReport(QStringLiteral("مكتبة النور"),
                                                                          QDate(2024, 5, 31), std::nullopt,
                                                                          QStringLiteral("مطبعة الأمل"), list)));
        QVERIFY(pdf.isValid());
        const QString text = compact(pdf.allText());
        for (const char *part : {"كشف حساب خزينة الدار", "المورد: مطبعة الأمل", "الفترة", "2024/05/31",
                                 "تحصيل من مكتبة النور", "store rent", "other move", "1500.00", "2000.00", "صافي",
                                 "إجمالي الإيرادات", "إجمالي المصاريف", "الرصيد الحالي"})
            QVERIFY2(has(text, QString::fromUtf8(part)), part);
        // 1500 - 2000 = -500, with the 99 of the third movement left out.
        QVERIFY(text.contains(QStringLiteral("-500.00")) || text.contains(QStringLiteral("500.00-")));
        for (const char *part : {"تحصيل من مكتبة النور"})
            QVERIFY2(has(text, QString::fromUtf8(part)), part);
        // The client's name alone also stands in the first movement's description, so the search
        // includes the label before it.
        QVERIFY(!has(text, QStringLiteral("العميل: مكتبة النور")));
        QVERIFY(!text.contains(QStringLiteral("99.00")));
    }

    void treasuryStatementOfNothing()
    {
        // The supplier is present but empty, which must count as none: no supplier line may be
        // printed. The other date is given this time, and alone it is again enough for a period
        // line.
        const QString text = compact(
            PdfReader(await(StatementReports::generatePublishingHouseTreasuryReport(std::nullopt, std::nullopt,
                                                                                    QDate(2024, 1, 1), QString(), {})))
                .allText());
        QVERIFY(has(text, QStringLiteral("الفترة")));
        QVERIFY(text.contains(QStringLiteral("2024/01/01")));
        QVERIFY(has(text, QStringLiteral("صافي")));
        QVERIFY(!has(text, QStringLiteral("المورد:")));
        QVERIFY(text.count(QStringLiteral("0.00")) >= 3); // the closing row three times
    }

    void bankStatementRowsAndTotals()
    {
        // The codes cover three cases: an empty one is printed as unknown, an unlisted one as it
        // stands, and a listed one translated. The second row has no statement, so its memo has to
        // appear instead.
        const QList<BankStatementRow> rows{bankRow({}, 0, 250, QStringLiteral("سحب نقدي")),
                                           bankRow(QStringLiteral("odd_code"), -5, 0, {}, QStringLiteral("memo only")),
                                           bankRow(QStringLiteral("client_refund"), 100, 0, QStringLiteral("رد"))};
        // The later date is passed before the earlier one. The last three figures are the balance,
        // the withdrawals and the deposits, handed in ready-made by the caller.
        const PdfReader pdf(
            await(StatementReports::generateBankReport(QStringLiteral("مكتبة النور"), QDate(2024, 5, 31),
                                                       QDate(2024, 5, 1), std::nullopt, rows, 9000, 250, 100)));
        QVERIFY(pdf.isValid());
        const QString text = compact(pdf.allText());
        for (const char *part : {"كشف حساب البنك", "العميل: مكتبة النور", "الفترة", "2024/05/01", "2024/05/31",
                                 "غير معروف", "odd_code", "رد لعميل", "memo only", "250.00", "الطرف", "صافي",
                                 "إجمالي الإيداعات", "100.00", "إجمالي السحوبات", "الرصيد الحالي", "9000"})
            QVERIFY2(has(text, QString::fromUtf8(part)), part);
        // The net is deposits less withdrawals, 100 - 250 = -150. Adding up the rows with the -5
        // debit would give -155 instead.
        QVERIFY(text.contains(QStringLiteral("-150.00")) || text.contains(QStringLiteral("150.00-")));
        // A negative debit leaves its cell empty.
        QVERIFY(!text.contains(QStringLiteral("-5.00")));
        // A missing code translates the same way as the empty one in the first row.
        QCOMPARE(StatementReports::translateBankType(std::nullopt), QStringLiteral("غير معروف"));
        QCOMPARE(StatementReports::translateBankType(QStringLiteral("supplier_refund")), QStringLiteral("رد من مورد"));
    }
};

// The include after this line must stay: the class with Q_OBJECT is declared in a .cpp file, so
// its moc output has to be compiled together with it.
PUBLISHING_TEST(StatementReportsTest)
#include "statement_reports_test.moc"
