// The chart of accounts: the maintenance tree (top-level rows, which rows open, which can be
// deleted), the checks of a hand-added account, and the rows an import sends, with costs
// sent as expenses and a parent named earlier in the same file found in the file.
#include "domain/chart_of_accounts.h"
#include "support/test_registry.h"

#include <QJsonValue>
#include <QTest>

namespace {

// Fills only the fields the tests look at and leaves the others at the defaults of Account. The
// name is built from the code, so code "1103" gives "حساب 1103". The id matters more than it
// seems: several expectations differ only by its beginning, such as client_1 against u-1.
Account account(const QString &id, const QString &code, const std::optional<QString> &parent = std::nullopt,
                bool system = false)
{
    Account a;
    a.id = id;
    a.code = code;
    a.name = QStringLiteral("حساب ") + code;
    a.parentId = parent;
    a.isSystem = system;
    return a;
}

QStringList idsOf(const QList<Account> &accounts)
{
    QStringList ids;
    for (const Account &a : accounts)
        ids << a.id;
    return ids;
}

// The order counts, because the expected lists in treeRowsAndWhatTheyOffer() follow it. Two
// accounts, client_orphan and supplier_orphan, have no parent on purpose, and office has a
// sub-account on purpose; changing either removes a case from that test.
QList<Account> chart()
{
    return {account("acc_cash", "1101", std::nullopt, true),
            account("acc_receivable", "1103", std::nullopt, true),
            account("client_1", "11030001", QString("acc_receivable")),
            account("hand_sub", "11039", QString("acc_receivable"), true),
            account("client_orphan", "1104"),
            account("supplier_orphan", "2104"),
            account("acc_payable", "2101"),
            account("office", "1201"),
            account("office_sub", "12011", QString("office"))};
}

// The parent is given by its code, as typed in a sheet, not by an account id. An empty text stands
// for a row without a parent.
QVariantMap sheetRow(const QString &code, const QString &type, const QString &parentCode)
{
    return {{"code", code}, {"name", QStringLiteral("حساب ") + code}, {"type", type}, {"parentCode", parentCode}};
}

} // namespace

// Each slot calls the ChartOfAccounts functions on accounts it builds itself, so the slots share
// no state and can run in any order. Where a slot has a twin ending in _data, Qt Test runs the
// twin first and then calls the slot once for each row of the table. The column names there must
// match the QFETCH names exactly.
class ChartOfAccountsTest : public QObject
{
    Q_OBJECT
private slots:
    void treeRowsAndWhatTheyOffer()
    {
        const QList<Account> top = ChartOfAccounts::topLevel(chart());
        // Nine accounts come down to four: three have a parent, and the two orphans are left out
        // although they have none. A failed QCOMPARE leaves the test, so the indexes into top
        // below are reached only with these four in this order.
        QCOMPARE(idsOf(top), (QStringList{"acc_cash", "acc_receivable", "acc_payable", "office"}));
        QCOMPARE(idsOf(ChartOfAccounts::subAccounts(chart(), "acc_receivable")), (QStringList{"client_1", "hand_sub"}));
        // These are acc_receivable and acc_payable. The second opens although nothing in chart()
        // lies under it, so having sub-accounts is not what decides.
        QVERIFY(ChartOfAccounts::expands(top[1]) && ChartOfAccounts::expands(top[2]));
        QVERIFY(!ChartOfAccounts::expands(top[3])); // its sub-account is not shown
        // Here the two orphans do count: all six accounts without a parent are offered, in chart
        // order.
        QCOMPARE(idsOf(ChartOfAccounts::parentChoices(chart())),
                 (QStringList{"acc_cash", "acc_receivable", "client_orphan", "supplier_orphan", "acc_payable",
                              "office"}));
        // Only party sub-accounts without parents: no rows.
        QVERIFY(ChartOfAccounts::topLevel({account("client_9", "1"), account("supplier_9", "2")}).isEmpty());
    }

