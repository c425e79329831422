// The user account record: reader defaults and failures, the permission text, the writer.
#include "model_test_util.h"
#include "models/app_user.h"
#include "support/test_registry.h"

#include <QTest>

namespace {
// JSON text where "~" stands for an escaped quote inside a string (a permission list text).
QJsonObject json(const char *text)
{
    // Each "~" becomes a backslash and a quote, so [~a~] inside a JSON string parses to the text
    // ["a"]. The temporary QByteArray lives until the end of the full expression, so the pointer
    // from constData() stays valid for the call.
    return ModelTest::json(QByteArray(text).replace('~', "\\\"").constData());
}
}

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". Maps go in
// through fromMap() and come out through toMap(), and whole records are compared with their
// equality operator.
class AppUserTest : public QObject
{
    Q_OBJECT
private slots:
    void readsAFullMap()
    {
        // The permissions value is a text that itself holds a JSON list, so it is parsed twice:
        // once with the map and once by the reader.
        const AppUser user = AppUser::fromMap(json(R"({"id":"u1","username":"sara","password":"pw",
            "displayName":"سارة","role":"admin","isActive":true,"permissions":"[~a~,~b~]"})"));
        QCOMPARE(user, AppUser("u1", "sara", "pw", "سارة", "admin", true, {"a", "b"}));
    }

