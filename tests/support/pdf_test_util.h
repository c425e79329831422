#pragma once
// Reading finished PDF bytes in tests: page count and sizes, the text of a page in logical
// order (Qt PDF), page images, and the fonts the file names and embeds.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPdfDocument>
#include <QRect>
#include <QStringList>
#include <memory>

namespace TestSupport {

class PdfReader
{
public:
    explicit PdfReader(const QByteArray &bytes);
    bool isValid() const;
    int pageCount() const;
    QSizeF pageSize(int page) const; // points
    // The page's text as Qt PDF extracts it: plain letters in logical order.
    QString pageText(int page) const;
    // Every page's text, pages separated by a form feed.
    QString allText() const;
    // The page as an image, `dpi` pixels per inch (72: one pixel per point), on white.
    QImage render(int page, double dpi = 72) const;

    // The /BaseFont names of the file's fonts (a subset prefix "ABCDEF+" included).
    QStringList fontNames() const;
    // How many font files the PDF carries (FontFile, FontFile2, FontFile3 streams).
    int embeddedFontFiles() const;

private:
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QPdfDocument> m_document;
};

// The bounding box of the pixels drawn in `color` on white, antialiased edges included down
// to `minCoverage`; an empty rectangle when there is none.
QRect colorBounds(const QImage &image, const QColor &color, double minCoverage = 0.2);
// The same on a page, in points, within `area` (points; the whole page when null), rendered
// at two pixels a point.
QRectF inkBounds(const PdfReader &pdf, int page, const QColor &color, const QRectF &area = QRectF());

// pdftotext's reading of the file, page by page, with the right-to-left marks (U+202A..U+202E)
// stripped and NFKC applied, so that Arabic presentation forms compare as plain letters.
// Cairo shifts some joined letters off the baseline; both readers then see a word in pieces
// (Qt PDF may even reorder the pieces, pdftotext puts a blank between them), so compare
// Arabic phrases with compact() on both sides.
QStringList pdftotextPages(const QByteArray &bytes);
// pdftotext's layout reading (-layout), cleaned as above, as the lines of every page in
// order: a text that wraps in its cell comes back in pieces on two lines.
QStringList pdftotextLines(const QByteArray &bytes);
// The text without any white space.
QString compact(const QString &text);

} // namespace TestSupport
