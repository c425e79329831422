// The report kit: page setups, the number reader, the logo and product mark, and the shared
// blocks built from it, the list-report header and the report footer.
#include "domain/clock.h"
#include "platform/preferences.h"
#include "providers/app_settings_provider.h"
#include "services/pdf/pdf_exception.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Pdf;
using namespace TestSupport;

namespace {
// The colour by which the footer's counter is found among the page's ink. It has to equal the one
// the footer draws with, or the placement test finds nothing to measure.
const QColor grey(0x61, 0x61, 0x61);

// A plain block of one colour, so that a logo or mark can be located on the rendered page by that
// colour alone.
QImage filled(const QColor &color, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A report page holding only the list-report header.
QByteArray headerDocument(const QString &companyName, const std::optional<QImage> &logo,
                          const QString &title = QStringLiteral("تقرير مبيعات النشر"))
{
    // The identity as the reports load it, with the name and logo under test.
    ReportBlocks::Identity identity = await(ReportBlocks::loadIdentity());
    // Only the name and the logo are replaced. The rest of the loaded identity stays, including
    // the name's font size, which the header style test changes through a store before calling
    // this.
    identity.companyName = companyName;
    identity.logo = logo;
    Document document(ReportKit::reportPage());
    document.add(ReportBlocks::listReportHeader(ReportBlocks::Fonts::load(), identity, title,
                                                QStringLiteral("كافة الفواتير المسجلة")));
    return document.save();
}

// A report of `pages` pages with the report footer.
QByteArray footedDocument(int pages, const std::optional<QImage> &mark)
{
    Document document(ReportKit::reportPage());
    const Font regular = FontSource::regular();
    // The footer callback holds references to the font and the mark. Both live until this function
    // returns, and the document is saved before that.
    document.setFooter([&](const Context &context) { return ReportBlocks::pageFooter(context, regular, mark); });
    for (int i = 0; i < pages; ++i) {
        // The break comes before every page but the first, so 5 gives five pages with no blank one
        // at the end.
        if (i > 0) document.add(pageBreak());
        document.add(text(QStringLiteral("محتوى"), {regular, 12}));
    }
    return document.save();
}

// The band of the page the report footer stands in (points).
QRectF footerBand(const PageSetup &page)
{
    // The lowest 40 pt above the bottom margin, over the full page width. On the report page that
    // is from 841.89 - 56.69 - 40 = 745.2 down to 785.2.
    return QRectF(0, page.size.height() - page.margins.bottom() - 40, page.size.width(), 40);
}
}

// The preferences are installed once for the whole class, so a setting one test stores can reach
// those after it. QtTest runs the slots in the order they are declared, which makes that order
// part of the setup.
class ReportKitTest : public QObject
{
    Q_OBJECT
private:
    // Holds the preferences file. As a member it outlives the test slots and is removed with the
    // object, after the cleanup has taken the preferences out of use.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The identity store writes its header style to the preferences: keep them here.
        Preferences::install(std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.ini"))));
    }
    void cleanupTestCase() { Preferences::install(nullptr); }

    void pageSetups_data()
    {
        QTest::addColumn<PageSetup>("setup");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QMarginsF>("margins");
        // A4 in points: 210 mm / 25.4 x 72 = 595.28 and 297 mm / 25.4 x 72 = 841.89. The 56.69 of
        // the report margins is 2 cm by the same conversion.
        const QSizeF a4(595.28, 841.89);
        QTest::newRow("documents") << ReportKit::documentPage() << a4 << QMarginsF(32, 32, 32, 32);
        QTest::newRow("receipt") << ReportKit::receiptPage() << QSizeF(227, 600) << QMarginsF(8, 8, 8, 8);
        QTest::newRow("reports") << ReportKit::reportPage() << a4 << QMarginsF(56.69, 56.69, 56.69, 56.69);
        // Only the sides of the sheet are swapped, to 841.89 x 595.28; the margins are equal all
        // round and stay as they are.
        QTest::newRow("landscape reports")
            << ReportKit::landscapeReportPage() << a4.transposed() << QMarginsF(56.69, 56.69, 56.69, 56.69);
        // QMarginsF takes left, top, right, bottom, so this is 32 at the sides and 20 above and
        // below.
        QTest::newRow("treasury and bank") << ReportKit::treasuryPage() << a4 << QMarginsF(32, 20, 32, 20);
        QTest::newRow("staff") << ReportKit::staffPage() << a4 << QMarginsF(10, 16, 10, 16);
    }
    void pageSetups()
    {
        QFETCH(PageSetup, setup);
        QFETCH(QSizeF, size);
        QFETCH(QMarginsF, margins);
        QCOMPARE(setup.size, size);
        QCOMPARE(setup.margins, margins);
    }

