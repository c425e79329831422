// The PDF layout layer: page breaking, repeated table headers, footers with page counts,
// embedded fonts, right-to-left rows against left-to-right tables, sizes and failures.
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_exception.h"
#include "services/pdf/pdf_format.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"

#include <QTest>

using namespace Pdf;
using TestSupport::colorBounds;
using TestSupport::compact;
using TestSupport::inkBounds;
using TestSupport::PdfReader;

namespace {
// Blocks under test are drawn in pure red or blue, so that each one's place can be found again by
// its colour.
const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);

// Centred black text at 10 points unless a test needs something else; tests that measure positions
// pass a colour to look for.
TextStyle style(double size = 10, const QColor &color = Qt::black, TextAlign align = TextAlign::Center)
{
    return {FontSource::regular(), size, color, align};
}

// One row with a cell for each text, 5 points of inset on all sides. With repeat set, the table
// draws the row again at the top of each page it continues on.
TableRow textRow(const QStringList &texts, bool repeat = false)
{
    TableRow row;
    for (const QString &t : texts)
        row.cells << cell(t, style(), Insets::all(5));
    row.repeat = repeat;
    return row;
}

// The footer of the reports: "صفحة n من m".
ElementPtr counterFooter(const Context &context)
{
    return text(QStringLiteral("صفحة %1 من %2").arg(context.pageNumber).arg(context.pagesCount), style());
}

// A plain one-colour picture, so that the bounds of that colour on the page are the bounds of the
// drawn image.
QImage filled(const QColor &color, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}
}

