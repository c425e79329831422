// The account statements of clients and suppliers: settlement rows after cash invoices,
// order, the side's parties only, the period with single bounds, currencies, the debit and
// credit rule, the totals (also per currency) and the cards' figures.
#include "domain/party_statement.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>

using namespace PartyStatement;

// Follows account statements from raw transactions to the figures on screen. buildRows keeps the
// moves of one side's parties, applies the filter, sorts them and puts a settlement row after a
// cash invoice; totals, totalsByCurrency and statement then add up such rows. The tests build
// their moves with move() and share the party lists below, mostly comparing row ids because these
// show both which rows are there and their order. The remaining tests cover the rules for debit
// and credit, names, currencies, signed figures and cash boxes. The declarations let Filter and
// PublishingClient be table columns.
Q_DECLARE_METATYPE(PartyStatement::Filter)
Q_DECLARE_METATYPE(PublishingClient)

namespace {
// The defaults make a move that is not cash and has no currency, which the statements count as
// pounds. The description holds the id, so it cannot be mistaken for the fixed text of a
// settlement row.
PublishingTransaction move(const QString &id, const QString &party, const QString &type, double amount,
                           const QString &date, bool cash = false, std::optional<QString> currency = std::nullopt)
{
    PublishingTransaction m;
    m.id = id;
    m.clientId = party;
    m.type = type;
    m.amount = amount;
    m.date = date;
    m.description = QStringLiteral("بيان ") + id;
    m.isCash = cash;
    m.currencyName = currency;
    return m;
}

using TestSupport::Records::party;

// The ids matter to the tests: c1 and c2 are clients, s1 is a supplier, and "gone", "x" and
// "nobody" used below belong to no list.
const QList<PublishingClient> clients{party(QStringLiteral("c1"), QStringLiteral("مكتبة النور")),
                                      party(QStringLiteral("c2"), QStringLiteral("دار الفجر"))};
const QList<PublishingClient> suppliers{party(QStringLiteral("s1"), QStringLiteral("مطبعة الأمل"))};

// Keeps the order of the rows, so one comparison of lists catches a missing, extra or misplaced
// row.
QStringList idsOf(const QList<Row> &rows)
{
    QStringList ids;
    for (const Row &r : rows)
        ids << r.id;
    return ids;
}
} // namespace

