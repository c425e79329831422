// The bank account's statement rows, read as the server's ledger sends them.
#include "model_test_util.h"
#include "models/app_exception.h"
#include "models/bank_statement_row.h"
#include "support/test_registry.h"

#include <QTest>

using namespace ModelTest;

// Rows are built from JSON by fromMap() and then checked field by field, against a default row, or
// for the exception. The identifier has its own table because two key spellings can carry it and
// because it decides whether a row is a direct movement.
class BankStatementRowTest : public QObject
{
    Q_OBJECT
private slots:
    void readsEveryKey()
    {
        // The same identifier is sent under two spellings. They agree here;
        // referenceIdentifier_data() covers which one wins when they differ.
        const BankStatementRow row = BankStatementRow::fromMap(json(R"({
            "date":"2024-05-01 09:30","referenceType":"client_receipt","referenceid":"r-7","referenceId":"r-7",
            "entryLabel":"قبض","memo":"م","statement":"بيان","accountIdentity":"client",
            "offsetAccountName":"عميل: النور","clientName":"النور","clientId":"c-7","debit":250.5,"credit":0,
            "currencyName":"دولار","currencyAmount":5})"));
        QCOMPARE(row.date, QStringLiteral("2024-05-01 09:30"));
        QCOMPARE(row.referenceType, QStringLiteral("client_receipt"));
        QCOMPARE(row.referenceId, QStringLiteral("r-7"));
        QCOMPARE(row.entryLabel, QStringLiteral("قبض"));
        QCOMPARE(row.memo, QStringLiteral("م"));
        QCOMPARE(row.statement, QStringLiteral("بيان"));
        QCOMPARE(row.accountIdentity, QStringLiteral("client"));
        QCOMPARE(row.offsetAccountName, QStringLiteral("عميل: النور"));
        QCOMPARE(row.clientName, QStringLiteral("النور"));
        // The optional is written out on the expected side because QCOMPARE wants matching types.
        QCOMPARE(row.clientId, std::optional<QString>(QStringLiteral("c-7")));
        QCOMPARE(row.debit, 250.5);
        QCOMPARE(row.credit, 0.0);
        QCOMPARE(row.currencyName, std::optional<QString>(QStringLiteral("دولار")));
        // A whole 5 in the JSON is accepted for a real amount and reads as 5.0.
        QCOMPARE(row.currencyAmount, std::optional<double>(5));
        // "r-7" does not begin with "bank_", so this row belongs to some other document.
        QVERIFY(!row.isDirectMovement());
    }

    void absentAndNullReadAsEmpty()
    {
        const BankStatementRow row = BankStatementRow::fromMap(
            json(R"({"referenceType":null,"debit":null,"currencyName":null,"currencyAmount":null,"clientId":null})"));
        // Comparing with a default row ties the reader's fallbacks to the initial values of the
        // members: changing one without the other fails here.
        QCOMPARE(row, BankStatementRow{});
        QCOMPARE(row.debit, 0.0);
        // The currency fields stay without a value, so a row with no currency differs from one
        // with an amount of 0.
        QVERIFY(!row.currencyName.has_value());
        QVERIFY(!row.currencyAmount.has_value());
    }

    void referenceIdentifier_data()
    {
        QTest::addColumn<QJsonObject>("map");
        QTest::addColumn<QString>("referenceId");
        QTest::addColumn<bool>("direct");
        // With both spellings present the lower-case one is taken: "bank_a" is the result and "x"
        // is ignored.
        QTest::newRow("lower-case key first")
            << json(R"({"referenceid":"bank_a","referenceId":"x"})") << "bank_a" << true;
        QTest::newRow("camel-case key alone") << json(R"({"referenceId":"bank_b"})") << "bank_b" << true;
        // A null does not count as the first spelling's value, so the read goes on to the second
        // and finds "inv-1".
        QTest::newRow("null lower-case falls back")
            << json(R"({"referenceid":null,"referenceId":"inv-1"})") << "inv-1" << false;
        // This field accepts a whole number and keeps it as text, 42 becoming "42", whereas a
        // number in "statement" fails the row.
        QTest::newRow("whole number") << json(R"({"referenceid":42})") << "42" << false;
        QTest::newRow("absent") << json("{}") << "" << false;
        // "bank_" has to stand at the very start; finding it later in the identifier does not make
        // the movement direct.
        QTest::newRow("prefix elsewhere") << json(R"({"referenceid":"x_bank_1"})") << "x_bank_1" << false;
    }

    void referenceIdentifier()
    {
        QFETCH(QJsonObject, map);
        QFETCH(QString, referenceId);
        QFETCH(bool, direct);
        const BankStatementRow row = BankStatementRow::fromMap(map);
        QCOMPARE(row.referenceId, referenceId);
        QCOMPARE(row.isDirectMovement(), direct);
    }

    void wrongKindFailsTheRow_data()
    {
        QTest::addColumn<QJsonObject>("map");
        // A text that looks like a number is not converted, so "100" fails instead of reading as
        // 100 or 0.
        QTest::newRow("debit as text") << json(R"({"debit":"100"})");
        QTest::newRow("credit as flag") << json(R"({"credit":true})");
        QTest::newRow("statement as number") << json(R"({"statement":5})");
        QTest::newRow("date as number") << json(R"({"date":20240501})");
        QTest::newRow("currency amount as text") << json(R"({"currencyName":"دولار","currencyAmount":"5"})");
        // The identifier may be a number, but a list is refused even when its one element would be
        // a valid identifier.
        QTest::newRow("reference as list") << json(R"({"referenceid":["bank_1"]})");
    }

    void wrongKindFailsTheRow()
    {
        QFETCH(QJsonObject, map);
        QVERIFY_THROWS_EXCEPTION(FormatException, BankStatementRow::fromMap(map));
    }
};

PUBLISHING_TEST(BankStatementRowTest)
#include "bank_statement_row_test.moc"
