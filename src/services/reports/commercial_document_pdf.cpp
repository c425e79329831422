// The A4 commercial document: sales invoice, quotation, sales return, purchase invoice and
// purchase return. The figures come from PrintedDocument; this file only lays them out.
#include "domain/list_filters.h"
#include "services/reports/document_pdfs.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"

#include "domain/money.h"
#include "domain/palette.h"

using namespace Pdf;
using ReportBlocks::Fonts;
using ReportKit::documentPage;
using ReportKit::secondaryTextColor;

namespace {

// Widths of the columns from the right: number, book (the rest), quantity, price, total.
constexpr double numberWidth = 28, quantityWidth = 35, priceWidth = 45, totalWidth = 55;
// The title row's height estimate counts the book column as this wide.
constexpr double bookWidthForTitles = 388;

// The price and total columns and every amount in the summary box go through here, so they all
// print with no decimals. Each figure loses its fraction on its own, so the printed lines need not
// add up exactly to the printed total. Quantities and the discount percentage are formatted
// separately.
QString whole(double value)
{
    return Money::fixed(value, 0);
}

// The title cells are separate framed boxes, not cells of a table, so nothing evens out their
// heights. The row therefore works out one height from the title that needs the most lines and
// gives it to all five cells.
ElementPtr titleRow(const Fonts &fonts, const QString &priceTitle)
{
    // The order here is the order of the cells in lineRow, and the fixed widths are the same
    // constants. Changing a column means changing both functions, or the titles no longer stand
    // over their values.
    const QList<std::pair<QString, double>> titles = {
        {QStringLiteral("م"), numberWidth},       {QStringLiteral("اسم الكتاب"), bookWidthForTitles},
        {QStringLiteral("العدد"), quantityWidth}, {priceTitle, priceWidth},
        {QStringLiteral("الإجمالي"), totalWidth},
    };
    // Starts at one line so the row keeps a usable height whatever the estimates are. The price
    // title is the one that varies, since it may be a currency label instead of the fixed word.
    int lines = 1;
    for (const auto &[title, width] : titles)
        lines = std::max(lines, ReportBlocks::estimatedLines(title, width, 8, 4.95));
    // One line gives 10.8 + 6 = 16.8 pt and two lines give 27.6 pt. The 6 covers the cell's inset
    // of 3 pt above and below.
    const double height = 10.8 * lines + 6;

    QList<ElementPtr> cells;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // Index 1 is the book column: it gets no width of its own and is wrapped in expanded
        // below, so it takes what the four fixed columns leave. bookWidthForTitles serves the line
        // estimate only and is never drawn.
        ElementPtr c = cell(titles[i].first, {fonts.bold, 9, Qt::black, TextAlign::Center}, Insets::symmetric(4, 3),
                            {.width = i == 1 ? std::nullopt : std::optional<double>(titles[i].second),
                             .height = height,
                             .background = QColor(Palette::shade),
                             .border = Border::all(0.5)});
        cells.append(i == 1 ? expanded(c) : c);
    }
    return row(cells, {.cross = CrossAlign::Start});
}

// One document line as a row of framed cells. Only the book name is expanded and aligned to the
// start; the other cells have the fixed widths of the title row.
ElementPtr lineRow(const Fonts &fonts, int position, const PrintedDocument::Line &line, bool currencyMode)
{
    const Insets padding = Insets::symmetric(4, 3);
    const BoxOptions framed{.border = Border::all(0.5)};
    // Copies the shared options before setting the width, so the frame of the book cell, which has
    // no fixed width, is unaffected.
    auto centred = [&](const QString &value, double width) {
        BoxOptions options = framed;
        options.width = width;
        return cell(value, {fonts.regular, 9, Qt::black, TextAlign::Center}, padding, options);
    };
    // Price and total are both chosen with the same currencyMode, so one row never mixes the two
    // kinds of value.
    return row({centred(QString::number(position), numberWidth),
                expanded(cell(line.bookName, {fonts.regular, 9, Qt::black, TextAlign::Start}, padding, framed)),
                centred(QString::number(line.quantity), quantityWidth),
                centred(whole(PrintedDocument::lineValue(line.price, line.currencyPrice, currencyMode)), priceWidth),
                centred(whole(PrintedDocument::lineValue(line.total, line.currencyTotal, currencyMode)), totalWidth)},
               {.cross = CrossAlign::Center});
}

// The shared path of the five public overloads: it turns a record and its items into the printed
// form, sets the buyer and builds the PDF. It takes its arguments by value, so the task owns them.
template <typename Record, typename Item>
QCoro::Task<QByteArray> generate(QString caption, Record document, QList<Item> lines, QString title,
                                 std::optional<QString> buyerName, std::optional<QString> buyerPhone)
{
    // Must come before the buyer is assigned: the assignment replaces the whole DocumentBuyer part
    // of the header, including anything make put there, and leaves the rest of the header alone.
    PrintedDocument::Document d = PrintedDocument::make(document, lines, title, caption);
    // The buyer shown is the one the caller names, none when it names none.
    static_cast<DocumentBuyer &>(d.header) = {buyerName, buyerPhone};
    co_return DocumentPdfs::buildCommercialDocumentPdf(d);
}

} // namespace

