// The house treasury's rules: the lock, the party kind and its text, income and expense,
// the period with single bounds, the party filter by id (names only for movements without a
// party), currencies, totals per currency, and what the movement dialog saves.
#include "domain/house_treasury.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>

using namespace HouseTreasury;

// Runs the treasury's rules on small movements built in place and compares the outcome with
// expected ids, texts and sums. movement() and withParty() make the input, and the constant client
// and supplier lists are the directory in which a movement's party is looked up. The tests go from
// single movements to filtered and totalled lists, and then to movementOf, which turns dialog
// input into a movement to save. Filter is declared as a metatype so that it can be a column of
// test data.
Q_DECLARE_METATYPE(HouseTreasury::Filter)

namespace {
// Fills just four fields, leaving account, party, currency and description as the type sets them.
// The default day, 10 May 2024, is what the period filters below count on.
HouseTransaction movement(const QString &id, const QString &type, double amount,
                          const QString &date = QStringLiteral("2024-05-10 09:15"))
{
    HouseTransaction m;
    m.id = id;
    m.type = type;
    m.amount = amount;
    m.date = date;
    return m;
}

// Works on its own copy, so one base movement can serve several rows. The name is optional because
// a missing name and an empty one lead to different party kinds.
HouseTransaction withParty(HouseTransaction m, const QString &id, std::optional<QString> name)
{
    m.clientId = id;
    m.clientName = std::move(name);
    return m;
}

using TestSupport::Records::party;

// One name is the beginning of the other, so a filter that compared names by their start would mix
// up the two clients.
const QList<PublishingClient> clients{party(QStringLiteral("c1"), QStringLiteral("Nour")),
                                      party(QStringLiteral("c2"), QStringLiteral("Nour Books"))};
const QList<PublishingClient> suppliers{party(QStringLiteral("s1"), QStringLiteral("مطبعة الأمل"))};
} // namespace

class HouseTreasuryTest : public QObject
{
    Q_OBJECT
private slots:
    void lockedRows_data()
    {
        QTest::addColumn<HouseTransaction>("m");
        QTest::addColumn<bool>("locked");
        HouseTransaction withAccount = movement(QStringLiteral("a"), incomeType, 1);
        withAccount.accountId = QStringLiteral("acc_6101");
        HouseTransaction emptyAccount = movement(QStringLiteral("b"), incomeType, 1);
        // The optional now holds an empty text, which is not the same as holding nothing. Presence
        // alone locks the row.
        emptyAccount.accountId = QString();
        QTest::newRow("account present") << withAccount << true;
        QTest::newRow("account present though empty") << emptyAccount << true;
        // Neither this movement nor the next has an account, so the id alone decides: house_9 is
        // locked and 6f1c is not.
        QTest::newRow("from the server") << movement(QStringLiteral("house_9"), incomeType, 1) << true;
        QTest::newRow("entered here") << movement(QStringLiteral("6f1c"), incomeType, 1) << false;
    }
    void lockedRows()
    {
        QFETCH(HouseTransaction, m);
        QFETCH(bool, locked);
        QCOMPARE(isLocked(m), locked);
    }

    void partyKindAndText_data()
    {
        QTest::addColumn<HouseTransaction>("m");
        // The kind travels as an int, so the enum itself need not be a column type; the test
        // converts the result the same way.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const HouseTransaction base = movement(QStringLiteral("x"), expenseType, 5);
        QTest::newRow("supplier with name") << withParty(base, "s1", QStringLiteral("مطبعة الأمل"))
                                            << int(PartyKind::Supplier) << QStringLiteral("مطبعة الأمل");
        // An empty name still leaves the movement with its supplier, and the text falls back to
        // the general word for one.
        QTest::newRow("supplier with empty name")
            << withParty(base, "s1", QString()) << int(PartyKind::Supplier) << QStringLiteral("مورد");
        // The id c1 is in the client list, yet without a name the movement counts as general.
        // Compare the next row, where an empty name is enough to make it a client.
        QTest::newRow("known client without a name")
            << withParty(base, "c1", std::nullopt) << int(PartyKind::General) << QStringLiteral("معاملة عامة");
        QTest::newRow("client with empty name")
            << withParty(base, "c1", QString()) << int(PartyKind::Client) << QStringLiteral("عميل");
        // An id found in neither list makes the movement general, and its stored name X is not
        // shown.
        QTest::newRow("unknown party") << withParty(base, "zz", QStringLiteral("X")) << int(PartyKind::General)
                                       << QStringLiteral("معاملة عامة");
    }
    void partyKindAndText()
    {
        QFETCH(HouseTransaction, m);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const PartyKind k = partyKind(m, clients, suppliers);
        QCOMPARE(int(k), kind);
        QCOMPARE(partyText(m, k), text);
    }

