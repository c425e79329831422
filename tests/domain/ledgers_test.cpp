// The general ledger's running balances by nature and its sub-accounts, the sub-ledger's
// groups with the suppliers' negation, and the small accounting rules: nature, manual
// entries, and the statistics' rows read from the trial balance.
#include "domain/accounting_rules.h"
#include "domain/accounting_statistics.h"
#include "domain/ledgers.h"
#include "models/app_exception.h"
#include "support/test_registry.h"

#include <QTest>

// Checks the accounting calculations on small journals built in memory. One class follows journal
// lines into Ledger views and SubLedger groups, where signs, order and parentage decide the
// figures. The other checks AccountingRules on single types and entries, then passes JSON rows
// through TrialBalance::read into AccountingStatistics. The helpers at the top make accounts,
// lines and entries, and the chart they fill is shared and constant, so a case that needs other
// accounts works on a copy. Expected balances are literals worked out from the lines, not computed
// by a second formula.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<AccountType>)

namespace {

// An account without a parent argument has no parent at all, which differs from the empty parent
// text that the chart gives to rent.
Account account(const QString &id, const QString &code, const QString &name, AccountType type,
                const std::optional<QString> &parent = std::nullopt, double opening = 0)
{
    Account a;
    a.id = id;
    a.code = code;
    a.name = name;
    a.type = type;
    a.parentId = parent;
    a.initialBalance = opening;
    return a;
}

// The counter is static and runs on across all the cases, so line ids are unique within a run but
// depend on which cases ran before. Expected values should not name them.
JournalItem line(const QString &accountId, double debit, double credit, const std::optional<QString> &memo = {})
{
    static int serial = 0;
    return JournalItem{QStringLiteral("line%1").arg(++serial), accountId, debit, credit, memo};
}

// The id is derived from the date text, so two entries with an equal date text would share an id.
// Give the entries of one journal different dates or times.
JournalEntry entry(const QString &date, const QString &description, QList<JournalItem> items,
                   const std::optional<QString> &referenceType = std::nullopt)
{
    JournalEntry e;
    e.id = "e-" + date;
    e.date = date;
    e.description = description;
    e.referenceType = referenceType;
    e.items = std::move(items);
    return e;
}

// Built on first use and handed out by constant reference. The order of the accounts matters to
// callers: one case changes the account at index 2, and the chooser's expected list follows the
// same order.
const QList<Account> &chart()
{
    static const QList<Account> accounts{
        account("acc_cash", "1101", "الخزينة", AccountType::asset),
        account("acc_receivable", "1103", "العملاء", AccountType::asset),
        account("client_1", "11030001", "مكتبة النيل", AccountType::asset, QString("acc_receivable")),
        account("client_1_branch", "110300011", "فرع النيل", AccountType::asset, QString("client_1")),
        account("acc_sales", "4101", "المبيعات", AccountType::revenue),
        account("acc_payable", "2101", "الموردون", AccountType::liability),
        account("supplier_1", "21010001", "مطبعة الأمل", AccountType::liability, QString("acc_payable")),
        account("rent", "6102", "الإيجار", AccountType::expense, QString("")),
    };
    return accounts;
}

} // namespace

