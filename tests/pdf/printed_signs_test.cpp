// Negative amounts on the printed statements and reports, read where their glyphs stand on the
// page: the minus left of the digits ("-2600.00" read left to right), as the screens write it,
// never after them ("2600.00-"). The text a PDF reader extracts is in logical order and reads
// the same either way, so the test sorts the drawn glyphs of each line by their place.
#include "services/reports/list_reports.h"
#include "services/reports/staff_reports.h"
#include "services/reports/statement_reports.h"
#include "support/await.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace TestSupport;
namespace Records = TestSupport::Records;

namespace {
using Make = std::function<QCoro::Task<QByteArray>()>;

// A character together with where it is drawn. The box comes from QtPdf in page points with y
// growing downwards, so sorting by a smaller y gives the upper line first.
struct Glyph
{
    QChar c;
    QRectF box;
};

// Every page's lines as drawn, left to right: the glyphs that share a line sorted by their
// left edge, the text's own blanks and marks left out.
QStringList drawnLines(const QByteArray &bytes)
{
    // Declared before the PDF document, which reads from it, so that it is destroyed after it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    QStringList lines;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        // The index of a character in this text is also the index its box is asked for by, so the
        // text must not be trimmed or normalised before the loop.
        const QString text = pdf.getAllText(page).text();
        QList<Glyph> glyphs;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // Blanks and direction marks are dropped here. Blanks are put back further down from
            // the gaps actually seen on the page, so the result depends on the drawing and not on
            // the extracted text.
            if (c.isSpace() || c.category() == QChar::Other_Format) continue;
            const QRectF box = pdf.getSelectionAtIndex(page, i, 1).boundingRectangle();
            // Without an area a character has no place to be sorted by.
            if (box.isEmpty()) continue;
            glyphs.append({c, box});
        }
        // The vertical sort brings the glyphs of a line next to each other, which the grouping
        // loop relies on. Their order within the line is still arbitrary after it.
        std::sort(glyphs.begin(), glyphs.end(),
                  [](const Glyph &a, const Glyph &b) { return a.box.center().y() < b.box.center().y(); });
        // A line: glyphs whose middles lie within the first one's height.
        for (qsizetype first = 0; first < glyphs.size();) {
            qsizetype end = first + 1;
            const QRectF &top = glyphs.at(first).box;
            // The limit is taken from the line's first glyph and not from the previous one, so a
            // line cannot creep down the page. With a first middle at 100 and a height of 10,
            // glyphs with middles below 105 join and the one at 105 starts the next line.
            while (end < glyphs.size() && glyphs.at(end).box.center().y() < top.center().y() + top.height() / 2)
                ++end;
            QList<Glyph> line = glyphs.mid(first, end - first);
            // This step turns reading order into visual order: a minus drawn to the right of its
            // digits ends up after them here.
            std::sort(line.begin(), line.end(),
                      [](const Glyph &a, const Glyph &b) { return a.box.left() < b.box.left(); });
            // A gap wider than half the glyphs' height parts two words (a blank, two cells).
            QString drawn;
            for (qsizetype i = 0; i < line.size(); ++i) {
                if (i > 0) {
                    const QRectF &before = line.at(i - 1).box;
                    const QRectF &box = line.at(i).box;
                    // With glyphs 10 pt high a gap of 6 adds a blank and a gap of 4 does not.
                    // Without the blank, the cells "100" and "-20" side by side would read
                    // "100-20", and the "100-" in it would look like a minus behind its number.
                    if (box.left() - before.right() > std::max(before.height(), box.height()) / 2)
                        drawn.append(QLatin1Char(' '));
                }
                drawn.append(line.at(i).c);
            }
            lines.append(drawn);
            // The end is at least one past the first glyph, so the loop moves on even for a line
            // of one glyph.
            first = end;
        }
    }
    return lines;
}

// The rows differ in type, amount and currency only. Another currency name, as in "USD", is what
// gives a statement its second currency.
PartyStatement::Row accountRow(const QString &type, double amount, const QString &currency = QStringLiteral("ج.م"))
{
    return {.date = QStringLiteral("2024-03-05 10:00"),
            .clientId = QStringLiteral("مكتبة النور"),
            .type = type,
            .amount = amount,
            .description = QStringLiteral("حركة"),
            .currencyName = currency};
}

// The party is built from the same name that the rows carry as their client id, so the two must be
// changed together.
PartyStatement::Statement accountStatement(const QList<PartyStatement::Row> &rows)
{
    return PartyStatement::statement(PartyStatement::Side::Clients, rows,
                                     {Records::party(QStringLiteral("مكتبة النور"), QStringLiteral("مكتبة النور"))});
}

// Leaving the currency out leaves the movement without one, unlike the account rows above, which
// name theirs.
HouseTransaction movement(const QString &type, double amount, std::optional<QString> currency = std::nullopt)
{
    HouseTransaction m;
    // The id is made from type and amount, so two movements alike in both would share it. The
    // cases below keep them different.
    m.id = QStringLiteral("%1-%2").arg(type).arg(amount);
    m.type = type;
    m.amount = amount;
    m.date = QStringLiteral("2024-05-10 09:15");
    m.description = QStringLiteral("حركة");
    m.currencyName = std::move(currency);
    return m;
}

// The cases fill one side and pass 0 for the other. The row carries no balance; the report gets
// its balance as a separate argument.
BankStatementRow bankRow(double debit, double credit)
{
    BankStatementRow r;
    r.date = QStringLiteral("2024-05-11 10:00");
    r.referenceType = QStringLiteral("bank_expense");
    r.offsetAccountName = QStringLiteral("مكتبة النور");
    r.debit = debit;
    r.credit = credit;
    r.statement = QStringLiteral("حركة");
    return r;
}
} // namespace