    void otherTypesCountAsExpense()
    {
        // A type that is not income is labelled and booked as an expense, with its 70 on the
        // credit side. The statement text still shows the type itself, as there is no description.
        const HouseTransaction odd = movement(QStringLiteral("o"), QStringLiteral("تسوية"), 70);
        QCOMPARE(typeLabel(odd), QStringLiteral("مصروف خزينة"));
        QCOMPARE(debitOf(odd), 0.0);
        QCOMPARE(creditOf(odd), 70.0);
        QCOMPARE(statementText(odd), QStringLiteral("تسوية"));
        const HouseTransaction zero = movement(QStringLiteral("z"), incomeType, 0);
        QCOMPARE(debitOf(zero), 0.0);
        QCOMPARE(creditOf(zero), 0.0);
    }

    void filters_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QStringList>("ids");
        using D = QDate;
        // The ids are expected in the order of the list in the test slot, since filtering does not
        // sort.
        QTest::newRow("none") << Filter{} << QStringList{"nour", "books", "mention", "other", "usd", "bad"};
        // The movements of 10 May stay and the one of 1 May goes. The one whose date cannot be
        // read passes this bound and the next.
        QTest::newRow("start day alone, that day kept") << Filter{.period = {D(2024, 5, 10), std::nullopt}}
                                                        << QStringList{"nour", "books", "mention", "usd", "bad"};
        QTest::newRow("end day alone, that day kept")
            << Filter{.period = {std::nullopt, D(2024, 5, 9)}} << QStringList{"other", "bad"};
        // "Nour" must not take the movements of "Nour Books"; a general movement that names
        // the client still passes, letter case ignored.
        QTest::newRow("client by id") << Filter{.clientId = QStringLiteral("c1")} << QStringList{"nour", "mention"};
        // An id missing from the client list matches no movement, not even the general one that
        // mentions a client by name.
        QTest::newRow("client no longer listed") << Filter{.clientId = QStringLiteral("gone")} << QStringList{};
        QTest::newRow("supplier") << Filter{.supplierId = QStringLiteral("s1")} << QStringList{"usd"};
        // A movement without a currency counts as pounds, so just the USD one is left out.
        QTest::newRow("pounds take rows without currency")
            << Filter{.currency = QStringLiteral("ج.م")} << QStringList{"nour", "books", "mention", "other", "bad"};
        QTest::newRow("a currency nobody has") << Filter{.currency = QStringLiteral("EUR")} << QStringList{};
    }
    void filters()
    {
        QFETCH(Filter, filter);
        QFETCH(QStringList, ids);
        HouseTransaction usd =
            withParty(movement("usd", incomeType, 10, "2024-05-11"), "s1", QStringLiteral("مطبعة الأمل"));
        usd.currencyName = QStringLiteral("USD");
        // Has no party of its own, and its description spells the name as NOUR. That makes it pass
        // the filter for c1 by text and not by id.
        HouseTransaction mention = movement("mention", incomeType, 10, "2024-05-10 12:00");
        mention.description = QStringLiteral("دفعة من NOUR نقدا");
        const QList<HouseTransaction> all{
            withParty(movement("nour", incomeType, 10), "c1", QStringLiteral("Nour")),
            withParty(movement("books", incomeType, 10), "c2", QStringLiteral("Nour Books")),
            mention,
            movement("other", expenseType, 10, "2024-05-01"),
            usd,
            movement("bad", expenseType, 10, "garbage"),
        };
        QStringList shown;
        for (const HouseTransaction &m : all)
            if (isShown(m, filter, clients, suppliers)) shown << m.id;
        QCOMPARE(shown, ids);
    }

    void totalsPerCurrency()
    {
        // Income 1500 and expenses 2000: the balance is -500.
        QList<HouseTransaction> list{movement("a", incomeType, 1500), movement("b", expenseType, 2000)};
        // A movement without a currency is totalled under pounds, here 1500 in and 2000 out.
        QCOMPARE(totalsByCurrency(list), (QList<Totals>{{QStringLiteral("ج.م"), 1500, 2000}}));
        QCOMPARE(totalsByCurrency(list).at(0).balance(), -500.0);
        HouseTransaction usd = movement("c", incomeType, 30);
        usd.currencyName = QStringLiteral("USD");
        // Put first to show the ordering: the totals follow the first appearance of each currency,
        // so USD leads, while the choices keep "all" and pounds ahead of it.
        list.prepend(usd);
        QCOMPARE(totalsByCurrency(list),
                 (QList<Totals>{{QStringLiteral("USD"), 30, 0}, {QStringLiteral("ج.م"), 1500, 2000}}));
        // An empty list still gives one line of zeros in pounds, so a caller can show a total
        // without a special case.
        QCOMPARE(totalsByCurrency({}), (QList<Totals>{{QStringLiteral("ج.م"), 0, 0}}));
        QCOMPARE(currencyChoices(list), (QStringList{"الكل", "ج.م", "USD"}));
    }

    void savedMovement_data()
    {
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<bool>("saved");
        QTest::newRow("zero") << QStringLiteral("0") << false;
        QTest::newRow("negative") << QStringLiteral("-5") << false;
        QTest::newRow("letters") << QStringLiteral("abc") << false;
        // Spaces around the number are ignored. Zero, negative and unreadable amounts give no
        // movement at all.
        QTest::newRow("a number") << QStringLiteral(" 250.5 ") << true;
    }
    void savedMovement()
    {
        QFETCH(QString, amountText);
        QFETCH(bool, saved);
        // The statement is only spaces, which counts as not filled in.
        const Draft draft{.income = false,
                          .amountText = amountText,
                          .statement = QStringLiteral("  "),
                          .day = QDate(2024, 5, 10),
                          .accountId = QStringLiteral("acc_6101"),
                          .partyId = QStringLiteral("c1"),
                          .partyName = QStringLiteral("Nour")};
        // The last argument is the movement being edited. Without one, the given id is used.
        const std::optional<HouseTransaction> m =
            movementOf(draft, QTime(14, 40), QStringLiteral("new-id"), std::nullopt);
        QCOMPARE(m.has_value(), saved);
        if (!m) return;
        QCOMPARE(m->id, QStringLiteral("new-id"));
        QCOMPARE(m->type, expenseType);
        QCOMPARE(m->amount, 250.5);
        // The day comes from the draft and the time from the argument, joined in the form the
        // other movements use.
        QCOMPARE(m->date, QStringLiteral("2024-05-10 14:40"));
        // The blank statement is replaced by the label of the type, here the expense one.
        QCOMPARE(m->description, QStringLiteral("مصروف خزينة"));
        QCOMPARE(m->accountId, std::optional<QString>(QStringLiteral("acc_6101")));
        QCOMPARE(m->clientName, std::optional<QString>(QStringLiteral("Nour")));
        // A new movement is saved without a currency, which the filter and totals above read as
        // pounds.
        QVERIFY(!m->currencyName);
    }

    void editKeepsIdDayAndCurrency()
    {
        HouseTransaction old = movement(QStringLiteral("e1"), incomeType, 10, QStringLiteral("2024-05-10 09:15"));
        old.currencyName = QStringLiteral("USD");
        const Draft draft{.income = true,
                          .amountText = QStringLiteral("12"),
                          .statement = QString(),
                          .day = QDate(2024, 5, 10)};
        // Dereferencing without a check is fine, because the amount 12 is valid and so a movement
        // comes back.
        const HouseTransaction m = *movementOf(draft, QTime(14, 40), QStringLiteral("ignored"), old);
        // The old id wins over the one passed in, so the edit replaces the movement instead of
        // adding another.
        QCOMPARE(m.id, QStringLiteral("e1"));
        // The day is unchanged, but the time moves from 09:15 to the 14:40 that was passed in.
        QCOMPARE(m.date, QStringLiteral("2024-05-10 14:40"));
        QCOMPARE(m.description, QStringLiteral("إيراد خزينة"));
        QCOMPARE(m.balanceAfter, 0.0);
        // The draft sets no currency, so USD must be carried over from the old movement. Otherwise
        // the edit would turn dollars into pounds.
        QCOMPARE(m.currencyName, std::optional<QString>(QStringLiteral("USD")));
        QCOMPARE(partyPhrase(true, false, QStringLiteral("Nour")), QStringLiteral("تحصيل من Nour"));
        QCOMPARE(partyPhrase(false, true, QStringLiteral("X")), QStringLiteral("دفع إلى X"));
    }
};

PUBLISHING_TEST(HouseTreasuryTest)
#include "house_treasury_test.moc"