ElementPtr DocumentPdfs::buildPublishingInvoiceHeader(const Font &regular, const Font &bold, const InvoiceHeader &h)
{
    const Fonts fonts{regular, bold};
    const ReportBlocks::Identity &company = h.company;
    const PrintedDocument::Header &d = h.document;
    // Caption, separator and name are separate texts because the name is bold and the other two
    // are regular.
    QList<ElementPtr> party = {text(d.partyCaption, {regular, 12}), text(QStringLiteral(" : "), {regular, 12}),
                               text(d.party(), {bold, 12})};
    // A missing name and an empty one are treated alike: neither the text nor the gap before it is
    // added. The phone below follows the same rule independently, so it can appear without a name.
    if (d.buyerName && !d.buyerName->isEmpty()) party << hgap(6) << text(*d.buyerName, {bold, 12});
    if (d.buyerPhone && !d.buyerPhone->isEmpty()) party << hgap(6) << text(*d.buyerPhone, {bold, 12});

    return column({
        ReportBlocks::companyRow(fonts, company.companyName, company.nameSize, company.nameBold, company.logo),
        text(d.title + QLatin1Char(' ') + QString::number(d.number), {bold, 16, Qt::black, TextAlign::Center}),
        row({row(party, {.fill = false}), text(d.paymentKind, {regular, 10, secondaryTextColor()}),
             // The mark keeps the day year first: after Arabic letters its digits would be
             // laid out as Arabic numbers, "05-03-2024".
             text(QStringLiteral("التاريخ: ") + QChar(Money::leftToRightMark) + Filters::dayText(d.date),
                  {regular, 11})},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}),
    });
}

// Called once for each page as it is drawn, because the page number and page count come from the
// context.
ElementPtr DocumentPdfs::buildPublishingInvoiceFooter(const Context &context, const Font &regular, const Font &bold,
                                                      const ReportBlocks::FooterLines &lines,
                                                      const std::optional<QImage> &productMark)
{
    return ReportBlocks::documentFooter(context.pageNumber, context.pagesCount, {regular, bold}, lines, productMark);
}

QByteArray DocumentPdfs::buildCommercialDocumentPdf(const PrintedDocument::Document &d)
{
    const Fonts fonts = Fonts::load();
    // The identity is taken from current() without awaiting, which lets this function stay
    // synchronous and return the bytes directly.
    const InvoiceHeader header{ReportBlocks::Identity::current(), d.header};
    const PrintedDocument::Totals totals = PrintedDocument::totals(d.amounts);
    const ReportBlocks::FooterLines footerLines = ReportBlocks::FooterLines::fromIdentity();

    QList<ElementPtr> body;
    // The same totals.currencyMode selects this title and the values in every line row, so the
    // title always matches the figures under it.
    body.append(titleRow(fonts, totals.currencyMode ? totals.currencyLabel : QStringLiteral("السعر")));
    // The index is zero-based and the printed position one-based: the first line prints 1.
    for (qsizetype i = 0; i < d.lines.size(); ++i)
        body.append(lineRow(fonts, int(i + 1), d.lines[i], totals.currencyMode));
    QList<ReportBlocks::SummaryRow> summary = {{QStringLiteral("الإجمالي"), whole(totals.total), true, false}};
    // The discount row appears only when the totals ask for it. A discountPercent of 10 gives the
    // label "الخصم 10%".
    if (totals.showDiscount)
        summary.append({QStringLiteral("الخصم ") + QString::number(totals.discountPercent) + QLatin1Char('%'),
                        whole(totals.discount), false, false});
    summary.append({QStringLiteral("الصافي"), whole(totals.net), true, true});
    body.append(ReportBlocks::summaryBox(fonts, summary));
    body.append(ReportBlocks::wordsBox(fonts, totals.words));

    Document document(documentPage());
    // The lambda captures fonts, footerLines and header by reference, so they must stay alive
    // until save() has returned.
    document.setFooter([&](const Context &c) {
        return buildPublishingInvoiceFooter(c, fonts.regular, fonts.bold, footerLines, header.company.mark);
    });
    document.add(buildPublishingInvoiceHeader(fonts.regular, fonts.bold, header));
    document.add(column(body, {.cross = CrossAlign::Stretch}));
    document.add(vgap(20));
    return document.save();
}

QCoro::Task<QByteArray> DocumentPdfs::generatePublishingInvoicePdf(QString partyCaption,
                                                                   PublishingSalesInvoice document,
                                                                   QList<PublishingSaleItem> lines, QString title,
                                                                   std::optional<QString> buyerName,
                                                                   std::optional<QString> buyerPhone)
{
    // Not a coroutine itself: it hands back the task of generate, which holds its own copies, so
    // nothing refers to these parameters after the return. This is the only overload that passes a
    // buyer on.
    return generate(partyCaption, document, lines, title, buyerName, buyerPhone);
}

QCoro::Task<QByteArray> DocumentPdfs::generatePublishingInvoicePdf(QString partyCaption, PublishingQuotation document,
                                                                   QList<PublishingQuotationItem> lines, QString title)
{
    // Passing nullopt twice clears the buyer in the header, so only the party's name is printed.
    // The three overloads below do the same.
    return generate(partyCaption, document, lines, title, std::nullopt, std::nullopt);
}

QCoro::Task<QByteArray> DocumentPdfs::generatePublishingInvoicePdf(QString partyCaption, PublishingSalesReturn document,
                                                                   QList<PublishingReturnItem> lines, QString title)
{
    return generate(partyCaption, document, lines, title, std::nullopt, std::nullopt);
}

QCoro::Task<QByteArray> DocumentPdfs::generatePublishingInvoicePdf(QString partyCaption,
                                                                   PublishingPurchaseInvoice document,
                                                                   QList<PublishingPurchaseItem> lines, QString title)
{
    return generate(partyCaption, document, lines, title, std::nullopt, std::nullopt);
}

QCoro::Task<QByteArray> DocumentPdfs::generatePublishingInvoicePdf(QString partyCaption,
                                                                   PublishingPurchaseReturn document,
                                                                   QList<PublishingPurchaseReturnItem> lines,
                                                                   QString title)
{
    return generate(partyCaption, document, lines, title, std::nullopt, std::nullopt);
}
