// The A4 commercial document, the 80 mm receipt and the packing list, read back from their
// PDFs: texts and their order, optional parts, page counts of long documents.
#include "services/app_settings_helper.h"
#include "services/reports/document_pdfs.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace TestSupport;

namespace {

// The totals are taken as given and not summed from the lines. Each line is worth 2 x 250 = 500,
// so the default two lines suit a total of 1000, and a caller asking for more lines has to pass a
// matching total.
PublishingSalesInvoice invoice(double total, double net, int lines = 2)
{
    PublishingSalesInvoice d;
    d.number = 12;
    d.date = "2024-03-05 14:30";
    d.partyName = "مكتبة النور";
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

// All pages end up in one text, so positions in it follow the order of the whole document. A test
// about a single page compacts that page itself.
QString textOf(const QByteArray &pdf)
{
    return compact(pdftotextPages(pdf).join(QChar(0x0C)));
}

bool has(const QString &haystack, const QString &needle)
{
    return haystack.contains(compact(needle));
}

// The topmost row of a page's lower part that is dark across most of its width (the footer's
// rule), in points; -1 when there is none.
double footerRuleY(const PdfReader &reader, int page)
{
    // At 144 dots to the inch two pixels make one point, which is why the row found is halved at
    // the end.
    const QImage image = reader.render(page, 144).convertToFormat(QImage::Format_RGB32);
    int found = -1;
    // The scan goes up from the bottom edge and stops at the lower third, so the rules of a table
    // higher up the page are not reached.
    for (int y = image.height() - 1; y > image.height() * 2 / 3; --y) {
        int dark = 0;
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++dark;
        // A rule can be several pixels thick. The row moves up while the rows stay dark, and the
        // first lighter row ends the search: dark rows 1500 to 1502 give 1500, that is 750 points.
        // Rows of text do not darken 60% of the width.
        if (dark > image.width() * 0.6)
            found = y;
        else if (found >= 0)
            break;
    }
    return found < 0 ? -1 : found / 2.0;
}

// The lowest row of a page with any print on it, in points.
double lowestInk(const PdfReader &reader, int page)
{
    // The resolution is the same as in footerRuleY, so both functions measure in points from the
    // top of the page and a larger value means lower down.
    const QImage image = reader.render(page, 144).convertToFormat(QImage::Format_RGB32);
    // Rows are the outer loop and run upwards, so the first pixel hit already lies on the lowest
    // printed row. The limit of 160 is looser than the 100 used for the rule, so that the paler
    // edges of small letters count.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) return y / 2.0;
    // A blank page gives -1, which no printed row can give.
    return -1;
}

// The kinds are those of emptyContactLinesAreLeftOut; anything other than "invoice" or "receipt"
// gives a packing list. The contact lines are not parameters but come from the published identity,
// so publishContacts has to be called first.
QByteArray documentOf(const QString &kind)
{
    const PublishingSalesInvoice d = invoice(1000, 900);
    if (kind == QLatin1String("invoice"))
        return await(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), d, d.items,
                                                                QStringLiteral("فاتورة مبيعات")));
    if (kind == QLatin1String("receipt"))
        return await(DocumentPdfs::generatePublishingInvoiceReceiptPdf(std::nullopt, std::nullopt, d, d.items));
    PackingList list;
    list.number = 4;
    list.date = QStringLiteral("2024-03-05");
    list.config = QStringLiteral("{}");
    PackingListItem line;
    line.bookName = QStringLiteral("كتاب");
    line.quantity = 1;
    line.parcelNumber = QStringLiteral("1");
    list.items = {line};
    return await(DocumentPdfs::generatePackingListPdf({}, list));
}

// Starts from the built-in identity and replaces only the three contact values. The result stays
// published until the next call or until init withdraws it.
void publishContacts(const QString &address, const QString &phone, const QString &email)
{
    DocumentIdentity identity = DocumentIdentity::builtIn();
    identity.info.address = address;
    identity.info.phone = phone;
    identity.info.email = email;
    AppSettingsHelper::publish(identity);
}

} // namespace

class CommercialDocumentsPdfTest : public QObject
{
    Q_OBJECT
private slots:
    // This matters for emptyContactLinesAreLeftOut, which ends with an identity without contacts
    // still published; the next data row or test must not inherit it.
    void init() { AppSettingsHelper::withdraw(); }