class LedgersTest : public QObject
{
    Q_OBJECT
private slots:
    void runningBalanceFollowsTheNature_data()
    {
        QTest::addColumn<QString>("accountId");
        QTest::addColumn<QList<double>>("balances");
        QTest::addColumn<double>("current");
        // Cash: +500 on 03-01, -120 on 03-05, +80 on 03-07.
        QTest::newRow("asset: debit minus credit") << "acc_cash" << QList<double>{500, 380, 460} << 460.0;
        // Sales: credit 500 on 03-01, debit 20 (a correction) on 03-07.
        QTest::newRow("revenue: credit minus debit") << "acc_sales" << QList<double>{500, 480} << 480.0;
        // The account is missing from the chart, so no type is known. Its single credit of 100 is
        // counted as debit minus credit, 0 - 100 = -100.
        QTest::newRow("account the store no longer holds reads as an asset")
            << "acc_gone" << QList<double>{-100} << -100.0;
    }
    void runningBalanceFollowsTheNature()
    {
        QFETCH(QString, accountId);
        QFETCH(QList<double>, balances);
        QFETCH(double, current);
        // The entries are stored as 7, 1 and 5 March on purpose. In stored order cash would run
        // 80, 580, 460: the end is the same, but the steps differ from 500, 380, 460, so the list
        // of running balances also proves the sorting.
        const QList<JournalEntry> journal{
            entry("2025-03-07 09:00", "تصحيح",
                  {line("acc_cash", 80, 0), line("acc_sales", 20, 0), line("acc_gone", 0, 100)}),
            entry("2025-03-01 10:00", "مبيعات نقدية", {line("acc_cash", 500, 0), line("acc_sales", 0, 500)}),
            entry("2025-03-05 12:00", "إيجار", {line("rent", 120, 0), line("acc_cash", 0, 120)}),
        };
        const Ledger::View view = Ledger::build(chart(), journal, accountId);
        QList<double> running;
        for (const Ledger::Row &row : view.rows)
            running << row.balance;
        QCOMPARE(running, balances);
        QCOMPARE(view.currentBalance, current);
        // Safe to take the last row here, since the comparison of the lists above has already
        // ended the case if the rows were not the expected, non-empty ones.
        QCOMPARE(view.rows.constLast().balance, view.currentBalance);
    }

    void oneCreditLineByNature()
    {
        // Both lines are credits of 100, so the two accounts differ only by nature: revenue counts
        // credit minus debit and gives 100, an asset counts debit minus credit and gives -100.
        const QList<JournalEntry> journal{
            entry("2025-01-01", "قيد", {line("acc_sales", 0, 100), line("acc_cash", 0, 100)})};
        QCOMPARE(Ledger::build(chart(), journal, "acc_sales").currentBalance, 100.0);
        QCOMPARE(Ledger::build(chart(), journal, "acc_cash").currentBalance, -100.0);
    }

    void directSubAccountsAreIncludedAndMarked()
    {
        // One line each for the parent, its child and its grandchild, with the child's entry
        // stored before the parent's earlier one.
        const QList<JournalEntry> journal{
            entry("2025-03-02 10:00", "فاتورة",
                  {line("client_1", 300, 0, QString("فاتورة 7")), line("acc_sales", 0, 300)}),
            entry("2025-03-01 10:00", "رصيد", {line("acc_receivable", 50, 0)}),
            entry("2025-03-03 10:00", "فرع", {line("client_1_branch", 40, 0)}),
        };
        const Ledger::View view = Ledger::build(chart(), journal, "acc_receivable");
        QCOMPARE(view.rows.size(), 2); // the grandchild is not included
        // The parent's own line has no memo and belongs to the account asked for, so the statement
        // is the bare description with no brackets.
        QCOMPARE(view.rows[0].statement(), QStringLiteral("رصيد"));
        // A line taken from a sub-account names that account in square brackets, after the memo
        // and inside the same round brackets.
        QCOMPARE(view.rows[1].statement(), QStringLiteral("فاتورة (فاتورة 7 [من مكتبة النيل])"));
        // 50 from the parent and 300 from the child make 350. Counting the grandchild's 40 would
        // give 390.
        QCOMPARE(view.totalDebit, 350.0);
        QCOMPARE(view.currentBalance, 350.0);
    }

    void rowsSortByTheirDateTexts()
    {
        // The texts have different lengths, some with seconds and a fraction. Fields are padded
        // with zeros and run from year to minute, so plain text order is also time order:
        // "2025-03-07 09" sorts before "2025-03-07 14", and both before "2025-03-10".
        const QList<JournalEntry> journal{
            entry("2025-03-10 08:00", "ثالث", {line("acc_cash", 1, 0)}),
            entry("2025-03-07 14:05:09.250", "ثان", {line("acc_cash", 1, 0)}),
            entry("2025-03-07 09:00", "أول", {line("acc_cash", 1, 0)}),
        };
        QStringList order;
        for (const Ledger::Row &row : Ledger::build(chart(), journal, "acc_cash").rows)
            order << row.description;
        QCOMPARE(order, (QStringList{"أول", "ثان", "ثالث"}));
        // day() gives the date part alone, even when the stored text goes on to milliseconds.
        QCOMPARE(Ledger::build(chart(), journal, "acc_cash").rows[1].day(), QStringLiteral("2025-03-07"));
    }

