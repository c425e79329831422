// What the printed treasury statement sums: its income and expenses, once per currency where
// the rows hold several, and the figures with their currency.
#include "domain/money.h"
#include "domain/printed_statements.h"
#include "support/test_registry.h"

#include <QTest>

using namespace PrintedStatements;

namespace {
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
    void figures()
    {
        // A negative amount in the signed form, kept in front of its digits on the page.
        QCOMPARE(figure(-20.5, QStringLiteral("USD")), Money::signedFixed(-21, 0) + QStringLiteral(" USD"));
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