    void documentTextWidth()
    {
        // The page less its margins: 595.28 - 2 x 32 = 531.28 here, then 227 - 16 = 211 and 600 -
        // 16 = 584 for the receipt.
        QCOMPARE(ReportKit::documentPage().contentWidth(), 531.28);
        QCOMPARE(ReportKit::receiptPage().contentWidth(), 211.0);
        QCOMPARE(ReportKit::receiptPage().contentHeight(), 584.0);
    }

    void numReadsOnlyNumbers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << QVariant(3) << 3.0;
        QTest::newRow("real") << QVariant(2.5) << 2.5;
        QTest::newRow("negative 64-bit") << QVariant(qint64(-7)) << -7.0;
        QTest::newRow("none") << QVariant() << 0.0;
        QTest::newRow("numeric text") << QVariant(QStringLiteral("12")) << 0.0;
        QTest::newRow("flag") << QVariant(true) << 0.0;
        QTest::newRow("list") << QVariant(QVariantList{1, 2}) << 0.0;
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("a"), 1}}) << 0.0;
        // A JSON value wrapped in a variant is judged by what it holds: the number 4.5 counts, the
        // text "4.5" does not.
        QTest::newRow("JSON number inside") << QVariant(QJsonValue(4.5)) << 4.5;
        QTest::newRow("JSON text inside") << QVariant(QJsonValue(QStringLiteral("4.5"))) << 0.0;
    }
    void numReadsOnlyNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(double, expected);
        QCOMPARE(ReportKit::num(value), expected);
    }

    // The same rule for values read straight from a JSON object, with one key for each kind of
    // value.
    void numReadsOnlyJsonNumbers()
    {
        const QJsonObject row{{QStringLiteral("int"), 3},
                              {QStringLiteral("real"), 2.5},
                              {QStringLiteral("text"), QStringLiteral("12")},
                              {QStringLiteral("flag"), true},
                              {QStringLiteral("null"), QJsonValue::Null},
                              {QStringLiteral("list"), QJsonArray{1}},
                              {QStringLiteral("map"), QJsonObject{{QStringLiteral("a"), 1}}}};
        QCOMPARE(ReportKit::num(row.value(QStringLiteral("int"))), 3.0);
        QCOMPARE(ReportKit::num(row.value(QStringLiteral("real"))), 2.5);
        // The last key is not in the object. Its lookup gives an undefined value, which must read
        // as 0 just like null.
        for (const char *key : {"text", "flag", "null", "list", "map", "missing"})
            QCOMPARE(ReportKit::num(row.value(QLatin1String(key))), 0.0);
    }

    // Has to stay ahead of the header style test, which creates a settings store; slots run in
    // declaration order.
    void companyLogoIsTheApplicationLogoWithoutAStore()
    {
        // No store has published an identity.
        QCOMPARE(AppSettingsHelper::getCompanyName(), AppSettingsHelper::builtInCompanyName());
        const std::optional<QImage> logo = await(ReportKit::loadLogoImage());
        QVERIFY(logo && !logo->isNull());
        // Compares the dimensions only, not the picture itself.
        QCOMPARE(logo->size(), QImage(QStringLiteral(":/assets/images/logo.png")).size());
    }

    void logoBytesAreDecodedOrRefused()
    {
        // Empty input means there is no logo and gives no image without an exception, while bytes
        // that are present but unreadable throw.
        QVERIFY(!decodeImage(QByteArray()));
        QVERIFY_THROWS_EXCEPTION(PdfImageException, decodeImage("not an image"));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        filled(Qt::red, 30, 20).save(&buffer, "JPG");
        const std::optional<QImage> image = decodeImage(jpeg);
        QVERIFY(image);
        // JPEG is lossy, so the size is compared and not the colour.
        QCOMPARE(image->size(), QSize(30, 20));
    }

    void productMarkIsLoaded()
    {
        const std::optional<QImage> mark = await(ReportKit::loadAssetLogo());
        QVERIFY(mark && !mark->isNull());
    }

    void reportHeaderTexts()
    {
        // The report's date is the program's day, which tests can fix.
        Clock::setFixed(QDateTime(QDate(2024, 2, 3), QTime(9, 0)));
        // A failing QVERIFY returns from the function at once. The guard still resets the clock
        // then, so the fixed day does not leak into later tests.
        const auto restore = qScopeGuard([] { Clock::reset(); });
        const QByteArray bytes = headerDocument(QStringLiteral("دار النشر"), std::nullopt);
        // Both sides of the comparison go through compact. Taking value(0) gives an empty text
        // when there are no pages, so the test fails with a message and does not index out of
        // range.
        const QString page = compact(pdftotextPages(bytes).value(0));
        QVERIFY2(page.contains(compact(QStringLiteral("دار النشر"))), qPrintable(page));
        QVERIFY(page.contains(compact(QStringLiteral("تقرير مبيعات النشر"))));
        // (Readers place the colon of "تاريخ التقرير: " by their own reading of the mixed line.)
        QVERIFY(page.contains(compact(QStringLiteral("تاريخ التقرير"))));
        QVERIFY(page.contains(QStringLiteral("2024/02/03")));
        QVERIFY(page.contains(compact(QStringLiteral("كافة الفواتير المسجلة"))));
        QCOMPARE(ReportKit::todayText(), QStringLiteral("2024/02/03"));
        // The orange rule under the header.
        const QRectF rule = inkBounds(PdfReader(bytes), 0, QColor(0xFF, 0x57, 0x22));
        QVERIFY(!rule.isEmpty());
        // The rule has to span the text area, 595.28 - 2 x 56.69 = 481.9 pt, within 2 pt. The
        // header is built without a logo, so a logo's colours cannot widen the measured bounds.
        QVERIFY2(std::abs(rule.width() - ReportKit::reportPage().contentWidth()) < 2 && rule.height() <= 3,
                 qPrintable(QString("%1x%2").arg(rule.width()).arg(rule.height())));
    }

    // The identity is given an empty name here, so the replacement has to happen while the header
    // is built.
    void emptyCompanyNamePrintsTheBuiltInName()
    {
        const QString page = compact(pdftotextPages(headerDocument(QString(), std::nullopt)).value(0));
        QVERIFY2(page.contains(compact(AppSettingsProvider::builtInCompanyName())), qPrintable(page));
    }

    void logoBoxAtTheLeftNameAtTheRight()
    {
        const PageSetup page = ReportKit::reportPage();
        const QRectF topRow(page.margins.left(), page.margins.top(), page.contentWidth(), 55);
        // An image of 100 x 50 is scaled by 0.55 to fit, which leaves (55 - 27.5) / 2 = 13.75 pt
        // free above it and below it.
        const PdfReader withLogo(headerDocument(QStringLiteral("دار النشر"), filled(Qt::red, 100, 50)));
        const PdfReader withoutLogo(headerDocument(QStringLiteral("دار النشر"), std::nullopt));

        // The logo fits the 55 pt box at the left edge: 55 x 27.5, centred in the box.
        const QRectF logo = inkBounds(withLogo, 0, Qt::red);
        QVERIFY2(std::abs(logo.left() - page.margins.left()) < 1.5 && std::abs(logo.width() - 55) < 1.5
                     && std::abs(logo.top() - (page.margins.top() + 13.75)) < 1.5,
                 qPrintable(QString("%1,%2 %3x%4").arg(logo.x()).arg(logo.y()).arg(logo.width()).arg(logo.height())));
        // The counter-check: without a logo there is no red, so the red measured above did come
        // from the logo.
        QVERIFY(inkBounds(withoutLogo, 0, Qt::red).isEmpty());

        // The name stands at the right edge in both.
        const double right = page.size.width() - page.margins.right();
        for (const PdfReader *pdf : {&withLogo, &withoutLogo}) {
            // Cuts 100 pt off the left of the row, well past the 55 pt logo box, so that only the
            // name is measured.
            const QRectF name = inkBounds(*pdf, 0, Qt::black, topRow.adjusted(100, 0, 0, 0));
            QVERIFY(!name.isEmpty());
            // The ink may end up to 3 pt short of the margin, since a letter need not fill its
            // advance width, but it may hardly pass it.
            QVERIFY2(name.right() <= right + 0.5 && name.right() >= right - 3,
                     qPrintable(QString::number(name.right())));
        }
    }

    void headerStyleSizesTheCompanyNameOnly()
    {
        const PageSetup page = ReportKit::reportPage();
        const QRectF topRow(page.margins.left(), page.margins.top(), page.contentWidth(), 55);
        // Starts 1 pt below the 55 pt name row, so that the name's ink is kept out of the title's
        // measurement.
        const QRectF titleBand(page.margins.left(), page.margins.top() + 56, page.contentWidth(), 28);
        const QString name = QStringLiteral("دار النشر");

        // Has to be drawn before the store below changes the size, or both documents would show
        // the large name.
        const PdfReader normal(headerDocument(name, std::nullopt));
        AppSettingsProvider store;
        // Nothing is passed to the header directly. The next call loads the identity afresh and
        // picks the size up from there.
        store.setNameFontSize(28);
        const PdfReader large(headerDocument(name, std::nullopt));

        const double ratio =
            inkBounds(large, 0, Qt::black, topRow).width() / inkBounds(normal, 0, Qt::black, topRow).width();
        // The width of the same text grows with its font size, so going from 20 to 28 must widen
        // it by 1.4. The tolerance allows for measuring on rendered pixels.
        QVERIFY2(std::abs(ratio - 28.0 / 20.0) < 0.06, qPrintable(QString::number(ratio)));
        const QRectF titleNormal = inkBounds(normal, 0, Qt::black, titleBand);
        const QRectF titleLarge = inkBounds(large, 0, Qt::black, titleBand);
        QVERIFY(!titleNormal.isEmpty());
        // The title must keep its width, which shows that the size reaches the company name alone.
        QVERIFY2(std::abs(titleNormal.width() - titleLarge.width()) < 0.6,
                 qPrintable(QString("%1 %2").arg(titleNormal.width()).arg(titleLarge.width())));
    }

    void footerCountsPagesOfTheReport()
    {
        const QStringList pages = pdftotextPages(footedDocument(5, await(ReportKit::loadAssetLogo())));
        QCOMPARE(pages.size(), 5);
        // The list counts from 0, so index 2 is the third page.
        QVERIFY2(compact(pages[2]).contains(compact(QStringLiteral("صفحة 3 من 5"))), qPrintable(pages[2]));
        QVERIFY(compact(pages[4]).contains(compact(QStringLiteral("صفحة 5 من 5"))));
        // The counter must be there without a mark too. This goes through the other reader, and
        // the text is compared with its blanks as they are.
        QVERIFY(PdfReader(footedDocument(5, std::nullopt)).pageText(2).contains(QStringLiteral("صفحة 3 من 5")));
    }

    void footerCounterPlacement()
    {
        const PageSetup page = ReportKit::reportPage();
        const QRectF band = footerBand(page);
        const double left = page.margins.left(), right = page.size.width() - page.margins.right();

        // Without a mark the counter is centred.
        const QRectF alone = inkBounds(PdfReader(footedDocument(1, std::nullopt)), 0, grey, band);
        QVERIFY(!alone.isEmpty());
        // The middle of the page is at 595.28 / 2 = 297.64 pt.
        QVERIFY2(std::abs(alone.center().x() - page.size.width() / 2) < 2,
                 qPrintable(QString::number(alone.center().x())));

        // With a red mark: the counter at the right edge, the mark (14 pt high) at the left.
        const PdfReader marked(footedDocument(1, filled(Qt::red, 40, 20)));
        const QRectF counter = inkBounds(marked, 0, grey, band);
        const QRectF mark = inkBounds(marked, 0, Qt::red, band);
        QVERIFY2(counter.right() <= right + 0.5 && counter.right() >= right - 3,
                 qPrintable(QString::number(counter.right())));
        QVERIFY2(std::abs(mark.left() - left) < 1 && std::abs(mark.height() - 14) < 1
                     && std::abs(mark.width() - 28) < 1,
                 qPrintable(QString("%1 %2x%3").arg(mark.left()).arg(mark.width()).arg(mark.height())));
        // Both centred on each other vertically, at the bottom of the text area.
        QVERIFY(std::abs(counter.center().y() - mark.center().y()) < 3);
        // The text area ends at 841.89 - 56.69 = 785.2 pt; the half point allows for rounding in
        // the rendering.
        QVERIFY(mark.bottom() <= page.size.height() - page.margins.bottom() + 0.5);
    }
};

// The class has its Q_OBJECT in a source file and not in a header, so the moc output has to be
// included below for it to link.
PUBLISHING_TEST(ReportKitTest)
#include "report_kit_test.moc"
