/*
 * Measures, lays out and paints the elements a document is built of, for pages read from right to
 * left. A parent asks its children for their natural and minimum widths, gives each a width
 * through layout(), which answers the height and stores the positions, and paint() then draws from
 * what was stored. Layout must therefore come before paint, and an element shared between two
 * places keeps only its last layout. For pagination split() turns an element into pieces: one for
 * most elements, those of its children for a column, one per row for a table. Origins are top left
 * corners, with y growing downwards.
 */
#include "services/pdf/pdf_elements.h"

#include "services/pdf/pdf_exception.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace Pdf {

namespace {
// Rounding slack: a text laid out at exactly its natural width must not wrap.
constexpr double kWrapSlack = 0.01;

// An infinite natural width means "as much as there is"; it has to be caught before it enters a
// sum or a share.
bool isFill(double width)
{
    return std::isinf(width);
}

// The width a child gets in a column or a box of the given width.
double fitted(double natural, double width)
{
    return isFill(natural) ? width : std::min(natural, width);
}

QPen linePen(double width, const QColor &color)
{
    // Square caps reach half the line's width past both ends, so lines that meet at a corner leave
    // no notch there.
    QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    return pen;
}
}

// The default for an element that cannot be divided: it is laid out at once and becomes a single
// piece. The piece's closure holds a shared pointer to the element, so the element has to be owned
// by a shared_ptr already. It paints with the layout made here, so no other width may be laid out
// in between.
void Element::split(double width, std::vector<Piece> &out)
{
    Piece piece;
    piece.width = width;
    piece.height = layout(width);
    piece.paint = [self = shared_from_this()](QPainter &painter, QPointF origin) { self->paint(painter, origin); };
    out.push_back(std::move(piece));
}

// ---- Text ----

Text::Text(QString text, TextStyle style) : m_text(std::move(text)), m_style(std::move(style))
{
    if (m_style.font.isNull()) m_style.font = FontSource::regular();
}

Text::~Text() = default;

// Shapes the text once, on first need: a negative m_natural marks a text not yet shaped. Each part
// between newlines gets a QTextLayout of its own holding a single line, and the widest of them is
// the natural width. An empty text still gives one empty paragraph.
void Text::shape() const
{
    if (m_natural >= 0) return;
    const QFont font = m_style.font.toQFont(m_style.size);
    m_lineHeight = QFontMetricsF(font, measureDevice()).height();
    QTextOption option;
    // Set explicitly, so that a paragraph that begins with Latin letters still runs from right to
    // left.
    option.setTextDirection(Qt::RightToLeft);
    // A single word wider than the line is broken inside instead of running over the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    // Lines are placed by hand (see layout), so the layout's own alignment stays left.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);

    m_natural = 0;
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        auto layout = std::make_unique<QTextLayout>(line, font, measureDevice());
        layout->setTextOption(option);
        // Keeps the shaping result after endLayout(), which layout() profits from when it wraps
        // the same paragraph again.
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine textLine = layout->createLine();
        if (textLine.isValid()) {
            // Far wider than a page, so the paragraph stays on one line and its natural width can
            // be read.
            textLine.setLineWidth(1e7);
            m_natural = std::max(m_natural, textLine.naturalTextWidth());
        }
        layout->endLayout();
        m_paragraphs.push_back(std::move(layout));
    }
    m_wrapped = false;
}

double Text::naturalWidth() const
{
    shape();
    return m_natural;
}