// Lets a QTest data column hold the function and QFETCH read it back. It stands at global scope
// because it specialises a Qt template.
Q_DECLARE_METATYPE(Make)

class PrintedSignsTest : public QObject
{
    Q_OBJECT
private slots:
    // A row holds a function and not finished bytes, so a report is generated when its own row
    // runs, and a failure there is reported under that row's name.
    void negativesReadWithTheMinusInFront_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QStringList>("negatives"); // as they must read, left to right

        // Debits 500, -900 and a payment of -20; a receipt of 3100. The box's balance and the
        // totals row's debit column come out negative too.
        QTest::newRow("account statement: rows, totals row and balance box") << Make([] {
            // The debit total is signed: 500 - 900 - 20 = -420. The expected balance equals the
            // amounts taken without their signs: 500 + 900 + 20 - 3100 = -1680.
            return StatementReports::generatePublishingClientTreasuryReport(
                QStringLiteral("مكتبة النور"), std::nullopt,
                accountStatement({accountRow(QStringLiteral("فاتورة مبيعات"), 500),
                                  accountRow(QStringLiteral("فاتورة مبيعات"), -900),
                                  accountRow(QStringLiteral("صرف"), -20), accountRow(QStringLiteral("قبض"), 3100)}));
        }) << QStringList{"-900", "-20", "-420", "-1680"};
        // The dollar balance expected is 40 - 260 = -220. The 100 belongs to the other currency
        // and must stay out of it; added in, it would give -120.
        QTest::newRow("account statement in two currencies") << Make([] {
            return StatementReports::generatePublishingClientTreasuryReport(
                std::nullopt, std::nullopt,
                accountStatement({accountRow(QStringLiteral("فاتورة مبيعات"), 100),
                                  accountRow(QStringLiteral("فاتورة مبيعات"), -40, QStringLiteral("USD")),
                                  accountRow(QStringLiteral("قبض"), 260, QStringLiteral("USD"))}));
        }) << QStringList{"-40", "-220"};
        // Income less expenses: 1500 - 25 - 4100 = -2625. The house reports print two decimals,
        // the account statements above none.
        QTest::newRow("house treasury: row, net and current balance") << Make([] {
            return StatementReports::generatePublishingHouseTreasuryReport(std::nullopt, std::nullopt, std::nullopt,
                                                                           std::nullopt,
                                                                           {movement(QStringLiteral("إيراد"), 1500),
                                                                            movement(QStringLiteral("إيراد"), -25),
                                                                            movement(QStringLiteral("مصاريف"), 4100)});
        }) << QStringList{"-25.00", "-2625.00"};
        // The 10 has no currency and the 60 is in dollars, so the dollar net is -60.00. Netted
        // together they would give -50.00.
        QTest::newRow("house treasury in two currencies") << Make([] {
            return StatementReports::generatePublishingHouseTreasuryReport(std::nullopt, std::nullopt, std::nullopt,
                                                                           std::nullopt,
                                                                           {movement(QStringLiteral("إيراد"), 10),
                                                                            movement(QStringLiteral("مصاريف"), 60,
                                                                                     QStringLiteral("USD"))});
        }) << QStringList{"-60.00"};
        // The net is 100 - 2700 = -2600. The balance of -9000 cannot be derived from the rows; it
        // is handed in, followed by the sums of the credit and debit columns.
        QTest::newRow("bank: net and current balance") << Make([] {
            return StatementReports::generateBankReport(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                        {bankRow(100, 0), bankRow(0, 2700)}, -9000, 2700, 100);
        }) << QStringList{"-2600.00", "-9000.00"};
        // The value is -3 x 150 = -450. With a single book the row and the totals show the same
        // figures.
        QTest::newRow("book report: row and totals") << Make([] {
            PublishingBook book = Records::book();
            book.quantity = -3;
            book.price = 150;
            return ListReports::generatePublishingBooksReport({book}, std::nullopt, {QStringLiteral("الإجمالي")});
        }) << QStringList{"-3", "-450"};
        // The balance is the salary less the deduction, 1000 - 3600 = -2600. The deduction is
        // dated 7 February 2024 to fall in the month and year asked for.
        QTest::newRow("employee month: balance due") << Make([] {
            const EmployeeTransaction deduction =
                Records::staffMovement(QStringLiteral("t-1"), QStringLiteral("e1"), QStringLiteral("خصم"), 3600,
                                       QDate(2024, 2, 7));
            return StaffReports::generateEmployeeMonthlyReport({},
                                                               Records::employee(QStringLiteral("e1"),
                                                                                 QStringLiteral("نادية"),
                                                                                 QStringLiteral("monthly"), 1000),
                                                               2, {deduction}, 2024);
        }) << QStringList{"-2600.00"};
    }
    void negativesReadWithTheMinusInFront()
    {
        QFETCH(Make, make);
        QFETCH(QStringList, negatives);
        const QStringList lines = drawnLines(await(make()));
        // Joined by line breaks, so that a match cannot run from the end of one line into the
        // next.
        const QString page = lines.join(QLatin1Char('\n'));
        for (const QString &negative : std::as_const(negatives)) {
            // The same number with its minus moved behind: "-900" becomes "900-".
            const QString backwards = negative.mid(1) + QLatin1Char('-');
            // Both checks are needed. This one is met by a single correct place, while the next
            // one covers the whole document, so a figure right in its row but reversed in the
            // totals still fails.
            QVERIFY2(page.contains(negative), qPrintable(negative + QStringLiteral(" not drawn in:\n") + page));
            QVERIFY2(!page.contains(backwards), qPrintable(backwards + QStringLiteral(" drawn in:\n") + page));
        }
    }
};

PUBLISHING_TEST(PrintedSignsTest)
#include "printed_signs_test.moc"
