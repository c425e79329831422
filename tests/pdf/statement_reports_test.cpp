// The account, treasury and bank statements read back from their PDFs: titles, party and
// period lines, currency labels, the debit and credit or income and expense cells, the
// closing rows and totals, what is printed for rows of other kinds, and the totals given once
// per currency where the rows hold several.
#include "services/pdf/pdf_service.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;

namespace {
QJsonObject accountRow(const QString &date, const QString &type, const QString &client, const QString &desc,
                       QJsonValue amount, const QString &currency = QStringLiteral("ج.م"))
{
    QJsonObject r{{QStringLiteral("date"), date},         {QStringLiteral("type"), type},
                  {QStringLiteral("client"), client},     {QStringLiteral("desc"), desc},
                  {QStringLiteral("currency"), currency}, {QStringLiteral("isCash"), false}};
    if (!amount.isUndefined()) r.insert(QStringLiteral("amount"), amount);
    return r;
}

HouseTransaction movement(const QString &type, double amount, const QString &description,
                          std::optional<QString> currency = std::nullopt)
{
    HouseTransaction m;
    m.currencyName = std::move(currency);
    m.id = description;
    m.type = type;
    m.amount = amount;
    m.date = QStringLiteral("2024-05-10 09:15");
    m.description = description;
    return m;
}

BankStatementRow bankRow(const QString &code, double debit, double credit, const QString &statement,
                         const QString &memo = {})
{
    BankStatementRow r;
    r.date = QStringLiteral("2024-05-11 10:00");
    r.referenceType = code;
    r.offsetAccountName = QStringLiteral("مكتبة النور");
    r.debit = debit;
    r.credit = credit;
    r.statement = statement;
    r.memo = memo;
    return r;
}

bool has(const QString &text, const QString &part)
{
    return text.contains(compact(part));
}
} // namespace

class StatementReportsTest : public QObject
{
    Q_OBJECT
private slots:
    void accountStatementColumnsAndTotals()
    {
        const QList<QJsonObject> rows{
            accountRow("2024-03-05 10:00", "فاتورة مبيعات", "مكتبة النور", "فاتورة 12", 500),
            accountRow("2024-03-05 10:00", "قبض", "مكتبة النور", "تحصيل فاتورة مبيعات", 500),
            // Neither column, and no sum; a negative debit lowers the debit sum.
            accountRow("2024-03-06", "مردود مبيعات", "مكتبة النور", "مردود قديم", 70),
            accountRow("2024-03-07", "صرف", "مكتبة النور", "تسوية", -20),
            accountRow("2024-03-08", "فاتورة مبيعات", "مكتبة النور", "بلا مبلغ", QJsonValue::Undefined),
        };
        const PdfReader pdf(
            await(PdfService::generatePublishingClientTreasuryReport(QStringLiteral("مكتبة النور"), std::nullopt, rows,
                                                                     500, 480, -20)));
        QVERIFY(pdf.isValid());
        QCOMPARE(pdf.pageSize(0).toSize(), QSizeF(595.28, 841.89).toSize());
        const QString text = compact(pdf.allText());
        for (const char *part : {"كشف حساب", "مكتبة النور", "مدين (ج.م)", "دائن (ج.م)", "الرصيد النهائي (ج.م)",
                                 "اسم العميل", "البيان", "مردود قديم", "بلا مبلغ", "الإجمالي", "2024-03-05"})
            QVERIFY2(has(text, QString::fromUtf8(part)), part);
        // The totals row is the generator's own: debit 500 - 20 + 0, credit 500.
        QVERIFY(has(text, QStringLiteral("الإجمالي")));
        QVERIFY(text.contains(QStringLiteral("480")));
        QVERIFY(text.contains(QStringLiteral("-20")));
        QVERIFY(!text.contains(QStringLiteral("70.00")));
    }

    void accountStatementHeaderVariants_data()
    {
        QTest::addColumn<std::optional<QString>>("party");
        QTest::addColumn<std::optional<QString>>("currency");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all parties, pounds")
            << std::optional<QString>() << std::optional<QString>() << QStringList{"كافة العملاء", "(ج.م)"};
        QTest::newRow("dollars") << std::optional<QString>(QStringLiteral("دار الفجر"))
                                 << std::optional<QString>(QStringLiteral("USD")) << QStringList{"دار الفجر", "USD"};
    }
    void accountStatementHeaderVariants()
    {
        QFETCH(std::optional<QString>, party);
        QFETCH(std::optional<QString>, currency);
        QFETCH(QStringList, expected);
        const QString text =
            compact(PdfReader(await(PdfService::generatePublishingClientTreasuryReport(party, currency, {}, 0, 0, 0)))
                        .allText());
        for (const QString &e : expected)
            QVERIFY2(has(text, e), qPrintable(e));
        QVERIFY(has(text, QStringLiteral("الإجمالي")));
    }

