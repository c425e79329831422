// One commercial document or packing list as a right-to-left workbook. The figures come
// from PrintedDocument; this file only places them.
#include "domain/list_filters.h"
#include "services/app_settings_helper.h"
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_writer.h"

#include "domain/palette.h"

namespace {

// Shared by the title rows of both workbooks, so a change here alters documents and packing lists
// alike.
const Xlsx::CellStyle titleStyle{.bold = true,
                                 .fill = QColor(Palette::brandOrange),
                                 .fontColor = Qt::white,
                                 .centred = true};
const Xlsx::CellStyle boldStyle{.bold = true};

// Row index 5 is sheet row 6. Both encoders put their first line at index 6, directly below, so
// the two numbers must move together.
void titleRow(Xlsx::Writer &w, const QStringList &titles)
{
    for (int c = 0; c < titles.size(); ++c)
        w.text(5, c, titles.at(c), titleStyle);
}

// Empty bytes mean the workbook could not be encoded; returning none here keeps an empty file out
// of the user's folder.
std::optional<QString> save(const QString &fileName, const QByteArray &bytes)
{
    if (bytes.isEmpty()) return std::nullopt;
    return Xlsx::saveToDownloads(fileName, bytes);
}

// Record can be any type with an items list that PrintedDocument::make accepts. Nothing is
// awaited, so encoding and saving run in one go on the calling thread; the task form only matches
// the interface.
template <typename Record>
QCoro::Task<std::optional<QString>> exportDocument(QString kind, QString caption, Record document, QString title)
{
    // make takes the title before the caption, the reverse of this function's own parameters. Both
    // are QString, so a swap would still compile and put each text in the other's place.
    const PrintedDocument::Document d = PrintedDocument::make(document, document.items, title, caption);
    co_return save(kind + QLatin1Char('_') + QString::number(d.header.number) + QStringLiteral(".xlsx"),
                   ExcelService::encodeDocumentWorkbook(d));
}

} // namespace

QByteArray ExcelService::encodeDocumentWorkbook(const PrintedDocument::Document &d)
{
    const PrintedDocument::Header &h = d.header;
    Xlsx::Writer w;
    w.addSheet(QStringLiteral("Invoice"), true);
    // The heading fills row indexes 0 to 3 in column 1, the wide-text column of the book names;
    // index 4 stays empty above the title row.
    w.text(0, 1, AppSettingsHelper::getCompanyName());
    w.text(1, 1, h.title + QStringLiteral(" رقم ") + QString::number(h.number));
    w.text(2, 1, QStringLiteral("التاريخ: ") + Filters::dayText(h.date));
    w.text(3, 1, h.partyCaption + QStringLiteral(": ") + h.party());
    titleRow(w, {QStringLiteral("م"), QStringLiteral("اسم الكتاب"), QStringLiteral("العدد"), QStringLiteral("السعر"),
                 QStringLiteral("الإجمالي")});
    const int n = int(d.lines.size());
    // Line i goes to row index 6 + i and is numbered from 1: the first line is at index 6 with
    // number 1. The five columns written here must keep the order of the titles above.
    for (int i = 0; i < n; ++i) {
        const PrintedDocument::Line &line = d.lines[i];
        w.number(6 + i, 0, i + 1);
        w.text(6 + i, 1, line.bookName);
        w.number(6 + i, 2, line.quantity);
        w.number(6 + i, 3, line.price);
        w.number(6 + i, 4, line.total);
    }
    // Sheet rows 8 + n to 10 + n (0-based 7 + n ...), after one empty row.
    const int totals = 7 + n;
    // With 3 lines, the lines take indexes 6 to 8, index 9 stays empty and the totals take 10 to
    // 12. With no lines the totals start at 7.
    w.text(totals, 3, QStringLiteral("الإجمالي بالجنيه:"));
    w.number(totals, 4, d.amounts.total);
    w.text(totals + 1, 3, QStringLiteral("إجمالي الخصم بالجنيه:"));
    // The discount is derived, not read: a total of 500 and a net of 450 give 50, so the three
    // figures agree with each other.
    w.number(totals + 1, 4, d.amounts.total - d.amounts.netTotal);
    w.text(totals + 2, 3, QStringLiteral("الصافي بالجنيه:"));
    w.number(totals + 2, 4, d.amounts.netTotal, boldStyle);

    // One empty row separates the pound totals from what follows. That place belongs to the notice
    // unless the currency block below takes it and moves the notice down.
    int notice = totals + 4;
    const PrintedDocument::Totals shown = PrintedDocument::totals(d.amounts);
    if (shown.currencyMode) {
        const int c = totals + 4;
        // A reference into shown, which outlives the block.
        const QString &name = shown.currencyLabel;
        w.text(c, 3, QStringLiteral("الإجمالي بـ ") + name + QLatin1Char(':'));
        w.number(c, 4, shown.total);
        w.text(c + 1, 3, QStringLiteral("إجمالي الخصم بـ ") + name + QLatin1Char(':'));
        w.number(c + 1, 4, shown.total - shown.net);
        w.text(c + 2, 3, QStringLiteral("الصافي بـ ") + name + QLatin1Char(':'));
        w.number(c + 2, 4, shown.net, boldStyle);
        // With 3 lines, totals is 10, so the currency block takes indexes 14 to 16 and the notice
        // moves from 14 to 18, again after one empty row.
        notice = c + 4;
    }
    w.text(notice, 1, QStringLiteral("تم إنشاء هذا الملف بواسطة نظام إدارة النشر"));
    return w.encode();
}

