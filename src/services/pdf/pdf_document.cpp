/*
 * Turns the added blocks into PDF bytes in three steps: each block is split at the content width
 * into pieces of known height, the pieces are spread over pages, and the pages are painted. A page
 * holds only pointers into the piece list and into the header lists those pieces share, so the
 * list must stay alive and unchanged until painting ends. Footer height and page count depend on
 * each other, so pagination is repeated, at most three times, while the tallest footer outgrows
 * its reserve.
 */
#include "services/pdf/pdf_document.h"

#include "services/pdf/pdf_exception.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace Pdf {

namespace {
constexpr double slack = 0.01;

QPageLayout pageLayout(const QSizeF &size)
{
    // Landscape pages are their portrait size turned, so that printers recognise A4.
    const bool landscape = size.width() > size.height();
    // A page of 841.89 x 595.28 is matched as 595.28 x 841.89 and turned back by the orientation.
    const QSizeF portrait = landscape ? size.transposed() : size;
    const QPageSize pageSize(portrait, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    // No margins here: save() offsets everything by the setup's margins itself, and margins in the
    // layout would shift it twice.
    return QPageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

[[noreturn]] void tooTall(double height, double available)
{
    throw PdfLayoutException(QStringLiteral("لا يتسع جزء من المستند في صفحة واحدة (%1 نقطة من %2)")
                                 .arg(qRound(height))
                                 .arg(qRound(available)));
}
}

Document::Document(PageSetup page, Mode mode) : m_page(page), m_mode(mode) {}

double Document::footerHeight(const Context &context) const
{
    if (!m_footer) return 0;
    const ElementPtr footer = m_footer(context);
    return footer ? footer->layout(m_page.contentWidth()) : 0;
}

std::vector<Document::Page> Document::paginate(const std::vector<Piece> &pieces, double available) const
{
    std::vector<Page> pages(1);
    double y = 0;
    bool empty = true; // nothing placed on the current page yet
    auto newPage = [&] {
        pages.emplace_back();
        y = 0;
        empty = true;
    };
    auto place = [&](const Piece &piece) {
        pages.back().push_back({&piece, y});
        y += piece.height;
        empty = false;
    };

    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece &piece = pieces[i];
        if (piece.pageBreak) {
            // A break on an untouched page does nothing, so a leading break or two in a row leave
            // no blank page.
            if (!empty) newPage();
            continue;
        }
        if (m_mode == Mode::SinglePage) {
            place(piece);
            continue;
        }
        // A piece kept with the next ones moves with them when they would not fit together.
        double group = piece.height;
        for (size_t j = i; j + 1 < pieces.size() && pieces[j].keepWithNext && !pieces[j + 1].pageBreak; ++j)
            group += pieces[j + 1].height;
        // With 700 available and y at 660, a 20 high header kept with a 30 high row needs 50 and
        // moves on, though alone it would fit. A group taller than a page cannot stay whole, so
        // the piece's own height decides.
        const double need = group <= available + slack ? group : piece.height;
        if (!empty && y + need > available + slack) newPage();
        // A table continued on a new page: its header rows first.
        if (empty && piece.repeatHeader)
            for (const Piece &header : *piece.repeatHeader)
                place(header);
        // Tested after a repeated header was placed, since the row has to fit below it.
        if (y + piece.height > available + slack) tooTall(y + piece.height, available);
        place(piece);
    }
    return pages;
}

QByteArray Document::save()
{
    const double width = m_page.contentWidth();
    std::vector<Piece> pieces;
    for (const auto &block : m_blocks)
        block->split(width, pieces);

    // The footer's room is reserved on every page; it is measured again once the page count
    // is known, in case a footer grows with it.
    double reserve = footerHeight(Context{1, 1});
    std::vector<Page> pages;
    for (int attempt = 0; attempt < 3; ++attempt) {
        pages = paginate(pieces, m_page.contentHeight() - reserve);
        double tallest = reserve;
        const int count = int(pages.size());
        if (m_footer)
            for (int p = 1; p <= count; ++p)
                tallest = std::max(tallest, footerHeight(Context{p, count}));
        if (tallest <= reserve + slack) break;
        reserve = tallest;
    }
    m_pageCount = int(pages.size());

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, the unit of the page setup.
        writer.setResolution(72);
        writer.setPageLayout(pageLayout(m_page.size));
        writer.setCreator(QStringLiteral("publishing"));
        QPainter painter(&writer);
        const QPointF topLeft(m_page.margins.left(), m_page.margins.top());
        const QRectF content(topLeft, QSizeF(width, m_page.contentHeight()));
        for (int p = 0; p < m_pageCount; ++p) {
            if (p > 0) writer.newPage();
            painter.save();
            if (m_mode == Mode::SinglePage) painter.setClipRect(content);
            for (const Placed &placed : pages[size_t(p)]) {
                // Pieces lie in order of y, so the first one below the content ends the page.
                if (m_mode == Mode::SinglePage && placed.y >= content.height()) break;
                placed.piece->paint(painter, topLeft + QPointF(placed.piece->x, placed.y));
            }
            painter.restore();
            if (m_footer) {
                const ElementPtr footer = m_footer(Context{p + 1, m_pageCount});
                if (footer) {
                    // The builder is asked anew for each page, and an element has to be laid out
                    // before it is painted.
                    const double height = footer->layout(width);
                    footer->paint(painter, QPointF(topLeft.x(), content.bottom() - height));
                }
            }
        }
        painter.end();
    }
    return buffer.data();
}

} // namespace Pdf