class PartyStatementTest : public QObject
{
    Q_OBJECT
private slots:
    void cashSalesInvoiceGetsItsReceiptAndLeavesTheBalance()
    {
        const QList<PublishingTransaction> moves{move(QStringLiteral("m1"), QStringLiteral("c1"),
                                                      QStringLiteral("فاتورة مبيعات"), 500,
                                                      QStringLiteral("2024-03-05 10:00"), true)};
        // An empty filter restricts nothing, so the second row can come only from the cash flag of
        // the single move.
        const QList<Row> rows = buildRows(Side::Clients, moves, clients, {});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).type, QStringLiteral("فاتورة مبيعات"));
        QVERIFY(isDebit(rows.at(0)));
        QCOMPARE(rows.at(1).type, QStringLiteral("قبض"));
        QCOMPARE(rows.at(1).amount, 500.0);
        QCOMPARE(rows.at(1).description, QStringLiteral("تحصيل فاتورة مبيعات"));
        // The settlement's id is a fixed prefix followed by the invoice's id, which ties the two
        // rows together and keeps their ids apart.
        QCOMPARE(rows.at(1).id, QStringLiteral("virtual_receipt_m1"));
        // The settlement is not itself marked as cash, although its invoice is.
        QVERIFY(!rows.at(1).isCash);
        QVERIFY(!isDebit(rows.at(1)));
        const Totals t = totals(rows);
        // The invoice adds 500 to one side and its receipt 500 to the other, so a paid invoice
        // shows in both totals but leaves a balance of 0.
        QCOMPARE(t.dueToUs, 500.0);
        QCOMPARE(t.dueFromUs, 500.0);
        QCOMPARE(t.balance(), 0.0);
    }

    void cashPurchaseInvoiceGetsAPaymentOfItsMagnitude()
    {
        const QList<PublishingTransaction> moves{move(QStringLiteral("p1"), QStringLiteral("s1"),
                                                      QStringLiteral("فاتورة مشتريات"), -300,
                                                      QStringLiteral("2024-03-05"), true)};
        const QList<Row> rows = buildRows(Side::Suppliers, moves, suppliers, {});
        // On the supplier side the prefix is virtual_payment_, and the row is a payment instead of
        // a receipt.
        QCOMPARE(idsOf(rows), (QStringList{QStringLiteral("p1"), QStringLiteral("virtual_payment_p1")}));
        QCOMPARE(rows.at(1).type, QStringLiteral("صرف"));
        // The invoice amount is -300, and the payment takes its magnitude, 300.
        QCOMPARE(rows.at(1).amount, 300.0);
        QCOMPARE(rows.at(1).description, QStringLiteral("سداد فاتورة مشتريات"));
    }

    void rowsShownAndTheirOrder_data()
    {
        // The side travels as an int and is cast back to Side in the checking slot.
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<PublishingTransaction>>("moves");
        QTest::addColumn<QStringList>("ids");
        const QString receipt = QStringLiteral("قبض");
        // r1 and r2 differ in nothing but id and the cash flag, so the flag alone decides that r1
        // is dropped.
        QTest::newRow("a cash receipt from the server is left out, one without cash shown")
            << int(Side::Clients)
            << QList<PublishingTransaction>{move("r1", "c1", receipt, 100, "2024-01-01", true),
                                            move("r2", "c1", receipt, 100, "2024-01-01", false)}
            << QStringList{"r2"};
        // s1 is a supplier and "gone" is in neither list; a move whose party is not in the list
        // passed in gives no row.
        QTest::newRow("parties of the other side or deleted ones are left out")
            << int(Side::Clients)
            << QList<PublishingTransaction>{move("a", "s1", "فاتورة مشتريات", 10, "2024-01-01"),
                                            move("b", "gone", "فاتورة مبيعات", 10, "2024-01-01"),
                                            move("c", "c2", "فاتورة مبيعات", 10, "2024-01-01")}
            << QStringList{"c"};
        // y and z share one date text, so y stays first as in the input. Its receipt goes between
        // them rather than after the whole group, and the older x comes last.
        QTest::newRow("newest first, same date text in server order, settlement right after its invoice")
            << int(Side::Clients)
            << QList<PublishingTransaction>{move("x", "c1", "فاتورة مبيعات", 10, "2024-01-01 09:00"),
                                            move("y", "c1", "فاتورة مبيعات", 20, "2024-02-01 09:00", true),
                                            move("z", "c2", "مرتجع مبيعات", 5, "2024-02-01 09:00")}
            << QStringList{"y", "virtual_receipt_y", "z", "x"};
        // The runs are a b, then c, then d e f. Reversing the runs but not their contents gives d
        // e f, c with its receipt, a b; reversing the whole list would give f e d instead.
        QTest::newRow("oldest first with runs of one date text: the runs from the end, each in its order")
            << int(Side::Clients)
            << QList<PublishingTransaction>{move("a", "c1", "فاتورة مبيعات", 1, "2024-01-01"),
                                            move("b", "c2", "فاتورة مبيعات", 2, "2024-01-01"),
                                            move("c", "c1", "فاتورة مبيعات", 3, "2024-01-02", true),
                                            move("d", "c1", "مرتجع مبيعات", 4, "2024-01-03"),
                                            move("e", "c2", "مرتجع مبيعات", 5, "2024-01-03"),
                                            move("f", "c1", "فاتورة مبيعات", 6, "2024-01-03")}
            << QStringList{"d", "e", "f", "c", "virtual_receipt_c", "a", "b"};
        // y and z are apart in the input with w and x between them, yet they end up together in
        // their input order, so the sort has to be stable.
        QTest::newRow("a list in no order is sorted the same way")
            << int(Side::Clients)
            << QList<PublishingTransaction>{move("y", "c1", "فاتورة مبيعات", 20, "2024-02-01 09:00", true),
                                            move("x", "c1", "فاتورة مبيعات", 10, "2024-01-01 09:00"),
                                            move("w", "c2", "فاتورة مبيعات", 10, "2024-03-01 09:00"),
                                            move("z", "c2", "مرتجع مبيعات", 5, "2024-02-01 09:00")}
            << QStringList{"w", "y", "virtual_receipt_y", "z", "x"};
    }
    void rowsShownAndTheirOrder()
    {
        QFETCH(int, side);
        QFETCH(QList<PublishingTransaction>, moves);
        QFETCH(QStringList, ids);
        const Side s = Side(side);
        // The list of parties must match the side, as buildRows keeps the moves of the parties it
        // is given.
        QCOMPARE(idsOf(buildRows(s, moves, s == Side::Clients ? clients : suppliers, {})), ids);
    }

    void filters_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QStringList>("ids");
        using D = QDate;
        // The row "bad" has the date 01/02/2024, which does not start with a year as the others
        // do. It comes after all the readable dates.
        QTest::newRow("none") << Filter{} << QStringList{"d", "c", "b", "a", "bad"};
        QTest::newRow("party") << Filter{.partyId = QStringLiteral("c2")} << QStringList{"c"};
        // Each bound applies alone on both screens, both chosen days included.
        QTest::newRow("from alone") << Filter{.period = {D(2024, 3, 1), std::nullopt}} << QStringList{"d", "c", "bad"};
        // b is dated 2024-02-01 10:00 and still falls within a period ending on that day, so the
        // time of day is ignored. "bad" stays too: a date that cannot be read is not filtered out
        // by a bound.
        QTest::newRow("to alone") << Filter{.period = {std::nullopt, D(2024, 2, 1)}} << QStringList{"b", "a", "bad"};
        // a lies before the first day and d after the last one; b and c lie exactly on the bounds
        // and stay.
        QTest::newRow("both days included")
            << Filter{.period = {D(2024, 2, 1), D(2024, 3, 1)}} << QStringList{"c", "b", "bad"};
        // b names the pound, while a, c and "bad" have no currency at all; the four count as one
        // currency and d, in dollars, is left out.
        QTest::newRow("pounds take rows without a currency")
            << Filter{.currency = QStringLiteral("ج.م")} << QStringList{"c", "b", "a", "bad"};
        QTest::newRow("a foreign currency") << Filter{.currency = QStringLiteral("USD")} << QStringList{"d"};
        // This text is the choice for all currencies, not the name of one, so it must act like no
        // filter instead of matching nothing.
        QTest::newRow("all") << Filter{.currency = QStringLiteral("الكل")} << QStringList{"d", "c", "b", "a", "bad"};
    }
    void filters()
    {
        QFETCH(Filter, filter);
        QFETCH(QStringList, ids);
        const QString sale = QStringLiteral("فاتورة مبيعات");
        const QList<PublishingTransaction> moves{
            move("a", "c1", sale, 1, "2024-01-15 10:00"),
            move("b", "c1", sale, 1, "2024-02-01 10:00", false, QStringLiteral("ج.م")),
            move("c", "c2", sale, 1, "2024-03-01"),
            move("d", "c1", sale, 1, "2024-04-01", false, QStringLiteral("USD")),
            move("bad", "c1", sale, 1, "01/02/2024"),
        };
        QCOMPARE(idsOf(buildRows(Side::Clients, moves, clients, filter)), ids);
    }

    // A chosen currency keeps a cash invoice's settlement row with its invoice, and the rows
    // keep the places they had among all the rows.
    void currencyKeepsSettlementsAndPlaces()
    {
        const QString sale = QStringLiteral("فاتورة مبيعات");
        const QList<PublishingTransaction> moves{
            move("a", "c1", sale, 1, "2024-01-01", true, QStringLiteral("USD")),
            move("b", "c1", sale, 2, "2024-01-01", true),
            move("c", "c2", sale, 3, "2024-01-01", false, QStringLiteral("USD")),
            move("d", "c2", sale, 4, "2024-01-02", true, QStringLiteral("USD")),
        };
        const QList<Row> all = buildRows(Side::Clients, moves, clients, {});
        QCOMPARE(idsOf(all),
                 (QStringList{"d", "virtual_receipt_d", "a", "virtual_receipt_a", "b", "virtual_receipt_b", "c"}));
        const QList<Row> dollars = buildRows(Side::Clients, moves, clients, Filter{.currency = QStringLiteral("USD")});
        QList<Row> expected = all;
        // A row without a currency differs from "USD" and is removed. The receipts of a and d stay
        // only if they carry their invoice's currency.
        expected.removeIf([](const Row &r) { return r.currencyName != QStringLiteral("USD"); });
        // Compares whole rows, not just ids: filtering while building must give the same result as
        // filtering the full list afterwards.
        QCOMPARE(dollars, expected);
        QCOMPARE(idsOf(dollars), (QStringList{"d", "virtual_receipt_d", "a", "virtual_receipt_a", "c"}));
    }

    void debitOrCredit_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("debit");
        // The amount is negative on purpose: for these kinds the type alone makes the row a debit.
        for (const char *t : {"فاتورة مبيعات", "مرتجع مشتريات", "مردود مشتريات", "صرف"})
            QTest::newRow(t) << QString::fromUtf8(t) << -5.0 << true;
        // The mirror case: a positive amount does not turn these kinds into debits.
        for (const char *t : {"فاتورة مشتريات", "مرتجع مبيعات", "مردود مبيعات", "قبض"})
            QTest::newRow(t) << QString::fromUtf8(t) << 5.0 << false;
        // A kind in neither list goes by its sign: below zero is a credit, zero or more a debit.
        QTest::newRow("other kind, negative") << QStringLiteral("تسوية") << -1.0 << false;
        QTest::newRow("other kind, zero") << QStringLiteral("تسوية") << 0.0 << true;
        // A comparison with NaN is false, so a test for zero or more puts this row on the credit
        // side; a test for "not below zero" would make it a debit.
        QTest::newRow("other kind, not a number") << QStringLiteral("تسوية") << qQNaN() << false;
    }
    void debitOrCredit()
    {
        QFETCH(QString, type);
        QFETCH(double, amount);
        QFETCH(bool, debit);
        QCOMPARE(isDebit(type, amount), debit);
    }

    void totalsPerCurrencyInOrderOfAppearance()
    {
        QList<Row> rows{
            {.type = QStringLiteral("فاتورة مبيعات"), .amount = 1000, .currencyName = QStringLiteral("USD")},
            {.type = QStringLiteral("فاتورة مبيعات"), .amount = 300},
            {.type = QStringLiteral("قبض"), .amount = 1500},
            {.type = QStringLiteral("قبض"), .amount = 400, .currencyName = QStringLiteral("USD")},
        };
        // Dollars come first because the first row is in dollars. The two rows without a currency
        // are gathered under the pound: 300 debit and 1500 credit.
        const QList<CurrencyTotals> expected{{QStringLiteral("USD"), {1000, 400}},
                                             {QStringLiteral("ج.م"), {300, 1500}}};
        QCOMPARE(totalsByCurrency(rows), expected);
        // The plain totals ignore currency: 1000 + 300 = 1300 debit and 1500 + 400 = 1900 credit.
        QCOMPARE(totals(rows), (Totals{1300, 1900}));
    }

    // What the printout is handed: the rows as shown, their parties' names and the cards'
    // totals (magnitudes; a kind of neither list counted by its sign).
    void statementOfTheShownRows()
    {
        const QList<Row> rows{
            {.clientId = QStringLiteral("c1"), .type = QStringLiteral("فاتورة مبيعات"), .amount = 500},
            {.clientId = QStringLiteral("c2"),
             .type = QStringLiteral("قبض"),
             .amount = 200,
             .currencyName = QStringLiteral("USD")},
            {.clientId = QStringLiteral("c2"),
             .type = QStringLiteral("فاتورة مبيعات"),
             .amount = 300,
             .currencyName = QStringLiteral("USD")},
            {.clientId = QStringLiteral("gone"),
             .type = QStringLiteral("صرف"),
             .amount = -20,
             .currencyName = QStringLiteral("ج.م")},
            {.clientId = QStringLiteral("c2"),
             .type = QStringLiteral("مردود مبيعات"),
             .amount = 70,
             .currencyName = QStringLiteral("USD")},
        };
        const Statement s = statement(Side::Clients, rows, clients);
        QCOMPARE(s.rows, rows);
        // Names run parallel to the rows, so a party repeats as often as its rows do, and the id
        // "gone" gets the text for an unknown party.
        QCOMPARE(s.partyNames, (QStringList{"مكتبة النور", "دار الفجر", "دار الفجر", "غير معروف", "دار الفجر"}));
        // Pounds: 500 from the first row plus the magnitude of -20 gives 520 debit. Dollars: 300
        // debit, and 200 + 70 = 270 credit.
        const QList<CurrencyTotals> byCurrency{{QStringLiteral("ج.م"), {520, 0}}, {QStringLiteral("USD"), {300, 270}}};
        QCOMPARE(s.byCurrency, byCurrency);
        QCOMPARE(s.currencies(), (QStringList{"ج.م", "USD"}));
        // The sum over both currencies: 520 + 300 = 820 debit and 0 + 270 = 270 credit.
        QCOMPARE(s.totals, (Totals{820, 270}));
        // Without rows there are no currencies; the pound is not added as a default here.
        QCOMPARE(statement(Side::Clients, {}, clients).currencies(), QStringList());
    }

    // Each row's party name, from a lookup built once per statement: the same names as the
    // walk over the parties gives, the first party of an id winning.
    void partyNamesOfTheRows_data()
    {
        QTest::addColumn<QList<PublishingClient>>("parties");
        QTest::addColumn<QStringList>("rowParties");
        QTest::addColumn<QStringList>("expected");
        const QString unknown = QStringLiteral("غير معروف");
        QTest::newRow("no parties") << QList<PublishingClient>{} << QStringList{"c1", ""}
                                    << QStringList{unknown, unknown};
        QTest::newRow("known, unknown and empty ids")
            << clients << QStringList{"c2", "c1", "x", "", "c2"}
            << QStringList{"دار الفجر", "مكتبة النور", unknown, unknown, "دار الفجر"};
        QTest::newRow("an id twice: the first party")
            << QList<PublishingClient>{party(QStringLiteral("c1"), QStringLiteral("الأول")),
                                       party(QStringLiteral("c2"), QStringLiteral("دار الفجر")),
                                       party(QStringLiteral("c1"), QStringLiteral("الثاني"))}
            << QStringList{"c1", "c2", "c1"} << QStringList{"الأول", "دار الفجر", "الأول"};
        // A known party with an empty name keeps that empty name; the unknown text is for ids that
        // are not found.
        QTest::newRow("a party without a name") << QList<PublishingClient>{party(QStringLiteral("c1"), QString())}
                                                << QStringList{"c1"} << QStringList{QString()};
        QList<PublishingClient> many;
        QStringList ids, names;
        for (int i = 0; i < 3000; ++i)
            many << party(QStringLiteral("p%1").arg(i), QStringLiteral("طرف %1").arg(i));
        for (int i = 0; i < 5000; ++i) {
            // 7919 and 3100 share no factor, so the first 3100 rows visit every id from p0 to
            // p3099 once in scattered order. For i = 1 the id is p1719; ids from p3000 on have no
            // party.
            const int p = (i * 7919) % 3100; // some ids past the parties
            ids << QStringLiteral("p%1").arg(p);
            names << (p < 3000 ? QStringLiteral("طرف %1").arg(p) : unknown);
        }
        QTest::newRow("thousands of rows and parties") << many << ids << names;
    }

    void partyNamesOfTheRows()
    {
        QFETCH(QList<PublishingClient>, parties);
        QFETCH(QStringList, rowParties);
        QFETCH(QStringList, expected);
        QList<Row> rows;
        for (const QString &id : rowParties)
            rows.append({.clientId = id, .type = QStringLiteral("فاتورة مبيعات"), .amount = 1});
        const Statement s = statement(Side::Clients, rows, parties);
        QCOMPARE(s.rows, rows);
        QCOMPARE(s.partyNames, expected);
        const PartyNames names = partyNames(parties);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Both forms of partyName have to agree for each row: the one that uses the prepared
            // lookup and the one that takes the list of parties.
            QCOMPARE(partyName(rowParties.at(i), names), expected.at(i));
            QCOMPARE(partyName(rowParties.at(i), parties), expected.at(i));
        }
    }

    // Totals carry the currency of the rows they add up; with no rows, the one chosen.
    void totalsCurrency_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<std::optional<QString>>("chosen");
        QTest::addColumn<QString>("label");
        // A typed empty optional is needed here, since streaming std::nullopt itself would not
        // match the column's type.
        const std::optional<QString> none;
        QTest::newRow("all dollars, nothing chosen") << QStringList{"USD"} << none << "USD";
        // The choice of all currencies is not a label for a sum, so the currency of the rows is
        // used.
        QTest::newRow("all dollars, all chosen")
            << QStringList{"USD"} << std::optional<QString>(allCurrencies) << "USD";
        QTest::newRow("dollars chosen") << QStringList{"USD"} << std::optional<QString>("USD") << "USD";
        QTest::newRow("pounds") << QStringList{pounds} << none << pounds;
        QTest::newRow("no rows, nothing chosen") << QStringList{} << none << pounds;
        // With neither rows nor a single chosen currency to go by, the label falls back to the
        // pound.
        QTest::newRow("no rows, all chosen") << QStringList{} << std::optional<QString>(allCurrencies) << pounds;
        QTest::newRow("no rows, euros chosen") << QStringList{} << std::optional<QString>("EUR") << "EUR";
    }
    void totalsCurrency()
    {
        QFETCH(QStringList, rows);
        QFETCH(std::optional<QString>, chosen);
        QFETCH(QString, label);
        // The namespace must be written out: inside the class the plain name finds this slot,
        // which hides the function.
        QCOMPARE(PartyStatement::totalsCurrency(rows, chosen), label);
    }

    void cardFigures_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("text");
        // The signed form of the accounting screens: a left-to-right isolate holds the minus
        // in front of the digits in right-to-left text.
        QTest::newRow("client keeps the sign")
            << int(Side::Clients) << -1200.0 << QStringLiteral("\u2066-1200\u2069 ج.م");
        // The same balance of -1200 loses its minus on the supplier side, and with it the isolate.
        QTest::newRow("supplier shows the magnitude") << int(Side::Suppliers) << -1200.0 << QStringLiteral("1200 ج.م");
        // The cards show whole units. 2.5 is an exact tie, so rounding halves to even would give
        // 2.
        QTest::newRow("rounded half away from zero") << int(Side::Clients) << 2.5 << QStringLiteral("3 ج.م");
    }
    void cardFigures()
    {
        QFETCH(int, side);
        QFETCH(double, balance);
        QFETCH(QString, text);
        QCOMPARE(balanceFigure(Side(side), balance, QStringLiteral("ج.م")), text);
    }

    // A row's amount (either side's statement) and the treasury's and bank's totals: a
    // negative one in the signed form, a figure that rounds to zero unsigned.
    void figuresKeepTheirSign()
    {
        QCOMPARE(figure(-50.4, QStringLiteral("ج.م")), QStringLiteral("\u2066-50\u2069 ج.م"));
        // The sign is decided after rounding: -0.4 writes as 0, so it gets neither a minus nor an
        // isolate.
        QCOMPARE(figure(-0.4, QStringLiteral("USD")), QStringLiteral("0 USD"));
        QCOMPARE(figure(50.5, QStringLiteral("ج.م")), QStringLiteral("51 ج.م"));
    }

    void choicesNamesAndCashBox()
    {
        // The missing currency and the named pound become one entry, and the repeated dollar is
        // listed once. The choice for all currencies comes first.
        QCOMPARE(currencyChoices({std::nullopt, QStringLiteral("USD"), QStringLiteral("ج.م"), QStringLiteral("USD"),
                                  QStringLiteral("EUR")}),
                 (QStringList{"الكل", "ج.م", "USD", "EUR"}));
        QCOMPARE(partyName(QStringLiteral("c2"), clients), QStringLiteral("دار الفجر"));
        QCOMPARE(partyName(QStringLiteral("nobody"), clients), QStringLiteral("غير معروف"));
        Row cash{.id = QStringLiteral("inv1"), .isCash = true};
        // The row is cash and its id is in the set of invoices paid through the bank, so the bank
        // is named.
        QCOMPARE(cashBox(cash, {QStringLiteral("inv1")}), QStringLiteral("(بنك)"));
        // A cash return matches no invoice: the treasury's.
        QCOMPARE(cashBox(cash, {}), QStringLiteral("(خزينة)"));
        // A settlement row is not cash, so it names no box, even though the invoice it settles is
        // in the set.
        QCOMPARE(cashBox(Row{.id = QStringLiteral("virtual_receipt_inv1")}, {QStringLiteral("inv1")}), QString());
        PublishingSalesInvoice bank, treasury;
        bank.id = QStringLiteral("inv1");
        bank.paymentSource = QStringLiteral("bank");
        treasury.id = QStringLiteral("inv2");
        treasury.paymentSource = QStringLiteral("treasury");
        // The invoice whose payment source is the treasury is left out. A set like this one is
        // what cashBox takes as its second argument.
        QCOMPARE(bankPaidInvoiceIds(QList<PublishingSalesInvoice>{bank, treasury}), QSet<QString>{"inv1"});
        // The tone is a rule of its own and does not follow debit and credit: a sales return is a
        // credit like a receipt, yet it is neutral while the receipt is red.
        QCOMPARE(typeTone(QStringLiteral("صرف")), Tone::Green);
        QCOMPARE(typeTone(QStringLiteral("قبض")), Tone::Red);
        QCOMPARE(typeTone(QStringLiteral("مردود مبيعات")), Tone::Neutral);
    }
};

// As in the other tests, the moc output is included after the class because Q_OBJECT is used in a
// .cpp file.
PUBLISHING_TEST(PartyStatementTest)
#include "party_statement_test.moc"
