// The packing list: the books of a sales invoice or purchase return with their parcels, the
// optional columns its config chooses, and two signature lines.
#include "services/reports/document_pdfs.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"

#include "domain/money.h"
#include "domain/palette.h"

#include <cmath>

using namespace Pdf;
using ReportBlocks::Fonts;
using ReportKit::documentPage;

namespace {

// Lays out a packing list as a title row and one bordered row for each item, between a company
// heading and two signature lines. The column list is built once from the list's choices and
// widened to fit its titles; the title row and the item rows then both read their widths and
// visibility from it, so their borders line up. Book details that the list does not hold are
// looked up in the catalogue passed by the caller. Heights are estimated from character counts
// before the cells are built, so that the cells of one row can share them.
struct ColumnSpec
{
    QString title;
    double width; // 0: the book column, which takes the rest
    double cellSize;
    bool shown;
};

// The columns from the right edge, the optional ones in their places, and which of the
// optional ones that make a line taller are shown.
struct PackingColumns
{
    // Holds the hidden columns too, so an index here always means the same column. packingLineRow
    // relies on that to pair its texts with these entries.
    QList<ColumnSpec> all;
    bool category;
    bool isbn;
};

// Finds the catalogue book of a line, or null when neither id nor name matches. The result points
// into the catalogue, so it must not be used after that list changes or goes away.
const PublishingBook *bookOf(const QList<PublishingBook> &catalogue, const PackingListItem &line)
{
    // The ids are searched through the whole catalogue before any name is tried; in a single loop,
    // an earlier book of the same name could win over the one with the right id.
    for (const PublishingBook &book : catalogue)
        if (book.id == line.bookId) return &book;
    // With several books of one name, the first in the catalogue is taken.
    for (const PublishingBook &book : catalogue)
        if (book.bookName == line.bookName) return &book;
    return nullptr;
}

// Shared by title and item cells. The height and width sums elsewhere count on it: 4 in the
// heights is 2 pt above and below, and 6 in the title width is 3 pt on each side.
Insets packingCellPadding()
{
    return Insets::symmetric(3, 2);
}

PackingColumns packingColumns(const PackingList &list, const Fonts &fonts)
{
    const bool category = list.isColumnChosen(PackingList::categoryColumn);
    const bool year = list.isColumnChosen(PackingList::yearColumn);
    const bool price = list.isColumnChosen(PackingList::priceColumn);
    const bool isbn = list.isColumnChosen(PackingList::isbnColumn);
    // Each entry is title, width, cell font size and whether it is shown. The order must match the
    // texts in packingLineRow, so a new column has to be added in both places.
    QList<ColumnSpec> all = {
        {QStringLiteral("م"), 20, 9, true},         {QStringLiteral("التصنيف"), 85, 10, category},
        {QStringLiteral("اسم الكتاب"), 0, 9, true}, {QStringLiteral("اسم المؤلف"), 120, 9, true},
        {QStringLiteral("العدد"), 35, 9, true},     {QStringLiteral("السنة"), 28, 9, year},
        {QStringLiteral("السعر"), 32, 9, price},    {QStringLiteral("ISBN"), 80, 10, isbn},
        {QStringLiteral("الطرد"), 30, 9, true},
    };
    // A title may wrap between its words, never inside one: a column is at least as wide as
    // its title's longest word in the title's bold 10 pt (3 pt inset on each side).
    for (ColumnSpec &c : all) {
        // The zero width marks the book column for the code below; widening it here would turn it
        // into a fixed column and nothing would take up the rest of the page.
        if (c.width == 0) continue;
        // Each word may only widen the column, so the longest one decides. If a word needs 31 pt
        // with its insets, a 28 pt column grows to 31 and a 35 pt column stays as it is.
        for (const QString &word : c.title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            c.width = ReportBlocks::widthToFit(c.width, word, fonts.bold, 10, 2 * 3);
    }
    return {all, category, isbn};
}

ElementPtr packingTitleRow(const QList<ColumnSpec> &all, const Fonts &fonts)
{
    double fixedWidths = 0;
    for (const ColumnSpec &c : all)
        if (c.shown) fixedWidths += c.width;
    // Hidden columns leave their width to the book column. With no optional column, and before any
    // widening, the fixed ones take 20 + 120 + 35 + 30 = 205 pt.
    const double bookWidth = documentPage().contentWidth() - fixedWidths;

    // The title row's height counts every title, shown or not.
    int titleLines = 1;
    for (const ColumnSpec &c : all) {
        // The floor of 10 pt covers a page whose fixed columns leave the book column little or no
        // width.
        const double w = c.width > 0 ? c.width : std::max(10.0, bookWidth);
        // Takes 5.5 pt as the width of one title character after 6 pt of insets: a 50 pt column
        // gives floor(44 / 5.5) = 8 characters a line.
        titleLines = std::max(titleLines, ReportBlocks::lineCount(c.title.size(), int(std::floor((w - 6) / 5.5))));
    }
    // 12 pt for each line plus the vertical padding, so two lines make 28 pt.
    const double titleHeight = 12 * titleLines + 4;

    QList<ElementPtr> titleCells;
    for (const ColumnSpec &c : all) {
        if (!c.shown) continue;
        ElementPtr title = cell(c.title, {fonts.bold, 10, Qt::black, TextAlign::Center}, packingCellPadding(),
                                {.width = c.width > 0 ? std::optional<double>(c.width) : std::nullopt,
                                 .height = titleHeight,
                                 .background = QColor(Palette::shade),
                                 .border = Border::all(0.5)});
        // Only the book cell is expanded, and it carries no width of its own; the others keep
        // their fixed width.
        titleCells.append(c.width > 0 ? title : expanded(title));
    }
    return row(titleCells, {.cross = CrossAlign::Start});
}

// The line's row, as tall as its longest wrapped text; `index` from 0.
ElementPtr packingLineRow(const PackingColumns &columns, const Fonts &fonts, const QList<PublishingBook> &catalogue,
                          const PackingListItem &line, qsizetype index)
{
    // May be null for a line whose book is not in the catalogue; the texts taken from the book
    // then print as a dash.
    const PublishingBook *book = bookOf(catalogue, line);
    const QString dash = QStringLiteral("-");
    // The author written on the line wins over the catalogue's, and an empty name counts as
    // missing in both.
    QString author = line.authorName && !line.authorName->isEmpty() ? *line.authorName
                     : book && !book->authorName.isEmpty()          ? book->authorName
                                                                    : dash;
    const QString categoryText = book && book->categoryName ? *book->categoryName : dash;
    const QString isbnText = book ? book->isbn : dash;
    // One text for each column in the order of packingColumns, hidden ones included, because the
    // loop below picks them by index.
    const QStringList texts = {
        QString::number(index + 1),
        categoryText,
        line.bookName,
        author,
        QString::number(line.quantity),
        book ? book->publicationYear : dash,
        book ? Money::shortest(book->price) : dash,
        isbnText,
        line.parcelNumber,
    };
    // The divisors 60 and 23 are the characters reckoned to fit on one line of the book and author
    // columns.
    int lines = std::max({1, line.bookName.isEmpty() ? 1 : ReportBlocks::lineCount(line.bookName.size(), 60),
                          ReportBlocks::lineCount(author.size(), 23)});
    // Category and ISBN count only when shown, otherwise a hidden long text would stretch the row.
    if (columns.category) lines = std::max(lines, ReportBlocks::lineCount(categoryText.size(), 14));
    if (columns.isbn) lines = std::max(lines, ReportBlocks::lineCount(isbnText.size(), 13));
    // All cells of the row get this as their minimum height, so short cells are framed as tall as
    // the estimate for the longest text. Three lines make 11 * 3 + 4 = 37 pt.
    const double minHeight = 11 * lines + 4;

    const QList<ColumnSpec> &all = columns.all;
    QList<ElementPtr> cells;
    for (qsizetype c = 0; c < all.size(); ++c) {
        if (!all[c].shown) continue;
        const bool bookColumn = all[c].width == 0;
        ElementPtr e =
            cell(texts[c],
                 {fonts.regular, all[c].cellSize, Qt::black, bookColumn ? TextAlign::Start : TextAlign::Center},
                 packingCellPadding(),
                 {.width = bookColumn ? std::nullopt : std::optional<double>(all[c].width),
                  .minHeight = minHeight,
                  .border = Border::all(0.5)});
        cells.append(bookColumn ? expanded(e) : e);
    }
    return row(cells, {.cross = CrossAlign::Center});
}

// The company, the list's number, its client and its date.
ElementPtr packingHead(const Fonts &fonts, const PackingList &list, const std::optional<QImage> &logo)
{
    const QString companyName = AppSettingsHelper::getCompanyName();
    // A list without a party name still gets its client label, followed by an empty text.
    const PrintedDocument::Header header = PrintedDocument::headerOf(list);
    return column({
        ReportBlocks::companyRow(fonts, companyName, AppSettingsHelper::getNameFontSize(),
                                 AppSettingsHelper::getNameBold(), logo),
        text(QStringLiteral("كشف تعبئة رقم ") + QString::number(header.number),
             {fonts.bold, 12, Qt::black, TextAlign::Center}),
        row({row({text(QStringLiteral("العميل"), {fonts.regular, 12}), text(QStringLiteral(" / "), {fonts.regular, 12}),
                  text(header.partyName.value_or(QString()), {fonts.bold, 12})},
                 {.fill = false}),
             text(QStringLiteral("التاريخ: ") + QChar(Money::leftToRightMark) + header.date, {fonts.regular, 11})},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}),
    });
}

} // namespace