    void chooserListsTopLevelAndServerAccounts()
    {
        // Reduces accounts to their ids, so a failed comparison can show which account is extra,
        // missing or out of place.
        auto ids = [](const QList<Account> &accounts) {
            QStringList out;
            for (const Account &a : accounts)
                out << a.id;
            return out;
        };
        // Rent is absent although it has no real parent: its parent is present but empty, and the
        // chooser does not treat that as top level.
        const QStringList topLevel{"acc_cash", "acc_receivable", "acc_sales", "acc_payable"};
        QCOMPARE(ids(Ledger::chooserAccounts(chart(), std::nullopt)), topLevel);
        // An account that is not top level is added at the end when it is passed as the second
        // argument, so a ledger opened on it still finds it in the list.
        QCOMPARE(ids(Ledger::chooserAccounts(chart(), QString("client_1"))), topLevel + QStringList{"client_1"});
        // The account is already listed, so passing it must not make it appear twice.
        QCOMPARE(ids(Ledger::chooserAccounts(chart(), QString("acc_cash"))), topLevel);
    }

    void subLedgerGroupsAndSupplierNegation()
    {
        // A copy, because the shared chart must stay as it is for the other cases.
        QList<Account> accounts = chart();
        // Index 2 is client_1 in the chart. Its opening balance of 500 has to appear in the
        // client's figure below.
        accounts[2].initialBalance = 500;
        accounts.append(account("supplier_2", "21010002", "ورق مصر", AccountType::liability, QString("acc_payable")));
        const QList<JournalEntry> journal{
            entry("2025-03-01", "فاتورة", {line("client_1", 300, 0), line("acc_sales", 0, 300)}),
            entry("2025-03-02", "قبض", {line("acc_cash", 100, 0), line("client_1", 0, 100)}),
            entry("2025-03-03", "شراء", {line("acc_cash", 0, 1000), line("supplier_1", 0, 1000)}),
            entry("2025-03-04", "دفعة مقدمة", {line("supplier_2", 250, 0), line("acc_cash", 0, 250)}),
            entry("2025-03-05", "بلا حساب", {line("acc_unknown", 7, 0)}),
        };
        const QHash<QString, double> balances = SubLedger::individualBalances(accounts, journal);
        // A line whose account is not in the list still gets a balance under its own id, 7 - 0 =
        // 7.
        QCOMPARE(balances.value("acc_unknown"), 7.0);

        const SubLedger::Group clients = SubLedger::clients(accounts, balances);
        // Only client_1 counts. Its branch has client_1 as parent, not the receivables account, so
        // it forms no group member of its own.
        QCOMPARE(clients.accounts.size(), 1);
        // Opening 500, plus the invoice's 300, minus the 100 received, gives 700.
        QCOMPARE(clients.balances, QList<double>{700});
        QCOMPARE(clients.total, 700.0);

        const SubLedger::Group suppliers = SubLedger::suppliers(accounts, balances);
        // Suppliers are shown with the sign turned: supplier_1 has debit minus credit of -1000 and
        // shows 1000 owed to it, while supplier_2 was paid 250 in advance and shows -250. The
        // total adds the turned values, 1000 - 250 = 750.
        QCOMPARE(suppliers.balances, (QList<double>{1000, -250}));
        QCOMPARE(suppliers.total, 750.0);
    }

    void subLedgerParentsByIdOrCode()
    {
        // Without "acc_receivable" the default code 1103 names the parent.
        const QList<Account> withoutParent{account("c1", "", "أ", AccountType::asset, QString("1103")),
                                           account("c2", "", "ب", AccountType::asset, QString("acc_receivable")),
                                           account("c3", "", "ج", AccountType::asset, QString("1200"))};
        // The balance table is empty, yet the accounts are listed: membership comes from the
        // parent alone. c1 matches by the default code and c2 by the id, while 1200 matches
        // nothing yet.
        QCOMPARE(SubLedger::clients(withoutParent, {}).accounts.size(), 2);
        // With it under the code 1200, accounts under 1200 count and 1103 no longer does.
        QList<Account> withParent = withoutParent;
        withParent.prepend(account("acc_receivable", "1200", "العملاء", AccountType::asset));
        QStringList names;
        for (const Account &a : SubLedger::clients(withParent, {}).accounts)
            names << a.name;
        // c2 still matches by id, c3 now matches by code, and the parent account itself is not a
        // member of its own group.
        QCOMPARE(names, (QStringList{"ب", "ج"}));
        // With no supplier accounts the group is empty and its total is 0.
        QCOMPARE(SubLedger::suppliers(withParent, {}).total, 0.0);
    }
};