// Wraps only when it must: a text that fits reuses the single lines of shape(), unless the
// previous layout had wrapped them. A text 100 wide laid out at 80 is wrapped; laid out next at
// 120 it fits, but its lines are still the broken ones, so they are built again. The positions are
// set on each call, since the alignment depends on the width even when the lines do not change.
double Text::layout(double width)
{
    shape();
    const bool fits = m_natural <= width + kWrapSlack;
    double y = 0;
    for (auto &layout : m_paragraphs) {
        if (!fits || m_wrapped) {
            // Wrap at this width; a text that fits keeps the one-line layout of shape().
            const double lineWidth = fits ? std::max(width, m_natural) + kWrapSlack : std::max(width, 1.0);
            layout->beginLayout();
            for (;;) {
                QTextLine line = layout->createLine();
                if (!line.isValid()) break;
                line.setLineWidth(lineWidth);
            }
            layout->endLayout();
        }
        // An empty paragraph has nothing to measure, so it takes the font's line height: "a", an
        // empty line and "b" stay three lines high.
        if (layout->text().isEmpty() || layout->lineCount() == 0) {
            y += m_lineHeight;
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            const double free = width - line.naturalTextWidth();
            double x = 0;
            switch (m_style.align) {
            case TextAlign::Start: x = free; break;
            case TextAlign::Center: x = free / 2; break;
            case TextAlign::End: x = 0; break;
            }
            line.setPosition(QPointF(x, y));
            y += line.height();
        }
    }
    // Remembered for the next call, which has to undo the wrapping if the text fits by then.
    m_wrapped = !fits;
    m_height = y;
    return m_height;
}

void Text::paint(QPainter &painter, QPointF origin) const
{
    painter.setPen(m_style.color);
    for (const auto &layout : m_paragraphs)
        if (layout->lineCount() > 0 && !layout->text().isEmpty()) layout->draw(&painter, origin);
}

ElementPtr text(const QString &text, const TextStyle &style)
{
    return std::make_shared<Text>(text, style);
}

// ---- Expanded, gap, rule, page break, image ----

namespace {
// Passes measuring and painting on to its child and adds only a flex factor, which Row reads when
// it shares out its width; a column takes no notice of it. split() is not passed on, so even a
// column in here becomes one undivided piece. The child must not be null.
class Expanded : public Element
{
public:
    Expanded(ElementPtr child, double flex) : m_child(std::move(child)), m_flex(flex) {}
    double naturalWidth() const override { return m_child->naturalWidth(); }
    double minWidth() const override { return m_child->minWidth(); }
    double layout(double width) override { return m_child->layout(width); }
    void paint(QPainter &painter, QPointF origin) const override { m_child->paint(painter, origin); }
    double flex() const override { return m_flex; }

private:
    ElementPtr m_child;
    double m_flex;
};

// Its minimum width equals its natural width, so a crowded row takes no room from it.
class Gap : public Element
{
public:
    Gap(double width, double height) : m_width(width), m_height(height) {}
    double naturalWidth() const override { return m_width; }
    double minWidth() const override { return m_width; }
    double layout(double) override { return m_height; }
    void paint(QPainter &, QPointF) const override {}

private:
    double m_width, m_height;
};

// Asks for the full width, so a row treats it as a flexible child and a column gives it all its
// width. The width is known only from layout(), and paint() draws with the last one.
class Rule : public Element
{
public:
    explicit Rule(const RuleOptions &options) : m_options(options) {}
    double naturalWidth() const override { return fill; }
    double layout(double width) override
    {
        m_width = width;
        return m_options.height;
    }
    void paint(QPainter &painter, QPointF origin) const override
    {
        // The line is centred in the rule's height: 10 high and 1 thick, it covers 4.5 to 5.5. It
        // is a filled rectangle, hence no pen, which would add an outline.
        const double y = origin.y() + m_options.height / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_options.color);
        painter.drawRect(QRectF(origin.x(), y - m_options.thickness / 2, m_width, m_options.thickness));
        painter.setBrush(Qt::NoBrush);
    }

private:
    RuleOptions m_options;
    double m_width = 0;
};

// Works only through split(), so it has to reach the document directly or through columns. In a
// row, a box or a table cell it is laid out as an element of no size and breaks nothing.
class PageBreak : public Element
{
public:
    double naturalWidth() const override { return 0; }
    double layout(double) override { return 0; }
    void paint(QPainter &, QPointF) const override {}
    void split(double, std::vector<Piece> &out) override
    {
        Piece piece;
        piece.pageBreak = true;
        // An empty function rather than none, so that calling the piece's paint does no harm.
        piece.paint = [](QPainter &, QPointF) {};
        out.push_back(std::move(piece));
    }
};

