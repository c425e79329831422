// The 80 mm receipt of a sales invoice. The figures come from PrintedDocument; this file
// only lays them out.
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

} // namespace

QCoro::Task<QByteArray> DocumentPdfs::generatePublishingInvoiceReceiptPdf(std::optional<QString> buyerName,
                                                                          std::optional<QString> buyerPhone,
                                                                          PublishingSalesInvoice invoice,
                                                                          QList<PublishingSaleItem> lines)
{
    const Fonts fonts = Fonts::load();
    std::optional<QImage> logo;
    try {
        logo = decodeImage(AppSettingsHelper::getLogoBytes());
    } catch (const std::exception &) {
        // A logo that cannot be loaded leaves its box empty.
    }
    PrintedDocument::Document d = PrintedDocument::make(invoice, lines);
    d.header.buyerName = buyerName;
    d.header.buyerPhone = buyerPhone;
    const PrintedDocument::Header &h = d.header;
    QString companyName = AppSettingsHelper::getCompanyName();
    if (companyName.isEmpty()) companyName = AppSettingsHelper::builtInCompanyName();
    const CompanyInfo info = AppSettingsHelper::getCompanyInfo();
    const PrintedDocument::Totals totals = PrintedDocument::totals(d.amounts);
    const double priceWidth = totals.currencyMode ? 40 : 30;
    const double totalWidth = totals.currencyMode ? 45 : 35;
    const QString label = totals.currencyLabel + QLatin1Char(' ');
    auto t = [](const QString &s, const Font &font, double size, TextAlign align = TextAlign::Start) {
        return text(s, {font, size, Qt::black, align});
    };

    QList<ElementPtr> content;
    content << column({image(logo, 40, 40), vgap(2), t(companyName, fonts.bold, 11, TextAlign::Center)});
    content << thinRule();

    QList<ElementPtr> invoiceLines = {
        row({t(QStringLiteral("فاتورة مبيعات #") + QString::number(h.number), fonts.bold, 9), hgap(4),
             t(QStringLiteral("العميل: "), fonts.regular, 9), expanded(t(h.party(), fonts.bold, 9))},
            {.cross = CrossAlign::Start})};
    if (h.buyerName && !h.buyerName->isEmpty())
        invoiceLines << vgap(1)
                     << row({t(QStringLiteral("المشتري: "), fonts.regular, 8),
                             expanded(t(*h.buyerName, fonts.bold, 8))},
                            {.cross = CrossAlign::Start});
    if (h.buyerPhone && !h.buyerPhone->isEmpty())
        invoiceLines << vgap(1)
                     << row({t(QStringLiteral("التليفون: "), fonts.regular, 8),
                             expanded(t(*h.buyerPhone, fonts.bold, 8))},
                            {.cross = CrossAlign::Start});
    content << row({expanded(column(invoiceLines, {.cross = CrossAlign::Start})), hgap(6),
                    t(PrintedDocument::dayOf(h.date), fonts.regular, 9)},
                   {.cross = CrossAlign::Start});
    content << thinRule();

    content << row({expanded(t(QStringLiteral("اسم الكتاب"), fonts.bold, 8)), hgap(2),
                    fixedBox(t(QStringLiteral("العدد"), fonts.bold, 8, TextAlign::Center), 35), hgap(2),
                    fixedBox(t(QStringLiteral("السعر"), fonts.bold, 8, TextAlign::Center), priceWidth), hgap(2),
                    fixedBox(t(QStringLiteral("الإجمالي"), fonts.bold, 8, TextAlign::Center), totalWidth)});
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        const PrintedDocument::Line &line = d.lines[i];
        const QString quantity = QString::number(line.quantity);
        const QString price =
            Money::fixed(PrintedDocument::lineValue(line.price, line.currencyPrice, totals.currencyMode), 0);
        const QString total =
            Money::fixed(PrintedDocument::lineValue(line.total, line.currencyTotal, totals.currencyMode), 0);
        // A line's two rows stay on one page.
        content << box(
            column({row({fixedBox(t(QString::number(i + 1), fonts.regular, 8), numberWidth),
                         expanded(t(line.bookName, fonts.regular, 8))},
                        {.cross = CrossAlign::Start}),
                    row({hgap(numberWidth), expanded(gap(0, 0)),
                         fixedBox(t(quantity, fonts.regular, cellFontSize(quantity), TextAlign::Center), 35), hgap(2),
                         fixedBox(t(price, fonts.regular, cellFontSize(price), TextAlign::Center), priceWidth), hgap(2),
                         fixedBox(t(total, fonts.bold, cellFontSize(total), TextAlign::Center), totalWidth)})},
                   {.cross = CrossAlign::Stretch}));
    }
    content << thinRule();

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
    content << thinRule();
    // A contact line with no value, nor a built-in one, is left out and the others close up.
    auto contact = [&](const QString &value, const QString &fallback) {
        const QString shown = value.isEmpty() ? fallback : value;
        if (!shown.isEmpty()) content << t(shown, fonts.regular, 7, TextAlign::Center);
    };
    contact(info.address, AppSettingsHelper::builtInAddress());
    contact(info.phone, AppSettingsHelper::builtInPhone());
    contact(info.email, AppSettingsHelper::builtInEmail());

    // The roll has no fixed length: the page is as tall as the content, at least 600 pt.
    // Beyond the tallest page that viewers and printer drivers take, the receipt continues on
    // further pages of one length, as few as hold it when broken between its blocks.
    const double width = rollWidth - 2 * rollMargin;
    double contentHeight = 0, tallestBlock = 0;
    for (const ElementPtr &block : std::as_const(content)) {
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
    Document document(PageSetup::custom(rollWidth, height, rollMargin));
    document.add(content);
    co_return document.save();
}
