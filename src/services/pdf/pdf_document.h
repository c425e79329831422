#pragma once
// A PDF document: one page setup, one flow of blocks broken into pages, and a footer drawn
// at the bottom of every page. The flow is laid out first, so that each footer knows its
// page's number and the document's page count; then everything is painted through
// QPdfWriter and the bytes are answered.
//
//   Pdf::Document document(ReportKit::reportPage());
//   document.setFooter([&](const Pdf::Context &c) { return ReportBlocks::pageFooter(c, regular, mark); });
//   document.add(header);
//   document.add(Pdf::table(rows, {.columns = {Pdf::ColumnWidth::fixed(60), Pdf::ColumnWidth::flex()},
//                                  .borderWidth = 1, .borderColor = QColor(Palette::divider)}));
//   co_return document.save();
#include "services/pdf/pdf_elements.h"

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <functional>

namespace Pdf {

// A4 in points.
inline constexpr double a4Width = 595.28;
inline constexpr double a4Height = 841.89;
// 2 cm, the default margin of an A4 page.
inline constexpr double twoCentimetres = 56.69;

struct PageSetup
{
    QSizeF size;
    QMarginsF margins; // left, top, right, bottom

    static PageSetup a4Portrait(double horizontal = twoCentimetres, double vertical = twoCentimetres)
    {
        return {QSizeF(a4Width, a4Height), QMarginsF(horizontal, vertical, horizontal, vertical)};
    }
    static PageSetup a4Landscape(double horizontal = twoCentimetres, double vertical = twoCentimetres)
    {
        return {QSizeF(a4Height, a4Width), QMarginsF(horizontal, vertical, horizontal, vertical)};
    }
    static PageSetup custom(double width, double height, double margin)
    {
        return {QSizeF(width, height), QMarginsF(margin, margin, margin, margin)};
    }
    double contentWidth() const { return size.width() - margins.left() - margins.right(); }
    double contentHeight() const { return size.height() - margins.top() - margins.bottom(); }
};

// What a footer knows of the page it is drawn on.
struct Context
{
    int pageNumber = 1; // from 1
    int pagesCount = 1;
};

using FooterBuilder = std::function<ElementPtr(const Context &)>;

class Document
{
public:
    enum class Mode {
        MultiPage, // the flow continues on as many pages as it needs
        SinglePage // one page; what does not fit is not printed
    };

    explicit Document(PageSetup page, Mode mode = Mode::MultiPage);

    void setFooter(FooterBuilder footer) { m_footer = std::move(footer); }
    void add(ElementPtr block) { m_blocks.push_back(std::move(block)); }
    void add(const QList<ElementPtr> &blocks) { m_blocks.append(blocks); }

    // Lays out and paints the document; throws PdfLayoutException when a block that cannot
    // be split is taller than a page.
    QByteArray save();
    // The number of pages of the last save().
    int pageCount() const { return m_pageCount; }
    const PageSetup &page() const { return m_page; }

private:
    struct Placed
    {
        const Piece *piece;
        double y;
    };
    using Page = std::vector<Placed>;

    std::vector<Page> paginate(const std::vector<Piece> &pieces, double available) const;
    double footerHeight(const Context &context) const;

    PageSetup m_page;
    Mode m_mode;
    FooterBuilder m_footer;
    QList<ElementPtr> m_blocks;
    int m_pageCount = 0;
};

} // namespace Pdf