    // The two delete rules differ. An acc_ id or the system flag rules out deletion only at the
    // top level, while a client_ or supplier_ id rules it out in both places.
    void deleteButtons_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("system");
        QTest::addColumn<bool>("topLevel");
        QTest::addColumn<bool>("sub");
        QTest::newRow("hand-added") << "u-1" << false << true << true;
        QTest::newRow("server's own") << "acc_sales" << false << false << true;
        QTest::newRow("system flag") << "u-2" << true << false << true;
        QTest::newRow("client's own") << "client_1" << false << false << false;
        QTest::newRow("supplier's own") << "supplier_1" << false << false << false;
    }
    void deleteButtons()
    {
        QFETCH(QString, id);
        QFETCH(bool, system);
        QFETCH(bool, topLevel);
        QFETCH(bool, sub);
        // Code and parent stay the same for all rows, so only the id and the system flag can
        // change the answer.
        const Account a = account(id, "1", std::nullopt, system);
        QCOMPARE(ChartOfAccounts::canDeleteTopLevel(a), topLevel);
        QCOMPARE(ChartOfAccounts::canDeleteSubAccount(a), sub);
    }

    void labelsAndBadges()
    {
        // The same type has two wordings, one from listKindLabel and one from kindLabel, so they
        // can't be swapped for each other.
        QCOMPARE(ChartOfAccounts::listKindLabel(AccountType::liability), QStringLiteral("التزامات"));
        QCOMPARE(ChartOfAccounts::kindLabel(AccountType::liability), QStringLiteral("خصوم"));
        QCOMPARE(ChartOfAccounts::kindLabel(AccountType::equity), QStringLiteral("حقوق ملكية"));
        QCOMPARE(ChartOfAccounts::firstCharacter("1103"), QStringLiteral("1"));
        QCOMPARE(ChartOfAccounts::lastCharacter("1103"), QStringLiteral("3"));
        // An empty code must give an empty text instead of reading past its end.
        QCOMPARE(ChartOfAccounts::firstCharacter(""), QString());
    }

    void newAccountChecks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("both") << " 6102 "
                              << " الإيجار " << true;
        QTest::newRow("blank code") << "   "
                                    << "الإيجار" << false;
        QTest::newRow("no name") << "6102"
                                 << "" << false;
    }
    void newAccountChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        // An empty optional means the account is accepted; otherwise it holds the text of the
        // refusal.
        const std::optional<QString> refusal = ChartOfAccounts::checkNewAccount(code, name);
        QCOMPARE(!refusal, accepted);
        if (refusal) QCOMPARE(*refusal, QStringLiteral("يرجى إدخال اسم وكود الحساب"));
        if (accepted) {
            // The typed texts go in with their blanks, so newAccount has to trim them itself: "
            // 6102 " must become "6102".
            const Account a = ChartOfAccounts::newAccount("id", code, name, AccountType::expense, QString("acc_cash"));
            QCOMPARE(a.code, QStringLiteral("6102"));
            QCOMPARE(a.name, QStringLiteral("الإيجار"));
            QCOMPARE(a.initialBalance, 0.0);
            QVERIFY(!a.isSystem);
        }
    }

    void importTypes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // These five labels must come back unchanged. The cost label below is turned into the last
        // of them.
        for (const char *label : {"الأصول", "الخصوم", "حقوق الملكية", "الإيرادات", "المصروفات"})
            QTest::newRow(label) << QString::fromUtf8(label) << QString::fromUtf8(label);
        QTest::newRow("costs are expenses") << "التكاليف"
                                            << "المصروفات";
        // Text that is no known label falls back to the first label, and so does the digit in the
        // next row.
        QTest::newRow("other text") << "نقدية"
                                    << "الأصول";
        QTest::newRow("a digit") << "1"
                                 << "الأصول";
    }
    void importTypes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(ChartOfAccounts::importType(typed), sent);
    }

    void importRowsFindTheirParents()
    {
        // Two server accounts share the code 1103: the later one wins.
        QList<Account> server = chart();
        // Appended last so that it follows acc_receivable, which has the same code. Put before it,
        // the expected parent of row 1105 would be the other account.
        server.append(account("acc_receivable_2", "1103"));
        int next = 0;
        // Ignores the row it is given and numbers the calls, which lets the ids below show that
        // rows are numbered in file order. It holds next by reference, so next must outlive the
        // import.
        const auto newId = [&next](const QJsonObject &) { return QStringLiteral("new-%1").arg(++next); };
        const QList<JsonWrite::Object> rows =
            ChartOfAccounts::importRows({sheetRow("1105", "الأصول", "1103"), sheetRow("7000", "التكاليف", ""),
                                         sheetRow("7001", "المصروفات", "7000"), sheetRow("7002", "الإيرادات", "9999"),
                                         sheetRow("7003", "الإيرادات", "7004"), sheetRow("7004", "الإيرادات", "")},
                                        server, newId);
        // Comes before the indexed checks, which need all six rows to exist.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0].value("id").toString(), QStringLiteral("new-1"));
        QCOMPARE(rows[0].value("parentId").toString(), QStringLiteral("acc_receivable_2"));
        QCOMPARE(rows[1].value("type").toString(), QStringLiteral("المصروفات"));
        QVERIFY(rows[1].value("parentId").isNull());
        QCOMPARE(rows[2].value("parentId").toString(), QStringLiteral("new-2")); // earlier in the file
        QVERIFY(rows[3].value("parentId").isNull()); // no such code
        QVERIFY(rows[4].value("parentId").isNull()); // only later in the file
        QCOMPARE(rows[5].value("balance").toDouble(), 0.0);
        // Compared as a JSON value, so a missing value doesn't pass as false.
        QCOMPARE(rows[5].value("isSystemAccount"), QJsonValue(false));
        QCOMPARE(rows[5].value("code").toString(), QStringLiteral("7004"));
        QCOMPARE(rows[5].value("name").toString(), QStringLiteral("حساب 7004"));
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is declared in a .cpp file;
// without it the slots have no meta-object code.
PUBLISHING_TEST(ChartOfAccountsTest)
#include "chart_of_accounts_test.moc"
