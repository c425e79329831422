// The A4 commercial document, the 80 mm receipt and the packing list, read back from their
// PDFs: texts and their order, optional parts, page counts of long documents.
#include "services/app_settings_helper.h"
#include "services/pdf/pdf_service.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;

namespace {

PublishingSalesInvoice invoice(double total, double net, int lines = 2)
{
    PublishingSalesInvoice d;
    d.invoiceNumber = 12;
    d.date = "2024-03-05 14:30";
    d.clientName = "مكتبة النور";
    d.total = total;
    d.netTotal = net;
    for (int i = 0; i < lines; ++i) {
        PublishingSaleItem line;
        line.bookName = QStringLiteral("كتاب رقم %1").arg(i + 1);
        line.quantity = 2;
        line.price = 250;
        line.total = 500;
        d.items.append(line);
    }
    return d;
}

QString textOf(const QByteArray &pdf)
{
    return compact(pdftotextPages(pdf).join(QChar(0x0C)));
}

bool has(const QString &haystack, const QString &needle)
{
    return haystack.contains(compact(needle));
}

} // namespace

class CommercialDocumentsPdfTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { AppSettingsHelper::withdraw(); }

    void salesInvoiceWithDiscount()
    {
        const PublishingSalesInvoice d = invoice(1000, 900);
        const QByteArray pdf = await(PdfService::generatePublishingInvoicePdf(
            QStringLiteral("اسم العميل"), d, d.items, QStringLiteral("فاتورة مبيعات")));
        PdfReader reader(pdf);
        QCOMPARE(reader.pageCount(), 1);
        QCOMPARE(reader.pageSize(0).toSize(), QSize(595, 842));
        const QString t = textOf(pdf);
        QVERIFY2(has(t, QStringLiteral("فاتورة مبيعات")) && t.contains("12"), qPrintable(t));
        QVERIFY(has(t, QStringLiteral("اسم العميل")));
        QVERIFY(has(t, QStringLiteral("مكتبة النور")));
        QVERIFY(has(t, QStringLiteral("آجلة")));
        QVERIFY(has(t, QStringLiteral("التاريخ")) && t.contains("2024"));
        QVERIFY(has(t, QStringLiteral("الخصم")) && (t.contains("10%") || t.contains("%10")));
        QVERIFY(has(t, QStringLiteral("الصافي")));
        QVERIFY(has(t, QStringLiteral("فقط وقدره")) && has(t, QStringLiteral("فقط تسعمائة جنيه مصري لا غير")));
        QVERIFY(has(t, QStringLiteral("كتاب رقم 2")));
        // The order down the page: header, lines, totals, words, footer.
        const qsizetype title = t.indexOf(compact(QStringLiteral("فاتورة مبيعات")));
        const qsizetype line = t.indexOf(compact(QStringLiteral("كتاب رقم 1")));
        const qsizetype net = t.indexOf(compact(QStringLiteral("الصافي")));
        const qsizetype words = t.indexOf(compact(QStringLiteral("فقط وقدره")));
        QVERIFY(title < line && line < net && net < words);
        QVERIFY(t.contains(QStringLiteral("1-1")) || t.contains(QStringLiteral("1 - 1")));
    }

    void noDiscountLine()
    {
        const PublishingSalesInvoice d = invoice(1000, 1000);
        const QString t = textOf(await(PdfService::generatePublishingInvoicePdf(
            QStringLiteral("اسم العميل"), d, d.items, QStringLiteral("فاتورة مبيعات"))));
        QVERIFY(!has(t, QStringLiteral("الخصم")));
    }

    void currencyDocument()
    {
        PublishingSalesInvoice d = invoice(5000, 4500);
        d.currencyName = QStringLiteral("دولار");
        d.multiplyBy = 1;
        d.divideBy = 50;
        d.items[0].currencyPrice = 12.7;
        const QString t = textOf(await(PdfService::generatePublishingInvoicePdf(
            QStringLiteral("اسم العميل"), d, d.items, QStringLiteral("فاتورة مبيعات"))));
        QVERIFY2(has(t, QStringLiteral("فقط تسعون دولار لا غير")), qPrintable(t));
        QVERIFY(has(t, QStringLiteral("الخصم")) && (t.contains("10%") || t.contains("%10")));
    }

    void quotationAndPurchaseReturn()
    {
        PublishingQuotation q;
        q.quotationNumber = 7;
        q.total = q.netTotal = 100;
        const QString quotation = textOf(await(PdfService::generatePublishingInvoicePdf(
            QStringLiteral("اسم العميل"), q, q.items, QStringLiteral("عرض سعر"))));
        QVERIFY(has(quotation, QStringLiteral("عرض سعر")) && quotation.contains("7"));
        QVERIFY(!has(quotation, QStringLiteral("آجلة")));
        QVERIFY(!has(quotation, QStringLiteral("نقدية")));

        PublishingPurchaseReturn r;
        r.returnNumber = 3;
        r.isCash = true;
        r.paymentSource = "treasury";
        const QString ret = textOf(await(PdfService::generatePublishingInvoicePdf(
            QStringLiteral("المورد"), r, r.items, QStringLiteral("مرتجع مشتريات"))));
        QVERIFY(has(ret, QStringLiteral("مرتجع مشتريات")));
        QVERIFY(has(ret, QStringLiteral("نقدي")));
        QVERIFY(has(ret, QStringLiteral("نقدية خزينة")));
    }

    void buyerPhoneWithoutName()
    {
        const PublishingSalesInvoice d = invoice(100, 100);
        const QString t = textOf(await(PdfService::generatePublishingInvoicePdf(
            QStringLiteral("اسم العميل"), d, d.items, QStringLiteral("فاتورة مبيعات"), QString(),
            QStringLiteral("01012345678"))));
        QVERIFY(t.contains(QStringLiteral("01012345678")));
    }

    void longInvoiceBreaksOntoMorePages()
    {
        const PublishingSalesInvoice d = invoice(30000, 30000, 60);
        const QByteArray pdf = await(PdfService::generatePublishingInvoicePdf(
            QStringLiteral("اسم العميل"), d, d.items, QStringLiteral("فاتورة مبيعات")));
        const QStringList pages = pdftotextPages(pdf);
        QVERIFY(pages.size() > 1);
        const QString count = QString::number(pages.size());
        const QString first = compact(pages.at(0)), second = compact(pages.at(1)), last = compact(pages.last());
        // Header and column titles once, at the top of the first page; the footer on each.
        QVERIFY(has(first, QStringLiteral("فاتورة مبيعات")));
        QVERIFY(!has(second, QStringLiteral("فاتورة مبيعات")));
        QVERIFY(has(first, QStringLiteral("اسم الكتاب")));
        QVERIFY(!has(second, QStringLiteral("اسم الكتاب")));
        QVERIFY(has(last, QStringLiteral("كتاب رقم 60")));
        QVERIFY(has(last, QStringLiteral("فقط وقدره")));
        QVERIFY(first.contains("1-" + count) || first.contains(count + "-1"));
        QVERIFY(second.contains("2-" + count) || second.contains(count + "-2"));
    }

    void receipt()
    {
        PublishingSalesInvoice d = invoice(1000, 900);
        const QByteArray pdf = await(PdfService::generatePublishingInvoiceReceiptPdf(
            std::nullopt, QStringLiteral("01012345678"), d, d.items));
        PdfReader reader(pdf);
        QCOMPARE(reader.pageCount(), 1);
        QCOMPARE(reader.pageSize(0), QSizeF(227, 600));
        const QString t = textOf(pdf);
        QVERIFY2(has(t, QStringLiteral("فاتورة مبيعات")) && (t.contains("#12") || t.contains("12#")), qPrintable(t));
        QVERIFY(has(t, QStringLiteral("العميل: مكتبة النور")));
        QVERIFY(!has(t, QStringLiteral("المشتري")));
        QVERIFY(has(t, QStringLiteral("التليفون")) && t.contains("01012345678"));
        QVERIFY(has(t, QStringLiteral("الخصم")) && (t.contains("10%") || t.contains("%10")));
        QVERIFY(t.contains(compact(QStringLiteral("ج.م900"))) || t.contains(compact(QStringLiteral("900ج.م"))));
        QVERIFY(has(t, QStringLiteral("فقط تسعمائة جنيه مصري لا غير")));
    }

    void longReceiptGrowsInsteadOfCutting()
    {
        PublishingSalesInvoice d = invoice(60000, 60000, 120);
        const QByteArray pdf = await(PdfService::generatePublishingInvoiceReceiptPdf(std::nullopt, std::nullopt, d, d.items));
        PdfReader reader(pdf);
        QCOMPARE(reader.pageCount(), 1);
        QCOMPARE(reader.pageSize(0).width(), 227.0);
        QVERIFY(reader.pageSize(0).height() > 600);
        const QString t = textOf(pdf);
        QVERIFY(has(t, QStringLiteral("كتاب رقم 120")));
        QVERIFY(has(t, QStringLiteral("فقط ستون ألف جنيه مصري لا غير")));
    }

    void packingListColumns_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("optional");
        QTest::newRow("none") << "{}" << false;
        QTest::newRow("all") << R"({"التصنيف":true,"السنة":true,"السعر":true,"الترقيم الدولي":true})" << true;
        QTest::newRow("texts do not count") << R"({"التصنيف":"true","السعر":"true"})" << false;
        QTest::newRow("not JSON") << "nope" << false;
    }
    void packingListColumns()
    {
        QFETCH(QString, config);
        QFETCH(bool, optional);
        PublishingBook book;
        book.id = "b1";
        book.bookName = "كتاب الفهرس";
        book.authorName = "مؤلف الفهرس";
        book.categoryName = QStringLiteral("روايات");
        book.publicationYear = "2021";
        book.price = 150;
        book.isbn = "9781234";
        PackingList list;
        list.packingNumber = 9;
        list.date = "2024-03-05 10:00";
        list.clientName = "مكتبة";
        list.config = config;
        PackingListItem byName;
        byName.bookId = "missing";
        byName.bookName = "كتاب الفهرس";
        byName.quantity = 3;
        byName.parcelNumber = "P1";
        PackingListItem ownAuthor = byName;
        ownAuthor.authorName = QStringLiteral("مؤلف السطر");
        list.items = {byName, ownAuthor};

        const QString t = textOf(await(PdfService::generatePackingListPdf({book}, list)));
        QVERIFY2(has(t, QStringLiteral("كشف تعبئة رقم")) && t.contains("9"), qPrintable(t));
        QVERIFY(has(t, QStringLiteral("التاريخ")) && t.contains("10:00"));
        QVERIFY(has(t, QStringLiteral("مؤلف الفهرس")));
        QVERIFY(has(t, QStringLiteral("مؤلف السطر")));
        QVERIFY(has(t, QStringLiteral("توقيع المستلم")));
        QVERIFY(has(t, QStringLiteral("توقيع أمين المخزن")));
        QCOMPARE(has(t, QStringLiteral("روايات")), optional);
        QCOMPARE(t.contains(QStringLiteral("150.0")), optional);
        QCOMPARE(t.contains(QStringLiteral("ISBN")), optional);
        QCOMPARE(t.contains(QStringLiteral("9781234")), optional);
    }
};

PUBLISHING_TEST(CommercialDocumentsPdfTest)
#include "commercial_documents_pdf_test.moc"