QByteArray ExcelService::encodePackingListWorkbook(const QList<PublishingBook> &catalogue, const PackingList &list)
{
    Xlsx::Writer w;
    w.addSheet(QStringLiteral("PackingList"), true);
    w.text(0, 1, AppSettingsHelper::getCompanyName());
    const PrintedDocument::Header h = PrintedDocument::headerOf(list);
    w.text(1, 1, QStringLiteral("كشف تعبئة رقم ") + QString::number(h.number));
    w.text(2, 1, QStringLiteral("التاريخ: ") + h.date);
    w.text(3, 1, QStringLiteral("الحساب: ") + h.party());
    // Same title row as a commercial document but with category and parcel number in place of the
    // prices, so no totals follow the lines.
    titleRow(w, {QStringLiteral("م"), QStringLiteral("اسم الكتاب"), QStringLiteral("التصنيف"), QStringLiteral("العدد"),
                 QStringLiteral("رقم الطرد")});
    for (int i = 0; i < list.items.size(); ++i) {
        const PackingListItem &line = list.items[i];
        // The dash stays when the book is not in the catalogue, has no category name or has an
        // empty one.
        QString category = QStringLiteral("-");
        for (const PublishingBook &book : catalogue) {
            // The first book with the line's id decides, even when its category is empty, because
            // the break ends the search either way. The scan runs again for each line, so the cost
            // grows with lines times books.
            if (book.id != line.bookId) continue;
            if (book.categoryName && !book.categoryName->isEmpty()) category = *book.categoryName;
            break;
        }
        w.number(6 + i, 0, i + 1);
        w.text(6 + i, 1, line.bookName);
        w.text(6 + i, 2, category);
        w.number(6 + i, 3, line.quantity);
        // The parcel number is written as text, unlike the quantity, so it appears just as it was
        // entered.
        w.text(6 + i, 4, line.parcelNumber);
    }
    return w.encode();
}

QCoro::Task<std::optional<QString>>
ExcelService::exportSingleInvoiceToExcel(QString caption, PublishingSalesInvoice document, QString title)
{
    // This overload is not a coroutine: it hands on the task of exportDocument, whose own frame
    // holds copies of the arguments. The first argument is the file name's prefix, so number 12
    // gives "sales_invoice_12.xlsx".
    return exportDocument(QStringLiteral("sales_invoice"), caption, document, title);
}

QCoro::Task<std::optional<QString>>
ExcelService::exportSingleInvoiceToExcel(QString caption, PublishingQuotation document, QString title)
{
    return exportDocument(QStringLiteral("quotation"), caption, document, title);
}

QCoro::Task<std::optional<QString>>
ExcelService::exportSingleInvoiceToExcel(QString caption, PublishingSalesReturn document, QString title)
{
    return exportDocument(QStringLiteral("sales_return"), caption, document, title);
}

QCoro::Task<std::optional<QString>>
ExcelService::exportSingleInvoiceToExcel(QString caption, PublishingPurchaseInvoice document, QString title)
{
    return exportDocument(QStringLiteral("purchase_invoice"), caption, document, title);
}

QCoro::Task<std::optional<QString>>
ExcelService::exportSingleInvoiceToExcel(QString caption, PublishingPurchaseReturn document, QString title)
{
    return exportDocument(QStringLiteral("purchase_return"), caption, document, title);
}

QCoro::Task<std::optional<QString>> ExcelService::exportPackingListToExcel(QList<PublishingBook> catalogue,
                                                                           PackingList packingList)
{
    // The name uses the list's own number, while the sheet shows the number from its header.
    co_return save(QStringLiteral("packing_list_") + QString::number(packingList.number) + QStringLiteral(".xlsx"),
                   encodePackingListWorkbook(catalogue, packingList));
}
