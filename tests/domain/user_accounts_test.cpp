// Rules of the user accounts screen: names and tags, ticks on a permission set, and who
// may not be deleted.
#include "domain/permission_catalogue.h"
#include "domain/user_accounts.h"
#include "support/test_registry.h"

#include <QTest>

namespace {
// Builds an account from the fields these rules look at. Left out, the display name is empty and
// the username is "name"; role and active must be given, since they decide who counts as an active
// administrator.
AppUser user(const QString &id, const QString &role, bool active, const QString &displayName = {},
             const QString &username = QStringLiteral("name"))
{
    return AppUser(id, username, {}, displayName, role, active, {});
}
}

// Each rule is called directly on accounts and key lists built in the test, with expected texts
// written out in full. A change to a displayed text therefore has to be made here too.
class UserAccountsTest : public QObject
{
    Q_OBJECT
private slots:
    void namesAndTags_data()
    {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("tag");
        // The badge is the first letter of the shown name, not of the username: "س" and not "s".
        QTest::newRow("display name") << "سارة"
                                      << "sara"
                                      << "editor"
                                      << "سارة"
                                      << "س"
                                      << "محرر";
        // An empty display name falls back to the username, and the badge follows it. The letter
        // keeps its case: "o", not "O".
        QTest::newRow("no display name") << ""
                                         << "omar"
                                         << "admin"
                                         << "omar"
                                         << "o"
                                         << "مدير النظام";
        // An empty role gets the same tag as "editor".
        QTest::newRow("missing role") << "x"
                                      << "y"
                                      << ""
                                      << "x"
                                      << "x"
                                      << "محرر";
        // With neither name there is no first letter to take, so the badge is "?" while the shown
        // name stays empty.
        QTest::newRow("nothing at all") << ""
                                        << ""
                                        << "editor"
                                        << ""
                                        << "?"
                                        << "محرر";
    }

    void namesAndTags()
    {
        QFETCH(QString, displayName);
        QFETCH(QString, username);
        QFETCH(QString, role);
        QFETCH(QString, shown);
        QFETCH(QString, badge);
        QFETCH(QString, tag);
        const AppUser account = user(QStringLiteral("1"), role, true, displayName, username);
        QCOMPARE(UserAccounts::shownName(account), shown);
        QCOMPARE(UserAccounts::badgeLetter(account), badge);
        QCOMPARE(UserAccounts::roleTag(account), tag);
    }

    void ticks_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("expected");
        // The order of the keys is kept as given and a new key goes last; the list is not sorted.
        QTest::newRow("added at the end") << QStringList{"b", "a"} << "c" << true << QStringList{"b", "a", "c"};
        // Ticking a key that is already there neither doubles it nor moves it.
        QTest::newRow("tick again") << QStringList{"b", "a"} << "b" << true << QStringList{"b", "a"};
        QTest::newRow("cleared") << QStringList{"b", "a", "c"} << "a" << false << QStringList{"b", "c"};
        // Clearing a key that is not in the list returns the list unchanged.
        QTest::newRow("clear missing") << QStringList{"b"} << "z" << false << QStringList{"b"};
    }

    void ticks()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, key);
        QFETCH(bool, on);
        QFETCH(QStringList, expected);
        QCOMPARE(UserAccounts::withKey(keys, key, on), expected);
    }

    void selectAllIsTheCatalogueInOrder()
    {
        const QStringList all = UserAccounts::allKeys();
        // A fixed count: adding a permission to the catalogue or removing one means changing this
        // number, and the 38 below with it.
        QCOMPARE(all.size(), 39);
        // The first and last keys pin the order at both ends, so a new permission placed at either
        // end also shows up here.
        QCOMPARE(all.first(), QString::fromLatin1(Permissions::editInvoices));
        QCOMPARE(all.last(), QString::fromLatin1(Permissions::editHouseTransaction));
        // Clearing one key takes away exactly one entry, 39 - 1 = 38, which also shows that
        // viewBank is in the list and not repeated.
        QCOMPARE(UserAccounts::withKey(all, QString::fromLatin1(Permissions::viewBank), false).size(), 38);
    }

    void deleteRefusals_data()
    {
        QTest::addColumn<QList<AppUser>>("users");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("refusal");
        const AppUser admin = user("a", "admin", true);
        const AppUser otherAdmin = user("b", "admin", true);
        const AppUser stoppedAdmin = user("c", "admin", false);
        const AppUser editor = user("e", "editor", true);
        // The current user's id is "me", which is not among these users: the refusal rests on
        // comparing the ids, not on finding the account.
        QTest::newRow("own account") << QList<AppUser>{admin, otherAdmin, editor} << "me"
                                     << "لا يمكن حذف المستخدم الحالي";
        QTest::newRow("an editor") << QList<AppUser>{admin, editor} << "e"
                                   << "";
        // Deleting "b" still leaves "a" as an active administrator, so there is no refusal.
        QTest::newRow("one of two administrators") << QList<AppUser>{admin, otherAdmin} << "b"
                                                   << "";
        // "c" is an administrator but stopped, so it does not count as a remaining one, and
        // neither does the editor. Without "a" no active administrator would be left.
        QTest::newRow("last active administrator") << QList<AppUser>{admin, stoppedAdmin, editor} << "a"
                                                   << "لا يمكن حذف آخر مدير نشط في النظام";
        // Deleting a stopped administrator takes nothing from the active ones, so it is allowed
        // even with one active administrator left.
        QTest::newRow("a stopped administrator") << QList<AppUser>{admin, stoppedAdmin} << "c"
                                                 << "";
    }

    void deleteRefusals()
    {
        QFETCH(QList<AppUser>, users);
        QFETCH(QString, id);
        QFETCH(QString, refusal);
        // No refusal comes back as an empty optional; value_or turns it into the empty text that
        // the table uses for "allowed".
        QCOMPARE(UserAccounts::deleteRefusal(users, id, QStringLiteral("me")).value_or(QString()), refusal);
        if (id == QStringLiteral("me"))
            QCOMPARE(UserAccounts::deleteRefusal(users, id, id).value_or(QString()), refusal);
    }

    void newUserChecks_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("refused");
        QTest::newRow("both") << "sara"
                              << "pw" << false;
        // Blanks alone count as empty, and the tab in the next row shows that this covers other
        // white space as well.
        QTest::newRow("blank name") << "  "
                                    << "pw" << true;
        QTest::newRow("blank password") << "sara"
                                        << " \t" << true;
        QTest::newRow("both empty") << ""
                                    << "" << true;
    }

    void newUserChecks()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, refused);
        const std::optional<QString> message = UserAccounts::checkNewUser(username, password);
        // On a mismatch QCOMPARE leaves the test, so when refused is true the optional is known to
        // hold a message before it is dereferenced below.
        QCOMPARE(message.has_value(), refused);
        // One message serves every case, whichever of the two fields is blank.
        if (refused) QCOMPARE(*message, QStringLiteral("اسم المستخدم وكلمة المرور إلزاميان"));
    }
};

PUBLISHING_TEST(UserAccountsTest)
#include "user_accounts_test.moc"