// Keeps its place whether or not there is an image: width and height are those it was given, and
// without an image it is simply left blank.
class ImageBox : public Element
{
public:
    ImageBox(std::optional<QImage> image, double width, double height)
        : m_image(std::move(image)), m_width(width), m_height(height)
    {
        // A null image counts as no image, so paint() has one case to test and never scales from
        // an empty size.
        if (m_image && m_image->isNull()) m_image.reset();
    }
    double naturalWidth() const override { return m_width; }
    double minWidth() const override { return m_width; }
    double layout(double width) override
    {
        m_start = std::max(0.0, width - m_width);
        return m_height;
    }
    void paint(QPainter &painter, QPointF origin) const override
    {
        if (!m_image || m_width <= 0 || m_height <= 0) return;
        origin.rx() += m_start;
        // The image is fitted inside the box with its proportions kept, then centred: 200 x 100 in
        // a box of 50 x 50 becomes 50 x 25, with 12.5 above and below.
        const QSizeF size = QSizeF(m_image->size()).scaled(m_width, m_height, Qt::KeepAspectRatio);
        const QPointF topLeft(origin.x() + (m_width - size.width()) / 2, origin.y() + (m_height - size.height()) / 2);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(topLeft, size), *m_image);
        painter.restore();
    }

private:
    std::optional<QImage> m_image;
    double m_width, m_height;
    double m_start = 0; // given more room than its width, it stands at the start (right)
};
}

ElementPtr expanded(ElementPtr child, double flex)
{
    return std::make_shared<Expanded>(std::move(child), flex);
}

ElementPtr gap(double width, double height)
{
    return std::make_shared<Gap>(width, height);
}

ElementPtr rule(const RuleOptions &options)
{
    return std::make_shared<Rule>(options);
}

ElementPtr pageBreak()
{
    return std::make_shared<PageBreak>();
}

// No bytes mean no image and are not an error; bytes that cannot be decoded throw. Callers can
// thus tell a missing image from a broken one.
std::optional<QImage> decodeImage(const QByteArray &bytes)
{
    if (bytes.isEmpty()) return std::nullopt;
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        throw PdfImageException(QStringLiteral("تعذر قراءة الصورة: صيغة غير معروفة"));
    return image;
}

ElementPtr image(const std::optional<QImage> &image, double width, double height)
{
    return std::make_shared<ImageBox>(image, width, height);
}

// The width follows from the image's proportions: 300 x 150 at a height of 40 becomes 80 wide.
// Unlike image(), a missing image takes no room at all.
ElementPtr imageOfHeight(const std::optional<QImage> &image, double height)
{
    if (!image || image->isNull() || image->height() <= 0) return gap(0, 0);
    return std::make_shared<ImageBox>(image, height * image->width() / image->height(), height);
}

// ---- Row ----

Row::Row(QList<ElementPtr> children, RowOptions options) : m_children(std::move(children)), m_options(options) {}

// One child that is flexible or wants the full width makes the whole row want it, since such a
// child has no width of its own to add.
double Row::naturalWidth() const
{
    if (m_options.fill) return fill;
    double sum = 0;
    for (const auto &child : m_children) {
        const double w = child->naturalWidth();
        if (isFill(w) || child->flex() > 0) return fill;
        sum += w;
    }
    return sum;
}

double Row::minWidth() const
{
    double sum = 0;
    for (const auto &child : m_children)
        sum += child->minWidth();
    return sum;
}