// Checks the layout layer at two levels. Most tests build a Document from elements, call save()
// and read the bytes back through PdfReader, as text, as page sizes or as the bounds of a colour.
// Others call layout() and naturalWidth() on single elements, where layout() takes the width on
// offer and returns the height used, so no PDF is needed. Positions are in points from the top
// left corner, and tolerances leave room for glyph bearings and pixel rounding.
class PdfLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void longTableBreaksWithHeaderOnEveryPage()
    {
        QList<TableRow> rows{
            textRow({QStringLiteral("رقم"), QStringLiteral("العميل"), QStringLiteral("الصافي")}, true)};
        for (int i = 1; i <= 120; ++i)
            rows << textRow(
                {QStringLiteral("#%1").arg(i), QStringLiteral("عميل رقم %1").arg(i), QString::number(i * 10)});
        Document document(PageSetup::a4Portrait());
        document.setFooter(counterFooter);
        document.add(text(QStringLiteral("تقرير المبيعات"), style(16)));
        document.add(table(rows, {.borderWidth = 1, .borderColor = QColor(0xE0E0E0)}));
        // The rows hold 10, 20 and so on to 1200, which add up to 10 * 120 * 121 / 2 = 72600.
        document.add(text(QStringLiteral("إجمالي المبيعات: 72600"), style(14)));

        const QByteArray bytes = document.save();
        const PdfReader pdf(bytes);
        QVERIFY(pdf.isValid());
        QVERIFY2(pdf.pageCount() >= 3, qPrintable(QString::number(pdf.pageCount())));
        // The page count is asked after save() and must agree with what a reader finds in the
        // file.
        QCOMPARE(document.pageCount(), pdf.pageCount());

        // Every row once, in order, below the header of its page.
        const QStringList pages = TestSupport::pdftotextPages(bytes);
        QCOMPARE(pages.size(), pdf.pageCount());
        // The row number expected next. It is not reset between pages, so a row lost, doubled or
        // moved at a page break shows up as a wrong number.
        int next = 1;
        // The pattern needs white space after the digits, so it is matched against the raw page
        // text and not the compacted one.
        static const QRegularExpression number(QStringLiteral("#(\\d+)\\s"));
        for (int p = 0; p < pages.size(); ++p) {
            const QString page = compact(pages[p]);
            // The rows say "عميل" without the article, so "العميل" counts the header alone:
            // exactly one on each page.
            QVERIFY2(page.count(QStringLiteral("العميل")) == 1, qPrintable(QString("page %1").arg(p + 1)));
            // The phrases are written without their space because the page text was compacted. The
            // title belongs to the first page and the total to the last.
            QCOMPARE(page.contains(QStringLiteral("تقريرالمبيعات")), p == 0);
            QCOMPARE(page.contains(QStringLiteral("إجماليالمبيعات")), p == pages.size() - 1);
            // The header's place is taken from the raw text, the same string the matches are
            // counted in, so that the offsets can be compared.
            const qsizetype header = pages[p].indexOf(QStringLiteral("العميل"));
            for (auto it = number.globalMatch(pages[p]); it.hasNext();) {
                const auto match = it.next();
                QVERIFY(match.capturedStart() > header);
                QCOMPARE(match.captured(1).toInt(), next);
                ++next;
            }
        }
        // After row 120 the counter stands at 121, so no row is missing at the end.
        QCOMPARE(next, 121);
    }

    void headerRowIsNotLeftAloneAtThePageBottom()
    {
        // A filler that leaves room for the header row but not for the header and a row.
        const double content = PageSetup::a4Portrait().contentHeight();
        auto head = textRow({QStringLiteral("عنوان")}, true);
        // The header is measured in a table of its own, so the gap below follows the real height
        // and not a fixed guess.
        const double headerHeight = table({head})->layout(100);
        Document document(PageSetup::a4Portrait());
        // What remains on the page is the header's height plus one point: the header would fit,
        // the row after it would not.
        document.add(vgap(content - headerHeight - 1));
        document.add(table({head, textRow({QStringLiteral("السطر الأول")})}));
        const PdfReader pdf(document.save());
        QCOMPARE(pdf.pageCount(), 2);
        // The header must leave the first page altogether, not be drawn there and repeated on the
        // second.
        QVERIFY(!pdf.pageText(0).contains(QStringLiteral("عنوان")));
        QVERIFY(pdf.pageText(1).contains(QStringLiteral("عنوان")));
        QVERIFY(pdf.pageText(1).contains(QStringLiteral("السطر الأول")));
    }

    void footerCountsPages()
    {
        Document document(PageSetup::a4Portrait());
        document.setFooter(counterFooter);
        for (int i = 1; i <= 5; ++i) {
            // The break goes between sections and not before the first, so five sections make five
            // pages with no blank one.
            if (i > 1) document.add(pageBreak());
            document.add(text(QStringLiteral("القسم %1").arg(i), style()));
        }
        const PdfReader pdf(document.save());
        QCOMPARE(pdf.pageCount(), 5);
        // Page indexes start at 0, so index 2 is the third page. Its footer names the total of 5,
        // although two more pages follow it.
        QVERIFY2(pdf.pageText(2).contains(QStringLiteral("صفحة 3 من 5")), qPrintable(pdf.pageText(2)));
        QVERIFY(pdf.pageText(2).contains(QStringLiteral("القسم 3")));
        QVERIFY(pdf.pageText(0).contains(QStringLiteral("صفحة 1 من 5")));
        QVERIFY(pdf.pageText(4).contains(QStringLiteral("صفحة 5 من 5")));
    }

    void footerStandsAtTheBottomOfEveryPage()
    {
        // The two margins differ, 32 and 20, so a footer placed by the wrong one would miss the
        // range checked below.
        const PageSetup page = PageSetup::a4Portrait(32, 20);
        Document document(page);
        document.setFooter([](const Context &) { return text(QStringLiteral("تذييل"), style(10, blue)); });
        document.add(text(QStringLiteral("نص"), style(10, red)));
        const PdfReader pdf(document.save());
        // The image is rendered without a resolution and its pixels are compared directly with
        // points.
        const QImage image = pdf.render(0);
        const QRect footer = colorBounds(image, blue);
        QVERIFY(!footer.isEmpty());
        QVERIFY2(footer.bottom() <= page.size.height() - 20 + 1, qPrintable(QString::number(footer.bottom())));
        // The letters end a little above the bottom of their line, so up to 12 points of space are
        // allowed. On a page about 842 points high the lowest ink must lie between about 810 and
        // 823.
        QVERIFY2(footer.bottom() >= page.size.height() - 20 - 12, qPrintable(QString::number(footer.bottom())));
        // The body starts at the top margin and is not pushed down by the footer.
        QVERIFY(colorBounds(image, red).top() < 40);
    }

    void cairoRegularAndBoldAreEmbedded()
    {
        Document document(PageSetup::a4Portrait());
        // Arabic, Latin and digits are mixed on purpose: a character taken from a substitute font
        // would add a name without "Cairo" to the list.
        document.add(text(QStringLiteral("نص عادي Regular 123"), style()));
        document.add(text(QStringLiteral("نص عريض Bold"), {FontSource::bold(), 12}));
        const QByteArray bytes = document.save();
        const PdfReader pdf(bytes);
        const QStringList fonts = pdf.fontNames();
        QVERIFY2(!fonts.isEmpty(), bytes.left(2000).constData());
        for (const QString &font : fonts)
            QVERIFY2(font.contains(QStringLiteral("Cairo")), qPrintable(fonts.join(',')));
        QVERIFY2(fonts.filter(QStringLiteral("Bold")).size() >= 1, qPrintable(fonts.join(',')));
        // The lookahead accepts a Cairo name with no "Bold" after it, so the regular face must be
        // present beside the bold one.
        QVERIFY2(fonts.filter(QRegularExpression(QStringLiteral("Cairo(?!.*Bold)"))).size() >= 1,
                 qPrintable(fonts.join(',')));
        // Naming a font is not embedding it, so the font files inside the PDF are counted as well.
        QVERIFY(pdf.embeddedFontFiles() >= 2);
    }

    void rowRunsRightToLeft_data()
    {
        // Both alignments start from the right edge; they differ in where the last child ends up.
        QTest::addColumn<MainAlign>("align");
        QTest::newRow("start") << MainAlign::Start;
        QTest::newRow("space-between") << MainAlign::SpaceBetween;
    }
    void rowRunsRightToLeft()
    {
        QFETCH(MainAlign, align);
        const PageSetup page = PageSetup::a4Portrait(40, 40);
        Document document(page);
        document.add(
            row({text(QStringLiteral("الأول"), style(12, red)), text(QStringLiteral("الأخير"), style(12, blue))},
                {.main = align}));
        const PdfReader pdf(document.save());
        // The first child is red and the last blue, so their order on the page can be read from
        // the ink.
        const QRectF first = inkBounds(pdf, 0, red), last = inkBounds(pdf, 0, blue);
        QVERIFY(!first.isEmpty() && !last.isEmpty());
        // Glyphs keep a side bearing of a point or two inside their box.
        const double rightEdge = page.size.width() - 40;
        QVERIFY2(first.right() <= rightEdge && first.right() >= rightEdge - 2.5,
                 qPrintable(QString::number(first.right())));
        QVERIFY(last.right() < first.left());
        // Here the free space goes between the two children, which pushes the last one to the left
        // margin at 40. With Start it stands beside the first, so its left edge is not checked.
        if (align == MainAlign::SpaceBetween)
            QVERIFY2(last.left() >= 38.5 && last.left() <= 42.5, qPrintable(QString::number(last.left())));
    }

    void fixedWidthBlocksStandAtTheStart()
    {
        const PageSetup page = PageSetup::a4Portrait(40, 40);
        Document document(page);
        // A box without a child paints its background over its full size, with no glyph bearings,
        // so one point of tolerance is enough.
        document.add(box(nullptr, {.width = 100, .height = 20, .background = red}));
        // In a right-to-left column the end of the cross axis is the left side, so the blue box
        // must touch the left margin.
        document.add(
            column({box(nullptr, {.width = 100, .height = 20, .background = blue})}, {.cross = CrossAlign::End}));
        const PdfReader pdf(document.save());
        const QRectF first = inkBounds(pdf, 0, red), second = inkBounds(pdf, 0, blue);
        const double right = page.size.width() - 40;
        QVERIFY2(std::abs(first.right() - right) < 1 && std::abs(first.width() - 100) < 1,
                 qPrintable(QString::number(first.right())));
        QVERIFY2(std::abs(second.left() - 40) < 1, qPrintable(QString::number(second.left())));
    }

    void tableColumnsRunLeftToRight()
    {
        const PageSetup page = PageSetup::a4Portrait(40, 40);
        Document document(page);
        TableRow row;
        // Start-aligned text hugs the right side of its cell, even though the columns themselves
        // are placed from left to right.
        row.cells << cell(QStringLiteral("العمود الأول"), style(10, red, TextAlign::Start), Insets::all(4))
                  << cell(QStringLiteral("العمود الثاني"), style(10, blue, TextAlign::Start), Insets::all(4));
        document.add(table({row}, {.columns = {ColumnWidth::fixed(200), ColumnWidth::flex()}}));
        const PdfReader pdf(document.save());
        const QRectF first = inkBounds(pdf, 0, red), second = inkBounds(pdf, 0, blue);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // The first column stands at the left edge; its text keeps to the column's right side.
        QVERIFY(first.right() < second.left());
        // The first column runs from 40 to 240; less the inset of 4, its text must end at 236.
        const double firstEnd = 40 + 200 - 4;
        QVERIFY2(first.right() <= firstEnd && first.right() >= firstEnd - 2.5,
                 qPrintable(QString::number(first.right())));
        // The flexible column takes the rest of the line, so its text ends 4 points inside the
        // right margin.
        const double secondEnd = page.size.width() - 40 - 4;
        QVERIFY2(second.right() <= secondEnd && second.right() >= secondEnd - 2.5,
                 qPrintable(QString::number(second.right())));
    }

    void columnWidths_data()
    {
        QTest::addColumn<QList<ColumnWidth>>("columns");
        QTest::addColumn<QList<double>>("expected");
        // This must be the same width that columnWidths() passes to layout(), as the expected
        // values are derived from it.
        const double width = 481.9;
        // Fixed columns are served first: 60 + 90 + 90 = 240, which leaves 241.9 for the flexible
        // one.
        QTest::newRow("fixed and the rest") << QList<ColumnWidth>{ColumnWidth::fixed(60), ColumnWidth::flex(),
                                                                  ColumnWidth::fixed(90), ColumnWidth::fixed(90)}
                                            << QList<double>{60, width - 240, 90, 90};
        // The fixed columns take 250 and the two flexible ones share the remaining 231.9, 115.95
        // each.
        QTest::newRow("two equal shares")
            << QList<ColumnWidth>{ColumnWidth::fixed(80), ColumnWidth::flex(), ColumnWidth::flex(),
                                  ColumnWidth::fixed(85), ColumnWidth::fixed(85)}
            << QList<double>{80, (width - 250) / 2, (width - 250) / 2, 85, 85};
        // The weights add up to 187, so the widths come to about 30.92, 193.27 and 257.70.
        QTest::newRow("weights") << QList<ColumnWidth>{ColumnWidth::flex(12), ColumnWidth::flex(75),
                                                       ColumnWidth::flex(100)}
                                 << QList<double>{width * 12 / 187, width * 75 / 187, width * 100 / 187};
    }
    void columnWidths()
    {
        QFETCH(QList<ColumnWidth>, columns);
        QFETCH(QList<double>, expected);
        TableRow row;
        for (qsizetype i = 0; i < columns.size(); ++i)
            row.cells << text(QStringLiteral("س"), style());
        // The table is made directly as a Table, so that columnWidths() can be asked of it.
        Table t({row}, {.columns = columns});
        // The widths are a result of layout() and have to be read after it.
        t.layout(481.9);
        QCOMPARE(qsizetype(t.columnWidths().size()), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(std::abs(t.columnWidths()[size_t(i)] - expected[i]) < 0.01,
                     qPrintable(QString("column %1").arg(i)));
    }

    void contentColumnsShareByTheirWidestText()
    {
        // The cells are kept in variables because their natural widths are needed again for the
        // expected ratio.
        auto narrow = cell(QStringLiteral("أ"), style(), Insets::all(5));
        auto wide = cell(QStringLiteral("اسم طويل جدا لعميل من العملاء"), style(), Insets::all(5));
        // No columns are given, so the table sets the widths from the content and stretches them
        // to fill the line.
        Table t({{{narrow, wide}}}, {});
        t.layout(400);
        const auto &w = t.columnWidths();
        QCOMPARE(w.size(), size_t(2));
        QVERIFY(std::abs(w[0] + w[1] - 400) < 0.01);
        // Natural widths of 20 and 180, for example, would become 40 and 360 on a line of 400: the
        // proportion stays the same.
        const double ratio = narrow->naturalWidth() / wide->naturalWidth();
        QVERIFY(std::abs(w[0] / w[1] - ratio) < 0.001);
    }

    void textWrapsWithinItsWidth()
    {
        auto shortText = text(QStringLiteral("سطر"), style(10));
        auto longText =
            text(QStringLiteral("نص طويل يلتف على أكثر من سطر واحد داخل عمود ضيق من أعمدة الجدول"), style(10));
        // The height of a single line is the measure for the checks that follow.
        const double line = shortText->layout(100);
        QVERIFY(line > 10 && line < 25);
        // Makes sure that the sample is long enough to have to wrap at 80 points; otherwise the
        // next check would say nothing.
        QVERIFY(longText->naturalWidth() > 150);
        QVERIFY(longText->layout(80) >= 3 * line - 0.01);
        // At exactly its natural width the text must stay on one line. A rounding error in
        // measuring would break it into two.
        QCOMPARE(longText->layout(longText->naturalWidth()), line);
        // A line break in the text starts a new line even when the width would hold both parts.
        QCOMPARE(text(QStringLiteral("سطر\nسطر ثان"), style(10))->layout(200), 2 * line);
    }

    void imageIsScaledToFitAndCentred()
    {
        const PageSetup page = PageSetup::a4Portrait(40, 40);
        Document document(page);
        // A 200 x 100 picture in a box of 55 x 55 is limited by its width: the scale is 0.275 and
        // the height becomes 27.5.
        document.add(row({image(filled(red, 200, 100), 55, 55)}, {.cross = CrossAlign::Start}));
        const QRect r = colorBounds(PdfReader(document.save()).render(0, 144), red);
        // 55 x 27.5 pt, in the middle of the 55 pt box at the right edge (144 dpi: 2 px a point).
        QVERIFY2(std::abs(r.width() - 110) <= 3 && std::abs(r.height() - 55) <= 3,
                 qPrintable(QString("%1x%2").arg(r.width()).arg(r.height())));
        // The box leaves 55 - 27.5 = 27.5 points of height free, half of it above the picture. The
        // top is expected at 40 + 13.75 points, or 107.5 pixels.
        QVERIFY2(std::abs(r.top() - 2 * (40 + 13.75)) <= 3, qPrintable(QString::number(r.top())));
        QVERIFY2(std::abs(r.right() - 2 * (page.size.width() - 40)) <= 3, qPrintable(QString::number(r.right())));
    }

    void missingImageLeavesAnEmptyBoxOfItsSize()
    {
        // A missing picture keeps its place, so the elements around it do not move. The height
        // stays 55 even when 300 points of width are offered.
        auto box = image(std::nullopt, 55, 55);
        QCOMPARE(box->naturalWidth(), 55.0);
        QCOMPARE(box->layout(300), 55.0);
    }

    void unsplittableBlockTallerThanAPageFails()
    {
        Document document(PageSetup::a4Portrait());
        // 900 points exceed the whole A4 height of about 842, so moving the box to a fresh page
        // cannot help.
        document.add(box(nullptr, {.height = 900}));
        // The failure comes from save(), where the pages are laid out; adding the box is accepted.
        QVERIFY_THROWS_EXCEPTION(PdfLayoutException, document.save());
    }

    void blockThatDoesNotFitMovesToTheNextPage()
    {
        const double content = PageSetup::a4Portrait().contentHeight();
        Document document(PageSetup::a4Portrait());
        // The gap leaves 50 points on the first page and the box needs 100, so it moves as a whole
        // instead of being cut.
        document.add(vgap(content - 50));
        document.add(box(text(QStringLiteral("صندوق"), style()), {.height = 100}));
        const PdfReader pdf(document.save());
        QCOMPARE(pdf.pageCount(), 2);
        QVERIFY(pdf.pageText(1).contains(QStringLiteral("صندوق")));
    }

    void singlePageClipsWhatDoesNotFit()
    {
        // The page offers 600 - 2 * 8 = 584 points of height, while 80 lines need 720 even at a
        // bare 9 points each.
        Document document(PageSetup::custom(227, 600, 8), Document::Mode::SinglePage);
        for (int i = 1; i <= 80; ++i)
            document.add(text(QStringLiteral("سطر %1").arg(i), style(9)));
        const PdfReader pdf(document.save());
        QCOMPARE(pdf.pageCount(), 1);
        QVERIFY(std::abs(pdf.pageSize(0).width() - 227) <= 1 && std::abs(pdf.pageSize(0).height() - 600) <= 1);
        QVERIFY(pdf.pageText(0).contains(QStringLiteral("سطر 1")));
        QVERIFY(!pdf.pageText(0).contains(QStringLiteral("سطر 80")));
    }

    void pageSizes_data()
    {
        QTest::addColumn<PageSetup>("setup");
        QTest::addColumn<QSizeF>("size");
        // Sizes are given in whole points and compared to within one, because A4 is not a whole
        // number of points: about 595.28 x 841.89.
        QTest::newRow("A4 portrait") << PageSetup::a4Portrait() << QSizeF(595, 842);
        QTest::newRow("A4 landscape") << PageSetup::a4Landscape() << QSizeF(842, 595);
        QTest::newRow("receipt") << PageSetup::custom(227, 600, 8) << QSizeF(227, 600);
    }
    void pageSizes()
    {
        QFETCH(PageSetup, setup);
        QFETCH(QSizeF, size);
        Document document(setup);
        document.add(text(QStringLiteral("صفحة"), style()));
        const PdfReader pdf(document.save());
        QVERIFY2(std::abs(pdf.pageSize(0).width() - size.width()) <= 1
                     && std::abs(pdf.pageSize(0).height() - size.height()) <= 1,
                 qPrintable(QString("%1x%2").arg(pdf.pageSize(0).width()).arg(pdf.pageSize(0).height())));
    }

    void numbersAreWrittenPlainly_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half up") << 1234.5 << 0 << "1235";
        QTest::newRow("below half") << 1234.49 << 0 << "1234";
        // Halves are rounded away from zero, so -2.5 becomes -3 and not -2.
        QTest::newRow("negative half away") << -2.5 << 0 << "-3";
        QTest::newRow("two decimals") << 1250.5 << 2 << "1250.50";
        // The nearest double to 2.675 lies slightly below it, and plain binary rounding would give
        // 2.67. The decimal value as written decides.
        QTest::newRow("decimal half") << 2.675 << 2 << "2.68";
        // The rounding runs through all the digits and adds one in front: 9.995 becomes 10.00.
        QTest::newRow("carry") << 9.995 << 2 << "10.00";
        QTest::newRow("carry whole") << 99.5 << 0 << "100";
        QTest::newRow("zero") << 0.0 << 2 << "0.00";
        // A negative value that rounds to zero must not keep its minus sign.
        QTest::newRow("negative to zero") << -0.004 << 2 << "0.00";
        QTest::newRow("no separator") << 1234567.891 << 2 << "1234567.89";
        // In doubles this sum is slightly more than 1.2, and it must still come out as a clean 1.
        QTest::newRow("float sum") << 0.4 + 0.4 + 0.4 << 0 << "1";
        // Large values are written out in full, never with an exponent.
        QTest::newRow("large") << 1e15 << 0 << "1000000000000000";
        // A value that is not a number is written as zero, with the decimals asked for.
        QTest::newRow("not finite") << qQNaN() << 2 << "0.00";
    }
    void numbersAreWrittenPlainly()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(formatFixed(value, decimals), expected);
    }
};

PUBLISHING_TEST(PdfLayoutTest)
#include "pdf_layout_test.moc"
