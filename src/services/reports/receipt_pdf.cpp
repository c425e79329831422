// The 80 mm receipt of a sales invoice. The figures come from PrintedDocument; this file
// only lays them out.
#include "domain/list_filters.h"
#include "services/reports/document_pdfs.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"

#include "domain/money.h"

#include <algorithm>
#include <cmath>

using namespace Pdf;
using ReportBlocks::Fonts;

namespace {

constexpr double rollWidth = 227, rollMargin = 8, minimumHeight = 600;
// 200 inches, the largest page size a PDF viewer or printer driver is sure to take.
constexpr double tallestPage = 14400;
// Wide enough for a four-digit line number at 8 pt on one line.
constexpr double numberWidth = 20;

// Quantity, price and total cells shrink for long values.
double cellFontSize(const QString &text)
{
    return text.size() < 8 ? 8 : 6;
}

ElementPtr thinRule()
{
    return rule({.thickness = 0.5, .color = Qt::black, .height = 16});
}

ElementPtr fixedBox(ElementPtr child, double width)
{
    return box(std::move(child), {.width = width});
}

ElementPtr t(const QString &s, const Font &font, double size, TextAlign align = TextAlign::Start)
{
    return text(s, {font, size, Qt::black, align});
}

// What the receipt's line and amount rows share: the fonts, the printed figures and the
// widths of the price and total cells (wider for a currency's larger figures).
struct Layout
{
    Fonts fonts;
    PrintedDocument::Totals totals;
    double priceWidth = 30;
    double totalWidth = 35;

    Layout(const Fonts &f, const PrintedDocument::Totals &figures)
        : fonts(f), totals(figures), priceWidth(figures.currencyMode ? 40 : 30),
          totalWidth(figures.currencyMode ? 45 : 35)
    {}
};

ElementPtr companyHeading(const Fonts &fonts, const ReportBlocks::Identity &company)
{
    const QString name = company.companyName.isEmpty() ? AppSettingsHelper::builtInCompanyName() : company.companyName;
    return column({image(company.logo, 40, 40), vgap(2), t(name, fonts.bold, 11, TextAlign::Center)});
}

// The number and client, the buyer's name and phone under them when given, the day beside.
ElementPtr invoiceBlock(const Fonts &fonts, const PrintedDocument::Header &h)
{
    QList<ElementPtr> lines = {
        row({t(QStringLiteral("فاتورة مبيعات #") + QString::number(h.number), fonts.bold, 9), hgap(4),
             t(QStringLiteral("العميل: "), fonts.regular, 9), expanded(t(h.party(), fonts.bold, 9))},
            {.cross = CrossAlign::Start})};
    auto labelled = [&](const QString &label, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            lines << vgap(1)
                  << row({t(label, fonts.regular, 8), expanded(t(*value, fonts.bold, 8))},
                         {.cross = CrossAlign::Start});
    };
    labelled(QStringLiteral("المشتري: "), h.buyerName);
    labelled(QStringLiteral("التليفون: "), h.buyerPhone);
    return row({expanded(column(lines, {.cross = CrossAlign::Start})), hgap(6),
                t(Filters::dayText(h.date), fonts.regular, 9)},
               {.cross = CrossAlign::Start});
}

void addLines(QList<ElementPtr> &content, const Layout &l, const QList<PrintedDocument::Line> &lines)
{
    const Fonts &fonts = l.fonts;
    content << row({expanded(t(QStringLiteral("اسم الكتاب"), fonts.bold, 8)), hgap(2),
                    fixedBox(t(QStringLiteral("العدد"), fonts.bold, 8, TextAlign::Center), 35), hgap(2),
                    fixedBox(t(QStringLiteral("السعر"), fonts.bold, 8, TextAlign::Center), l.priceWidth), hgap(2),
                    fixedBox(t(QStringLiteral("الإجمالي"), fonts.bold, 8, TextAlign::Center), l.totalWidth)});
    const bool currencyMode = l.totals.currencyMode;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const PrintedDocument::Line &line = lines[i];
        const QString quantity = QString::number(line.quantity);
        const QString price = Money::fixed(PrintedDocument::lineValue(line.price, line.currencyPrice, currencyMode), 0);
        const QString total = Money::fixed(PrintedDocument::lineValue(line.total, line.currencyTotal, currencyMode), 0);
        // A line's two rows stay on one page.
        content << box(
            column({row({fixedBox(t(QString::number(i + 1), fonts.regular, 8), numberWidth),
                         expanded(t(line.bookName, fonts.regular, 8))},
                        {.cross = CrossAlign::Start}),
                    row({hgap(numberWidth), expanded(gap(0, 0)),
                         fixedBox(t(quantity, fonts.regular, cellFontSize(quantity), TextAlign::Center), 35), hgap(2),
                         fixedBox(t(price, fonts.regular, cellFontSize(price), TextAlign::Center), l.priceWidth),
                         hgap(2),
                         fixedBox(t(total, fonts.bold, cellFontSize(total), TextAlign::Center), l.totalWidth)})},
                   {.cross = CrossAlign::Stretch}));
    }
}

