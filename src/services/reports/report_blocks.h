// The rows several documents share: the report headers, the page footers, the
// company-name-and-logo row, the summary (totals) box, the words box and the tables.
#pragma once
#include "services/app_settings_helper.h"
#include "services/pdf/pdf_document.h"

#include <QCoroTask>
#include <QImage>
#include <QStringList>
#include <optional>

namespace ReportBlocks {

struct Fonts
{
    Pdf::Font regular;
    Pdf::Font bold;
    static Fonts load(); // regular first; throws PdfFontException
};

// What every report's header and footer show of the company: its name in the header style,
// its logo (left out when it cannot be loaded) and the product mark.
struct Identity
{
    QString companyName;
    int nameSize = 20;
    bool nameBold = true;
    std::optional<QImage> logo;
    std::optional<QImage> mark;

    static Identity current(); // the settings as they stand
};
QCoro::Task<Identity> loadIdentity();

// The header of the list and staff reports: the company name (the built-in name when the
// identity has none) at the right and the logo box at the left, the title, the report date
// and the subtitle, and an orange rule.
Pdf::ElementPtr listReportHeader(const Fonts &fonts, const Identity &identity, const QString &title,
                                 const QString &subtitle);
// The header of the accounting reports: the company name and logo box, the title and the
// date line under it.
Pdf::ElementPtr accountingReportHeader(const Fonts &fonts, const Identity &identity, const QString &title,
                                       const QString &dateLine);
// The orange header row of the accounting tables.
Pdf::TableRow accountingTableHeaderRow(const QStringList &headers, const Pdf::Font &bold);

// The report footer of one page: "صفحة n من m" at the right and the product mark at the
// left, or the counter alone, centred, without a mark.
Pdf::ElementPtr pageFooter(const Pdf::Context &context, const Pdf::Font &regular,
                           const std::optional<QImage> &productMark);

// The company name at the right (centred in its place, in the header style's size and
// weight) and the 55 x 55 pt logo box at the left, aligned at the top.
Pdf::ElementPtr companyRow(const Fonts &fonts, const QString &companyName, int nameSize, bool nameBold,
                           const std::optional<QImage> &logo);

// The footer of the commercial documents and the packing list: a rule, the address, phone
// and e-mail lines (the built-in ones for empty entries; a line that is empty even so is left
// out), then the page counter "n - m" at
// the right and the product mark (or "Tavolen Pro") at the left.
struct FooterLines
{
    QString address, phone, email;
    int addressSize = 10, phoneSize = 10, emailSize = 10;
    bool addressBold = false, phoneBold = false, emailBold = false;
    static FooterLines fromIdentity(); // the company information and the header style
};
Pdf::ElementPtr documentFooter(int pageNumber, int pagesCount, const Fonts &fonts, const FooterLines &lines,
                               const std::optional<QImage> &productMark);

// A row of the summary box: the label filling the width, aligned to the end (left), and its
// value in a 55 pt cell at the left edge.
struct SummaryRow
{
    QString label;
    QString value;
    bool bold = false;
    bool fullBorder = false; // both cells framed; otherwise a line at the label's left only
};
Pdf::ElementPtr summaryBox(const Fonts &fonts, const QList<SummaryRow> &rows);

// "فقط وقدره ( " + words + " )" in a framed box, bold 9 pt, wrapping.
Pdf::ElementPtr wordsBox(const Fonts &fonts, const QString &words);

// The table of the list reports: orange title row (white bold, `titleSize` pt) repeated on
// every page, body cells regular 10 pt, all centred, light grey lines; columns share the
// width in proportion to their widest text, from the left edge.
Pdf::ElementPtr listTable(const Fonts &fonts, const QStringList &columns, const QList<QStringList> &rows,
                          double titleSize, double bodySize = 10);

// Estimated line count of a title in a column: c = floor((w - inner) / charWidth), at least
// 1; ceil(n / c); an empty text counts 1.
int estimatedLines(const QString &text, double width, double inner, double charWidth);

} // namespace ReportBlocks

namespace ReportBlocks {
// The width of a column whose `text` (in `font` at `size`, with `insets` on both sides
// together) must stand on one line: `width`, or more when the text needs it.
double widthToFit(double width, const QString &text, const Pdf::Font &font, double size, double insets);

// ceil((n + c - 1) / c) for a text of n characters at c characters a line; 1 when n is 0.
int lineCount(qsizetype n, int c);
} // namespace ReportBlocks