PUBLISHING_TEST(LedgersTest)

class AccountingRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void natureBySide_data()
    {
        // The type travels as an int and is cast back in the test, so the table needs no metatype
        // for the plain enum.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("debitSideFits");
        QTest::newRow("asset") << int(AccountType::asset) << "مدين" << true;
        QTest::newRow("liability") << int(AccountType::liability) << "دائن" << false;
        QTest::newRow("equity") << int(AccountType::equity) << "دائن" << false;
        QTest::newRow("revenue") << int(AccountType::revenue) << "دائن" << false;
        QTest::newRow("expense") << int(AccountType::expense) << "مدين" << true;
    }
    void natureBySide()
    {
        QFETCH(int, type);
        QFETCH(QString, label);
        QFETCH(bool, debitSideFits);
        const AccountType t = AccountType(type);
        QCOMPARE(AccountingRules::natureLabel(t), label);
        QCOMPARE(AccountingRules::hasDebitNature(t), debitSideFits);
        // The second argument is true for the debit side and false for the credit side. Each type
        // fits exactly one of them.
        QCOMPARE(AccountingRules::fitsSide(t, true), debitSideFits);
        QCOMPARE(AccountingRules::fitsSide(t, false), !debitSideFits);
    }

    void manualAndEditableEntries_data()
    {
        QTest::addColumn<std::optional<QString>>("referenceType");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("editable");
        QTest::newRow("no reference type") << std::optional<QString>() << 2 << true << true;
        QTest::newRow("empty reference type") << std::optional<QString>("") << 2 << true << true;
        QTest::newRow("written as manual") << std::optional<QString>("manual") << 2 << true << true;
        // A reference type other than empty or "manual" marks an entry as posted from elsewhere,
        // which also rules out editing, even with two lines.
        QTest::newRow("document posting") << std::optional<QString>("publishing_invoice") << 2 << false << false;
        // Editing asks for more than a manual entry: it also needs two lines, one for each side of
        // the form.
        QTest::newRow("manual with three lines") << std::optional<QString>() << 3 << true << false;
    }
    void manualAndEditableEntries()
    {
        QFETCH(std::optional<QString>, referenceType);
        QFETCH(int, lines);
        QFETCH(bool, manual);
        QFETCH(bool, editable);
        QList<JournalItem> items;
        // The first line is a debit and the rest are credits, so the rows differ by reference type
        // and number of lines alone.
        for (int i = 0; i < lines; ++i)
            items << line("acc_cash", i == 0 ? 10 : 0, i == 0 ? 0 : 10);
        const JournalEntry e = entry("2025-01-01", "قيد", items, referenceType);
        QCOMPARE(AccountingRules::isManualEntry(e), manual);
        QCOMPARE(AccountingRules::isEditableEntry(e), editable);
    }

    // The statistics' rows come from the trial balance read once: the type label's kind and
    // nature, the balance in whole pounds, and the values that could not be read.
    void statisticsRows_data()
    {
        QTest::addColumn<QJsonObject>("answerRow");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<AccountType>>("type");
        QTest::addColumn<QString>("nature");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QStringList>("unreadable");
        const std::optional<AccountType> asset = AccountType::asset;
        QTest::newRow("asset with debit 1500 and credit 400")
            << QJsonObject{{"name", "الخزينة"}, {"type", "الأصول"}, {"debit", 1500}, {"credit", 400}} << "الخزينة"
            << asset << "مدين"
            << "1100 ج.م" << false << QStringList();
        // The balance stays debit minus credit even for a credit nature: 0 - 900 = -900, with the
        // absent debit read as 0. The characters U+2066 and U+2069 isolate the number from left to
        // right, so the minus keeps its place within right-to-left text.
        QTest::newRow("revenue credited 900")
            << QJsonObject{{"name", "المبيعات"}, {"type", "الإيرادات"}, {"credit", 900}} << "المبيعات"
            << std::optional<AccountType>(AccountType::revenue) << "دائن" << QStringLiteral("\u2066-900\u2069 ج.م")
            << true << QStringList();
        QTest::newRow("rounded to whole pounds")
            << QJsonObject{{"name", "البنك"}, {"type", "الأصول"}, {"debit", 1250.6}} << "البنك" << asset << "مدين"
            << "1251 ج.م" << false << QStringList();
        QTest::newRow("without name") << QJsonObject{{"type", "المصروفات"}, {"debit", 10}} << "بدون اسم"
                                      << std::optional<AccountType>(AccountType::expense) << "مدين"
                                      << "10 ج.م" << false << QStringList();
        // 0 - 0.4 = -0.4 rounds to zero. The sign is judged after rounding, so neither a minus nor
        // the negative mark may remain.
        QTest::newRow("less than half a pound below zero is zero")
            << QJsonObject{{"name", "م"}, {"type", "الخصوم"}, {"credit", 0.4}} << "م"
            << std::optional<AccountType>(AccountType::liability) << "دائن"
            << "0 ج.م" << false << QStringList();
        QTest::newRow("equity") << QJsonObject{{"name", "م"}, {"type", "حقوق الملكية"}} << "م"
                                << std::optional<AccountType>(AccountType::equity) << "دائن"
                                << "0 ج.م" << false << QStringList();
        // This label has no account type of its own and falls back to asset, as an absent type
        // does in the next row.
        QTest::newRow("costs and no type are assets")
            << QJsonObject{{"name", "م"}, {"type", "التكاليف"}, {"debit", 5}} << "م" << asset << "مدين"
            << "5 ج.م" << false << QStringList();
        QTest::newRow("absent type is an asset") << QJsonObject{{"name", "م"}} << "م" << asset << "مدين"
                                                 << "0 ج.م" << false << QStringList();
        // A balance from the credit alone would show -5, which looks real but is not. A dash is
        // shown instead and the field's name is recorded.
        QTest::newRow("debit that is no number shows no balance")
            << QJsonObject{{"name", "م"}, {"type", "الأصول"}, {"debit", "abc"}, {"credit", 5}} << "م" << asset << "مدين"
            << "-" << false << QStringList{"debit"};
        // Each field fails on its own: the type is left empty and gives no nature, while the
        // balance of 5 is still shown.
        QTest::newRow("type that is no text has no nature")
            << QJsonObject{{"name", "م"}, {"type", 3}, {"debit", 5}} << "م" << std::optional<AccountType>() << ""
            << "5 ج.م" << false << QStringList{"type"};
    }
    void statisticsRows()
    {
        QFETCH(QJsonObject, answerRow);
        QFETCH(QString, name);
        QFETCH(std::optional<AccountType>, type);
        QFETCH(QString, nature);
        QFETCH(QString, balance);
        QFETCH(bool, negative);
        QFETCH(QStringList, unreadable);
        const QList<AccountingStatistics::Row> rows = AccountingStatistics::read(TrialBalance::read({answerRow}));
        QCOMPARE(rows.size(), 1);
        const AccountingStatistics::Row &row = rows.first();
        QCOMPARE(row.name, name);
        QCOMPARE(row.type, type);
        QCOMPARE(row.nature, nature);
        QCOMPARE(row.balanceText, balance);
        QCOMPARE(row.negative, negative);
        // One answer row counts as one movement, also when it carries neither debit nor credit.
        QCOMPARE(row.movements, 1);
        QCOMPARE(row.unreadable, unreadable);
        // The printed nature has two outcomes: anything other than the debit label prints as
        // credit, including the empty nature of a row whose type could not be read.
        QCOMPARE(AccountingStatistics::printedNature(row), nature == "مدين" ? "مدين" : "دائن");
        // The failure is returned as a value and not thrown, so the rows remain usable beside it.
        const std::optional<FormatException> failure = AccountingStatistics::firstUnreadable(rows);
        QCOMPARE(failure.has_value(), !unreadable.isEmpty());
        if (failure)
            QCOMPARE(failure->message(), unreadable.first() == "type" ? "Trial-balance \"type\" is not a text"
                                                                      : "Trial-balance \"debit\" is not a number");
    }
};

PUBLISHING_TEST(AccountingRulesTest)

#include "ledgers_test.moc"
