/*
 * Builds the pieces that several reports share: headers, footers, tables, boxes and text
 * measurements. A report loads Fonts and Identity (or FooterLines) once and passes them to the
 * block functions, which return elements for the caller to add to its document. The blocks keep no
 * state between calls, though some read the built-in company details from the settings helper as
 * they are built. The measuring functions at the end serve layouts that must know a width or
 * height before the text is laid out.
 */
#include "services/reports/report_blocks.h"

#include "services/reports/report_kit.h"

#include "domain/palette.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

using namespace Pdf;

namespace ReportBlocks {

// Both weights are filled here; the blocks choose between them by a flag such as nameBold.
Fonts Fonts::load()
{
    Fonts fonts;
    fonts.regular = FontSource::regular();
    fonts.bold = FontSource::bold();
    return fonts;
}

// Reads the settings afresh on each call, so a report keeps the values it started with even if the
// settings change while it is drawn.
Identity Identity::current()
{
    Identity identity;
    // Only the logo is inside the try: an exception from the name or mark calls below still
    // reaches the caller.
    try {
        identity.logo = ReportKit::logoImage();
    } catch (const std::exception &) {
        // The report goes on without a logo.
    }
    identity.companyName = AppSettingsHelper::getCompanyName();
    identity.nameSize = AppSettingsHelper::getNameFontSize();
    identity.nameBold = AppSettingsHelper::getNameBold();
    identity.mark = ReportKit::assetLogo();
    return identity;
}

// Gives current() as a task for callers that co_await it. It never suspends, so the settings are
// read on the thread that runs it.
QCoro::Task<Identity> loadIdentity()
{
    co_return Identity::current();
}

// The heading of list reports. It prints today's date itself and puts the subtitle at the other
// end of the same line.
ElementPtr listReportHeader(const Fonts &fonts, const Identity &identity, const QString &title, const QString &subtitle)
{
    // An empty company name is replaced here, at drawing time; the identity itself keeps the empty
    // value.
    const QString name =
        identity.companyName.isEmpty() ? AppSettingsHelper::builtInCompanyName() : identity.companyName;
    const TextStyle secondary{fonts.regular, 10, ReportKit::secondaryTextColor()};

    return column({
        row({text(name, {identity.nameBold ? fonts.bold : fonts.regular, double(identity.nameSize), Qt::black,
                         TextAlign::Center}),
             image(identity.logo, 55, 55)},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Start}),
        text(title, {fonts.bold, 16, Qt::black, TextAlign::Center}),
        vgap(6),
        row({text(QStringLiteral("تاريخ التقرير: ") + ReportKit::todayText(), secondary), text(subtitle, secondary)},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}),
        vgap(8),
        rule({.thickness = 2, .color = ReportKit::headerRuleColor(), .height = 16}),
        vgap(12),
    });
}

// Unlike listReportHeader, it prints the company name as it stands and takes the whole date line
// from the caller, which lets the journal add its period to it.
ElementPtr accountingReportHeader(const Fonts &fonts, const Identity &identity, const QString &title,
                                  const QString &dateLine)
{
    return column({
        row({text(identity.companyName, {identity.nameBold ? fonts.bold : fonts.regular, double(identity.nameSize),
                                         Qt::black, TextAlign::Center}),
             image(identity.logo, 55, 55)},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Start}),
        text(title, {fonts.bold, 16, Qt::black, TextAlign::Center}),
        text(dateLine, {fonts.regular, 11, ReportKit::secondaryTextColor(), TextAlign::Center}),
        vgap(10),
    });
}

// Makes one cell for each title, so the rows that follow need the same number of cells in the same
// order. The repeat flag is left at its default here, while listTable sets it.
TableRow accountingTableHeaderRow(const QStringList &headers, const Font &bold)
{
    TableRow header{.background = QColor(Palette::orange)};
    for (const QString &title : headers)
        header.cells.append(cell(title, {bold, 11, Qt::white, TextAlign::Center}, Insets::all(4)));
    return header;
}