namespace {
// Each child's width in a row, and the width the children take together.
struct RowWidths
{
    std::vector<double> widths;
    double used;
};

// Shares a row's width out in two rounds. Children of a definite width get it first, shrunk if
// they do not fit together; what is left goes to the flexible ones by their factors. In a row of
// 300 with 100 taken, factors 1 and 3 get 50 and 150.
RowWidths rowWidths(const QList<ElementPtr> &children, double width)
{
    const qsizetype n = children.size();
    std::vector<double> widths(size_t(n), 0.0), flexes(size_t(n), 0.0);
    double fixedSum = 0, flexSum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto &child = children[i];
        const double natural = child->naturalWidth();
        double flex = child->flex();
        // A child that wants the full width counts as flexible with factor 1, which also keeps its
        // infinite width out of fixedSum.
        if (flex <= 0 && isFill(natural)) flex = 1;
        flexes[size_t(i)] = flex;
        if (flex > 0) {
            flexSum += flex;
        } else {
            widths[size_t(i)] = natural;
            fixedSum += natural;
        }
    }
    // Children wider together than the row give up room in proportion to what they can spare.
    if (fixedSum > width + kWrapSlack) {
        double spare = 0;
        for (qsizetype i = 0; i < n; ++i)
            if (flexes[size_t(i)] <= 0) spare += widths[size_t(i)] - children[i]->minWidth();
        // In a width of 100, children of 80 (at least 40) and 60 (at least 50) are 40 too wide and
        // can spare 50, so each gives up 0.8 of its spare room: 48 and 52. The share stops at 1,
        // so no child goes below its minimum and the row may stay too wide.
        const double share = spare > 0 ? std::min(1.0, (fixedSum - width) / spare) : 0;
        fixedSum = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (flexes[size_t(i)] > 0) continue;
            auto &w = widths[size_t(i)];
            w -= (w - children[i]->minWidth()) * share;
            fixedSum += w;
        }
    }
    const double room = std::max(0.0, width - fixedSum);
    double used = fixedSum;
    if (flexSum > 0) {
        for (qsizetype i = 0; i < n; ++i)
            if (flexes[size_t(i)] > 0) widths[size_t(i)] = room * flexes[size_t(i)] / flexSum;
        // Flexible children take up all that is left, so no free room remains for the main
        // alignment to spread.
        used = std::max(width, fixedSum);
    }
    return {std::move(widths), used};
}

// The room before the first of `n` children and between two of them, out of `free`.
std::pair<double, double> mainSpacing(MainAlign align, double free, qsizetype n)
{
    double lead = 0, between = 0;
    // With 60 free and 3 children, SpaceBetween puts 30 between them and nothing before the first,
    // SpaceAround 20 between and 10 before, SpaceEvenly 15 at each place. The tests of n keep a
    // row of one child or none from dividing by zero.
    switch (align) {
    case MainAlign::Start: break;
    case MainAlign::End: lead = free; break;
    case MainAlign::Center: lead = free / 2; break;
    case MainAlign::SpaceBetween: between = n > 1 ? free / double(n - 1) : 0; break;
    case MainAlign::SpaceAround:
        between = n > 0 ? free / double(n) : 0;
        lead = between / 2;
        break;
    case MainAlign::SpaceEvenly:
        between = free / double(n + 1);
        lead = between;
        break;
    }
    return {lead, between};
}

// Stretch gives the same place as Start: a child keeps the height its layout answered and is not
// made taller.
double crossOffset(CrossAlign align, double rowHeight, double height)
{
    switch (align) {
    case CrossAlign::Start:
    case CrossAlign::Stretch: return 0;
    case CrossAlign::Center: return (rowHeight - height) / 2;
    case CrossAlign::End: return rowHeight - height;
    }
    return 0;
}
} // namespace

// The widths come first, because a child's height depends on its width; then the row's height, the
// tallest child's; and only then the positions, because the cross alignment needs that height.
double Row::layout(double width)
{
    const qsizetype n = m_children.size();
    const auto [widths, used] = rowWidths(m_children, width);

    std::vector<double> heights(size_t(n), 0.0);
    m_height = 0;
    for (qsizetype i = 0; i < n; ++i) {
        heights[size_t(i)] = m_children[i]->layout(widths[size_t(i)]);
        m_height = std::max(m_height, heights[size_t(i)]);
    }

    // Right to left: the first child stands at the right edge.
    const auto [lead, between] = mainSpacing(m_options.main, std::max(0.0, width - used), n);
    m_positions.assign(size_t(n), QPointF());
    // The cursor is the right edge of the next child and moves left: in a row of 300 aligned to
    // the start, children of 100 and 50 get x = 200 and x = 150.
    double cursor = width - lead;
    for (qsizetype i = 0; i < n; ++i) {
        const double w = widths[size_t(i)];
        m_positions[size_t(i)] = QPointF(cursor - w, crossOffset(m_options.cross, m_height, heights[size_t(i)]));
        cursor -= w + between;
    }
    return m_height;
}

