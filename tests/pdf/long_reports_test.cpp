// Reports of thousands of rows are drawn off the interface thread: the window's timers go on
// firing while a pool thread draws, and the document holds the same rows as ever.
#include "services/reports/accounting_reports.h"
#include "services/reports/list_reports.h"
#include "services/reports/statement_reports.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <functional>

using namespace TestSupport;

namespace {
using Make = std::function<QCoro::Task<QByteArray>()>;

// A statement of `count` rows, each of its own party and description.
Make clientStatement(int count)
{
    QList<PartyStatement::Row> rows;
    QList<PublishingClient> parties;
    for (int i = 0; i < count; ++i) {
        // The same id goes into the party and into its row's clientId, which ties the row to its
        // client: row 7 and party "p7" belong together.
        const QString party = QStringLiteral("p%1").arg(i);
        parties.append(Records::party(party, QStringLiteral("عميل %1").arg(i)));
        rows.append({.date = QStringLiteral("2024-03-05 10:00"),
                     .clientId = party,
                     .type = QStringLiteral("فاتورة مبيعات"),
                     .amount = 100,
                     .description = QStringLiteral("بيان %1").arg(i)});
    }
    // The statement is worked out here, before the returned function is called, so the timed part
    // of the test starts with the report itself.
    const PartyStatement::Statement statement = PartyStatement::statement(PartyStatement::Side::Clients, rows, parties);
    // Captured by value: the function is called after this builder has returned, when its locals
    // are gone.
    return [statement] {
        return StatementReports::generatePublishingClientTreasuryReport(std::nullopt, std::nullopt, statement);
    };
}

Make salesList(int count)
{
    QList<PublishingSalesInvoice> invoices;
    for (int i = 0; i < count; ++i) {
        PublishingSalesInvoice invoice = Records::salesInvoice();
        invoice.id = QStringLiteral("inv-%1").arg(i);
        // Numbers start at 1 while ids and names start at 0, so the last of 3000 invoices has
        // number 3000 and the client figure 2999.
        invoice.number = i + 1;
        invoice.partyName = QStringLiteral("عميل %1").arg(i);
        invoices.append(invoice);
    }
    return [invoices] { return ListReports::generatePublishingSalesReport(std::nullopt, invoices); };
}

Make journal(int count)
{
    // All entries share one account. Each has two items of 10, one in the first amount and one in
    // the second, so the entry's two sides are equal.
    Account cash = Records::account();
    cash.id = QStringLiteral("cash");
    QList<JournalEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({.id = QStringLiteral("e%1").arg(i),
                        .date = QStringLiteral("2024-01-15 10:30"),
                        .description = QStringLiteral("بيان %1").arg(i),
                        .items = {JournalItem{QStringLiteral("a%1").arg(i), QStringLiteral("cash"), 10, 0, {}},
                                  JournalItem{QStringLiteral("b%1").arg(i), QStringLiteral("cash"), 0, 10, {}}}});
    return
        [cash, entries] { return AccountingReports::generateJournalPdf({cash}, std::nullopt, entries, std::nullopt); };
}
} // namespace

Q_DECLARE_METATYPE(Make)

class LongReportsTest : public QObject
{
    Q_OBJECT
private slots:
    void drawnWhileTheWindowAnswers_data()
    {
        // The column holds a function rather than a finished report, so drawing starts inside the
        // test, once the timer is running. The metatype declaration above lets Qt Test carry that
        // function.
        QTest::addColumn<Make>("make");
        QTest::addColumn<QString>("last"); // the figure in the last row's text
        // Rows are counted from 0, so 3000 rows end with the figure 2999 and 1500 entries with
        // 1499.
        QTest::newRow("every client's statement") << clientStatement(3000) << QStringLiteral("2999");
        QTest::newRow("all sales") << salesList(3000) << QStringLiteral("2999");
        QTest::newRow("the journal") << journal(1500) << QStringLiteral("1499");
    }

    void drawnWhileTheWindowAnswers()
    {
        QFETCH(Make, make);
        QFETCH(QString, last);
        // The report's drawing runs on a pool thread while the event loop goes on: a timer of
        // the window fires while one is busy.
        int ticksWhileDrawing = 0;
        QTimer tick;
        // The interval is short so that even a quick drawing spans several ticks.
        tick.setInterval(2);
        // The timer's callback runs on the interface thread, when its event loop gets control. A
        // tick counts if a pool thread is active at that moment; ticks before or after the drawing
        // add nothing.
        connect(&tick, &QTimer::timeout, this, [&ticksWhileDrawing] {
            if (QThreadPool::globalInstance()->activeThreadCount() > 0) ++ticksWhileDrawing;
        });
        // Work left in the pool by an earlier test would be counted as drawing, so the pool must
        // be idle first. The wait gives up after ten seconds and fails the test.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        tick.start();
        const QByteArray bytes = await(make());
        tick.stop();
        // Zero means that the loop never ran while a pool thread was busy, as when the report is
        // drawn on the interface thread.
        QVERIFY(ticksWhileDrawing > 0);

        const PdfReader pdf(bytes);
        QVERIFY(pdf.isValid());
        QVERIFY(pdf.pageCount() > 20);
        const QString text = compact(pdf.allText());
        // Finding the last row's figure shows that the text runs to the end of the data. On
        // failure the last 200 characters are printed.
        QVERIFY2(text.contains(last), qPrintable(text.right(200)));
    }
};

PUBLISHING_TEST(LongReportsTest)
#include "long_reports_test.moc"