// Needs the total page count as well as the current number, so it is built from the page context;
// page 3 of 12 prints both numbers in one phrase.
ElementPtr pageFooter(const Context &context, const Font &regular, const std::optional<QImage> &productMark)
{
    const QString counter = QStringLiteral("صفحة %1 من %2").arg(context.pageNumber).arg(context.pagesCount);
    const TextStyle style{regular, 10, ReportKit::secondaryTextColor(), TextAlign::Center};
    ElementPtr content;
    // Both an empty optional and a null image count as no mark, and the counter is then centred
    // instead of pushed to one side.
    if (productMark && !productMark->isNull())
        content = row({text(counter, style), imageOfHeight(productMark, 14)},
                      {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center});
    else
        content = row({text(counter, style)}, {.main = MainAlign::Center});
    // The margin keeps the footer 10 pt clear of the page content above it.
    return box(content, {.margin = {.top = 10}});
}

// Prints the name exactly as given, so a fallback for an empty name is up to the caller. The size
// is cast because brace initialisation does not allow an int variable to narrow to double.
ElementPtr companyRow(const Fonts &fonts, const QString &companyName, int nameSize, bool nameBold,
                      const std::optional<QImage> &logo)
{
    return row({text(companyName,
                     {nameBold ? fonts.bold : fonts.regular, double(nameSize), Qt::black, TextAlign::Center}),
                image(logo, 55, 55)},
               {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Start});
}

// Copies the contact values as stored, empty ones included; documentFooter is what replaces an
// empty one with the built-in value.
FooterLines FooterLines::fromIdentity()
{
    const CompanyInfo info = AppSettingsHelper::getCompanyInfo();
    FooterLines lines;
    lines.address = info.address;
    lines.phone = info.phone;
    lines.email = info.email;
    lines.addressSize = AppSettingsHelper::getAddressFontSize();
    lines.addressBold = AppSettingsHelper::getAddressBold();
    lines.phoneSize = AppSettingsHelper::getPhoneFontSize();
    lines.phoneBold = AppSettingsHelper::getPhoneBold();
    lines.emailSize = AppSettingsHelper::getEmailFontSize();
    lines.emailBold = AppSettingsHelper::getEmailBold();
    return lines;
}

// Stacks a rule, up to three contact lines and a last row with the page counter and the mark. Its
// height varies with the number of contact lines that have a value.
ElementPtr documentFooter(int pageNumber, int pagesCount, const Fonts &fonts, const FooterLines &lines,
                          const std::optional<QImage> &productMark)
{
    QList<ElementPtr> parts{rule({.thickness = 1, .color = Qt::black, .height = 16})};
    // A contact line with no value, nor a built-in one, is left out and the others close up.
    auto line = [&](const QString &value, const QString &fallback, int size, bool bold) {
        const QString shown = value.isEmpty() ? fallback : value;
        if (!shown.isEmpty())
            parts.append(text(shown, {bold ? fonts.bold : fonts.regular, double(size), Qt::black, TextAlign::Center}));
    };
    // Page 2 of 7 prints as "2 - 7".
    const QString counter = QString::number(pageNumber) + QStringLiteral(" - ") + QString::number(pagesCount);
    // Without a usable image a text takes the mark's place, so the last row always has two ends to
    // spread.
    const ElementPtr mark = productMark && !productMark->isNull()
                                ? imageOfHeight(productMark, 14)
                                : text(QStringLiteral("Tavolen Pro"), {fonts.regular, 10});
    // Each call appends to parts, so the order of these calls is the printed order, and the
    // counter row has to be appended after them.
    line(lines.address, AppSettingsHelper::builtInAddress(), lines.addressSize, lines.addressBold);
    line(lines.phone, AppSettingsHelper::builtInPhone(), lines.phoneSize, lines.phoneBold);
    line(lines.email, AppSettingsHelper::builtInEmail(), lines.emailSize, lines.emailBold);
    parts.append(
        row({text(counter, {fonts.regular, 8}), mark}, {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}));
    return column(parts);
}