void Row::paint(QPainter &painter, QPointF origin) const
{
    for (qsizetype i = 0; i < m_children.size(); ++i)
        m_children[i]->paint(painter, origin + m_positions[size_t(i)]);
}

ElementPtr row(QList<ElementPtr> children, const RowOptions &options)
{
    return std::make_shared<Row>(std::move(children), options);
}

// ---- Column ----

Column::Column(QList<ElementPtr> children, ColumnOptions options) : m_children(std::move(children)), m_options(options)
{}

// An infinite child width wins the comparison, so a column with such a child wants the full width
// too.
double Column::naturalWidth() const
{
    double widest = 0;
    for (const auto &child : m_children)
        widest = std::max(widest, child->naturalWidth());
    return widest;
}

double Column::minWidth() const
{
    double widest = 0;
    for (const auto &child : m_children)
        widest = std::max(widest, child->minWidth());
    return widest;
}

// Used by both layout() and split(), so a child gets the same width whether the column is painted
// whole or in pieces.
double Column::childWidth(const ElementPtr &child, double width) const
{
    return m_options.cross == CrossAlign::Stretch ? width : fitted(child->naturalWidth(), width);
}

// Start is the right edge here: a child of 120 in a column of 200 gets x = 80.
double Column::childX(double childWidth, double width) const
{
    switch (m_options.cross) {
    case CrossAlign::Start: return width - childWidth;
    case CrossAlign::Center: return (width - childWidth) / 2;
    case CrossAlign::End:
    case CrossAlign::Stretch: return 0;
    }
    return 0;
}

double Column::layout(double width)
{
    m_positions.clear();
    double y = 0;
    for (const auto &child : m_children) {
        const double w = childWidth(child, width);
        const double h = child->layout(w);
        m_positions.emplace_back(childX(w, width), y);
        y += h;
    }
    m_height = y;
    return m_height;
}

void Column::paint(QPainter &painter, QPointF origin) const
{
    for (qsizetype i = 0; i < m_children.size(); ++i)
        m_children[i]->paint(painter, origin + m_positions[size_t(i)]);
}

// Lets each child split itself, so a column breaks across pages between its children and, where
// they can be divided, inside them. The column stores no positions for this: the pieces get their
// y from pagination.
void Column::split(double width, std::vector<Piece> &out)
{
    for (const auto &child : m_children) {
        const double w = childWidth(child, width);
        const double x = childX(w, width);
        const size_t first = out.size();
        child->split(w, out);
        // Only the pieces this child added are moved. The offset is added rather than set, so
        // nested columns sum up: 20 in the inner one and 30 in the outer one give 50.
        for (size_t i = first; i < out.size(); ++i)
            out[i].x += x;
    }
}

ElementPtr column(QList<ElementPtr> children, const ColumnOptions &options)
{
    return std::make_shared<Column>(std::move(children), options);
}

// ---- Box ----

Box::Box(ElementPtr child, BoxOptions options) : m_child(std::move(child)), m_options(options) {}

double Box::naturalWidth() const
{
    // A given width includes the padding but not the margin.
    if (m_options.width) return *m_options.width + m_options.margin.horizontal();
    const double inner = m_child ? m_child->naturalWidth() : 0;
    if (isFill(inner)) return fill;
    return inner + m_options.padding.horizontal() + m_options.margin.horizontal();
}

double Box::minWidth() const
{
    if (m_options.width) return *m_options.width + m_options.margin.horizontal();
    return (m_child ? m_child->minWidth() : 0) + m_options.padding.horizontal() + m_options.margin.horizontal();
}

