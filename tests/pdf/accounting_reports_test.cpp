// The accounting reports read back from their PDFs: the trial balance (keys, dashes,
// numeric texts, negative amounts, totals), the general journal (period line, one row per
// line, memo, totals), the final accounts (four sections on their own pages, signs and
// labels, a balance sheet too tall for one page) and the statistics (boxes and rows).
#include "domain/accounting_statistics.h"
#include "domain/final_accounts.h"
#include "services/app_settings_helper.h"
#include "services/reports/accounting_reports.h"
#include "services/reports/report_kit.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace TestSupport;

namespace {

// The pages are joined with nothing between them, so a check on this text cannot tell which page a
// phrase stands on. Tests that care about pages call pdftotextPages themselves and compact the
// page they want.
QString allText(const QByteArray &pdf)
{
    return compact(pdftotextPages(pdf).join(QString()));
}

// Only the phrase is compacted here; the text must already be compacted, as allText returns it, or
// the two would be compared in different forms.
bool has(const QString &text, const QString &phrase)
{
    return text.contains(compact(phrase));
}

Account account(const QString &id, const QString &name)
{
    Account a;
    a.id = id;
    a.name = name;
    return a;
}

// The date doubles as the id, so two entries of one test need different dates to stay distinct.
JournalEntry entry(const QString &date, const QString &description, QList<JournalItem> items)
{
    JournalEntry e;
    e.id = date;
    e.date = date;
    e.description = description;
    e.items = std::move(items);
    return e;
}

// Both amounts are always written, unlike the objects in trialBalanceRowsAndTotals, which leave
// keys out on purpose to test how they are read.
QJsonObject tbRow(const QString &id, const QString &code, const QString &name, const QString &type, double debit,
                  double credit)
{
    return QJsonObject{{"id", id},       {"code", code},   {"name", name},    {"type", type},
                       {"parentid", ""}, {"debit", debit}, {"credit", credit}};
}

} // namespace

// This has to stand at global scope, which is why the unnamed namespace closes above it and opens
// again below. The data columns "from" and "to" of the journal test need it.
Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {
// The blank-separated words of the first line that holds `phrase`.
QStringList wordsOfLineWith(const QStringList &lines, const QString &phrase)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The search compares compacted forms, but the raw line is split, because its blanks are what
    // separates the words. Only the first matching line counts.
    for (const QString &line : lines)
        if (compact(line).contains(compact(phrase))) return line.split(blanks, Qt::SkipEmptyParts);
    // An empty list when nothing matches makes a comparison with an expected word fail instead of
    // reading past the end.
    return {};
}
} // namespace

class AccountingReportsPdfTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, so none of them starts with
    // settings published by an earlier one.
    void init() { AppSettingsHelper::withdraw(); }

    void trialBalanceRowsAndTotals()
    {
        // Each row is a case of its own: a credit only, totalDebit beside a smaller debit, a null
        // totalDebit with a lower-case totaldebit, a number held as text, a negative amount, and a
        // row with neither code nor name.
        const QList<QJsonObject> rows{
            QJsonObject{{"code", "1101"}, {"name", "الخزينة"}, {"debit", 0}, {"credit", 500}},
            QJsonObject{{"code", "1201"}, {"name", "الأثاث"}, {"totalDebit", 100}, {"debit", 40}},
            QJsonObject{{"code", "1301"}, {"name", "العهد"}, {"totalDebit", QJsonValue::Null}, {"totaldebit", 30}},
            QJsonObject{{"code", "1401"}, {"name", "نص رقمي"}, {"debit", "12.5"}},
            QJsonObject{{"code", "1501"}, {"name", "سالب"}, {"debit", -20}},
            QJsonObject{{"debit", 7}},
        };
        const QByteArray pdf = await(AccountingReports::generateTrialBalancePdf(TrialBalance::read(rows)));
        const QString t = allText(pdf);
        QVERIFY2(has(t, "ميزان المراجعة"), qPrintable(t));
        QVERIFY(has(t, "تاريخ التقرير") && t.contains(ReportKit::todayText()));
        for (const char *header : {"كود", "اسم الحساب", "مدين", "دائن", "الإجمالي"})
            QVERIFY(has(t, header));
        // 100.00 shows that totalDebit wins over debit, and 30.00 that a null totalDebit gives way
        // to totaldebit.
        QVERIFY(t.contains("500.00") && t.contains("100.00") && t.contains("30.00"));
        QVERIFY(t.contains("12.50")); // a numeric text counts as its number
        QVERIFY(t.contains("-20.00")); // a negative amount keeps its sign
        // Read line by line, the sign stands in front of the digits.
        QCOMPARE(wordsOfLineWith(pdftotextLines(pdf), QStringLiteral("سالب")).filter("20.00"), QStringList{"-20.00"});
        // The debit of 40 must be ignored because its row has a totalDebit. This is a substring
        // check, so a new row printing 140.00 would break it too.
        QVERIFY(!t.contains("40.00"));
        // Debits 100 + 30 + 12.5 - 20 + 7, credit 500.
        QVERIFY(t.contains("129.50"));
        QVERIFY(has(t, "صفحة 1 من 1"));
        QCOMPARE(PdfReader(pdf).pageCount(), 1);

        // An empty trial balance still gives a report. With no rows to print, 0.00 may occur only
        // twice, one debit total and one credit total.
        const QString empty = allText(await(AccountingReports::generateTrialBalancePdf({})));
        QCOMPARE(empty.count("0.00"), 2);
    }

    void longTrialBalanceRunsOnWithoutItsHeaderRow()
    {
        QList<QJsonObject> rows;
        // A debit of 1 per row makes the total equal the row count, so 200.00 on the last page
        // shows that rows from every page were added up.
        for (int i = 0; i < 200; ++i)
            rows.append(QJsonObject{{"code", QString::number(1000 + i)}, {"name", "حساب"}, {"debit", 1}});
        const QStringList pages =
            pdftotextPages(await(AccountingReports::generateTrialBalancePdf(TrialBalance::read(rows))));
        // More than two pages are needed so that the second is a middle page, neither opening nor
        // closing the report.
        QVERIFY(pages.size() > 2);
        QVERIFY(compact(pages.first()).contains(compact("اسم الحساب")));
        QVERIFY(!compact(pages.at(1)).contains(compact("اسم الحساب")));
        QVERIFY(compact(pages.last()).contains("200.00"));
        // arg replaces both %1 marks with the same number, so on five pages this looks for page 5
        // of 5.
        QVERIFY(compact(pages.last()).contains(compact(QStringLiteral("صفحة %1 من %1").arg(pages.size()))));
    }

    void journalRowsPeriodAndTotals_data()
    {
        QTest::addColumn<std::optional<QDate>>("from");
        QTest::addColumn<std::optional<QDate>>("to");
        // The length of this list also tells the test body which case it is in: five pieces for
        // both ends, three for the end only, none for no period.
        QTest::addColumn<QStringList>("period");
        const std::optional<QDate> none;
        // The dates are wrapped explicitly because the type streamed into a row has to be the type
        // of its column; a bare QDate would not match.
        QTest::newRow("both") << std::optional<QDate>(QDate(2024, 1, 1)) << std::optional<QDate>(QDate(2024, 1, 31))
                              << QStringList{"الفترة", "من", "2024/01/01", "إلى", "2024/01/31"};
        QTest::newRow("end only") << none << std::optional<QDate>(QDate(2024, 1, 31))
                                  << QStringList{"الفترة", "إلى", "2024/01/31"};
        QTest::newRow("none") << none << none << QStringList();
    }
    void journalRowsPeriodAndTotals()
    {
        QFETCH(std::optional<QDate>, from);
        QFETCH(std::optional<QDate>, to);
        QFETCH(QStringList, period);
        // The id "gone", used by the third journal line, is left out of this list on purpose, so
        // that the line has no account to take a name from.
        const QList<Account> accounts{account("cash", "الخزينة"), account("rent", "الإيجار")};
        const QList<JournalEntry> entries{
            entry("2024-01-15 10:30", "إيجار يناير",
                  {JournalItem{"l1", "rent", 150, 0, QString("مكتب")}, JournalItem{"l2", "cash", 0, 150, std::nullopt},
                   JournalItem{"l3", "gone", 0, -5, std::nullopt}}),
            entry("2024-01-20", "بلا سطور", {}),
        };
        // The end date comes second and the start date last. Both have the same type, so swapping
        // them would compile and only the period line would show it.
        const QString t = allText(await(AccountingReports::generateJournalPdf(accounts, to, entries, from)));
        QVERIFY2(has(t, "دفتر اليومية العامة"), qPrintable(t));
        QVERIFY(has(t, "تاريخ التقرير") && t.contains(ReportKit::todayText()));
        for (const QString &piece : period)
            QVERIFY2(has(t, piece), qPrintable(piece));
        if (period.isEmpty()) QVERIFY(!has(t, "الفترة"));
        // The period is written with slashes and the rows with dashes, so this looks at the period
        // alone: without a start date none may be printed.
        if (period.size() == 3) QVERIFY(!t.contains("2024/01/01"));
        QCOMPARE(t.count("2024-01-15"), 3); // the entry's day on each of its lines
        QVERIFY(!t.contains("10:30"));
        QVERIFY(!t.contains("2024-01-20")); // no lines, no rows
        QVERIFY(has(t, "مكتب") && has(t, "مجهول"));
        const QByteArray journal = await(AccountingReports::generateJournalPdf(accounts, to, entries, from));
        // The row is found by the name printed for the unknown account, and its amount must carry
        // the sign in front.
        QCOMPARE(wordsOfLineWith(pdftotextLines(journal), QStringLiteral("مجهول")).filter("5.00"),
                 QStringList{"-5.00"});
        // The first column adds up to 150, the second to 150 - 5 = 145, so the negative amount
        // lowers its total.
        QVERIFY(t.contains("150.00") && t.contains("145.00"));
    }

    void finalReportsFourSections()
    {
        // The balanced 6550 trial balance with a net loss.
        const QList<QJsonObject> tb{
            tbRow("acc_cash", "1101", "الخزينة", "الأصول", 2030, 0),
            tbRow("acc_furniture", "1201", "الأثاث", "الأصول", 3000, 0),
            tbRow("acc_dep", "1290", "مجمع إهلاك الأثاث", "الأصول", 0, 80),
            tbRow("acc_capital", "3101", "رأس المال", "حقوق الملكية", 0, 5000),
            tbRow("acc_sales", "4101", "المبيعات", "الإيرادات", 0, 1000),
            tbRow("acc_sales_returns", "4102", "مردودات", "الإيرادات", 100, 0),
            tbRow("acc_cogs", "5101", "تكلفة", "المصروفات", 1050, 0),
        };
        const FinalAccounts::Rows rows = TrialBalance::read(tb);
        // The arguments run from balance sheet to trading account, but the pages come out as
        // trading account, profit and loss, income statement, balance sheet. The page indexes
        // below follow the printed order.
        const QByteArray pdf = await(AccountingReports::generateFinalReportsPdf(FinalAccounts::balanceSheet(rows),
                                                                                FinalAccounts::incomeStatement(rows),
                                                                                FinalAccounts::profitAndLoss(rows),
                                                                                FinalAccounts::tradingAccount(rows)));
        const QStringList pages = pdftotextPages(pdf);
        QCOMPARE(pages.size(), 4);
        const QString trading = compact(pages.at(0)), pl = compact(pages.at(1)), income = compact(pages.at(2)),
                      sheet = compact(pages.at(3));
        QVERIFY2(has(trading, "حساب المتاجر") && trading.contains("TradingAccount"), qPrintable(trading));
        // The trading account prints a label and code of its own (4003) for the returns, while the
        // income statement below keeps the row's code 4102.
        QVERIFY(has(trading, "مردودات المبيعات") && trading.contains("4003") && trading.contains("-100.00"));
        // Sales less returns are 1000 - 100 = 900, and 900 - 1050 gives the gross loss of 150
        // looked for next.
        QVERIFY(trading.contains("900.00") && trading.contains("-1050.00"));
        QVERIFY(has(trading, "مجمل الخسارة") && trading.contains("150.00"));
        // The only expense row is the cost of sales, which the trading account has already used,
        // so the profit and loss page has no expenses to list.
        QVERIFY(has(pl, "لا توجد مصروفات مسجلة"));
        QVERIFY(has(pl, "صافي الخسارة النهائية") && pl.contains("150.00"));
        // Here the label stays "net profit" and the minus sign tells of the loss, whereas the
        // profit and loss page changes its label.
        QVERIFY(has(income, "مردودات مبيعات") && income.contains("4102") && has(income, "صافي الربح")
                && income.contains("-150.00"));
        QVERIFY(has(sheet, "الأصول") && sheet.contains("Assets") && has(sheet, "لا توجد التزامات"));
        // A credit of 80 on an asset account is printed as a deduction, -80.00.
        QVERIFY(has(sheet, "مجمع إهلاك الأثاث") && sheet.contains("-80.00"));
        QVERIFY(has(sheet, "إجمالي الخصوم وحقوق الملكية") && sheet.contains("4950.00"));
        for (int page = 0; page < 4; ++page)
            QVERIFY(compact(pages.at(page)).contains(compact(QStringLiteral("صفحة %1 من 4").arg(page + 1))));
    }

    void tallBalanceSheetContinuesOnTheNextPage()
    {
        // The sheet is filled by hand instead of being computed from rows, so its totals must be
        // set to match: 120 assets of 10 make 1200.
        FinalAccounts::BalanceSheet sheet;
        for (int i = 0; i < 120; ++i)
            sheet.currentAssets.append({QStringLiteral("أصل %1").arg(i), 10});
        sheet.totalCurrentAssets = sheet.totalAssets = 1200;
        const QByteArray pdf = await(AccountingReports::generateFinalReportsPdf(sheet, {}, {}, {}));
        const QStringList pages = pdftotextPages(pdf);
        // The three empty reports still take a page each, so the sheet starts at index 3 and a
        // fifth page can only be its continuation.
        QVERIFY(pages.size() > 4);
        const QString all = compact(pages.mid(3).join(QString()));
        QVERIFY(all.contains(compact("أصل 0")) && all.contains(compact("أصل 119")));
        QVERIFY(has(all, "إجمالي حقوق الملكية"));
    }

    void statisticsBoxesAndRows()
    {
        // The balances are debit less credit: 1500.5 - 200 = 1300.5 prints as 1301, 0 - 900 as
        // -900, and 2.5 as 3. Halves are rounded away from zero; rounding to even would give 1300
        // and 2.
        const QList<AccountingStatistics::Row> rows = AccountingStatistics::read(TrialBalance::read({
            QJsonObject{{"name", "الخزينة"}, {"code", "1101"}, {"type", "الأصول"}, {"debit", 1500.5}, {"credit", 200}},
            QJsonObject{{"name", "الموردون"}, {"code", ""}, {"type", "الخصوم"}, {"credit", 900}},
            QJsonObject{{"type", "المصروفات"}, {"debit", 2.5}},
            QJsonObject{{"name", "تالف"}, {"code", "1109"}, {"type", "الأصول"}, {"debit", "abc"}},
        }));
        // The three counts are passed in and not derived from the rows; they are chosen to agree,
        // 75 + 45 = 120.
        const QByteArray pdf = await(AccountingReports::generateAccountingStatisticsPdf(rows, 75, 45, 120));
        const QString t = allText(pdf);
        QVERIFY2(has(t, "إحصائيات الحسابات والقيود"), qPrintable(t));
        QVERIFY(has(t, "ملخص الحسابات النشطة وحركة القيود"));
        QVERIFY(has(t, "إجمالي القيود") && has(t, "قيود تلقائية"));
        QVERIFY(t.contains("120") && t.contains("45") && t.contains("75"));
        QVERIFY2(t.contains("1301") && t.contains("-900") && t.contains("3") && has(t, "ج.م"), qPrintable(t));
        QVERIFY(has(t, "بدون اسم"));
        QVERIFY(has(t, "دائن") && has(t, "مدين"));
        QVERIFY(has(t, "تفاصيل نشاط الحسابات والأرصدة اللحظية"));
        // An amount that could not be read prints no balance rather than one counted from 0.
        const QStringList unreadable = wordsOfLineWith(pdftotextLines(pdf), QStringLiteral("تالف"));
        // The dash has to be a word by itself, so the minus sign of a negative amount would not
        // satisfy this.
        QVERIFY2(unreadable.contains("-") && !compact(unreadable.join(' ')).contains(compact("ج.م")),
                 qPrintable(unreadable.join('|')));
    }
};

PUBLISHING_TEST(AccountingReportsPdfTest)
#include "accounting_reports_test.moc"