// There is no co_await in the body, so the whole document is drawn in one go on the thread that
// runs the coroutine.
QCoro::Task<QByteArray> DocumentPdfs::generatePackingListPdf(QList<PublishingBook> catalogue, PackingList list)
{
    const Fonts fonts = Fonts::load();
    std::optional<QImage> logo;
    try {
        logo = decodeImage(AppSettingsHelper::getLogoBytes());
    } catch (const std::exception &) {
        // A logo that cannot be loaded leaves its box empty.
    }
    const PackingColumns columns = packingColumns(list, fonts);
    const ReportBlocks::FooterLines footerLines = ReportBlocks::FooterLines::fromIdentity();
    QImage markImage(QStringLiteral(":/assets/images/logo_1.png"));
    // QImage reports a failed load as a null image, not by throwing, so it is turned into an empty
    // optional here.
    const std::optional<QImage> mark = markImage.isNull() ? std::nullopt : std::optional<QImage>(markImage);

    // The title row has to come first, and an empty list prints it alone.
    QList<ElementPtr> rows = {packingTitleRow(columns.all, fonts)};
    for (qsizetype i = 0; i < list.items.size(); ++i)
        rows.append(packingLineRow(columns, fonts, catalogue, list.items[i], i));

    Document document(documentPage());
    // The footer captures fonts, footer lines and mark by reference; these locals must stay alive
    // until save() has returned.
    document.setFooter([&](const Context &c) {
        return DocumentPdfs::buildPublishingInvoiceFooter(c, fonts.regular, fonts.bold, footerLines, mark);
    });
    document.add(packingHead(fonts, list, logo));
    document.add(vgap(10));
    document.add(column(rows, {.cross = CrossAlign::Stretch}));
    document.add(vgap(20));
    document.add(rule({.thickness = 1, .color = QColor(Palette::faint), .height = 16}));
    document.add(row({text(QStringLiteral("توقيع المستلم: ........................"), {fonts.regular, 11}),
                      text(QStringLiteral("توقيع أمين المخزن: ........................"), {fonts.regular, 11})},
                     {.main = MainAlign::SpaceBetween}));
    co_return document.save();
}