// Works inwards from the given width: the margin comes off first, then the padding. At 200 with
// margins and padding of 10 and 5 on each side, the box is 180 wide and its child gets 170; with a
// fixed width of 100 it starts 80 further right. m_height leaves the vertical margin out, while
// the answer includes it.
double Box::layout(double width)
{
    const Insets &pad = m_options.padding;
    const double room = std::max(0.0, width - m_options.margin.horizontal());
    m_width = m_options.width ? *m_options.width : room;
    // A fixed-width box given more room stands at the start (right) of it.
    m_start = std::max(0.0, room - m_width);
    const double innerWidth = std::max(0.0, m_width - pad.horizontal());
    const double childHeight = m_child ? m_child->layout(innerWidth) : 0;
    // A given height is taken as it is; otherwise the content with its padding decides, but not
    // below minHeight.
    m_height = m_options.height ? *m_options.height : std::max(m_options.minHeight, childHeight + pad.vertical());
    const double spare = m_height - pad.vertical() - childHeight;
    switch (m_options.vertical) {
    case CrossAlign::Start:
    case CrossAlign::Stretch: m_childY = pad.top; break;
    case CrossAlign::Center: m_childY = pad.top + spare / 2; break;
    case CrossAlign::End: m_childY = pad.top + spare; break;
    }
    return m_height + m_options.margin.vertical();
}

// Paints the background, then the child, then the straight borders, which therefore lie over the
// child. A rounded outline is drawn before the child instead. Nothing is clipped to the box.
void Box::paint(QPainter &painter, QPointF origin) const
{
    const QRectF rect(origin.x() + m_start + m_options.margin.left, origin.y() + m_options.margin.top, m_width,
                      m_height);
    const Border &border = m_options.border;
    if (m_options.radius > 0) {
        QPainterPath path;
        const double inset = border.left / 2;
        path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), m_options.radius, m_options.radius);
        if (m_options.background) painter.fillPath(path, *m_options.background);
        if (border.left > 0) painter.strokePath(path, linePen(border.left, border.color));
    } else {
        if (m_options.background) painter.fillRect(rect, *m_options.background);
    }
    if (m_child) m_child->paint(painter, rect.topLeft() + QPointF(m_options.padding.left, m_childY));
    if (m_options.radius <= 0 && !border.isNone()) {
        // Each line lies inside the box, along its edge.
        auto line = [&](double w, QPointF a, QPointF b) {
            // A pen of width 0 would still draw a hairline in Qt, so a side without a border has
            // to be skipped.
            if (w <= 0) return;
            painter.setPen(linePen(w, border.color));
            painter.drawLine(a, b);
        };
        line(border.top, rect.topLeft() + QPointF(0, border.top / 2), rect.topRight() + QPointF(0, border.top / 2));
        line(border.bottom, rect.bottomLeft() - QPointF(0, border.bottom / 2),
             rect.bottomRight() - QPointF(0, border.bottom / 2));
        line(border.left, rect.topLeft() + QPointF(border.left / 2, 0),
             rect.bottomLeft() + QPointF(border.left / 2, 0));
        line(border.right, rect.topRight() - QPointF(border.right / 2, 0),
             rect.bottomRight() - QPointF(border.right / 2, 0));
    }
}

ElementPtr box(ElementPtr child, const BoxOptions &options)
{
    return std::make_shared<Box>(std::move(child), options);
}

ElementPtr cell(const QString &content, const TextStyle &style, const Insets &padding, const BoxOptions &options)
{
    BoxOptions withPadding = options;
    // The padding argument replaces whatever padding the options carry.
    withPadding.padding = padding;
    return box(text(content, style), withPadding);
}

// ---- Table ----

Table::Table(QList<TableRow> rows, TableOptions options) : m_rows(std::move(rows)), m_options(std::move(options)) {}

// Rows may hold more cells than there are column descriptions, or fewer: the widest row counts,
// and layout() treats a column without a description as sized by its content.
int Table::columnCount() const
{
    qsizetype count = m_options.columns.size();
    for (const auto &row : m_rows)
        count = std::max(count, row.cells.size());
    return int(count);
}