    // Both rows must give the same user, so a null value has to count as a missing key for each
    // optional field.
    void defaultsOfAbsentOrNullKeys_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::newRow("absent") << QByteArray(R"({"id":"u1","username":"sara"})");
        QTest::newRow("null") << QByteArray(R"({"id":"u1","username":"sara","password":null,"displayName":null,
            "role":null,"isActive":null,"permissions":null})");
    }
    void defaultsOfAbsentOrNullKeys()
    {
        QFETCH(QByteArray, map);
        const AppUser user = AppUser::fromMap(json(map.constData()));
        QCOMPARE(user.password, QString());
        // The display name falls back to the username, here "sara", and not to an empty text.
        QCOMPARE(user.displayName, QStringLiteral("sara"));
        QCOMPARE(user.role, QStringLiteral("editor"));
        // An account whose map says nothing about being active reads as inactive.
        QCOMPARE(user.isActive, false);
        QCOMPARE(user.permissions, QStringList());
        QVERIFY(!user.isAdmin());
    }

    void activeFlag_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("active");
        QTest::newRow("true") << QByteArray("true") << true << true;
        QTest::newRow("false") << QByteArray("false") << true << false;
        QTest::newRow("1") << QByteArray("1") << true << true;
        QTest::newRow("0") << QByteArray("0") << true << false;
        // Whole numbers are readable, but of these rows only 1 and true mean active: 2 gives false
        // without failing.
        QTest::newRow("2") << QByteArray("2") << true << false;
        QTest::newRow("text 1") << QByteArray("\"1\"") << false << false;
        QTest::newRow("1.5") << QByteArray("1.5") << false << false;
        QTest::newRow("list") << QByteArray("[1]") << false << false;
    }
    void activeFlag()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, readable);
        QFETCH(bool, active);
        // The row's bytes are spliced in as raw JSON, so 1 arrives as a number and "1", with its
        // quotes, as a text.
        const QJsonObject map = json(QByteArray(R"({"id":"u","username":"n","isActive":)" + value + "}").constData());
        if (readable)
            QCOMPARE(AppUser::fromMap(map).isActive, active);
        else
            QVERIFY_THROWS_EXCEPTION(FormatException, AppUser::fromMap(map));
    }

    void requiredAndTypedTexts_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::newRow("no id") << QByteArray(R"({"username":"n"})");
        QTest::newRow("null id") << QByteArray(R"({"id":null,"username":"n"})");
        // A number is not turned into text: the id 5 fails just as a missing id does.
        QTest::newRow("numeric id") << QByteArray(R"({"id":5,"username":"n"})");
        QTest::newRow("no username") << QByteArray(R"({"id":"u"})");
        QTest::newRow("numeric role") << QByteArray(R"({"id":"u","username":"n","role":1})");
        QTest::newRow("numeric password") << QByteArray(R"({"id":"u","username":"n","password":123})");
    }
    void requiredAndTypedTexts()
    {
        QFETCH(QByteArray, map);
        QVERIFY_THROWS_EXCEPTION(FormatException, AppUser::fromMap(json(map.constData())));
    }

    void permissionText_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("permissions");
        // The list keeps its written order; sorting would turn b, a into a, b and fail this row.
        QTest::newRow("list") << QByteArray(R"("[~b~,~a~]")") << QStringList{"b", "a"};
        QTest::newRow("duplicates dropped") << QByteArray(R"("[~a~,~b~,~a~]")") << QStringList{"a", "b"};
        // From here on, a value that is not the text of a list of texts gives no permissions
        // instead of an exception, unlike the other text fields.
        QTest::newRow("JSON array, not text") << QByteArray(R"(["a"])") << QStringList();
        QTest::newRow("empty list text") << QByteArray(R"("[]")") << QStringList();
        QTest::newRow("empty text") << QByteArray(R"("")") << QStringList();
        QTest::newRow("not JSON") << QByteArray(R"("a,b")") << QStringList();
        // One element that is not a text empties the whole list; the valid "a" is not kept.
        QTest::newRow("number inside") << QByteArray(R"("[~a~,1]")") << QStringList();
        QTest::newRow("object text") << QByteArray(R"("{~a~:1}")") << QStringList();
        QTest::newRow("number") << QByteArray("3") << QStringList();
    }
    void permissionText()
    {
        QFETCH(QByteArray, value);
        QFETCH(QStringList, permissions);
        const QJsonObject map =
            json(QByteArray(R"({"id":"u","username":"n","permissions":)" + value + "}").constData());
        QCOMPARE(AppUser::fromMap(map).permissions, permissions);
    }

    void writesEveryKey()
    {
        const AppUser user("u1", "sara", "pw", "Sara", "editor", true, {"a", "b"});
        const QJsonObject map = user.toMap();
        // The flag is written as the number 1, not as true, and the permissions go back to being
        // the text of a list.
        QVERIFY(ModelTest::sameMap(map, json(R"({"id":"u1","username":"sara","password":"pw","displayName":"Sara",
            "role":"editor","isActive":1,"permissions":"[~a~,~b~]"})")));
        const AppUser inactive("u2", "n", "", "n", "admin", false, {});
        QCOMPARE(inactive.toMap().value("isActive"), QJsonValue(0));
        // No permissions are written as the text "[]", not as an empty text or null.
        QCOMPARE(inactive.toMap().value("permissions"), QJsonValue("[]"));
        // Read back unchanged.
        QCOMPARE(AppUser::fromMap(map), user);
        QCOMPARE(AppUser::fromMap(inactive.toMap()), inactive);
    }

    void copyWithChangesOnlyThePermissions()
    {
        const AppUser user("u1", "sara", "pw", "Sara", "editor", true, {"a"});
        // The new list loses its duplicates just as a read one does: b, c, b becomes b, c.
        const AppUser changed = user.copyWith({"b", "c", "b"});
        QCOMPARE(changed.permissions, (QStringList{"b", "c"}));
        // Putting the old permissions back must give an equal user, which shows that the copy
        // carried over each field that equality compares.
        QCOMPARE(changed.copyWith(user.permissions), user);
        QCOMPARE(user.permissions, QStringList{"a"});
    }

    void permissionsAndRoles()
    {
        const AppUser editor("u", "n", "", "n", "editor", true, {"sales.view"});
        QVERIFY(editor.hasPermission("sales.view"));
        QVERIFY(!editor.hasPermission("sales.delete"));
        QVERIFY(!editor.isAdmin());
        const AppUser admin("u", "n", "", "n", "admin", true, {});
        QVERIFY(admin.isAdmin());
        // An admin passes the permission check with an empty list, so the role is enough by
        // itself.
        QVERIFY(admin.hasPermission("anything"));
        // The role is compared with its case: "Admin" is an ordinary role with no rights beyond
        // its list.
        const AppUser capital("u", "n", "", "n", "Admin", true, {});
        QVERIFY(!capital.isAdmin());
        QVERIFY(!capital.hasPermission("anything"));
    }
};

// The moc file is included after the class because a Q_OBJECT class defined in a source file needs
// its generated code in the same unit.
PUBLISHING_TEST(AppUserTest)
#include "app_user_test.moc"