// Draws label and value pairs in one frame. The value cells are all 55 pt wide and the labels take
// the rest, so the values line up from row to row.
ElementPtr summaryBox(const Fonts &fonts, const QList<SummaryRow> &rows)
{
    const Insets padding = Insets::symmetric(4, 3);
    QList<ElementPtr> lines;
    for (const SummaryRow &r : rows) {
        const Font &font = r.bold ? fonts.bold : fonts.regular;
        // A row without a full border draws only the left edge of its label cell; its outer edges
        // come from the frame around the whole box.
        const Border labelBorder = r.fullBorder ? Border::all(0.5) : Border{.left = 0.5};
        const Border valueBorder = r.fullBorder ? Border::all(0.5) : Border{};
        lines.append(
            row({expanded(cell(r.label, {font, 9, Qt::black, TextAlign::End}, padding, {.border = labelBorder})),
                 cell(r.value, {font, 9, Qt::black, TextAlign::Center}, padding, {.width = 55, .border = valueBorder})},
                {.cross = CrossAlign::Stretch}));
    }
    return box(column(lines, {.cross = CrossAlign::Stretch}), {.border = Border::all(0.5)});
}

ElementPtr wordsBox(const Fonts &fonts, const QString &words)
{
    return box(text(QStringLiteral("فقط وقدره ( ") + words + QStringLiteral(" )"), {fonts.bold, 9}),
               {.padding = Insets::all(6), .border = Border::all(0.5)});
}

// Builds a plain text table in which all cells are centred. The rows are not checked against the
// titles, so the caller must give each row as many values as there are columns.
ElementPtr listTable(const Fonts &fonts, const QStringList &columns, const QList<QStringList> &rows, double titleSize,
                     double bodySize)
{
    const Insets padding = Insets::all(5);
    QList<TableRow> tableRows;
    // Marked to repeat, so the titles head the table again on the pages it continues on.
    TableRow title{.background = QColor(Palette::deepOrange), .repeat = true};
    for (const QString &c : columns)
        title.cells.append(cell(c, {fonts.bold, titleSize, Qt::white, TextAlign::Center}, padding));
    tableRows.append(title);
    for (const QStringList &r : rows) {
        TableRow body;
        for (const QString &value : r)
            body.cells.append(cell(value, {fonts.regular, bodySize, Qt::black, TextAlign::Center}, padding));
        tableRows.append(body);
    }
    return table(tableRows, {.borderWidth = 1, .borderColor = QColor(Palette::divider)});
}

// Estimates lines from an average character width, without measuring the font. A width of 100 with
// 10 of insets and 6 per character gives c = 15, and 31 characters then give ceil(45 / 15) = 3.
// charWidth must be above zero.
int estimatedLines(const QString &text, double width, double inner, double charWidth)
{
    const qsizetype n = text.size();
    if (n == 0) return 1;
    // At least one character a line, even when the insets use up the whole width; otherwise the
    // division below could be by zero.
    const int c = std::max(1, int(std::floor((width - inner) / charWidth)));
    return int(std::ceil(double(n + c - 1) / double(c)));
}

} // namespace ReportBlocks

namespace ReportBlocks {
// Measures the text with the real font and returns a width that is never below the one passed in,
// so calls can be chained over several words.
double widthToFit(double width, const QString &text, const Font &font, double size, double insets)
{
    // A point to spare: a text laid out in exactly its advance may still wrap.
    const QFontMetricsF metrics(font.toQFont(size), measureDevice());
    // An advance of 23.4 with 6 pt of insets needs 24 + 6 + 1 = 31 pt.
    return std::max(width, std::ceil(metrics.horizontalAdvance(text)) + insets + 1);
}

// Works like estimatedLines, but the caller already knows the characters per line. An empty text
// counts as one line, so its row keeps a height.
int lineCount(qsizetype n, int c)
{
    if (n == 0) return 1;
    // Callers may pass zero: packingTitleRow gets floor(4 / 5.5) = 0 for a 10 pt column.
    c = std::max(1, c);
    return int(std::ceil(double(n + c - 1) / double(c)));
}
} // namespace ReportBlocks