double Table::naturalWidth() const
{
    double sum = 0;
    for (int c = 0; c < columnCount(); ++c) {
        // Only a table of fixed columns alone has a width of its own.
        if (c >= m_options.columns.size() || m_options.columns[c].kind != ColumnWidth::Kind::Fixed) return fill;
        sum += m_options.columns[c].value;
    }
    return sum;
}

double Table::minWidth() const
{
    double sum = 0;
    for (const auto &column : m_options.columns)
        if (column.kind == ColumnWidth::Kind::Fixed) sum += column.value;
    return sum;
}

// Settles the column widths first and lays out the cells with them afterwards, since row heights
// follow from the cells' wrapped heights. Stores the widths, row heights and cell heights that
// paintRow() and split() read.
double Table::layout(double width)
{
    const int count = columnCount();
    m_columnWidths.assign(size_t(count), 0.0);
    double fixedSum = 0, flexSum = 0, contentSum = 0;
    std::vector<double> content(size_t(count), 0.0);
    for (int c = 0; c < count; ++c) {
        const ColumnWidth spec = c < m_options.columns.size() ? m_options.columns[c] : ColumnWidth::content();
        switch (spec.kind) {
        case ColumnWidth::Kind::Fixed:
            m_columnWidths[size_t(c)] = spec.value;
            fixedSum += spec.value;
            break;
        case ColumnWidth::Kind::Flex: flexSum += spec.value; break;
        case ColumnWidth::Kind::Content: {
            double widest = 0;
            for (const auto &row : m_rows) {
                if (c >= row.cells.size() || !row.cells[c]) continue;
                const double w = row.cells[c]->naturalWidth();
                // A cell that wants the full width says nothing about its content's size, and its
                // infinity would spoil the sums.
                if (!isFill(w)) widest = std::max(widest, w);
            }
            // At least 1, so that a table whose content columns are all empty does not divide by
            // zero below.
            content[size_t(c)] = std::max(widest, 1.0);
            contentSum += content[size_t(c)];
            break;
        }
        }
    }
    // At 500 with a fixed column of 100, the room is 400. Two flexible columns of 1 and 3 alone
    // beside it get 100 and 300; two content columns measuring 60 and 140, with no flexible one,
    // get 120 and 280.
    const double room = std::max(0.0, width - fixedSum);
    for (int c = 0; c < count; ++c) {
        const ColumnWidth spec = c < m_options.columns.size() ? m_options.columns[c] : ColumnWidth::content();
        if (spec.kind == ColumnWidth::Kind::Flex)
            m_columnWidths[size_t(c)] = room * spec.value / flexSum;
        else if (spec.kind == ColumnWidth::Kind::Content)
            m_columnWidths[size_t(c)] = flexSum > 0 ? content[size_t(c)] : room * content[size_t(c)] / contentSum;
    }
    m_width = std::accumulate(m_columnWidths.begin(), m_columnWidths.end(), 0.0);
    // A table of fixed columns narrower than its room stands at the start (right) of it.
    m_start = std::max(0.0, width - m_width);

    m_rowHeights.assign(size_t(m_rows.size()), 0.0);
    // One flat list, row after row: the cell in row r and column c is at r * count + c. Absent
    // cells keep height 0.
    m_cellHeights.assign(size_t(m_rows.size()) * size_t(count), 0.0);
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        double height = 0;
        const auto &cells = m_rows[r].cells;
        for (qsizetype c = 0; c < cells.size() && c < count; ++c) {
            if (!cells[c]) continue;
            const double h = cells[c]->layout(m_columnWidths[size_t(c)]);
            m_cellHeights[size_t(r) * size_t(count) + size_t(c)] = h;
            height = std::max(height, h);
        }
        m_rowHeights[size_t(r)] = height;
    }
    return std::accumulate(m_rowHeights.begin(), m_rowHeights.end(), 0.0);
}