    void accountStatementTotalsPerCurrency()
    {
        const QList<QJsonObject> rows{
            accountRow("2024-03-07", "فاتورة مبيعات", "دار الفجر", "فاتورة دولار", 120, QStringLiteral("USD")),
            accountRow("2024-03-05", "فاتورة مبيعات", "مكتبة النور", "فاتورة 12", 500),
            accountRow("2024-03-05", "قبض", "مكتبة النور", "تحصيل", 200),
        };
        // The screen's single sums mean nothing over two currencies; the box gives its own.
        const QString text =
            compact(PdfReader(await(PdfService::generatePublishingClientTreasuryReport(std::nullopt, std::nullopt, rows,
                                                                                       200, 620, 420)))
                        .allText());
        QCOMPARE(text.count(compact(QStringLiteral("الإجمالي"))), 2);
        for (const char *part : {"120USD", "0USD", "500ج.م", "200ج.م", "300ج.م"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        QVERIFY(!text.contains(QStringLiteral("620")));
        QVERIFY(!has(text, QStringLiteral("مدين (ج.م)")));
        QVERIFY(has(text, QStringLiteral("الرصيد النهائي")));
    }

    void treasuryStatementTotalsPerCurrency()
    {
        const QList<HouseTransaction> list{movement("إيراد", 1500, "pounds in"), movement("مصاريف", 400, "pounds out"),
                                           movement("إيراد", 100, "dollars in", QStringLiteral("USD"))};
        const QString text = compact(
            PdfReader(await(PdfService::generatePublishingHouseTreasuryReport(std::nullopt, std::nullopt, std::nullopt,
                                                                              std::nullopt, list)))
                .allText());
        // Extraction reorders the words of a line that mixes scripts: count words, not phrases.
        QCOMPARE(text.count(QStringLiteral("صافي")), 2);
        QCOMPARE(text.count(QStringLiteral("الإيرادات")), 2);
        QCOMPARE(text.count(QStringLiteral("الحالي")), 2);
        for (const char *part : {"1100", "USD100.00", "USD0.00"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        QVERIFY(!text.contains(QStringLiteral("1600.00")));
        QVERIFY(!text.contains(QStringLiteral("1200.00")));
    }

    // Totals of movements all in one foreign currency carry that currency, not pounds: the
    // treasury's totals line and the account statement's balance box when no currency was
    // chosen.
    void statementsInOneForeignCurrency()
    {
        const QList<HouseTransaction> moves{movement("إيراد", 500, "dollars in", QStringLiteral("USD")),
                                            movement("مصاريف", 120, "dollars out", QStringLiteral("USD"))};
        const QStringList treasury =
            pdftotextLines(await(PdfService::generatePublishingHouseTreasuryReport(std::nullopt, std::nullopt,
                                                                                   std::nullopt, std::nullopt, moves)));
        const auto lineWith = [](const QStringList &lines, const QString &word) {
            for (const QString &line : lines)
                if (compact(line).contains(compact(word))) return line;
            return QString();
        };
        const QString totals = lineWith(treasury, QStringLiteral("الإيرادات"));
        QVERIFY2(totals.contains(QStringLiteral("500.00 USD")) || totals.contains(QStringLiteral("USD 500.00")),
                 qPrintable(treasury.join(QLatin1Char('\n'))));
        QVERIFY2(totals.contains(QStringLiteral("380.00")), qPrintable(totals));
        QCOMPARE(totals.count(QStringLiteral("USD")), 3);
        QVERIFY2(!totals.contains(QStringLiteral("ج.م")), qPrintable(totals));

        const QList<QJsonObject> rows{accountRow("2024-03-07", "فاتورة مبيعات", "دار الفجر", "فاتورة دولار", 120,
                                                 QStringLiteral("USD")),
                                      accountRow("2024-03-08", "قبض", "دار الفجر", "تحصيل دولار", 20,
                                                 QStringLiteral("USD"))};
        const QStringList account = pdftotextLines(
            await(PdfService::generatePublishingClientTreasuryReport(std::nullopt, std::nullopt, rows, 20, 120, 100)));
        const QString box = lineWith(account, QStringLiteral("الرصيد النهائي"));
        QCOMPARE(box.count(QStringLiteral("USD")), 3);
        QVERIFY2(!box.contains(QStringLiteral("ج.م")), qPrintable(account.join(QLatin1Char('\n'))));
    }

    void treasuryStatementPrintsWhatItIsGiven()
    {
        const QList<HouseTransaction> list{movement("إيراد", 1500, "تحصيل من مكتبة النور"),
                                           movement("مصاريف", 2000, "store rent"), movement("تسوية", 99, "other move")};
        const PdfReader pdf(await(
            PdfService::generatePublishingHouseTreasuryReport(QStringLiteral("مكتبة النور"), QDate(2024, 5, 31),
                                                              std::nullopt, QStringLiteral("مطبعة الأمل"), list)));
        QVERIFY(pdf.isValid());
        const QString text = compact(pdf.allText());
        for (const char *part : {"كشف حساب خزينة الدار", "المورد: مطبعة الأمل", "الفترة", "2024/05/31",
                                 "تحصيل من مكتبة النور", "store rent", "other move", "1500.00", "2000.00", "صافي",
                                 "إجمالي الإيرادات", "إجمالي المصاريف", "الرصيد الحالي"})
            QVERIFY2(has(text, QString::fromUtf8(part)), part);
        QVERIFY(text.contains(QStringLiteral("-500.00")) || text.contains(QStringLiteral("500.00-")));
        for (const char *part : {"تحصيل من مكتبة النور"})
            QVERIFY2(has(text, QString::fromUtf8(part)), part);
        QVERIFY(!has(text, QStringLiteral("العميل: مكتبة النور")));
        QVERIFY(!text.contains(QStringLiteral("99.00")));
    }

    void treasuryStatementOfNothing()
    {
        const QString text = compact(
            PdfReader(await(PdfService::generatePublishingHouseTreasuryReport(std::nullopt, std::nullopt,
                                                                              QDate(2024, 1, 1), QString(), {})))
                .allText());
        QVERIFY(has(text, QStringLiteral("الفترة")));
        QVERIFY(text.contains(QStringLiteral("2024/01/01")));
        QVERIFY(has(text, QStringLiteral("صافي")));
        QVERIFY(!has(text, QStringLiteral("المورد:")));
        QVERIFY(text.count(QStringLiteral("0.00")) >= 3); // the closing row three times
    }

    void bankStatementRowsAndTotals()
    {
        const QList<BankStatementRow> rows{bankRow({}, 0, 250, QStringLiteral("سحب نقدي")),
                                           bankRow(QStringLiteral("odd_code"), -5, 0, {}, QStringLiteral("memo only")),
                                           bankRow(QStringLiteral("client_refund"), 100, 0, QStringLiteral("رد"))};
        const PdfReader pdf(
            await(PdfService::generateBankReport(QStringLiteral("مكتبة النور"), QDate(2024, 5, 31), QDate(2024, 5, 1),
                                                 std::nullopt, rows, 9000, 250, 100)));
        QVERIFY(pdf.isValid());
        const QString text = compact(pdf.allText());
        for (const char *part : {"كشف حساب البنك", "العميل: مكتبة النور", "الفترة", "2024/05/01", "2024/05/31",
                                 "غير معروف", "odd_code", "رد لعميل", "memo only", "250.00", "الطرف", "صافي",
                                 "إجمالي الإيداعات", "100.00", "إجمالي السحوبات", "الرصيد الحالي", "9000"})
            QVERIFY2(has(text, QString::fromUtf8(part)), part);
        QVERIFY(text.contains(QStringLiteral("-150.00")) || text.contains(QStringLiteral("150.00-")));
        // A negative debit leaves its cell empty.
        QVERIFY(!text.contains(QStringLiteral("-5.00")));
        QCOMPARE(PdfService::translateBankType(std::nullopt), QStringLiteral("غير معروف"));
        QCOMPARE(PdfService::translateBankType(QStringLiteral("supplier_refund")), QStringLiteral("رد من مورد"));
    }
};

PUBLISHING_TEST(StatementReportsTest)
#include "statement_reports_test.moc"
