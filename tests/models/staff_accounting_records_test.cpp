// Staff records, the chart of accounts and the journal, client notes and printing-cost
// settings, read as the server sends them (no key renaming).
#include "model_test_util.h"
#include "models/accounting_models.h"
#include "models/employee_models.h"
#include "models/json_read.h"
#include "models/note_model.h"
#include "models/printing_settings_model.h"
#include "support/test_registry.h"

#include <QTest>

using namespace ModelTest;

// With no renaming in front of them, these readers have to resolve the server's spellings
// themselves, and they do not all prefer the same one. Missing required keys and values of the
// wrong kind show up as FormatException. The class has no fields, so each test stands alone.
class StaffAccountingRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    void employeeRoundTrip()
    {
        const QJsonObject server = json(R"({
            "id":"e1","name":"أحمد","job":"مصمم","phone":"0100","address":"الجيزة",
            "hireDate":"2023-01-15T00:00:00.000","dailyWage":150,"monthlySalary":4500.5,"type":"monthly",
            "division":"publishing"})");
        const Employee employee = Employee::fromMap(server);
        // The text has no time zone, so it is read as local time, which is also what this
        // QDateTime constructor gives. That keeps the result the same in any zone the test runs
        // in.
        QCOMPARE(employee.hireDate, QDateTime(QDate(2023, 1, 15), QTime(0, 0)));
        // The writer must give back the same form, with milliseconds and without a zone suffix,
        // for the maps to match.
        QVERIFY(sameMap(employee.toMap(), server));
        // The server's lower-case spellings read the same employee.
        QCOMPARE(Employee::fromMap(lowerCased(server)), employee);
        // A hire date held in UTC keeps its "Z".
        QCOMPARE(Employee::fromMap(with(server, "hireDate", "2023-01-15T08:30:00Z")).toMap().value("hireDate"),
                 QJsonValue("2023-01-15T08:30:00.000Z"));
    }

    void employeeDefaults()
    {
        // Taken before the read, because a missing hire date is replaced by the current time. The
        // value must then lie between this moment, less one second, and the moment of the check.
        const QDateTime before = QDateTime::currentDateTime();
        // The id is the one key given, and it is enough: wages, name, type and division all have
        // defaults.
        const Employee employee = Employee::fromMap(json(R"({"id":"e1"})"));
        QCOMPARE(employee.type, QStringLiteral("daily"));
        // Defaults for the division differ by record: employees and attendance fall back to
        // "printing", employee movements to "publishing".
        QCOMPARE(employee.division, QStringLiteral("printing"));
        QCOMPARE(employee.dailyWage, 0.0);
        QCOMPARE(employee.name, QString());
        QVERIFY(employee.hireDate >= before.addSecs(-1) && employee.hireDate <= QDateTime::currentDateTime());
    }

    // A hire date that is unreadable, empty or null does not fail the read but becomes the current
    // time. This holds for texts and null; a number still fails, as a row of staffRejects shows.
    void employeeHireDateLenient_data()
    {
        QTest::addColumn<QJsonValue>("hireDate");
        QTest::addColumn<bool>("readsNow");
        QTest::newRow("words") << QJsonValue("not a date") << true;
        QTest::newRow("empty") << QJsonValue("") << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true;
        // A date without a time is enough to be kept, so this row must land years away from now.
        QTest::newRow("date") << QJsonValue("2020-06-01") << false;
    }
    void employeeHireDateLenient()
    {
        QFETCH(QJsonValue, hireDate);
        QFETCH(bool, readsNow);
        const Employee employee = Employee::fromMap(QJsonObject{{"id", "e"}, {"hireDate", hireDate}});
        // Five seconds leave room for a slow run between reading and checking. The comparison
        // gives a bool that is held against readsNow, so the same line serves both outcomes.
        QCOMPARE(qAbs(employee.hireDate.secsTo(QDateTime::currentDateTime())) < 5, readsNow);
    }

    // Failures of the staff readers.
    void staffRejects_data()
    {
        // Each row leaves out or spoils one thing and gives the other required keys, so the
        // failure points to that one.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("map");
        QTest::newRow("employee without id") << "employee" << QByteArray(R"({"name":"x"})");
        // The leniency for hire dates ends at the kind of the value: 20200601 is a number, not a
        // text, and fails.
        QTest::newRow("employee hire date number") << "employee" << QByteArray(R"({"id":"e","hireDate":20200601})");
        QTest::newRow("employee wage text") << "employee" << QByteArray(R"({"id":"e","dailyWage":"150"})");
        // A movement needs its employee and its date; there is no default for either.
        QTest::newRow("movement without employee") << "movement" << QByteArray(R"({"id":"m","date":"2024-03-05"})");
        QTest::newRow("movement without date") << "movement" << QByteArray(R"({"id":"m","employeeId":"e"})");
        // Unlike an employee's hire date, a date that cannot be parsed is an error here. Falling
        // back to today would book the movement on the wrong day.
        QTest::newRow("movement unparsable date")
            << "movement" << QByteArray(R"({"id":"m","employeeId":"e","date":"05/03/2024"})");
        QTest::newRow("movement amount text")
            << "movement" << QByteArray(R"({"id":"m","employeeId":"e","date":"2024-03-05","amount":"5"})");
        QTest::newRow("attendance without id")
            << "attendance" << QByteArray(R"({"employeeId":"e","date":"2024-03-05"})");
        // The same strictness holds for attendance: "today" is not understood as a date.
        QTest::newRow("attendance unparsable date")
            << "attendance" << QByteArray(R"({"id":"a","employeeid":"e","date":"today"})");
        QTest::newRow("attendance overtime text")
            << "attendance" << QByteArray(R"({"id":"a","employeeId":"e","date":"2024-03-05","overtime":"1"})");
    }
    void staffRejects()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, map);
        const QJsonObject object = json(map.constData());
        // The last branch takes every kind not named before it, so a new kind needs its own branch
        // or its rows will be tested against Attendance.
        if (kind == u"employee")
            QVERIFY_THROWS_EXCEPTION(FormatException, Employee::fromMap(object));
        else if (kind == u"movement")
            QVERIFY_THROWS_EXCEPTION(FormatException, EmployeeTransaction::fromMap(object));
        else
            QVERIFY_THROWS_EXCEPTION(FormatException, Attendance::fromMap(object));
    }

    void employeeMovement()
    {
        // The employee's key is in lower case and the division is missing, so this one map covers
        // the spelling fallback and the default together.
        const EmployeeTransaction movement = EmployeeTransaction::fromMap(json(R"({
            "id":"m1","employeeid":"e1","type":"سلفة","amount":500,"date":"2024-03-05T14:30:00.000","description":"مقدم"})"));
        QCOMPARE(movement.employeeId, QStringLiteral("e1"));
        QCOMPARE(movement.division, QStringLiteral("publishing"));
        // Writing does not return the map that was read: the time of day is lost, "employeeid"
        // becomes "employeeId" and the default division is sent along.
        const QJsonObject written = movement.toMap();
        // Dated 5 March at 14:30, written as 5 March at local midnight.
        QCOMPARE(written.value("date"), QJsonValue("2024-03-05T00:00:00.000"));
        QVERIFY(sameMap(written, json(R"({"id":"m1","employeeId":"e1","type":"سلفة","amount":500,
            "date":"2024-03-05T00:00:00.000","description":"مقدم","division":"publishing"})")));
    }

    void attendance()
    {
        // The date is already at midnight, in the form the writer uses, so the map can be compared
        // whole. The flags are the numbers 1 and 0, held as bool in the record.
        const QJsonObject server = json(R"({
            "id":"a1","employeeId":"e1","date":"2024-03-05T00:00:00.000","isPresent":1,"overtime":50,
            "deduction":0,"dailyWageAtTime":150,"isPaid":0,"division":"publishing"})");
        const Attendance day = Attendance::fromMap(server);
        QVERIFY(day.isPresent && !day.isPaid);
        QVERIFY(sameMap(day.toMap(), server));
        QCOMPARE(Attendance::fromMap(lowerCased(server)), day);
        const Attendance bare =
            Attendance::fromMap(json(R"({"id":"a","employeeId":"e","date":"2024-03-05","isPresent":true})"));
        QVERIFY(!bare.isPresent); // JSON true is not 1
        QCOMPARE(bare.division, QStringLiteral("printing"));
        // The writer sends the number 0, never a JSON false, matching the form in which the reader
        // expects the flag.
        QCOMPARE(bare.toMap().value("isPresent"), QJsonValue(0));
    }

    // The type may arrive as a number from 0 to 4, as that digit in a text, or as an Arabic label.
    // Anything else in these rows reads as an asset and does not fail, so a wrong type goes
    // unnoticed where a wrong balance would throw.
    void accountTypes_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<AccountType>("type");
        QTest::newRow("3") << QJsonValue(3) << AccountType::revenue;
        QTest::newRow("text 3") << QJsonValue("3") << AccountType::revenue;
        QTest::newRow("revenue label") << QJsonValue("الإيرادات") << AccountType::revenue;
        QTest::newRow("0") << QJsonValue(0) << AccountType::asset;
        QTest::newRow("1") << QJsonValue(1) << AccountType::liability;
        QTest::newRow("text 2") << QJsonValue("2") << AccountType::equity;
        QTest::newRow("text 4") << QJsonValue("4") << AccountType::expense;
        QTest::newRow("liability label") << QJsonValue("الخصوم") << AccountType::liability;
        QTest::newRow("equity label") << QJsonValue("حقوق الملكية") << AccountType::equity;
        QTest::newRow("expense label") << QJsonValue("المصروفات") << AccountType::expense;
        // A second label for expenses. It is not the one accountTypeLabel gives, so an account
        // read with it is written back as "المصروفات".
        QTest::newRow("costs label") << QJsonValue("التكاليف") << AccountType::expense;
        QTest::newRow("asset label") << QJsonValue("الأصول") << AccountType::asset;
        QTest::newRow("7") << QJsonValue(7) << AccountType::asset;
        QTest::newRow("-1") << QJsonValue(-1) << AccountType::asset;
        QTest::newRow("text 7") << QJsonValue("7") << AccountType::asset;
        QTest::newRow("other label") << QJsonValue("أخرى") << AccountType::asset;
        // The enumerator's own name is not a recognised spelling, although it looks like one.
        QTest::newRow("English name") << QJsonValue("revenue") << AccountType::asset;
        // A fraction is not cut down: 3.5 is an asset, not type 3, revenue.
        QTest::newRow("real") << QJsonValue(3.5) << AccountType::asset;
        QTest::newRow("flag") << QJsonValue(true) << AccountType::asset;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << AccountType::asset;
        // Undefined stands for a map without the key; the test leaves "type" out for it.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << AccountType::asset;
    }
    void accountTypes()
    {
        QFETCH(QJsonValue, value);
        QFETCH(AccountType, type);
        QCOMPARE(accountTypeFromValue(value), type);
        QJsonObject map{{"id", "a"}};
        if (!value.isUndefined()) map.insert("type", value);
        // The account reader must come to the same type as accountTypeFromValue, including the
        // fallback to asset.
        QCOMPARE(Account::fromServerMap(map).type, type);
    }

    void accountTypeNames()
    {
        QCOMPARE(allAccountTypes().size(), 5);
        QStringList labels;
        for (AccountType type : allAccountTypes()) {
            labels << accountTypeLabel(type);
            QCOMPARE(accountTypeFromLabel(accountTypeLabel(type)), std::optional<AccountType>(type));
            // The enumerators' integer values are the numbers the server sends, so reordering or
            // inserting one would change the meaning of stored accounts.
            QCOMPARE(accountTypeFromValue(QJsonValue(int(type))), type);
        }
        // The labels are collected in the order of allAccountTypes(), so this fixes that order as
        // well as the wording.
        QCOMPARE(labels, (QStringList{"الأصول", "الخصوم", "حقوق الملكية", "الإيرادات", "المصروفات"}));
        QCOMPARE(accountTypeText(AccountType::revenue), QStringLiteral("AccountType.revenue"));
        QCOMPARE(accountTypeText(AccountType::asset), QStringLiteral("AccountType.asset"));
        // The label lookup reports an unknown label as no value; the fallback to asset belongs to
        // accountTypeFromValue.
        QVERIFY(!accountTypeFromLabel("x"));
    }

    void accountReadsServerKeys()
    {
        // balance and initialbalance are both present with different values. balance wins, so
        // initialBalance is 2500.75 and not 9.
        const Account account = Account::fromServerMap(json(R"({
            "id":"a11","code":"1101","name":"الصندوق","type":"الأصول","parentid":"a1","balance":2500.75,
            "initialbalance":9,"issystem":1})"));
        QCOMPARE(account.parentId, std::optional<QString>("a1"));
        QCOMPARE(account.initialBalance, 2500.75);
        QVERIFY(account.isSystem);
        // initialbalance counts when there is no balance.
        QCOMPARE(Account::fromServerMap(json(R"({"id":"a","initialbalance":9})")).initialBalance, 9.0);
        // "parentId" is what the client writes, not what the server answers.
        QVERIFY(!Account::fromServerMap(json(R"({"id":"a","parentId":"p"})")).parentId);
        QVERIFY(Account::fromServerMap(json(R"({"id":"a","isSystem":1})")).isSystem);
        // A 1 under either spelling is enough. This is not the usual rule where the first key
        // found decides, since that would take the 0 here.
        QVERIFY(Account::fromServerMap(json(R"({"id":"a","issystem":0,"isSystem":1})")).isSystem);
        // As with the other flags, only the number 1 counts; true leaves the account an ordinary
        // one.
        QVERIFY(!Account::fromServerMap(json(R"({"id":"a","issystem":true})")).isSystem);
        const Account bare = Account::fromServerMap(json(R"({"id":"a"})"));
        QCOMPARE(bare.code, QString());
        QCOMPARE(bare.initialBalance, 0.0);
        // The id is the one required key; code, name and balance may be missing, as the bare
        // account above shows.
        QVERIFY_THROWS_EXCEPTION(FormatException, Account::fromServerMap(json(R"({"code":"1"})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, Account::fromServerMap(json(R"({"id":"a","balance":"10"})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, Account::fromServerMap(json(R"({"id":"a","parentid":5})")));
    }

    // The writer's keys are not the reader's: it sends "parentId" and "isSystemAccount", which the
    // reader does not take as the parent and as the system flag it looks for. The written map is
    // therefore not input for fromServerMap.
    void accountWriter()
    {
        // The type comes in as the number 4 and goes out as its label.
        const Account top = Account::fromServerMap(
            json(R"({"id":"a6","code":"6","name":"المصروفات","type":4,"balance":0,"issystem":1})"));
        // level and hasSubAccounts are no fields read from the server here; the writer works them
        // out. This system account without a parent gets level 2 and hasSubAccounts 1.
        QVERIFY(sameMap(top.toServerMap(), json(R"({"id":"a6","code":"6","name":"المصروفات","type":"المصروفات",
            "parentId":null,"level":2,"isSystemAccount":1,"hasSubAccounts":1,"isActive":1,"description":"","balance":0})")));
        // A copy with a parent and without the system flag: level rises to 3 and hasSubAccounts
        // drops to 0. The changed initialBalance is sent under "balance".
        Account child = top;
        child.id = "a61";
        child.parentId = "a6";
        child.isSystem = false;
        child.initialBalance = 120.5;
        child.type = AccountType::revenue;
        QVERIFY(sameMap(child.toServerMap(), json(R"({"id":"a61","code":"6","name":"المصروفات","type":"الإيرادات",
            "parentId":"a6","level":3,"isSystemAccount":0,"hasSubAccounts":0,"isActive":1,"description":"","balance":120.5})")));
    }

    void journal()
    {
        // The two lines spell their keys differently on purpose of coverage, "entryid" and
        // "entryId", and each gives only one side of the booking, so the other side has to come
        // from the default.
        const QJsonObject entryMap = json(R"({
            "id":"j1","date":"2024-03-05 10:00:00.000","description":"قيد افتتاحي","referenceid":"inv-1",
            "referencetype":"sales_invoice","statement":"x","accountidentity":"y",
            "items":[{"id":"ji1","entryid":"j1","accountid":"a11","debit":100,"memo":null},
                     {"id":"ji2","entryId":"j1","accountId":"a4","credit":100,"memo":"نقدية"}]})");
        // The lines are read first and handed over finished; JournalEntry::fromMap receives them
        // as its second argument, like the sales documents do.
        const QList<JournalItem> lines = JsonRead::objectList(entryMap.value("items"), "items", JournalItem::fromMap);
        const JournalEntry entry = JournalEntry::fromMap(entryMap, lines);
        QCOMPARE(entry.referenceId, std::optional<QString>("inv-1"));
        QCOMPARE(entry.referenceType, std::optional<QString>("sales_invoice"));
        QCOMPARE(entry.items.size(), 2);
        QCOMPARE(entry.items[0].accountId, QStringLiteral("a11"));
        // The side that was not given is 0, so sums over debit and credit need no special case:
        // 100 and 0 here, 0 and 100 on the second line.
        QCOMPARE(entry.items[0].credit, 0.0);
        // A null memo stays without a value and does not become an empty text.
        QVERIFY(!entry.items[0].memo);
        QCOMPARE(entry.items[1].memo, std::optional<QString>("نقدية"));
        QCOMPARE(entry.items[1].credit, 100.0);
    }

    void journalRejects_data()
    {
        QTest::addColumn<bool>("line");
        QTest::addColumn<QByteArray>("map");
        QTest::newRow("entry without date") << false << QByteArray(R"({"id":"j","description":"d"})");
        QTest::newRow("entry without description") << false << QByteArray(R"({"id":"j","date":"d"})");
        // statement and accountidentity are checked for their kind as well, so a number in either
        // fails the whole entry.
        QTest::newRow("entry statement number")
            << false << QByteArray(R"({"id":"j","date":"d","description":"d","statement":1})");
        QTest::newRow("entry account identity number")
            << false << QByteArray(R"({"id":"j","date":"d","description":"d","accountidentity":1})");
        // A line must name both its entry and its account; the entry it is nested in is not filled
        // in for it.
        QTest::newRow("line without entry") << true << QByteArray(R"({"id":"l","accountId":"a"})");
        QTest::newRow("line without account") << true << QByteArray(R"({"id":"l","entryId":"j"})");
        QTest::newRow("line debit text") << true
                                         << QByteArray(R"({"id":"l","entryId":"j","accountId":"a","debit":"5"})");
        QTest::newRow("line memo number") << true << QByteArray(R"({"id":"l","entryId":"j","accountId":"a","memo":5})");
    }
    void journalRejects()
    {
        QFETCH(bool, line);
        QFETCH(QByteArray, map);
        // The flag picks the reader. An entry is given no lines, so its failure has to come from
        // its own map.
        if (line)
            QVERIFY_THROWS_EXCEPTION(FormatException, JournalItem::fromMap(json(map.constData())));
        else
            QVERIFY_THROWS_EXCEPTION(FormatException, JournalEntry::fromMap(json(map.constData()), {}));
    }

    void notes()
    {
        // Both spellings of the client name are present with different values, and the lower-case
        // one wins. The sales readers prefer the opposite, camelCase.
        const NoteModel note = NoteModel::fromServerMap(json(R"({
            "id":"n1","clientname":"مكتبة","clientName":"أخرى","date":"2024-03-05T10:00:00","clientid":"c1",
            "description":"رصيد","duetome":100,"dueFromMe":0})"));
        QCOMPARE(note.clientName, QStringLiteral("مكتبة"));
        QCOMPARE(NoteModel::fromServerMap(json(R"({"clientName":"أخرى"})")).clientName, QStringLiteral("أخرى"));
        // A note has no required key; an empty map gives the same note as the default constructor.
        QCOMPARE(NoteModel::fromServerMap(QJsonObject()), NoteModel());
        // A missing date is accepted, but one that is there must be readable.
        QVERIFY_THROWS_EXCEPTION(FormatException, NoteModel::fromServerMap(json(R"({"date":"yesterday"})")));
        // The two amounts are checked under different spellings, one in lower case and one in
        // camelCase; neither takes a number written as text.
        QVERIFY_THROWS_EXCEPTION(FormatException, NoteModel::fromServerMap(json(R"({"duetome":"100"})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, NoteModel::fromServerMap(json(R"({"dueFromMe":"1"})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, NoteModel::fromServerMap(json(R"({"clientid":3})")));
    }

    void printingSettings()
    {
        // The map has no id, so the "current" expected below is supplied by the reader.
        const PrintingSettings read = PrintingSettings::fromMap(json(R"({
            "paperPrice":1.5,"coverPaperPrice":2,"transport":0,"createdAt":"2024-01-01T09:00:00.000Z"})"));
        QCOMPARE(read.id, std::optional<QString>("current"));
        // Settings that were read have an id and the empty ones have none, so the id tells the two
        // apart.
        QVERIFY(!PrintingSettings::empty().id);
        // createdAt is required and must be a readable date; the prices have no such need, as the
        // successful read above leaves out stitching.
        QVERIFY_THROWS_EXCEPTION(FormatException, PrintingSettings::fromMap(json(R"({"paperPrice":1})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, PrintingSettings::fromMap(json(R"({"createdAt":"soon"})")));
        // createdAt is given here so that its absence cannot be what fails the read.
        QVERIFY_THROWS_EXCEPTION(FormatException,
                                 PrintingSettings::fromMap(json(R"({"createdAt":"2024-01-01","stitching":"3"})")));
    }
};

PUBLISHING_TEST(StaffAccountingRecordsTest)
#include "staff_accounting_records_test.moc"