// Draws one row on its own from the sizes layout() stored, so that a row can stand on any page.
// Columns run from left to right, the first at the left edge, unlike the children of a Row.
void Table::paintRow(QPainter &painter, QPointF origin, int r) const
{
    const TableRow &row = m_rows[r];
    const double height = m_rowHeights[size_t(r)];
    if (row.background) painter.fillRect(QRectF(origin, QSizeF(m_width, height)), *row.background);
    double x = origin.x();
    for (qsizetype c = 0; c < qsizetype(m_columnWidths.size()); ++c) {
        if (c < row.cells.size() && row.cells[c]) {
            // Each cell is as tall as its content; the row is as tall as its tallest cell.
            const ElementPtr &cell = row.cells[c];
            const double cellHeight = m_cellHeights[size_t(r) * m_columnWidths.size() + size_t(c)];
            double y = 0;
            if (m_options.vertical == CrossAlign::Center)
                y = (height - cellHeight) / 2;
            else if (m_options.vertical == CrossAlign::End)
                y = height - cellHeight;
            cell->paint(painter, QPointF(x, origin.y() + y));
        }
        x += m_columnWidths[size_t(c)];
    }
    // Each row draws both its top and its bottom line. Neighbours draw their common line twice in
    // the same place, but a row at a page's end or start is closed either way.
    if (m_options.borderWidth > 0) {
        painter.setPen(linePen(m_options.borderWidth, m_options.borderColor));
        const double top = origin.y(), bottom = origin.y() + height;
        painter.drawLine(QPointF(origin.x(), top), QPointF(origin.x() + m_width, top));
        painter.drawLine(QPointF(origin.x(), bottom), QPointF(origin.x() + m_width, bottom));
        double edge = origin.x();
        painter.drawLine(QPointF(edge, top), QPointF(edge, bottom));
        for (double w : m_columnWidths) {
            edge += w;
            painter.drawLine(QPointF(edge, top), QPointF(edge, bottom));
        }
    }
}

// For a table painted whole, as inside a box or a row. It adds m_start itself, whereas split()
// hands it over as the piece's x.
void Table::paint(QPainter &painter, QPointF origin) const
{
    double y = origin.y();
    for (int r = 0; r < m_rows.size(); ++r) {
        paintRow(painter, QPointF(origin.x() + m_start, y), r);
        y += m_rowHeights[size_t(r)];
    }
}

void Table::split(double width, std::vector<Piece> &out)
{
    layout(width);
    // The closures share ownership of the table, so its rows and sizes outlive the split.
    auto self = std::static_pointer_cast<Table>(shared_from_this());
    auto makePiece = [&](int r) {
        Piece piece;
        piece.x = m_start;
        piece.width = m_width;
        piece.height = m_rowHeights[size_t(r)];
        piece.paint = [self, r](QPainter &painter, QPointF origin) { self->paintRow(painter, origin, r); };
        return piece;
    };
    int headerCount = 0;
    // Only the unbroken run of repeat rows at the top is the header; such a row further down is
    // treated as an ordinary one.
    while (headerCount < m_rows.size() && m_rows[headerCount].repeat)
        ++headerCount;
    // One list shared by the pieces of all body rows, and null when the table has no header. Pages
    // point into it, so it has to live as long as those pieces do.
    std::shared_ptr<std::vector<Piece>> header;
    if (headerCount > 0) {
        header = std::make_shared<std::vector<Piece>>();
        for (int r = 0; r < headerCount; ++r)
            header->push_back(makePiece(r));
    }
    // With two header rows, the first is kept with the second and the second with the first body
    // row, so the three move together. Header rows carry no repeatHeader, or they would appear
    // twice at the top of a page. In a table of header rows alone the last one is not kept, so it
    // does not tie itself to the next block.
    for (int r = 0; r < m_rows.size(); ++r) {
        Piece piece = makePiece(r);
        // The header stays with the first row below it.
        if (r < headerCount)
            piece.keepWithNext = r + 1 < m_rows.size();
        else
            piece.repeatHeader = header;
        out.push_back(std::move(piece));
    }
}

ElementPtr table(QList<TableRow> rows, const TableOptions &options)
{
    return std::make_shared<Table>(std::move(rows), options);
}

} // namespace Pdf
