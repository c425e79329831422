// The staff account report and an employee's month statement, read back from their PDFs:
// titles, column titles, each employee's net (monthly from the salary, others from their
// earnings), rounding, totals, the title row only on the first page of a long list; the
// month's days, figures and balance, the transaction rows and the empty month.
#include "services/app_settings_helper.h"
#include "services/reports/staff_reports.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

using namespace TestSupport;

namespace {
Employee employee(const QString &id, const QString &name, const QString &type, double salary)
{
    Employee e = TestSupport::Records::employee(id, name, type, salary);
    e.job = QStringLiteral("مصحح لغوي");
    return e;
}

QString reportText(const QList<Employee> &employees, const QHash<QString, int> &absent,
                   const QHash<QString, double> &advances, const QHash<QString, double> &deductions,
                   const QHash<QString, double> &earnings, const QHash<QString, double> &extras,
                   const QHash<QString, int> &present)
{
    const QByteArray pdf = await(
        StaffReports::generateEmployeesReport(absent, advances, deductions, earnings, extras, present, employees));
    return compact(pdftotextPages(pdf).join(QString()));
}

Attendance record(int day, bool present, double overtime, double deduction, double wage = 0, bool paid = false)
{
    Attendance a;
    a.id = QStringLiteral("a%1").arg(day);
    a.employeeId = QStringLiteral("e1");
    a.date = QDate(2024, 2, day).startOfDay();
    a.isPresent = present;
    a.overtime = overtime;
    a.deduction = deduction;
    a.dailyWageAtTime = wage;
    a.isPaid = paid;
    return a;
}

EmployeeTransaction movement(const QString &type, double amount, const QString &description = QString())
{
    EmployeeTransaction t = TestSupport::Records::staffMovement(QStringLiteral("t-") + type, QStringLiteral("e1"), type,
                                                                amount, QDate(2024, 2, 7));
    t.description = description;
    return t;
}
} // namespace

Q_DECLARE_METATYPE(Employee)

class StaffReportsTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { AppSettingsHelper::withdraw(); }

    void staffReportNets_data()
    {
        QTest::addColumn<Employee>("who");
        QTest::addColumn<QString>("net");
        QTest::newRow("monthly 3000 - 500 - 200 + 150") << employee("m", "سامي", "monthly", 3000) << "2450";
        QTest::newRow("daily from earnings 1200 - 100") << employee("d", "هاني", "daily", 7000) << "1100";
        QTest::newRow("monthly missing from every map") << employee("x", "رامي", "monthly", 1875) << "1875";
        QTest::newRow("net -80.4 prints -80") << employee("n", "وائل", "monthly", 19.6) << "-80";
    }
    void staffReportNets()
    {
        QFETCH(Employee, who);
        QFETCH(QString, net);
        const QString t = reportText({who}, {{"m", 2}}, {{"m", 500}, {"d", 100}, {"n", 100}}, {{"m", 200}},
                                     {{"d", 1200}}, {{"m", 150}}, {{"m", 21}});
        QVERIFY2(t.contains(compact(who.name)), qPrintable(t));
        // The net stands in the row and again in the totals line of a single employee, a minus
        // in front of its digits.
        QVERIFY2(t.count(net) >= 2, qPrintable(t));
    }

    void staffReportTitlesRoundingAndTotals()
    {
        const QList<Employee> staff{employee("a", "أمل", "monthly", 1000), employee("b", "بسمة", "daily", 0)};
        const QString t = reportText(staff, {{"a", 3}, {"b", 4}}, {{"a", 250.5}, {"b", 20}}, {{"a", 11}}, {{"b", 600}},
                                     {{"b", 33}}, {{"a", 17}, {"b", 5}});
        for (const char *s :
             {"تقرير كشف حساب العاملين", "ملخص الحضور والغياب والسلف والخصومات لجميع العاملين", "م", "الاسم", "الحضور",
              "الغياب", "السلف", "الخصم", "الإضافي", "الصافي", "الإجمالي", "صفحة 1 من 1"})
            QVERIFY2(t.contains(compact(QString::fromUtf8(s))), s);
        QVERIFY(t.contains("251")); // 250.5 rounded away from zero
        QVERIFY(!t.contains("250.5"));
        QVERIFY(t.contains("739")); // 1000 - 250.5 - 11 = 738.5
        QVERIFY(t.contains("613")); // 600 - 20 + 33
        QVERIFY(t.contains("1352")); // total of the nets, 1351.5
        QVERIFY(t.contains("271")); // total of the advances, 270.5
    }

    void emptyListGivesTitleAndZeroTotals()
    {
        const QByteArray pdf = await(StaffReports::generateEmployeesReport({}, {}, {}, {}, {}, {}, {}));
        const PdfReader reader(pdf);
        QCOMPARE(reader.pageCount(), 1);
        QCOMPARE(reader.pageSize(0).toSize(), QSizeF(595.28, 841.89).toSize());
        const QString t = compact(pdftotextPages(pdf).join(QString()));
        QVERIFY(t.contains(compact(QStringLiteral("الإجمالي"))));
        QVERIFY(t.contains(compact(QStringLiteral("الصافي"))));
        // The indigo title row.
        QVERIFY(!inkBounds(reader, 0, QColor(0x3F, 0x51, 0xB5)).isEmpty());
    }

    void longListHasTheTitleRowOnlyOnce()
    {
        QList<Employee> staff;
        for (int i = 1; i <= 120; ++i)
            staff << employee(QString::number(i), QStringLiteral("موظف %1").arg(i), "monthly", 1000);
        const QByteArray pdf = await(StaffReports::generateEmployeesReport({}, {}, {}, {}, {}, {}, staff));
        const QStringList pages = pdftotextPages(pdf);
        QVERIFY(pages.size() >= 2);
        QVERIFY(compact(pages.first()).contains(compact(QStringLiteral("الصافي"))));
        QVERIFY(!compact(pages.at(1)).contains(compact(QStringLiteral("الصافي"))));
        QVERIFY(compact(pages.last()).contains(compact(QStringLiteral("الإجمالي"))));
        QVERIFY(compact(pages.last()).contains("120000"));
    }

    void monthStatementWorkedCase()
    {
        const QList<EmployeeTransaction> moves{movement("سلفة", 500, "سلفة عيد"), movement("خصم", 100, "تأخير"),
                                               movement("إضافة", 200, "عمل إضافي"), movement("غياب", 150)};
        const QByteArray pdf = await(
            StaffReports::generateEmployeeMonthlyReport({record(1, true, 50, 30)},
                                                        employee("e1", "نادية", "monthly", 4000), 2, moves, 2024));
        const PdfReader reader(pdf);
        QCOMPARE(reader.pageCount(), 1);
        // Brackets come back mirrored from right-to-left text: compare without them.
        QString t = compact(pdftotextPages(pdf).join(QString()));
        t.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        for (const char *s : {"كشف حساب الموظف - نادية", "فبراير 2024", "الوظيفة: مصحح لغوي", "الشهر: فبراير 2024",
                              "التاريخ", "المعاملة", "البيان", "المبلغ", "2024/02/07", "سلفة عيد", "تأخير",
                              "أيام الحضور", "1 يوم", "أيام الغياب", "28 يوم", "الرصيد المستحق", "3620.00 ج.م"})
            QVERIFY2(t.contains(compact(QString::fromUtf8(s))), s);
        // The absence charge is listed (with "—" for its empty description) and counts nowhere.
        QVERIFY(t.contains(QStringLiteral("—")));
        QVERIFY(t.contains("150"));
        // Orange title row and the orange type of the absence.
        QVERIFY(!inkBounds(reader, 0, QColor(0xFF, 0x98, 0x00)).isEmpty());
        QVERIFY(!inkBounds(reader, 0, QColor(0x4C, 0xAF, 0x50)).isEmpty());
    }

    // The transactions table opens with the accounting header row, and its titles stand on one
    // line each: the row is one line of 11 pt high, "المبلغ (ج.م)" included.
    void monthStatementHeaderRowIsOneLine()
    {
        const QByteArray pdf =
            await(StaffReports::generateEmployeeMonthlyReport({}, employee("e1", "نادية", "monthly", 4000), 2,
                                                              {movement("خصم", 100, "تأخير")}, 2024));
        const PdfReader reader(pdf);
        // The upper half of the page (the footer's mark has orange too); the header's orange
        // rule stands above the table, so the row's height is the orange run that ends at the
        // bottom, read down the edge of the first column where no title is drawn.
        const QRectF orange = inkBounds(reader, 0, QColor(0xFF, 0x98, 0x00), QRectF(0, 0, 595, 420));
        QVERIFY(!orange.isEmpty());
        const QImage page = reader.render(0, 144);
        const int x = int((56.69 + 2) * 2);
        const auto isOrange = [&](int y) {
            const QColor c = page.pixelColor(x, y);
            return qAbs(c.red() - 0xFF) < 40 && qAbs(c.green() - 0x98) < 40 && c.blue() < 60;
        };
        int y = int(orange.bottom() * 2);
        while (y > 0 && !isOrange(y))
            --y;
        const int bottom = y;
        while (y > 0 && isOrange(y))
            --y;
        const double rowHeight = (bottom - y) / 2.0;
        // One line of Cairo at 11 pt is about 21 pt, plus 4 pt above and below; two lines are
        // about 49 pt.
        QVERIFY2(rowHeight > 20 && rowHeight < 36, qPrintable(QString::number(rowHeight)));
        const QRectF header(orange.left(), y / 2.0, orange.width(), rowHeight);
        // As wide as the text area (A4 with 2 cm margins).
        QVERIFY(qAbs(header.width() - (595.28 - 2 * 56.69)) < 3);
    }

    // Every transaction row reads on one line: its number, its whole date and its amount (a
    // date once wrapped in its column as "2024/02/0" over "3", and a two-digit number as well).
    void monthStatementRowsStandOnOneLine()
    {
        QList<EmployeeTransaction> moves;
        for (int i = 1; i <= 12; ++i) {
            EmployeeTransaction t = movement("إضافة", 100 + i, QStringLiteral("مكافأة"));
            t.id = QStringLiteral("t%1").arg(i);
            t.date = QDate(2024, 2, 10 + i).startOfDay();
            moves << t;
        }
        const QByteArray pdf = await(
            StaffReports::generateEmployeeMonthlyReport({}, employee("e1", "نادية", "monthly", 4000), 2, moves, 2024));
        QCOMPARE(PdfReader(pdf).pageCount(), 1);
        const QStringList lines = pdftotextLines(pdf);
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        for (int i = 1; i <= 12; ++i) {
            const QString day = QStringLiteral("2024/02/%1").arg(10 + i);
            QStringList words;
            for (const QString &line : lines)
                if (line.contains(day)) words = line.split(blanks, Qt::SkipEmptyParts);
            QVERIFY2(words.contains(day), qPrintable(day + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))));
            QVERIFY2(words.contains(QString::number(i)), qPrintable(words.join(QLatin1Char(' '))));
            QVERIFY2(words.contains(QString::number(100 + i)), qPrintable(words.join(QLatin1Char(' '))));
        }
        // No piece of a date stands on a line of its own.
        for (const QString &line : lines)
            QVERIFY2(!QRegularExpression(QStringLiteral("^\\s*\\d{1,2}\\s*$")).match(line).hasMatch(),
                     qPrintable(line));
    }

    void monthStatementDays_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("absent");
        QTest::newRow("February 2024") << 2024 << "9 يوم";
        QTest::newRow("February 2023") << 2023 << "8 يوم";
    }
    void monthStatementDays()
    {
        QFETCH(int, year);
        QFETCH(QString, absent);
        QList<Attendance> records;
        for (int d = 1; d <= 20; ++d)
            records << record(d, true, 0, 0);
        const QString t = compact(
            pdftotextPages(
                await(StaffReports::generateEmployeeMonthlyReport(records, employee("e1", "نادية", "monthly", 0), 2, {},
                                                                  year)))
                .join(QString()));
        QVERIFY2(t.contains(compact(QStringLiteral("20 يوم"))), qPrintable(t));
        QVERIFY(t.contains(compact(absent)));
        QVERIFY(t.contains(compact(QStringLiteral("لا توجد معاملات مسجلة لهذا الشهر"))));
    }

    // A daily employee's balance: the wages of the unpaid present days, with each day's
    // overtime and deduction counted once (300 + 20 - 10, the paid day and the absent day's
    // 40 as an advance: 270).
    void monthStatementOfADailyEmployee()
    {
        const QList<Attendance> records{record(1, true, 20, 10, 300), record(2, true, 0, 0, 300, true),
                                        record(3, false, 0, 40, 300)};
        const QString t =
            compact(pdftotextPages(
                        await(StaffReports::generateEmployeeMonthlyReport(records, employee("e1", "كريم", "daily", 0),
                                                                          2, {movement("إضافة", 99.5)}, 2024)))
                        .join(QString()));
        QVERIFY(t.contains("100")); // 99.5 in the table
        QVERIFY2(t.contains(compact(QStringLiteral("369.50 ج.م"))), qPrintable(t)); // 270 + 99.5
    }
};

PUBLISHING_TEST(StaffReportsTest)

#include "staff_reports_test.moc"