    void salesInvoiceWithDiscount()
    {
        // A net of 900 on a total of 1000 is a discount of 100 / 1000 = 10%, the percentage looked
        // for below.
        const PublishingSalesInvoice d = invoice(1000, 900);
        const QByteArray pdf =
            await(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), d, d.items,
                                                             QStringLiteral("فاتورة مبيعات")));
        PdfReader reader(pdf);
        QCOMPARE(reader.pageCount(), 1);
        // An A4 page is 595.28 x 841.89 points, and toSize rounds that to whole points.
        QCOMPARE(reader.pageSize(0).toSize(), QSize(595, 842));
        const QString t = textOf(pdf);
        QVERIFY2(has(t, QStringLiteral("فاتورة مبيعات")) && t.contains("12"), qPrintable(t));
        QVERIFY(has(t, QStringLiteral("اسم العميل")));
        QVERIFY(has(t, QStringLiteral("مكتبة النور")));
        // The invoice does not set isCash, so it is printed as a credit sale.
        QVERIFY(has(t, QStringLiteral("آجلة")));
        QVERIFY(has(t, QStringLiteral("التاريخ")) && t.contains("2024"));
        // In text read back from a right-to-left line the percent sign can land on either side of
        // the number, so both orders are accepted.
        QVERIFY(has(t, QStringLiteral("الخصم")) && (t.contains("10%") || t.contains("%10")));
        QVERIFY(has(t, QStringLiteral("الصافي")));
        QVERIFY(has(t, QStringLiteral("فقط وقدره")) && has(t, QStringLiteral("فقط تسعمائة جنيه مصري لا غير")));
        QVERIFY(has(t, QStringLiteral("كتاب رقم 2")));
        // The order down the page: header, lines, totals, words, footer.
        const qsizetype title = t.indexOf(compact(QStringLiteral("فاتورة مبيعات")));
        const qsizetype line = t.indexOf(compact(QStringLiteral("كتاب رقم 1")));
        const qsizetype net = t.indexOf(compact(QStringLiteral("الصافي")));
        const qsizetype words = t.indexOf(compact(QStringLiteral("فقط وقدره")));
        // indexOf gives -1 for a missing text. The title was found above, so its position is at
        // least 0, and the chain then fails if any of the later texts is missing.
        QVERIFY(title < line && line < net && net < words);
        QVERIFY(t.contains(QStringLiteral("1-1")) || t.contains(QStringLiteral("1 - 1")));
    }

    void noDiscountLine()
    {
        // With the net equal to the total the discount is zero, and its line must be left out
        // rather than printed as 0%.
        const PublishingSalesInvoice d = invoice(1000, 1000);
        const QString t =
            textOf(await(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), d, d.items,
                                                                    QStringLiteral("فاتورة مبيعات"))));
        QVERIFY(!has(t, QStringLiteral("الخصم")));
    }

    void currencyDocument()
    {
        // The amount in words is the net converted by the document's rate: 4500 x 1 / 50 = 90
        // dollars. The percentage does not depend on the rate, (5000 - 4500) / 5000 = 10%.
        PublishingSalesInvoice d = invoice(5000, 4500);
        d.currencyName = QStringLiteral("دولار");
        d.multiplyBy = 1;
        d.divideBy = 50;
        d.items[0].currencyPrice = 12.7;
        const QString t =
            textOf(await(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), d, d.items,
                                                                    QStringLiteral("فاتورة مبيعات"))));
        QVERIFY2(has(t, QStringLiteral("فقط تسعون دولار لا غير")), qPrintable(t));
        QVERIFY(has(t, QStringLiteral("الخصم")) && (t.contains("10%") || t.contains("%10")));
    }

    void quotationAndPurchaseReturn()
    {
        // The quotation and the return below have no lines, so both also show that a document with
        // an empty table is still produced.
        PublishingQuotation q;
        q.number = 7;
        q.total = q.netTotal = 100;
        const QString quotation =
            textOf(await(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), q, q.items,
                                                                    QStringLiteral("عرض سعر"))));
        QVERIFY(has(quotation, QStringLiteral("عرض سعر")) && quotation.contains("7"));
        // A quotation settles nothing, so neither the credit nor the cash wording may appear on
        // it.
        QVERIFY(!has(quotation, QStringLiteral("آجلة")));
        QVERIFY(!has(quotation, QStringLiteral("نقدية")));

        PublishingPurchaseReturn r;
        r.number = 3;
        // The cash flag and the payment source work together: the flag gives the cash wording, and
        // "treasury" names where the money is held.
        r.isCash = true;
        r.paymentSource = "treasury";
        const QString ret =
            textOf(await(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("المورد"), r, r.items,
                                                                    QStringLiteral("مرتجع مشتريات"))));
        QVERIFY(has(ret, QStringLiteral("مرتجع مشتريات")));
        QVERIFY(has(ret, QStringLiteral("نقدي")));
        QVERIFY(has(ret, QStringLiteral("نقدية خزينة")));
    }

    void buyerPhoneWithoutName()
    {
        // The buyer's name is passed as an empty text and the phone after it; the phone must be
        // printed even though there is no name beside it.
        const PublishingSalesInvoice d = invoice(100, 100);
        const QString t =
            textOf(await(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), d, d.items,
                                                                    QStringLiteral("فاتورة مبيعات"), QString(),
                                                                    QStringLiteral("01012345678"))));
        QVERIFY(t.contains(QStringLiteral("01012345678")));
    }

    void longInvoiceBreaksOntoMorePages()
    {
        // Sixty lines of 500 make 30000. With total and net equal there is no discount line among
        // the totals.
        const PublishingSalesInvoice d = invoice(30000, 30000, 60);
        const QByteArray pdf =
            await(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), d, d.items,
                                                             QStringLiteral("فاتورة مبيعات")));
        const QStringList pages = pdftotextPages(pdf);
        QVERIFY(pages.size() > 1);
        // The footer is compared with the real page count, so the test does not depend on how many
        // rows fit on a page. For three pages, "1-3" and "3-1" are both accepted, since the
        // reading order of the two numbers may turn round.
        const QString count = QString::number(pages.size());
        const QString first = compact(pages.at(0)), second = compact(pages.at(1)), last = compact(pages.last());
        // Header and column titles once, at the top of the first page; the footer on each.
        QVERIFY(has(first, QStringLiteral("فاتورة مبيعات")));
        QVERIFY(!has(second, QStringLiteral("فاتورة مبيعات")));
        QVERIFY(has(first, QStringLiteral("اسم الكتاب")));
        QVERIFY(!has(second, QStringLiteral("اسم الكتاب")));
        // The last book and the amount in words are expected on the same page, so the closing
        // words never stand on a page without any row.
        QVERIFY(has(last, QStringLiteral("كتاب رقم 60")));
        QVERIFY(has(last, QStringLiteral("فقط وقدره")));
        QVERIFY(first.contains("1-" + count) || first.contains(count + "-1"));
        QVERIFY(second.contains("2-" + count) || second.contains(count + "-2"));
    }

    void receipt()
    {
        PublishingSalesInvoice d = invoice(1000, 900);
        // Without the first argument the receipt names the document's own party as the customer
        // and prints no buyer line, while the phone passed beside it still shows.
        const QByteArray pdf = await(
            DocumentPdfs::generatePublishingInvoiceReceiptPdf(std::nullopt, QStringLiteral("01012345678"), d, d.items));
        PdfReader reader(pdf);
        QCOMPARE(reader.pageCount(), 1);
        // 80 mm are 80 / 25.4 x 72 = 226.8 points, rounded to 227. A short receipt keeps the
        // height of 600, which the long ones below must exceed.
        QCOMPARE(reader.pageSize(0), QSizeF(227, 600));
        const QString t = textOf(pdf);
        QVERIFY2(has(t, QStringLiteral("فاتورة مبيعات")) && (t.contains("#12") || t.contains("12#")), qPrintable(t));
        QVERIFY(has(t, QStringLiteral("العميل: مكتبة النور")));
        QVERIFY(!has(t, QStringLiteral("المشتري")));
        QVERIFY(has(t, QStringLiteral("التليفون")) && t.contains("01012345678"));
        QVERIFY(has(t, QStringLiteral("الخصم")) && (t.contains("10%") || t.contains("%10")));
        // The currency mark may be read back before or after the amount, so either order will do.
        QVERIFY(t.contains(compact(QStringLiteral("ج.م900"))) || t.contains(compact(QStringLiteral("900ج.م"))));
        QVERIFY(has(t, QStringLiteral("فقط تسعمائة جنيه مصري لا غير")));
    }

    // A long receipt grows its page instead of cutting, up to the tallest page that viewers
    // and printer drivers take (14,400 pt); beyond it the roll continues on further pages, and
    // every line is printed once, whole, with the totals and words after the last.
    void longReceiptGrowsThenContinues_data()
    {
        QTest::addColumn<int>("lines");
        // The page count is given as a range, so a small change of row height does not break the
        // test as long as 120 lines fit one page and 600 do not.
        QTest::addColumn<int>("minPages");
        QTest::addColumn<int>("maxPages");
        QTest::newRow("120 lines: one tall page") << 120 << 1 << 1;
        QTest::newRow("600 lines: further pages") << 600 << 2 << 3;
    }
    void longReceiptGrowsThenContinues()
    {
        QFETCH(int, lines);
        QFETCH(int, minPages);
        QFETCH(int, maxPages);
        // Total and net grow with the lines, 500 x 120 = 60000, so the receipts stay consistent
        // and have no discount.
        PublishingSalesInvoice d = invoice(500.0 * lines, 500.0 * lines, lines);
        // Names without digits: the row number alone tells which line it is.
        for (PublishingSaleItem &item : d.items)
            item.bookName = QStringLiteral("كتاب الأدب");
        const QByteArray pdf =
            await(DocumentPdfs::generatePublishingInvoiceReceiptPdf(std::nullopt, std::nullopt, d, d.items));
        PdfReader reader(pdf);
        QVERIFY2(reader.pageCount() >= minPages && reader.pageCount() <= maxPages,
                 qPrintable(QString::number(reader.pageCount())));
        for (int p = 0; p < reader.pageCount(); ++p) {
            QCOMPARE(reader.pageSize(p).width(), 227.0);
            // This holds for the last page as well, so a continued roll may not end in a page of
            // the short standard height or less.
            QVERIFY(reader.pageSize(p).height() > 600);
            QVERIFY2(reader.pageSize(p).height() <= 14400, qPrintable(QString::number(reader.pageSize(p).height())));
            // Each page carries print from its top down.
            const QImage page = reader.render(p, 18);
            // At 18 dots to the inch a pixel is 4 points, so the strip of 40 rows covers the top
            // 160 points, and there must be black print in it.
            QVERIFY(!colorBounds(page.copy(0, 0, page.width(), 40), Qt::black).isEmpty());
        }
        // Line by line: each book once, its whole number (three digits from 100) beside its name.
        static const QRegularExpression digits(QStringLiteral("\\d+"));
        // One place more than there are lines lets the row number be the index directly; place 0
        // stays unused.
        QList<int> seen(lines + 1, 0);
        for (const QString &line : pdftotextLines(pdf)) {
            if (!compact(line).contains(compact(QStringLiteral("كتاب الأدب")))) continue;
            // Every number on a line with the book name is counted, so this relies on the
            // quantity, price and total being read from other lines. Beside the name, 2, 250 and
            // 500 would be taken for row numbers and counted twice.
            for (auto match = digits.globalMatch(line); match.hasNext();) {
                const int n = match.next().captured().toInt();
                // The range check keeps the index inside the list, also for a run of digits too
                // long for an int, which toInt turns into 0.
                if (n >= 1 && n <= lines) ++seen[n];
            }
        }
        // A count of 0 means a row was lost or its number was cut at a page break, and 2 that it
        // was printed again on the next page.
        for (int i = 1; i <= lines; ++i)
            QVERIFY2(seen[i] == 1, qPrintable(QString::number(i)));
        const QStringList pages = pdftotextPages(pdf);
        QVERIFY(has(compact(pages.last()), QStringLiteral("الصافي")));
        QVERIFY(has(compact(pages.last()), QStringLiteral("فقط")));
        // On a continued receipt the totals may not appear on the first page; on a single page
        // first and last are the same, so the check is waived.
        QVERIFY(!has(compact(pages.first()), QStringLiteral("الصافي")) || pages.size() == 1);
    }

    // A contact line with no value (and no built-in one) is left out of the footer and the
    // others close up: the footer of the invoice and the packing list is one line shorter
    // (its rule lower), the receipt ends one line higher.
    void emptyContactLinesAreLeftOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("invoice") << "invoice";
        QTest::newRow("packing list") << "packing";
        QTest::newRow("receipt") << "receipt";
    }
    void emptyContactLinesAreLeftOut()
    {
        QFETCH(QString, kind);
        // The checks need an empty value to stay empty. With a built-in phone or address the line
        // would be filled again and nothing would move.
        if (!AppSettingsHelper::builtInPhone().isEmpty() || !AppSettingsHelper::builtInAddress().isEmpty())
            QSKIP("built with a company phone or address, which stands in for an empty one");
        const QString address = QStringLiteral("12 شارع النيل، الجيزة");
        const QString email = QStringLiteral("info@example.com");
        publishContacts(address, QStringLiteral("0223456789"), email);
        // Three versions are made: all contacts, no phone, no contacts at all. Each has to be
        // generated right after its own publishContacts call, because the next call replaces the
        // identity.
        const PdfReader full(documentOf(kind));
        publishContacts(address, QString(), email);
        const QByteArray withoutPhone = documentOf(kind);
        const PdfReader missing(withoutPhone);
        publishContacts(QString(), QString(), QString());
        const PdfReader none(documentOf(kind));

        // Read line by line: the address and the e-mail keep their own lines.
        const QStringList lines = pdftotextLines(withoutPhone);
        // The whole line must equal the address, so an address run together with the e-mail or
        // another contact fails here.
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(),
                            [&](const QString &l) { return compact(l) == compact(address); }));
        QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.trimmed() == email; }));
        QVERIFY(!std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.contains("0223456789"); }));

        if (kind == QLatin1String("receipt")) {
            // Positions grow downwards and the receipt's content runs from the top, so leaving out
            // a line makes the last print end higher and the difference positive. Between 8 and 20
            // points is the height of one line: no movement fails, and so does a jump of several
            // lines.
            const double step = lowestInk(full, 0) - lowestInk(missing, 0);
            QVERIFY2(step > 8 && step < 20, qPrintable(QString::number(step)));
            // Address and e-mail go as well here, so at least two lines of 8 points must
            // disappear.
            QVERIFY(lowestInk(missing, 0) - lowestInk(none, 0) > 16);
        } else {
            // The subtraction is turned round because this footer is held at the bottom of the
            // page: with a line less, its rule moves down. If no rule were found in either
            // document, -1 less -1 would give 0 and fail the next check.
            const double step = footerRuleY(missing, 0) - footerRuleY(full, 0);
            QVERIFY2(step > 12 && step < 25, qPrintable(QString::number(step)));
            // Two more lines are gone, each at least the 12 points required of one line above.
            QVERIFY(footerRuleY(none, 0) - footerRuleY(missing, 0) > 2 * 12);
        }
    }

    // Every column title of the packing list reads whole on a line of its own cell: none
    // breaks inside a word ("السنة" once came out as "السن" over "ة").
    // The day after "التاريخ:" is laid out year first, as it is written.
    void documentDayReadsYearFirst_data()
    {
        QTest::addColumn<bool>("packing");
        QTest::newRow("invoice") << false;
        QTest::newRow("packing list") << true;
    }
    void documentDayReadsYearFirst()
    {
        QFETCH(bool, packing);
        QByteArray pdf;
        // The packing list here has no items and no config, since only its date line is read.
        if (packing) {
            PackingList list;
            list.number = 3;
            list.date = QStringLiteral("2024-03-05");
            pdf = await(DocumentPdfs::generatePackingListPdf({}, list));
        } else {
            const PublishingSalesInvoice d = invoice(1000, 900);
            pdf = await(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), d, d.items,
                                                                   QStringLiteral("فاتورة مبيعات")));
        }
        const QStringList lines = pdftotextLines(pdf);
        // Only the first line holding the year is examined. The check that one was found must come
        // before it is dereferenced; QVERIFY leaves the function when it fails.
        const auto dayLine = std::find_if(lines.cbegin(), lines.cend(),
                                          [](const QString &l) { return l.contains(QStringLiteral("2024")); });
        QVERIFY(dayLine != lines.cend());
        QVERIFY2(dayLine->contains(QStringLiteral("2024-03-05")), qPrintable(*dayLine));
    }

    void packingListTitlesDoNotBreakInsideWords()
    {
        PackingList list;
        list.number = 3;
        list.date = QStringLiteral("2024-03-05");
        // All four optional columns are switched on, which gives the narrowest cells and so the
        // strongest test of the titles. The keys are Arabic column names, and the one for the
        // international number appears in the table as ISBN.
        list.config = QStringLiteral(R"({"التصنيف":true,"السنة":true,"السعر":true,"الترقيم الدولي":true})");
        PackingListItem line;
        line.bookName = QStringLiteral("كتاب");
        line.quantity = 1;
        line.parcelNumber = QStringLiteral("1");
        list.items = {line};
        const QStringList lines = pdftotextLines(await(DocumentPdfs::generatePackingListPdf({}, list)));
        for (const char *title :
             {"م", "التصنيف", "اسم الكتاب", "اسم المؤلف", "العدد", "السنة", "السعر", "ISBN", "الطرد"}) {
            const QString word = compact(QString::fromUtf8(title));
            const bool whole = std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) {
                // For a title starting with "اسم", mid(3) cuts those three letters, so "اسم
                // الكتاب" also passes when a line holds only its second word. One-word titles must
                // be found entire.
                const QString c = compact(l);
                // Two-word titles may wrap between their words.
                return c.contains(word) || (word.contains(compact(QStringLiteral("اسم"))) && c.contains(word.mid(3)));
            });
            QVERIFY2(whole, qPrintable(QString::fromUtf8(title) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'))));
        }
        // A line with nothing but this letter would be the torn-off end of "السنة", even if the
        // whole word were found somewhere else.
        for (const QString &l : lines)
            QVERIFY2(compact(l) != QStringLiteral("ة"), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void packingListColumns_data()
    {
        QTest::addColumn<QString>("config");
        // States whether the optional columns are expected. Only a JSON true switches one on: the
        // text "true" does not, and a config that is not JSON counts as having none.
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
        list.number = 9;
        list.date = "2024-03-05 10:00";
        list.partyName = "مكتبة";
        list.config = config;
        PackingListItem byName;
        // No book has this id, so the author can only be found through the book name, which
        // matches the one in the list of books.
        byName.bookId = "missing";
        byName.bookName = "كتاب الفهرس";
        byName.quantity = 3;
        byName.parcelNumber = "P1";
        // A copy of the first item with an author of its own. Both authors are looked for below:
        // the one from the book for the first line, this one for the second.
        PackingListItem ownAuthor = byName;
        ownAuthor.authorName = QStringLiteral("مؤلف السطر");
        list.items = {byName, ownAuthor};

        const QString t = textOf(await(DocumentPdfs::generatePackingListPdf({book}, list)));
        QVERIFY2(has(t, QStringLiteral("كشف تعبئة رقم")) && t.contains("9"), qPrintable(t));
        // Unlike the rows of the general journal, the packing list keeps the time of day from its
        // date.
        QVERIFY(has(t, QStringLiteral("التاريخ")) && t.contains("10:00"));
        QVERIFY(has(t, QStringLiteral("مؤلف الفهرس")));
        QVERIFY(has(t, QStringLiteral("مؤلف السطر")));
        QVERIFY(has(t, QStringLiteral("توقيع المستلم")));
        QVERIFY(has(t, QStringLiteral("توقيع أمين المخزن")));
        // Comparing with the flag checks both directions: the category, price and number of the
        // book must be printed when their columns are on, and be absent when they are off.
        QCOMPARE(has(t, QStringLiteral("روايات")), optional);
        QCOMPARE(t.contains(QStringLiteral("150.0")), optional);
        QCOMPARE(t.contains(QStringLiteral("ISBN")), optional);
        QCOMPARE(t.contains(QStringLiteral("9781234")), optional);
    }
};

PUBLISHING_TEST(CommercialDocumentsPdfTest)
#include "commercial_documents_pdf_test.moc"
