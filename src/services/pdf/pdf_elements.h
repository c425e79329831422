#pragma once
// The blocks of a PDF page: texts, rows, columns, gaps, rules, images, boxes and tables.
// Lengths are PDF points. Pages run right to left: the start of a row or a line is its right
// side. Tables are the exception: their columns run from left to right, while the text in
// each cell still runs right to left.
//
// Every element is measured (naturalWidth), then laid out at a width (layout answers its
// height) and painted. The page flow breaks tables and columns between their rows (split).
#include "services/pdf/pdf_font.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace Pdf {

// The natural width of an element that takes all the width it is given.
inline constexpr double fill = std::numeric_limits<double>::infinity();

// Alignment of a text's lines: Start is the right side, End the left side.
enum class TextAlign { Start, Center, End };
// Along a row (right to left) or a column (top to bottom).
enum class MainAlign { Start, End, Center, SpaceBetween, SpaceAround, SpaceEvenly };
// Across a row (Start = top) or a column (Start = right); Stretch gives a column's children
// its whole width.
enum class CrossAlign { Start, Center, End, Stretch };

struct Insets
{
    double left = 0, top = 0, right = 0, bottom = 0;
    static Insets all(double v) { return {v, v, v, v}; }
    static Insets symmetric(double horizontal, double vertical) { return {horizontal, vertical, horizontal, vertical}; }
    double horizontal() const { return left + right; }
    double vertical() const { return top + bottom; }
};

// Border lines of a box, one width per side (0: no line).
struct Border
{
    double left = 0, top = 0, right = 0, bottom = 0;
    QColor color = Qt::black;
    static Border all(double width, const QColor &color = Qt::black) { return {width, width, width, width, color}; }
    bool isNone() const { return left <= 0 && top <= 0 && right <= 0 && bottom <= 0; }
};

class Element;
using ElementPtr = std::shared_ptr<Element>;

// A strip of the page flow that is never broken: the flow puts it on the current page or,
// when it does not fit, on the next one.
struct Piece
{
    double x = 0; // from the left edge of the text area
    double width = 0;
    double height = 0;
    std::function<void(QPainter &, QPointF)> paint{}; // paints with its top-left corner there
    // Rows drawn again at the top of every further page on which this piece starts.
    std::shared_ptr<const std::vector<Piece>> repeatHeader{};
    bool keepWithNext = false; // never the last piece of a page when the next one follows
    bool pageBreak = false; // starts a new page
};

class Element : public std::enable_shared_from_this<Element>
{
public:
    virtual ~Element() = default;
    // The width taken when room is unlimited; `fill` for elements that take all they get.
    virtual double naturalWidth() const = 0;
    // The width below which the element cannot be squeezed.
    virtual double minWidth() const { return 0; }
    // Lays the element out at this width and answers its height.
    virtual double layout(double width) = 0;
    // Paints the element as laid out last, its top-left corner at `origin`.
    virtual void paint(QPainter &painter, QPointF origin) const = 0;
    // Appends the pieces of the page flow; by default the element is one piece.
    virtual void split(double width, std::vector<Piece> &out);
    // Flex weight in a row (an expanded element), 0 for none.
    virtual double flex() const { return 0; }
};

// ---- Text ----

struct TextStyle
{
    Font font{}; // regular Cairo when null
    double size = 12;
    QColor color{Qt::black};
    TextAlign align = TextAlign::Start;
};

// Right-to-left text that wraps at the width it is given; "\n" starts a new line.
class Text : public Element
{
public:
    Text(QString text, TextStyle style);
    ~Text() override;
    double naturalWidth() const override;
    double layout(double width) override;
    void paint(QPainter &painter, QPointF origin) const override;
    const QString &text() const { return m_text; }

private:
    void shape() const;

    QString m_text;
    TextStyle m_style;
    mutable std::vector<std::unique_ptr<QTextLayout>> m_paragraphs;
    mutable double m_natural = -1;
    mutable double m_lineHeight = 0;
    mutable bool m_wrapped = false;
    double m_height = 0;
};

ElementPtr text(const QString &text, const TextStyle &style = {});

// ---- Row and column ----

struct RowOptions
{
    MainAlign main = MainAlign::Start;
    CrossAlign cross = CrossAlign::Center;
    bool fill = true; // takes the whole width; false: only what its children need
};

// Children from right to left. Expanded children share the room the others leave.
class Row : public Element
{
public:
    Row(QList<ElementPtr> children, RowOptions options);
    double naturalWidth() const override;
    double minWidth() const override;
    double layout(double width) override;
    void paint(QPainter &painter, QPointF origin) const override;

private:
    QList<ElementPtr> m_children;
    RowOptions m_options;
    std::vector<QPointF> m_positions;
    double m_height = 0;
};

struct ColumnOptions
{
    CrossAlign cross = CrossAlign::Center;
};

