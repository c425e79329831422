// The single-document and packing-list exports: cell addresses, texts, numbers, the styled
// title row, the right-to-left sheet, and names that never replace an earlier file.
#include "services/app_settings_helper.h"
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_reader.h"
#include "support/await.h"
#include "support/test_registry.h"
#include "xlsx_test_util.h"

#include <QFileInfo>
#include <QTest>

using TestSupport::await;
using XlsxTest::DownloadsSandbox;

namespace {

// Each test exports a document through ExcelService, waits for the resulting path with await, and
// reads the saved workbook back with the Xlsx reader, so expectations are about the cells in the
// file. The invoice tests start from the three-line invoice built here, whose totals are set by
// hand rather than summed. A DownloadsSandbox is created before the first export of each test, and
// its path is where the files are expected. Sheet direction and styles are checked as bytes of the
// zip members instead of through Xlsx::Sheet.
PublishingSalesInvoice threeLines()
{
    PublishingSalesInvoice d;
    d.number = 12;
    d.date = "2024-03-05 14:30";
    d.partyName = "مكتبة النور";
    // The lines below add up to 603, so finding 1000 and 900 in the sheet shows that the export
    // takes the document's own totals.
    d.total = 1000;
    d.netTotal = 900;
    for (int i = 0; i < 3; ++i) {
        PublishingSaleItem line;
        line.bookName = QStringLiteral("كتاب %1").arg(i + 1);
        line.quantity = i + 1;
        // 100.5 and its multiples by 1, 2 and 3 are exact in binary, so the cell texts carry no
        // rounding digits; the third line gives 301.5.
        line.price = 100.5;
        line.total = 100.5 * (i + 1);
        d.items.append(line);
    }
    return d;
}

// "B4" of the only sheet; "<none>" when empty, "<missing>" past the row's end.
QString at(const Xlsx::Sheet &sheet, const QString &ref)
{
    // The index counts from 0, so "B4" gives 1, which can be used directly on the row's cells.
    const int column = Xlsx::columnIndex(ref);
    // The row number starts at the first digit: for "B15" that is position 1, leaving "15".
    const ImportRows::Cells row = sheet.row(ref.mid(ref.indexOf(QRegularExpression("[0-9]"))).toInt());
    // This check has to come before at(), which requires an index inside the list. A row the sheet
    // doesn't hold comes back empty, so it also gives "<missing>".
    if (column >= row.size()) return "<missing>";
    return row.at(column).value_or("<none>");
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared, with init() as the
// exception.
class DocumentExportsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function. The settings are withdrawn here because B1
    // is expected to hold the built-in company name, whatever ran earlier.
    void init() { AppSettingsHelper::withdraw(); }

    void invoiceWithoutCurrency()
    {
        DownloadsSandbox sandbox;
        const auto path = await(ExcelService::exportSingleInvoiceToExcel(QStringLiteral("اسم العميل"), threeLines(),
                                                                         QStringLiteral("فاتورة مبيعات")));
        // The path is dereferenced from here on, so a failed export must end the test first.
        QVERIFY(path);
        QCOMPARE(*path, sandbox.path() + "/sales_invoice_12.xlsx");
        const auto sheets = Xlsx::readWorkbookFile(*path);
        QCOMPARE(sheets.size(), 1);
        const Xlsx::Sheet &s = sheets.at(0);
        QCOMPARE(s.name, QStringLiteral("Invoice"));
        QCOMPARE(at(s, "B1"), AppSettingsHelper::builtInCompanyName());
        QCOMPARE(at(s, "B2"), QStringLiteral("فاتورة مبيعات رقم 12"));
        // Only the day of "2024-03-05 14:30" is printed on an invoice; the packing list keeps the
        // time.
        QCOMPARE(at(s, "B3"), QStringLiteral("التاريخ: 2024-03-05"));
        QCOMPARE(at(s, "B4"), QStringLiteral("اسم العميل: مكتبة النور"));
        QCOMPARE(at(s, "A6"), QStringLiteral("م"));
        QCOMPARE(at(s, "E6"), QStringLiteral("الإجمالي"));
        QCOMPARE(at(s, "A7"), QStringLiteral("1"));
        QCOMPARE(at(s, "B9"), QStringLiteral("كتاب 3"));
        QCOMPARE(at(s, "C9"), QStringLiteral("3"));
        QCOMPARE(at(s, "D9"), QStringLiteral("100.5"));
        QCOMPARE(at(s, "E9"), QStringLiteral("301.5"));
        // Lines fill rows 7 to 9, one row stays blank, and the totals start at row 11.
        QCOMPARE(at(s, "A10"), QStringLiteral("<missing>")); // row 10 empty
        QCOMPARE(at(s, "D11"), QStringLiteral("الإجمالي بالجنيه:"));
        QCOMPARE(at(s, "E11"), QStringLiteral("1000"));
        // The discount is derived: 1000 - 900 = 100.
        QCOMPARE(at(s, "E12"), QStringLiteral("100"));
        QCOMPARE(at(s, "D13"), QStringLiteral("الصافي بالجنيه:"));
        QCOMPARE(at(s, "E13"), QStringLiteral("900"));
        // Both markers of at() begin with '<', so this accepts any text in the closing row without
        // fixing its wording.
        QVERIFY(!at(s, "B15").startsWith('<'));
        QCOMPARE(s.lastRow(), 15);

        // Right to left; the title row bold white on orange.
        const QByteArray sheetXml = XlsxTest::member(*path, "xl/worksheets/sheet1.xml");
        QVERIFY(sheetXml.contains("rightToLeft=\"1\""));
        const QByteArray styles = XlsxTest::member(*path, "xl/styles.xml");
        // Colours are written as ARGB, with FF in front for full opacity.
        QVERIFY(styles.contains("FFEA580C"));
        QVERIFY(styles.contains("FFFFFFFF"));
        QVERIFY(styles.contains("<b/>"));
    }

    void currencyBlock()
    {
        DownloadsSandbox sandbox;
        PublishingSalesInvoice d = threeLines();
        d.total = 5000;
        d.netTotal = 4500;
        d.currencyName = QStringLiteral("دولار");
        // Amounts are converted as value * multiplyBy / divideBy: 5000 * 1 / 50 = 100 for the
        // total, 500 / 50 = 10 for the discount and 4500 / 50 = 90 for the net.
        d.multiplyBy = 1;
        d.divideBy = 50;
        const auto path = await(
            ExcelService::exportSingleInvoiceToExcel(QStringLiteral("العميل"), d, QStringLiteral("فاتورة مبيعات")));
        const Xlsx::Sheet s = Xlsx::readWorkbookFile(*path).at(0);
        // The currency block follows the totals of rows 11 to 13 after a blank row, which moves
        // the closing text from row 15 to row 19.
        QCOMPARE(at(s, "A14"), QStringLiteral("<missing>"));
        QCOMPARE(at(s, "D15"), QStringLiteral("الإجمالي بـ دولار:"));
        QCOMPARE(at(s, "E15"), QStringLiteral("100"));
        QCOMPARE(at(s, "D16"), QStringLiteral("إجمالي الخصم بـ دولار:"));
        QCOMPARE(at(s, "E16"), QStringLiteral("10"));
        QCOMPARE(at(s, "E17"), QStringLiteral("90"));
        QVERIFY(!at(s, "B19").startsWith('<'));
    }

    void kindsAndNumbersNameTheFile()
    {
        DownloadsSandbox sandbox;
        // The return and the quotation have the same number as the invoice but no lines and no
        // party name. Their file names differ by prefix alone, so neither takes a "(2)".
        PublishingSalesReturn r;
        r.number = 12;
        PublishingQuotation q;
        q.number = 12;
        const auto ret = await(
            ExcelService::exportSingleInvoiceToExcel(QStringLiteral("العميل"), r, QStringLiteral("مرتجع مبيعات")));
        const auto quo =
            await(ExcelService::exportSingleInvoiceToExcel(QStringLiteral("العميل"), q, QStringLiteral("عرض سعر")));
        const auto inv1 = await(ExcelService::exportSingleInvoiceToExcel(QStringLiteral("العميل"), threeLines(),
                                                                         QStringLiteral("فاتورة مبيعات")));
        // The second export of the same invoice finds the name taken, and the counter goes before
        // the extension.
        const auto inv2 = await(ExcelService::exportSingleInvoiceToExcel(QStringLiteral("العميل"), threeLines(),
                                                                         QStringLiteral("فاتورة مبيعات")));
        QCOMPARE(QFileInfo(*ret).fileName(), QStringLiteral("sales_return_12.xlsx"));
        QCOMPARE(QFileInfo(*quo).fileName(), QStringLiteral("quotation_12.xlsx"));
        QCOMPARE(QFileInfo(*inv1).fileName(), QStringLiteral("sales_invoice_12.xlsx"));
        QCOMPARE(QFileInfo(*inv2).fileName(), QStringLiteral("sales_invoice_12 (2).xlsx"));
        // An empty document: the title row, an empty row 7, totals from row 8.
        const Xlsx::Sheet s = Xlsx::readWorkbookFile(*quo).at(0);
        QCOMPARE(at(s, "B2"), QStringLiteral("عرض سعر رقم 12"));
        // An empty party name is printed as the cash customer.
        QCOMPARE(at(s, "B4"), QStringLiteral("العميل: نقدي"));
        QCOMPARE(at(s, "A7"), QStringLiteral("<missing>"));
        // Totals start one row after the lines: 7 + 0 + 1 = 8 here, against 7 + 3 + 1 = 11 for
        // three lines.
        QCOMPARE(at(s, "D8"), QStringLiteral("الإجمالي بالجنيه:"));
    }

    void packingList()
    {
        DownloadsSandbox sandbox;
        PublishingBook book;
        book.id = "b1";
        book.categoryName = QStringLiteral("روايات");
        PackingList list;
        list.number = 5;
        list.date = "2024-03-05 10:00";
        PackingListItem known;
        known.bookId = "b1";
        known.bookName = "كتاب";
        known.quantity = 4;
        known.parcelNumber = "7";
        // The copy differs in its book id alone, so any difference between rows 7 and 8 comes from
        // looking up the book.
        PackingListItem unknown = known;
        unknown.bookId = "zz";
        list.items = {known, unknown};
        const auto path = await(ExcelService::exportPackingListToExcel({book}, list));
        QCOMPARE(*path, sandbox.path() + "/packing_list_5.xlsx");
        const Xlsx::Sheet s = Xlsx::readWorkbookFile(*path).at(0);
        QCOMPARE(s.name, QStringLiteral("PackingList"));
        QCOMPARE(at(s, "B2"), QStringLiteral("كشف تعبئة رقم 5"));
        QCOMPARE(at(s, "B3"), QStringLiteral("التاريخ: 2024-03-05 10:00"));
        QCOMPARE(at(s, "B4"), QStringLiteral("الحساب: نقدي"));
        QCOMPARE(at(s, "E6"), QStringLiteral("رقم الطرد"));
        QCOMPARE(at(s, "C7"), QStringLiteral("روايات"));
        QCOMPARE(at(s, "D7"), QStringLiteral("4"));
        QCOMPARE(at(s, "E7"), QStringLiteral("7"));
        // No book in the list passed to the export has the id "zz", so the category falls back to
        // a dash.
        QCOMPARE(at(s, "C8"), QStringLiteral("-"));
        // Two items end the sheet at row 8: a packing list has no totals and no closing text.
        QCOMPARE(s.lastRow(), 8);
        QVERIFY(XlsxTest::member(*path, "xl/worksheets/sheet1.xml").contains("rightToLeft=\"1\""));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its generated .moc included after the class, as
// done below.
PUBLISHING_TEST(DocumentExportsTest)
#include "document_exports_test.moc"
