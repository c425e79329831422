// The bank balance over statement rows.
#include "domain/bank_statement.h"
#include "support/test_registry.h"

#include <QTest>

namespace {
// Checks that bankBalance adds up the debits of all rows and takes off their credits, in pounds.
// The builder fills only these two amounts, and the table feeds lists of such rows to one
// comparison.
BankStatementRow row(double debit, double credit)
{
    BankStatementRow r;
    r.debit = debit;
    r.credit = credit;
    return r;
}
} // namespace

class BankStatementTest : public QObject
{
    Q_OBJECT

private slots:
    void bankBalance_data()
    {
        QTest::addColumn<QList<BankStatementRow>>("rows");
        QTest::addColumn<double>("balance");
        QTest::newRow("no rows") << QList<BankStatementRow>{} << 0.0;
        // 105 in less 35 out; a row may carry both sides.
        QTest::newRow("deposit, withdrawal, both")
            << QList<BankStatementRow>{row(100, 0), row(0, 30), row(5, 5)} << 70.0;
        // The balance may fall below zero: 20 - 50.5.
        QTest::newRow("overdrawn") << QList<BankStatementRow>{row(20, 0), row(0, 50.5)} << -30.5;
        // Foreign-currency amounts do not enter the balance, which is in pounds.
        BankStatementRow dollars = row(480, 0);
        dollars.currencyName = QStringLiteral("دولار");
        // This 10 must stay out of the sum: 480 - 80 is 400.
        dollars.currencyAmount = 10;
        QTest::newRow("currency row counts in pounds") << QList<BankStatementRow>{dollars, row(0, 80)} << 400.0;
    }

    void bankBalance()
    {
        QFETCH(QList<BankStatementRow>, rows);
        QFETCH(double, balance);
        QCOMPARE(BankStatement::bankBalance(rows), balance);
    }
};

PUBLISHING_TEST(BankStatementTest)
#include "bank_statement_test.moc"
