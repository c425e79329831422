// What the printed account and treasury statements sum: the column sums of the account
// statement's kinds, the treasury's income and expenses, and both once per currency where
// the rows hold several (the box by the screen's debit and credit rule).
#include "domain/printed_statements.h"
#include "support/test_registry.h"

#include <QTest>

using namespace PrintedStatements;

namespace {
QJsonObject accountRow(const QString &type, double amount, const QString &currency = {})
{
    QJsonObject r{{QStringLiteral("type"), type}, {QStringLiteral("amount"), amount}};
    if (!currency.isEmpty()) r.insert(QStringLiteral("currency"), currency);
    return r;
}

HouseTransaction movement(const QString &type, double amount, std::optional<QString> currency = std::nullopt)
{
    HouseTransaction m;
    m.type = type;
    m.amount = amount;
    m.currencyName = std::move(currency);
    return m;
}
} // namespace

class PrintedStatementsTest : public QObject
{
    Q_OBJECT
private slots:
    void accountSumsPerCurrency()
    {
        const QList<QJsonObject> rows{
            accountRow(QStringLiteral("فاتورة مبيعات"), 500), // pounds: no currency key
            accountRow(QStringLiteral("قبض"), 200, QStringLiteral("USD")),
            accountRow(QStringLiteral("فاتورة مبيعات"), 300, QStringLiteral("USD")),
            accountRow(QStringLiteral("صرف"), -20, QStringLiteral("ج.م")),
            // Neither column when printed; a credit on the screen.
            accountRow(QStringLiteral("مردود مبيعات"), 70, QStringLiteral("USD")),
        };
        QCOMPARE(currencies(rows), (QStringList{"ج.م", "USD"}));
        const QList<CurrencySums> sums{{QStringLiteral("ج.م"), {480, 0}}, {QStringLiteral("USD"), {300, 200}}};
        QCOMPARE(accountSumsByCurrency(rows), sums);
        // The box follows the screen: magnitudes, and the other kind counted as credit.
        const QList<PartyStatement::CurrencyTotals> box{{QStringLiteral("ج.م"), {520, 0}},
                                                        {QStringLiteral("USD"), {300, 270}}};
        QCOMPARE(accountBoxByCurrency(rows), box);
        QCOMPARE(figure(-20.5, QStringLiteral("USD")), QStringLiteral("-21 USD"));
        QCOMPARE(figure(1500, QStringLiteral("ج.م"), 2), QStringLiteral("1500.00 ج.م"));
    }

    void treasurySumsPerCurrency()
    {
        const QList<HouseTransaction> list{movement(QStringLiteral("إيراد"), 1500),
                                           movement(QStringLiteral("مصاريف"), 2000, QStringLiteral("ج.م")),
                                           movement(QStringLiteral("إيراد"), 100, QStringLiteral("USD")),
                                           movement(QStringLiteral("تسوية"), 99, QStringLiteral("USD"))};
        QCOMPARE(currencies(list), (QStringList{"ج.م", "USD"}));
        const QList<CurrencyTreasurySums> expected{{QStringLiteral("ج.م"), {1500, 2000}},
                                                   {QStringLiteral("USD"), {100, 0}}};
        QCOMPARE(treasurySumsByCurrency(list), expected);
        QCOMPARE(treasurySums(list), (TreasurySums{1600, 2000}));
    }
};

PUBLISHING_TEST(PrintedStatementsTest)
#include "printed_statements_test.moc"
