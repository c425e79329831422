/*
 * Opens PDF bytes with Qt PDF for text and page images, and searches the raw bytes for font
 * entries. A second reading of the text comes from running the pdftotext program on a temporary
 * copy, cleaned so that both readings can be compared. The position helpers work on pixels:
 * inkBounds() renders a page through PdfReader, has colorBounds() find the coloured pixels, and
 * converts the result back to points.
 */
#include "support/pdf_test_util.h"

#include <QPainter>
#include <QPdfSelection>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace TestSupport {

PdfReader::PdfReader(const QByteArray &bytes)
    : m_bytes(bytes), m_buffer(std::make_unique<QBuffer>()), m_document(std::make_unique<QPdfDocument>())
{
    m_buffer->setData(m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    // The document reads from the buffer without owning it, so the buffer must outlive it. The
    // member order sees to that: m_document is declared last and destroyed first.
    m_document->load(m_buffer.get());
}

bool PdfReader::isValid() const
{
    return m_document->status() == QPdfDocument::Status::Ready;
}

int PdfReader::pageCount() const
{
    return m_document->pageCount();
}

QSizeF PdfReader::pageSize(int page) const
{
    return m_document->pagePointSize(page);
}

QString PdfReader::pageText(int page) const
{
    return m_document->getAllText(page).text();
}

QString PdfReader::allText() const
{
    QStringList pages;
    for (int p = 0; p < pageCount(); ++p)
        pages << pageText(p);
    return pages.join(QChar(u'\f'));
}

QImage PdfReader::render(int page, double dpi) const
{
    // A point is 1/72 inch: a page of 595 x 842 points at 144 dpi becomes 1190 x 1680 + 4 pixels,
    // that is 1190 x 1684.
    const QSize size = (pageSize(page) * (dpi / 72.0)).toSize();
    QImage rendered = m_document->render(page, size);
    // Pages without a background come out transparent: put them on white.
    QImage image(rendered.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, rendered);
    painter.end();
    return image;
}

QStringList PdfReader::fontNames() const
{
    QStringList names;
    static const QRegularExpression baseFont(QStringLiteral("/BaseFont\\s*/([^\\s/<>\\[\\]()]+)"));
    // Latin-1 maps each byte to one character, so binary data does not upset the search. Names
    // inside compressed streams are not found. "/BaseFont /ABCDEF+Sans/Encoding" gives
    // "ABCDEF+Sans", listed once however often it occurs.
    auto it = baseFont.globalMatch(QString::fromLatin1(m_bytes));
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (!names.contains(name)) names << name;
    }
    return names;
}

int PdfReader::embeddedFontFiles() const
{
    // Counts the keys that refer to font streams, such as "/FontFile2 12 0 R", in the uncompressed
    // part of the file.
    static const QRegularExpression fontFile(QStringLiteral("/FontFile[23]?\\s"));
    int count = 0;
    auto it = fontFile.globalMatch(QString::fromLatin1(m_bytes));
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

QRect colorBounds(const QImage &source, const QColor &color, double minCoverage)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int c[3] = {color.red(), color.green(), color.blue()};
    // The channel that tells most about how much of the colour covers a pixel.
    int key = 0;
    for (int ch = 1; ch < 3; ++ch)
        if (255 - c[ch] > 255 - c[key]) key = ch;
    // At least 1, so that white, whose channels are all 255, does not divide by zero.
    const double keyRange = std::max(1, 255 - c[key]);
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int p[3] = {qRed(px), qGreen(px), qBlue(px)};
            // A pixel of the colour blended with white at some coverage a.
            const double a = (255 - p[key]) / keyRange;
            // White has coverage 0, so `minCoverage` must stay above 0 or the background matches.
            // For a grey of 128, a black pixel gives 255 / 127, about 2, and is left out.
            if (a < minCoverage || a > 1.15) continue; // a darker colour is not this one
            bool match = true;
            // The coverage read from one channel must explain all three, within 40 levels. For
            // pure red, (255, 128, 128) gives a coverage of about 0.5 and matches; black gives 1,
            // but its red is 0 where 255 is expected.
            for (int ch = 0; ch < 3 && match; ++ch)
                match = std::abs(p[ch] - (255 - a * (255 - c[ch]))) <= 40;
            if (!match) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRectF inkBounds(const PdfReader &pdf, int page, const QColor &color, const QRectF &area)
{
    constexpr double scale = 2;
    QImage image = pdf.render(page, 72 * scale);
    QPointF offset;
    if (!area.isNull()) {
        // The corners are cut to whole pixels and both belong to the rectangle. The area should
        // lie within the page, as copy() fills what is outside the image with black.
        const QRect pixels(QPoint(int(area.left() * scale), int(area.top() * scale)),
                           QPoint(int(area.right() * scale), int(area.bottom() * scale)));
        image = image.copy(pixels);
        offset = pixels.topLeft() / scale;
    }
    const QRect r = colorBounds(image, color);
    if (r.isEmpty()) return QRectF();
    return QRectF(offset.x() + r.left() / scale, offset.y() + r.top() / scale, (r.width()) / scale,
                  (r.height()) / scale);
}

namespace {
QString pdftotext(const QByteArray &bytes, const QStringList &options)
{
    QTemporaryFile file;
    if (!file.open()) return {};
    file.write(bytes);
    // The bytes must be on disk before the other program opens the file by name.
    file.flush();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8")} + options
                                                   + QStringList{file.fileName(), QStringLiteral("-")});
    // Also false when the program could not be started, so a missing pdftotext reads as empty
    // text. The exit code is not looked at.
    if (!process.waitForFinished(20000)) return {};
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression marks(QStringLiteral("[\\x{202A}-\\x{202E}]"));
    text.remove(marks);
    return text.normalized(QString::NormalizationForm_KC);
}
} // namespace

QStringList pdftotextPages(const QByteArray &bytes)
{
    QStringList pages = pdftotext(bytes, {}).split(QChar(u'\f'));
    // pdftotext ends a page with a form feed, so "a\fb\f" splits into "a", "b" and an empty piece,
    // which is dropped. One piece at most goes, so a blank last page stays. An empty reading gives
    // an empty list.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QStringList pdftotextLines(const QByteArray &bytes)
{
    // A form feed splits too, or it would stick to the first line of the next page. Blank lines
    // are kept, and an empty reading gives one empty line.
    static const QRegularExpression breaks(QStringLiteral("[\\n\\f]"));
    return pdftotext(bytes, {QStringLiteral("-layout")}).split(breaks);
}

QString compact(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace()) result += c;
    return result;
}

} // namespace TestSupport
