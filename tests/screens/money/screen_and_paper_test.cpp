// Screen and paper show the same figures: a dollar invoice sold below the list price with a
// cash and a percent discount, its details dialog against its A4 PDF, and the client's
// account statement's cells and cards against the statement it prints.
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"

#include "platform/print/print_service.h"
#include "screens/documents/document_details.h"
#include "screens/parties/publishing_client_treasury_page.h"
#include "services/api_service.h"
#include "services/app_settings_helper.h"
#include "support/local_server.h"
#include "support/pdf_test_util.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "widgets/app_dialog.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>

using namespace ShellTest;
using namespace ScreenTest;
using TestSupport::await;
using TestSupport::compact;
namespace Records = TestSupport::Records;

namespace {
const QString dollar = QStringLiteral("دولار");

// Invoice `number` of the client "cl-1" in dollars at 1/50: 3 copies at 106 and 2 at 107 of
// books listed at 120, then 12 pounds off in cash and 10 %: lines 532, net 468 pounds;
// 10.64 and 9.36 dollars.
PublishingSalesInvoice discountedDollarInvoice(int number, const QString &date)
{
    PublishingSalesInvoice i = Records::salesInvoice();
    i.id = QStringLiteral("inv-%1").arg(number);
    i.number = number;
    i.date = date;
    i.isCash = false;
    i.partyName = QStringLiteral("مكتبة النور");
    i.items = {Records::saleLine(i.id + QStringLiteral("-1"), QStringLiteral("b-1"), 3, 106),
               Records::saleLine(i.id + QStringLiteral("-2"), QStringLiteral("b-1"), 2, 107)};
    i.cashDiscount = 12;
    i.percentageDiscount = 10;
    i.currencyName = dollar;
    i.multiplyBy = 1;
    i.divideBy = 50;
    Records::workOutTotals(i);
    return i;
}

// The whole numbers and decimals of a text, left to right, once days ("2025-01-05") and
// percents ("18%", "%18") are taken out.
QStringList numbersIn(QString text)
{
    static const QRegularExpression days(QStringLiteral("\\d{4}[-/]\\d{2}[-/]\\d{2}"));
    static const QRegularExpression percents(QStringLiteral("\\d+\\s*%|%\\s*\\d+"));
    static const QRegularExpression number(QStringLiteral("-?\\d+(?:\\.\\d+)?"));
    text.remove(days).remove(percents);
    QStringList out;
    for (auto it = number.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    return out;
}

// The number of a figure as the screen shows it ("9 دولار", "\u2066-50\u2069 ج.م").
QString numberOf(const QString &figure)
{
    return numbersIn(figure).value(0);
}

// The lines of the pdftotext layout reading that hold `word` and some number.
QList<QStringList> numbersOnLinesWith(const QStringList &lines, const QString &word)
{
    QList<QStringList> out;
    for (const QString &line : lines)
        if (compact(line).contains(compact(word)) && !numbersIn(line).isEmpty()) out << numbersIn(line);
    return out;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The dialog's rows: label text to value text.
QHash<QString, QString> summaryOf(QWidget *dialog)
{
    QHash<QString, QString> out;
    for (QWidget *row : dialog->findChildren<QWidget *>(QStringLiteral("SummaryRow")))
        out.insert(row->findChild<QLabel *>(QStringLiteral("SummaryLabel"))->text(),
                   row->findChild<QLabel *>(QStringLiteral("SummaryValue"))->text());
    return out;
}
} // namespace

class ScreenAndPaperTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { closeAllDialogs(); }

    void invoiceDetailsShowWhatThePdfPrints()
    {
        AppSettingsHelper::withdraw();
        const PublishingSalesInvoice invoice = discountedDollarInvoice(21, QStringLiteral("2025-01-05 10:00"));
        QCOMPARE(invoice.netTotal, 468.0);
        QWidget host;
        host.show();
        AppDialog *dialog = DocumentDetails::showSalesInvoiceDetails(&host, invoice);
        QVERIFY(dialog);
        const QHash<QString, QString> shown = summaryOf(dialog);
        const QString total = shown.value(QStringLiteral("الإجمالي بـ دولار:"));
        const QString discount = shown.value(QStringLiteral("إجمالي الخصم بـ دولار:"));
        const QString net = shown.value(QStringLiteral("الصافي بـ دولار:"));
        // 10.64 and 9.36 show as 11 and 9: the discount is their difference, 2 (not 1.28
        // rounded), as on paper.
        QCOMPARE(total, QStringLiteral("11 دولار"));
        QCOMPARE(discount, QStringLiteral("2 دولار"));
        QCOMPARE(net, QStringLiteral("9 دولار"));
        dialog->accept();

        const QByteArray pdf = await(DocumentDetails::salesInvoicePdf(invoice));
        const QStringList lines = TestSupport::pdftotextLines(pdf);
        const QString all = lines.join(QLatin1Char('\n'));
        // The summary box: one figure on each of its lines (the lines table's title "الإجمالي"
        // has none).
        QCOMPARE(numbersOnLinesWith(lines, QStringLiteral("الإجمالي")),
                 QList<QStringList>{QStringList{numberOf(total)}});
        QCOMPARE(numbersOnLinesWith(lines, QStringLiteral("الخصم")),
                 QList<QStringList>{QStringList{numberOf(discount)}});
        QCOMPARE(numbersOnLinesWith(lines, QStringLiteral("الصافي")), QList<QStringList>{QStringList{numberOf(net)}});
        QVERIFY2(compact(all).contains(QStringLiteral("18%")) || compact(all).contains(QStringLiteral("%18")),
                 qPrintable(all));
    }

    // The details show the pound discount row whenever the total is above the net; the paper
    // prints it only with a percent above 0, so not for 4 off 1000 (0 %).
    void poundDiscountRowOnScreenAndOnPaper_data()
    {
        QTest::addColumn<double>("cash");
        QTest::addColumn<QString>("onScreen");
        QTest::addColumn<bool>("printed");
        QTest::newRow("100 off 1000") << 100.0 << QStringLiteral("100 ج.م") << true;
        QTest::newRow("4 off 1000") << 4.0 << QStringLiteral("4 ج.م") << false;
        QTest::newRow("nothing off") << 0.0 << QString() << false;
    }
    void poundDiscountRowOnScreenAndOnPaper()
    {
        QFETCH(double, cash);
        QFETCH(QString, onScreen);
        QFETCH(bool, printed);
        AppSettingsHelper::withdraw();
        PublishingSalesInvoice invoice = Records::salesInvoice();
        invoice.id = QStringLiteral("inv-31");
        invoice.number = 31;
        invoice.date = QStringLiteral("2025-01-05 10:00");
        invoice.partyName = QStringLiteral("مكتبة النور");
        invoice.items = {Records::saleLine(QStringLiteral("inv-31-1"), QStringLiteral("b-1"), 10, 100)};
        invoice.cashDiscount = cash;
        Records::workOutTotals(invoice);
        QWidget host;
        host.show();
        AppDialog *dialog = DocumentDetails::showSalesInvoiceDetails(&host, invoice);
        QVERIFY(dialog);
        QCOMPARE(summaryOf(dialog).value(QStringLiteral("إجمالي الخصم (ج.م):")), onScreen);
        dialog->accept();
        const QStringList lines = TestSupport::pdftotextLines(await(DocumentDetails::salesInvoicePdf(invoice)));
        QCOMPARE(!numbersOnLinesWith(lines, QStringLiteral("الخصم")).isEmpty(), printed);
    }

    void statementPrintsTheCellsAndCardsShown()
    {
        Session s;
        RecordingPrintService printer;
        PrintService::setInstance(&printer);
        await(ApiService::saveBook(Records::book()));
        await(ApiService::addClient(Records::client()));
        const PublishingSalesInvoice onAccount = discountedDollarInvoice(21, QStringLiteral("2025-01-05 10:00"));
        PublishingSalesInvoice cash = discountedDollarInvoice(22, QStringLiteral("2025-01-06 09:00"));
        cash.isCash = true;
        cash.items = {Records::saleLine(QStringLiteral("inv-22-1"), QStringLiteral("b-1"), 2, 100)};
        cash.cashDiscount = 0;
        cash.percentageDiscount = 0;
        Records::workOutTotals(cash); // 200 pounds: 4 dollars
        for (const PublishingSalesInvoice &i : {onAccount, cash})
            await(ApiService::saveSalesInvoice(i, i.items));

        auto *page = s.open<PublishingClientTreasuryPage>();
        QVERIFY(page);
        // The two invoices and the cash one's settlement.
        QTRY_COMPARE(page->rows().size(), 3);
        QAbstractItemModel *cells = page->table()->model();
        QStringList shownAmounts;
        for (int r = 0; r < cells->rowCount(); ++r) {
            const QString amount = cells->index(r, PartyStatementPage::Amount).data().toString();
            QVERIFY2(amount.section(QLatin1Char('\n'), 0, 0).endsWith(dollar), qPrintable(amount));
            shownAmounts << numberOf(amount);
        }
        // The discounted invoice is owed at the net its own paper prints.
        QCOMPARE(sorted(shownAmounts), (QStringList{"4", "4", "9"}));
        const QString debit = numberOf(page->debitFigure()->text());
        const QString credit = numberOf(page->creditFigure()->text());
        const QString balance = numberOf(page->balanceFigure()->text());
        QCOMPARE((QStringList{debit, credit, balance}), (QStringList{"13", "4", "9"}));
        QVERIFY(page->debitFigure()->text().endsWith(dollar));

        clickThroughWindow(page->printButton());
        QTRY_COMPARE(printer.printed.size(), 1);
        PrintService::setInstance(nullptr);
        const QByteArray pdf = printer.printed.at(0).bytes;
        const QStringList lines = TestSupport::pdftotextLines(pdf);
        const QString all = lines.join(QLatin1Char('\n'));
        // Each row on a line of its own day, with the amount the cell shows.
        for (int r = 0; r < page->rows().size(); ++r) {
            const QString day = page->rows().at(r).date.section(QLatin1Char(' '), 0, 0);
            QStringList onThatDay;
            for (const QString &line : lines)
                if (line.contains(day)) onThatDay << line;
            QVERIFY2(!onThatDay.isEmpty(), qPrintable(all));
            bool found = false;
            for (const QString &line : onThatDay)
                found = found || numbersIn(line).contains(shownAmounts.at(r));
            QVERIFY2(found, qPrintable(day + QLatin1Char(' ') + shownAmounts.at(r) + QLatin1Char('\n') + all));
        }
        // The totals row holds the debit and credit cards, the box all three.
        const QList<QStringList> totalsRow = numbersOnLinesWith(lines, QStringLiteral("الإجمالي"));
        QCOMPARE(totalsRow.size(), 1);
        QCOMPARE(sorted(totalsRow.first()), sorted(QStringList{debit, credit}));
        bool box = false;
        for (const QString &line : lines)
            box = box || sorted(numbersIn(line)) == sorted(QStringList{debit, credit, balance});
        QVERIFY2(box, qPrintable(all));
        QVERIFY2(compact(all).contains(QStringLiteral("(دولار)")) || compact(all).contains(QStringLiteral(")دولار(")),
                 qPrintable(all));
    }
};

PUBLISHING_TEST(ScreenAndPaperTest)
#include "screen_and_paper_test.moc"
