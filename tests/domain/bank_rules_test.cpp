// The bank screen's rules: operation labels (screen and print), the party filter, the
// period, currencies and totals, the cells, and the movement dialog's state and save.
#include "domain/bank_statement.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>

using namespace BankStatement;

// Runs the rules of BankStatement over rows built in memory: labels, filter, totals, cell texts
// and the movement dialog. The metatype lets a Filter travel as a column of a Qt Test table. The
// clients and suppliers below are shared by the filter and dialog cases, and their names clash on
// purpose of the matching rules. In the dialog cases initialState fills a DialogState, chooseParty
// or a direct write changes it, and movementOf turns it into a Movement, or into nothing when the
// amount is refused.
Q_DECLARE_METATYPE(BankStatement::Filter)

namespace {
// Debit is money into the bank and credit money out, as the deposit and withdrawal cells below
// show. The default day is the one the "start alone" filter begins on.
BankStatementRow row(const QString &id, double debit, double credit,
                     const QString &date = QStringLiteral("2024-05-10 09:15"))
{
    BankStatementRow r;
    r.referenceId = id;
    r.debit = debit;
    r.credit = credit;
    r.date = date;
    return r;
}

using TestSupport::Records::party;

// The type defaults to expense, so a case names it only where the kind of account matters.
Account account(const QString &id, const QString &code, const QString &name, AccountType type = AccountType::expense)
{
    Account a;
    a.id = id;
    a.code = code;
    a.name = name;
    a.type = type;
    return a;
}

// "Nour" is client c1, the beginning of client c2's name and the full name of supplier s2.
// Matching on part of a name, or on a name without its id, would mix them up in the filter cases.
const QList<PublishingClient> clients{party(QStringLiteral("c1"), QStringLiteral("Nour")),
                                      party(QStringLiteral("c2"), QStringLiteral("Nour Books"))};
const QList<PublishingClient> suppliers{party(QStringLiteral("s1"), QStringLiteral("مطبعة الأمل")),
                                        party(QStringLiteral("s2"), QStringLiteral("Nour"))};
} // namespace

class BankRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void operationLabels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("printed");
        // A null code has a label of its own, while an unknown code further down is shown as it
        // is.
        QTest::newRow("absent") << QString() << "غير معروف"
                                << "غير معروف";
        QTest::newRow("sales") << "publishing_invoice"
                               << "مبيعات"
                               << "مبيعات";
        // Screen and print word the same operation differently, so each has its own column and
        // function.
        QTest::newRow("client refund") << "client_refund"
                                       << "سحب بنكى (رد لعميل)"
                                       << "رد لعميل";
        QTest::newRow("supplier refund") << "supplier_refund"
                                         << "تحصيل من مورد (رد لنا)"
                                         << "رد من مورد";
        // The two texts differ only in the last letter, ى on the screen and ي in print; making
        // them alike would break this case.
        QTest::newRow("bank revenue") << "bank_revenue"
                                      << "ايراد بنكى"
                                      << "ايراد بنكي";
        QTest::newRow("bank expense") << "bank_expense"
                                      << "سحب بنكى"
                                      << "سحب بنكي";
        QTest::newRow("unknown code") << "odd_code"
                                      << "odd_code"
                                      << "odd_code";
    }
    void operationLabels()
    {
        QFETCH(QString, code);
        QFETCH(QString, screen);
        QFETCH(QString, printed);
        QCOMPARE(typeLabel(code), screen);
        QCOMPARE(printedTypeLabel(code), printed);
    }

    void filters_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QStringList>("ids");
        using D = QDate;
        // An empty filter lets all seven rows through; the list also fixes the order the other
        // cases follow.
        QTest::newRow("none") << Filter{} << QStringList{"named", "books", "memo", "onlyname", "usd", "bad", "twin"};
        // Rows dated May 10 stay, and usd of April 30 drops out. The row "bad", whose date cannot
        // be read, is kept by a period.
        QTest::newRow("start alone, that day kept") << Filter{.period = {D(2024, 5, 10), std::nullopt}}
                                                    << QStringList{"named", "books", "memo", "onlyname", "bad", "twin"};
        // Of the readable dates only April 30 comes before the end; "bad" stays here as well.
        QTest::newRow("end alone, that day kept")
            << Filter{.period = {std::nullopt, D(2024, 5, 1)}} << QStringList{"usd", "bad"};
        // A posting of "Nour Books" does not pass for "Nour", nor one of the supplier also
        // named "Nour"; a general posting whose memo names the client does; a name only in
        // the party column of a general posting not.
        QTest::newRow("client") << Filter{.clientId = QStringLiteral("c1")} << QStringList{"named", "memo"};
        // A chosen client that is no longer in the list matches nothing; the filter is not
        // ignored.
        QTest::newRow("client gone") << Filter{.clientId = QStringLiteral("zz")} << QStringList{};
        QTest::newRow("supplier") << Filter{.supplierId = QStringLiteral("s1")} << QStringList{"usd"};
        // Rows without a currency name count as pounds, so only the dollar row is left out.
        QTest::newRow("pounds") << Filter{.currency = QStringLiteral("ج.م")}
                                << QStringList{"named", "books", "memo", "onlyname", "bad", "twin"};
        QTest::newRow("dollars") << Filter{.currency = QStringLiteral("USD")} << QStringList{"usd"};
    }
    void filters()
    {
        QFETCH(Filter, filter);
        QFETCH(QStringList, ids);
        BankStatementRow named = row("named", 100, 0);
        named.clientName = QStringLiteral("Nour");
        named.offsetAccountName = QStringLiteral("Nour");
        BankStatementRow books = row("books", 100, 0);
        books.clientName = QStringLiteral("Nour Books");
        books.offsetAccountName = QStringLiteral("Nour Books");
        // This row has no party id. Its memo holds "nour" in small letters, so the search for the
        // client's name ignores case.
        BankStatementRow memo = row("memo", 0, 50, "2024-05-12");
        memo.memo = QStringLiteral("تحويل إلى nour");
        BankStatementRow onlyName = row("onlyname", 0, 50, "2024-05-12");
        onlyName.offsetAccountName = QStringLiteral("مصروفات عامة");
        onlyName.accountIdentity = QStringLiteral("misc");
        BankStatementRow usd = row("usd", 0, 480, "2024-04-30");
        usd.clientName = QStringLiteral("مطبعة الأمل");
        usd.currencyName = QStringLiteral("USD");
        usd.currencyAmount = 10;
        named.clientId = QStringLiteral("c1");
        books.clientId = QStringLiteral("c2");
        usd.clientId = QStringLiteral("s1");
        // Named exactly like client c1 but carrying the id of supplier s2, so the filter for c1
        // must leave it out.
        BankStatementRow twin = row("twin", 0, 30);
        twin.clientName = QStringLiteral("Nour");
        twin.clientId = QStringLiteral("s2");
        twin.offsetAccountName = QStringLiteral("Nour");
        twin.accountIdentity = QStringLiteral("supplier");
        // The order here is the order of the expected ids, since the loop below keeps it.
        const QList<BankStatementRow> rows{named, books, memo, onlyName, usd, row("bad", 1, 0, "??"), twin};
        QStringList shown;
        for (const BankStatementRow &r : rows)
            if (isShown(r, filter, clients, suppliers)) shown << r.referenceId;
        QCOMPARE(shown, ids);
    }

    void totalsAndCells()
    {
        BankStatementRow usd = row("u", 480, 0);
        usd.currencyName = QStringLiteral("USD");
        usd.currencyAmount = 10;
        const QList<BankStatementRow> rows{usd, row("w", 0, 250), row("d", 100, 0)};
        // Deposits are 480 + 100 = 580 and withdrawals 250. No currency and the "الكل" choice give
        // the same sums, all in pounds.
        QCOMPARE(totals(rows, std::nullopt), (Totals{580, 250}));
        QCOMPARE(totals(rows, QStringLiteral("الكل")), (Totals{580, 250}));
        // With a currency chosen a foreign posting counts in its own currency.
        QCOMPARE(totals(rows, QStringLiteral("USD")), (Totals{110, 250}));
        // 580 in less 250 out.
        QCOMPARE(poundTotals(rows).balance(), 330.0);
        // The row shows the pounds its totals add beside its own currency.
        QCOMPARE(depositText(usd), QStringLiteral("10 USD (480 ج.م)"));
        // A row with nothing on that side shows a dash, not a zero.
        QCOMPARE(withdrawalText(usd), QStringLiteral("-"));
        // Cells show whole pounds, with a half going up: 250.5 becomes 251.
        QCOMPARE(withdrawalText(row("w", 0, 250.5)), QStringLiteral("251"));
        // The choice for everything comes first, then pounds, though the dollar row leads the
        // list; two pound rows give one entry.
        QCOMPARE(currencyChoices(rows), (QStringList{"الكل", "ج.م", "USD"}));
        BankStatementRow text = row("t", 1, 0);
        // The entry label stands in only while the memo is empty; once set below, the memo takes
        // its place.
        text.entryLabel = QStringLiteral("قيد");
        QCOMPARE(statementText(text), QStringLiteral("قيد"));
        text.memo = QStringLiteral("مذكرة");
        QCOMPARE(statementText(text), QStringLiteral("مذكرة"));
        // The row has no account name, so a fixed text fills the cell.
        QCOMPARE(accountText(text), QStringLiteral("غير محدد"));
    }

    void partyColumn_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        // The tone travels as an int, so PartyTone needs no metatype of its own.
        QTest::addColumn<int>("tone");
        QTest::newRow("client") << "client"
                                << ""
                                << ""
                                << "Nour" << int(PartyTone::Client);
        // Text and tone are decided apart: the identity "misc" gives the general text, while the
        // operation code still gives the supplier tone.
        QTest::newRow("supplier by code") << "misc"
                                          << "supplier_payment"
                                          << ""
                                          << "معاملة عامة" << int(PartyTone::Supplier);
        // With identity and code both empty, the entry label alone decides the tone.
        QTest::newRow("client by label") << ""
                                         << ""
                                         << "تحصيل من عميل"
                                         << "معاملة عامة" << int(PartyTone::Client);
        QTest::newRow("general") << "expense"
                                 << "bank_expense"
                                 << ""
                                 << "معاملة عامة" << int(PartyTone::General);
    }
    void partyColumn()
    {
        QFETCH(QString, identity);
        QFETCH(QString, code);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(int, tone);
        BankStatementRow r = row("x", 1, 0);
        r.accountIdentity = identity;
        r.referenceType = code;
        r.entryLabel = label;
        // Set in every case, so the general text comes from the identity and not from a missing
        // name.
        r.clientName = QStringLiteral("Nour");
        QCOMPARE(partyText(r), text);
        QCOMPARE(int(partyTone(r)), tone);
    }

    void expenseAccountsNeedKindAndCode()
    {
        // Each refused account fails one test only: "b" is an expense with code 5101, and "c" has
        // a 61 code like "a" but is an asset.
        const QList<Account> all{account("a", "6101", "رواتب"), account("b", "5101", "تكلفة"),
                                 account("c", "6102", "إيجار", AccountType::asset), account("d", "6201", "كهرباء")};
        const QList<Account> offered = expenseAccounts(all);
        // Checked first because a failed QCOMPARE leaves the slot, so at(1) is not reached on a
        // shorter list.
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered.at(0).id, QStringLiteral("a"));
        QCOMPARE(offered.at(1).id, QStringLiteral("d"));
    }

    void dialogStateOfAnEditedRow()
    {
        BankStatementRow r = row("bank_1", 0, 300, "2024-05-10 09:15");
        r.accountIdentity = QStringLiteral("supplier");
        r.offsetAccountName = QStringLiteral("مطبعة الأمل");
        r.statement = QStringLiteral("سداد");
        // The row's own values win over the defaults: its day, May 10, is taken and not the June 1
        // passed in. The supplier is found by the name of the other account, as clientName is
        // still empty.
        DialogState s = initialState(false, r, QDate(2024, 6, 1), clients, suppliers, {});
        QCOMPARE(int(s.party), int(Party::Supplier));
        QCOMPARE(s.chosenParty->id, QStringLiteral("s1"));
        QCOMPARE(s.amountText, QStringLiteral("300"));
        QCOMPARE(s.day, QDate(2024, 5, 10));
        // Saving at 14:40 keeps the day and takes the time.
        const Movement m = *movementOf(s, QTime(14, 40));
        QCOMPARE(m.date, QStringLiteral("2024-05-10 14:40"));
        // A supplier's id travels in clientId too; accountIdentity tells which kind of party it
        // is.
        QCOMPARE(m.clientId, std::optional<QString>(QStringLiteral("s1")));
        QCOMPARE(m.accountIdentity, QStringLiteral("supplier"));

        // The other account renamed since: the party named on the row is kept.
        r.offsetAccountName = QStringLiteral("حساب قديم");
        r.clientName = QStringLiteral("مطبعة الأمل");
        QCOMPARE(initialState(false, r, QDate(2024, 6, 1), clients, suppliers, {}).chosenParty->id,
                 QStringLiteral("s1"));
        // No known party at all: the party kind set, nobody chosen, no id sent.
        r.clientName.clear();
        s = initialState(false, r, QDate(2024, 6, 1), clients, suppliers, {});
        QVERIFY(!s.chosenParty);
        // The movement is still made, because the amount of 300 is valid; only the party is left
        // out.
        QVERIFY(!movementOf(s, QTime(8, 0))->clientId);

        BankStatementRow expense = row("bank_2", 0, 75);
        expense.accountIdentity = QStringLiteral("expense");
        expense.offsetAccountName = QStringLiteral("كهرباء");
        const QList<Account> offered{account("d", "6201", "كهرباء")};
        // For an expense the name of the other account is looked up among the offered accounts. An
        // empty date will do here, as the row brings its own.
        QCOMPARE(initialState(false, expense, {}, clients, suppliers, offered).chosenAccount->id, QStringLiteral("d"));
    }

    // A refused amount yields no movement at all, not one with an amount of zero.
    void savingTheDialog_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("saved");
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("negative") << "-3" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("number") << "120" << true;
    }
    void savingTheDialog()
    {
        QFETCH(QString, amount);
        QFETCH(bool, saved);
        // A new deposit: true sets the direction, and no row is given, so the fields start from
        // their defaults.
        DialogState s = initialState(true, std::nullopt, QDate(2024, 5, 10), clients, suppliers, {});
        s.amountText = amount;
        const std::optional<Movement> m = movementOf(s, QTime(9, 5));
        QCOMPARE(m.has_value(), saved);
        // The refused cases end here, as there is no movement to look into.
        if (!m) return;
        // No statement was typed, so the standard text for a bank deposit is sent.
        QCOMPARE(m->statement, QStringLiteral("إيداع بنكي"));
        // A general deposit goes out as "misc", while a general withdrawal is "expense", as the
        // next test shows.
        QCOMPARE(m->accountIdentity, QStringLiteral("misc"));
        QVERIFY(m->isRevenue);
        QCOMPARE(m->date, QStringLiteral("2024-05-10 09:05"));
    }

    void partyChoiceKeepsTheAccount()
    {
        DialogState s = initialState(false, std::nullopt, QDate(2024, 5, 10), clients, suppliers, {});
        // The account is chosen before the party kind, to show that chooseParty leaves it alone
        // and the movement then carries both ids.
        s.chosenAccount = account("d", "6201", "كهرباء");
        chooseParty(s, Party::Client);
        QCOMPARE(s.accountIdentity, QStringLiteral("client"));
        s.chosenParty = clients.at(0);
        // Without an amount above zero movementOf returns nothing, and the dereference below would
        // be undefined.
        s.amountText = QStringLiteral("10");
        const Movement m = *movementOf(s, QTime(10, 0));
        QCOMPARE(m.accountId, std::optional<QString>(QStringLiteral("d")));
        QCOMPARE(m.clientId, std::optional<QString>(QStringLiteral("c1")));
        // Going back to general drops the chosen party, so its id cannot slip into a later save.
        chooseParty(s, Party::General);
        QCOMPARE(s.accountIdentity, QStringLiteral("expense"));
        QVERIFY(!s.chosenParty);
        // The first argument is the direction: true words a collection from the party, false a
        // payment to it.
        QCOMPARE(partyPhrase(true, Party::Client, "Nour"), QStringLiteral("تحصيل بنكي من Nour"));
        QCOMPARE(partyPhrase(false, Party::Supplier, "X"), QStringLiteral("سداد بنكي إلى X"));
    }
};

PUBLISHING_TEST(BankRulesTest)
#include "bank_rules_test.moc"