void addAmounts(QList<ElementPtr> &content, const Layout &l)
{
    const Fonts &fonts = l.fonts;
    const PrintedDocument::Totals &totals = l.totals;
    const QString label = totals.currencyLabel + QLatin1Char(' ');
    auto amountRow = [&](const QString &caption, const Font &captionFont, double value, const Font &valueFont,
                         double size) {
        return row({t(caption, captionFont, size), t(label + Money::fixed(value, 0), valueFont, size)},
                   {.main = MainAlign::SpaceBetween});
    };
    content << amountRow(QStringLiteral("الإجمالي"), fonts.regular, totals.total, fonts.bold, 9);
    if (totals.showDiscount)
        content << amountRow(QStringLiteral("الخصم ") + QString::number(totals.discountPercent) + QLatin1Char('%'),
                             fonts.regular, totals.discount, fonts.regular, 9);
    content << amountRow(QStringLiteral("الصافي"), fonts.bold, totals.net, fonts.bold, 10);
    content << thinRule();
    content << t(QStringLiteral("فقط وقدره ( ") + totals.words + QStringLiteral(" )"), fonts.bold, 8);
}

// A contact line with no value, nor a built-in one, is left out and the others close up.
void addContacts(QList<ElementPtr> &content, const Fonts &fonts)
{
    const CompanyInfo info = AppSettingsHelper::getCompanyInfo();
    auto contact = [&](const QString &value, const QString &fallback) {
        const QString shown = value.isEmpty() ? fallback : value;
        if (!shown.isEmpty()) content << t(shown, fonts.regular, 7, TextAlign::Center);
    };
    contact(info.address, AppSettingsHelper::builtInAddress());
    contact(info.phone, AppSettingsHelper::builtInPhone());
    contact(info.email, AppSettingsHelper::builtInEmail());
}

// The roll has no fixed length: the page is as tall as the content, at least 600 pt. Beyond
// the tallest page that viewers and printer drivers take, the receipt continues on further
// pages of one length, as few as hold it when broken between its blocks.
double rollHeight(const QList<ElementPtr> &content)
{
    const double width = rollWidth - 2 * rollMargin;
    double contentHeight = 0, tallestBlock = 0;
    for (const ElementPtr &block : content) {
        const double h = block->layout(width);
        contentHeight += h;
        tallestBlock = std::max(tallestBlock, h);
    }
    double height = std::max(minimumHeight, contentHeight + 2 * rollMargin + 1);
    if (height > tallestPage) {
        // A break leaves at most the tallest block's height unused at a page's foot.
        const double room = tallestPage - 2 * rollMargin - 1;
        const int pages = int(std::ceil(contentHeight / (room - tallestBlock)));
        height = std::min(tallestPage, contentHeight / pages + tallestBlock + 2 * rollMargin + 1);
    }
    return height;
}

} // namespace

QByteArray DocumentPdfs::buildReceiptPdf(const PrintedDocument::Document &d)
{
    const Layout layout(Fonts::load(), PrintedDocument::totals(d.amounts));
    const Fonts &fonts = layout.fonts;

    QList<ElementPtr> content;
    content << companyHeading(fonts, ReportBlocks::Identity::current()) << thinRule();
    content << invoiceBlock(fonts, d.header) << thinRule();
    addLines(content, layout, d.lines);
    content << thinRule();
    addAmounts(content, layout);
    content << thinRule();
    addContacts(content, fonts);

    Document document(PageSetup::custom(rollWidth, rollHeight(content), rollMargin));
    document.add(content);
    return document.save();
}

QCoro::Task<QByteArray> DocumentPdfs::generatePublishingInvoiceReceiptPdf(std::optional<QString> buyerName,
                                                                          std::optional<QString> buyerPhone,
                                                                          PublishingSalesInvoice invoice,
                                                                          QList<PublishingSaleItem> lines)
{
    PrintedDocument::Document d = PrintedDocument::make(invoice, lines);
    // The buyer shown is the one the caller names, none when it names none.
    static_cast<DocumentBuyer &>(d.header) = {buyerName, buyerPhone};
    co_return buildReceiptPdf(d);
}