// Children from top to bottom; in the page flow a column may be broken between children.
// (The page flow itself lays each block out at the full width; an element of fixed width
// given more room than it needs stands at the start, the right side.)
class Column : public Element
{
public:
    Column(QList<ElementPtr> children, ColumnOptions options);
    double naturalWidth() const override;
    double minWidth() const override;
    double layout(double width) override;
    void paint(QPainter &painter, QPointF origin) const override;
    void split(double width, std::vector<Piece> &out) override;

private:
    double childWidth(const ElementPtr &child, double width) const;
    double childX(double childWidth, double width) const;

    QList<ElementPtr> m_children;
    ColumnOptions m_options;
    std::vector<QPointF> m_positions;
    double m_height = 0;
};

ElementPtr row(QList<ElementPtr> children, const RowOptions &options = {});
ElementPtr column(QList<ElementPtr> children, const ColumnOptions &options = {});
// A child of a row that takes a share of the room left by the others.
ElementPtr expanded(ElementPtr child, double flex = 1);

// ---- Gaps, rules, page breaks, images ----

// A fixed empty space (a gap across a row or down a column).
ElementPtr gap(double width, double height);
inline ElementPtr vgap(double height)
{
    return gap(0, height);
}
inline ElementPtr hgap(double width)
{
    return gap(width, 0);
}

struct RuleOptions
{
    double thickness = 1;
    QColor color = Qt::black;
    double height = 16; // the strip in whose middle the line is drawn
};

// A horizontal line across the whole width.
ElementPtr rule(const RuleOptions &options = {});

// Starts a new page in the page flow.
ElementPtr pageBreak();

// An image from its bytes (PNG, JPEG and the other formats Qt reads); none for no bytes.
// Throws PdfImageException when the bytes cannot be decoded.
std::optional<QImage> decodeImage(const QByteArray &bytes);

// A box of this size with the image scaled to fit and centred; empty without an image.
ElementPtr image(const std::optional<QImage> &image, double width, double height);
// The image scaled to a height, as wide as its proportions make it (nothing without one).
ElementPtr imageOfHeight(const std::optional<QImage> &image, double height);

// ---- Boxes ----

struct BoxOptions
{
    std::optional<double> width{}; // fixed outer width (without the margin)
    std::optional<double> height{}; // fixed outer height (without the margin)
    double minHeight = 0;
    Insets padding{};
    Insets margin{};
    std::optional<QColor> background{};
    Border border{};
    double radius = 0; // rounded corners (the border then uses its left width all round)
    CrossAlign vertical = CrossAlign::Center; // of the child in a taller box
};

// A frame around one child: background, border, padding, margin, fixed or minimum size.
class Box : public Element
{
public:
    Box(ElementPtr child, BoxOptions options);
    double naturalWidth() const override;
    double minWidth() const override;
    double layout(double width) override;
    void paint(QPainter &painter, QPointF origin) const override;

private:
    ElementPtr m_child;
    BoxOptions m_options;
    double m_width = 0, m_height = 0, m_childY = 0, m_start = 0;
};

ElementPtr box(ElementPtr child, const BoxOptions &options = {});
// A text in a box with inner spacing: the usual table or row cell.
ElementPtr cell(const QString &text, const TextStyle &style, const Insets &padding, const BoxOptions &options = {});

// ---- Tables ----

struct ColumnWidth
{
    enum class Kind { Fixed, Flex, Content };
    Kind kind = Kind::Content;
    double value = 0;
    static ColumnWidth fixed(double points) { return {Kind::Fixed, points}; }
    static ColumnWidth flex(double weight = 1) { return {Kind::Flex, weight}; }
    // A share of the room in proportion to the column's widest cell.
    static ColumnWidth content() { return {Kind::Content, 0}; }
};

struct TableRow
{
    QList<ElementPtr> cells{};
    std::optional<QColor> background{};
    bool repeat = false; // leading rows marked so are drawn again on every further page
};

struct TableOptions
{
    QList<ColumnWidth> columns{}; // from the left edge; missing entries are Content
    double borderWidth = 0; // lines around and between all cells
    QColor borderColor = Qt::black;
    CrossAlign vertical = CrossAlign::Center; // of a cell in a taller row
};

// Columns from left to right. Fixed columns take their width, flexible ones share the rest
// by weight; without flexible columns the content columns share it by their widest cell.
class Table : public Element
{
public:
    Table(QList<TableRow> rows, TableOptions options);
    double naturalWidth() const override;
    double minWidth() const override;
    double layout(double width) override;
    void paint(QPainter &painter, QPointF origin) const override;
    void split(double width, std::vector<Piece> &out) override;

    // As laid out last (for tests and generators that align with a column).
    const std::vector<double> &columnWidths() const { return m_columnWidths; }

private:
    int columnCount() const;
    void paintRow(QPainter &painter, QPointF origin, int row) const;

    QList<TableRow> m_rows;
    TableOptions m_options;
    std::vector<double> m_columnWidths;
    std::vector<double> m_rowHeights;
    std::vector<double> m_cellHeights; // row by row
    double m_width = 0;
    double m_start = 0;
};

ElementPtr table(QList<TableRow> rows, const TableOptions &options = {});

} // namespace Pdf
