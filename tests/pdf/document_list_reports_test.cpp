// The four list reports of commercial documents, read back from their PDFs.
#include "services/app_settings_helper.h"
#include "services/reports/list_reports.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;

namespace {
// A sales invoice with the fields the sales report test reads back. The date carries a time of day
// on purpose, so that the test can see it dropped.
PublishingSalesInvoice sale(int number, double net)
{
    PublishingSalesInvoice d;
    d.number = number;
    d.date = "2024-03-05 14:30";
    d.netTotal = net;
    return d;
}
}

// Each test builds records in memory, awaits the finished PDF bytes and searches the text taken
// from them. Expected phrases go through the same compact() as the page text, so differences in
// spacing between the two do not matter.
class DocumentListReportsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function, so settings are withdrawn again whatever the
    // previous test did.
    void init() { AppSettingsHelper::withdraw(); }

    void salesReport()
    {
        // The two nets add up to 2468.99, which the total line shows rounded to 2469.
        const QByteArray pdf =
            await(ListReports::generatePublishingSalesReport(std::nullopt, {sale(1, 1234.5), sale(2, 1234.49)}));
        const QString t = compact(pdftotextPages(pdf).join(QString()));
        QVERIFY2(t.contains(compact("تقرير مبيعات النشر")), qPrintable(t));
        QVERIFY(t.contains(compact("كافة الفواتير المسجلة")));
        QVERIFY(t.contains(compact("رقم الفاتورة")));
        QVERIFY(t.contains("#1") && t.contains("#2"));
        QVERIFY(t.contains("2024-03-05"));
        // The invoice's date is "2024-03-05 14:30": the day must be printed and the time left out.
        QVERIFY(!t.contains("14:30"));
        QVERIFY(t.contains(compact("إجمالي المبيعات")) && t.contains("2469"));
        QVERIFY(t.contains(compact("صفحة 1 من 1")));
        // The total line stands in green at the left end of its line, below the table.
        PdfReader reader(pdf);
        // The words alone do not tell where or in what colour the total was drawn, so the ink of
        // that exact green is looked up on the first page.
        const QRectF green = inkBounds(reader, 0, QColor(0x4C, 0xAF, 0x50));
        QVERIFY(!green.isEmpty());
        QVERIFY(green.left() < 100);
        QVERIFY(!inkBounds(reader, 0, QColor(0xFF, 0x57, 0x22)).isEmpty()); // orange title row
    }

    void emptyList()
    {
        // With no invoices the report must still carry its title, its column titles and its total
        // line.
        const QString t =
            compact(pdftotextPages(await(ListReports::generatePublishingPurchaseReport({}))).join(QString()));
        QVERIFY(t.contains(compact("تقرير مشتريات النشر")));
        QVERIFY(t.contains(compact("المورد")));
        QVERIFY(t.contains(compact("إجمالي المشتريات")));
    }

    void longListRepeatsTitleRow()
    {
        // A thousand returns of 10 each give a total of 10000 and fill well over twenty pages.
        QList<PublishingSalesReturn> returns;
        for (int i = 1; i <= 1000; ++i) {
            PublishingSalesReturn r;
            r.number = i;
            r.originalInvoiceNumber = i;
            r.netTotal = 10;
            returns.append(r);
        }
        const QStringList pages = pdftotextPages(await(ListReports::generatePublishingSalesReturnsReport(returns)));
        QVERIFY(pages.size() > 20);
        // The column titles come back on every page, while the report's title stands on the first
        // page and is absent from the second.
        for (const QString &page : pages)
            QVERIFY(compact(page).contains(compact("رقم المرتجع")));
        QVERIFY(compact(pages.first()).contains(compact("تقرير مرتجعات مبيعات النشر")));
        QVERIFY(!compact(pages.at(1)).contains(compact("تقرير مرتجعات مبيعات النشر")));
        QVERIFY(compact(pages.last()).contains(compact("إجمالي المرتجعات")) && compact(pages.last()).contains("10000"));
        // The pages are joined before counting, so a total repeated on a middle page would fail
        // here.
        QCOMPARE(compact(pages.join(QString())).count(compact("إجمالي المرتجعات")), 1);
    }

    void purchaseReturns()
    {
        // The return's own number is 4 and the original invoice's is 9, so finding "#9" shows that
        // the original invoice is printed.
        PublishingPurchaseReturn r;
        r.number = 4;
        r.originalInvoiceNumber = 9;
        r.partyName = "مورد الورق";
        r.netTotal = 300;
        const QString t =
            compact(pdftotextPages(await(ListReports::generatePublishingPurchaseReturnsReport({r}))).join(QString()));
        QVERIFY(t.contains(compact("تقرير مرتجعات مشتريات النشر")));
        QVERIFY(t.contains(compact("مورد الورق")));
        QVERIFY(t.contains("#9"));
        QVERIFY(t.contains(compact("إجمالي المرتجعات")) && t.contains("300"));
    }
};

PUBLISHING_TEST(DocumentListReportsTest)
#include "document_list_reports_test.moc"
