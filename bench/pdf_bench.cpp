// Times a list report of 100 pages built with the PDF kit: the list-report header, a
// table with an orange title row repeated on every page, and the report footer.
//   pdf_bench [rows] [--out file.pdf]
#include "bench_support.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Pdf;

namespace {
// Builds the report and returns its bytes, writing the page count through the pointer before it
// finishes, so the caller's variable has to live until then. The content depends only on the row
// count, apart from what the loaded identity brings along.
QCoro::Task<QByteArray> salesReport(int rows, int *pages)
{
    const Font regular = FontSource::regular();
    const Font bold = FontSource::bold();
    // Only the company name is replaced by a fixed one. The mark below is a reference into this
    // object, not a copy.
    ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    identity.companyName = QStringLiteral("دار النشر");
    const std::optional<QImage> &mark = identity.mark;
    const ElementPtr header =
        ReportBlocks::listReportHeader({regular, bold}, identity, QStringLiteral("تقرير مبيعات النشر"),
                                       QStringLiteral("كافة الفواتير المسجلة"));

    const TextStyle head{bold, 10, Qt::white, TextAlign::Center};
    const TextStyle body{regular, 10, Qt::black, TextAlign::Center};
    const Insets inset = Insets::all(5);
    QList<TableRow> table;
    TableRow titles;
    for (const char16_t *title : {u"رقم الفاتورة", u"التاريخ", u"العميل", u"نوع الفاتورة", u"الصافي ( ج.م)"})
        titles.cells << cell(QString::fromUtf16(title), head, inset);
    titles.background = QColor(0xFF, 0x57, 0x22);
    // Set before the row is appended, because the list takes a copy of it.
    titles.repeat = true;
    table << titles;
    double total = 0;
    for (int i = 1; i <= rows; ++i) {
        // Amounts run from 1000.5 to 5999.5; row 1 gives 1037.5. The half makes the formatting
        // without decimals do real rounding.
        const double net = 1000 + (i * 37) % 5000 + 0.5;
        total += net;
        TableRow row;
        // Days stop at 28 so that every month has them: row 1 is dated 2024-02-02, and row 12
        // falls in month 01.
        row.cells << cell(QStringLiteral("#%1").arg(i), body, inset)
                  << cell(QStringLiteral("2024-%1-%2")
                              .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                              .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                          body, inset)
                  << cell(QStringLiteral("مكتبة العميل رقم %1").arg(i % 300), body, inset)
                  << cell(i % 3 == 0 ? QStringLiteral("آجلة") : QStringLiteral("خزينة"), body, inset)
                  << cell(formatFixed(net, 0), body, inset);
        table << row;
    }

    Document document(ReportKit::reportPage());
    // The callback refers to the font and the mark in this coroutine's frame. That holds because
    // the document is saved before the coroutine returns.
    document.setFooter([&](const Context &context) { return ReportBlocks::pageFooter(context, regular, mark); });
    document.add(header);
    document.add(Pdf::table(table, {.borderWidth = 1, .borderColor = QColor(0xE0, 0xE0, 0xE0)}));
    document.add(vgap(20));
    // The sum is taken from the unrounded amounts, so it can differ from adding up the figures
    // printed in the rows.
    document.add(row({text(QStringLiteral("إجمالي المبيعات: ") + formatFixed(total, 0) + QStringLiteral("  ج.م"),
                           {bold, 14, QColor(0x4C, 0xAF, 0x50)})},
                     {.main = MainAlign::End}));
    // Kept in a variable so that the page count can be read between saving and returning.
    const QByteArray bytes = document.save();
    *pages = document.pageCount();
    co_return bytes;
}

template <typename T>
T run(QCoro::Task<T> task)
{
    // The kit's tasks complete without waiting; drive the loop anyway in case one suspends.
    std::optional<T> result;
    auto driver = [&]() -> QCoro::Task<void> { result = co_await std::move(task); }();
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The result is moved out, which spares a copy for types that are costly to copy; the optional
    // is not used again.
    return std::move(*result);
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // This comes to about 23 rows a page. A bare number on the command line replaces it.
    int rows = 2280; // 100 pages
    QString out;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            out = args[++i];
        else
            rows = args[i].toInt();
    }

    std::vector<double> times;
    QByteArray bytes;
    int pages = 0;
    // There is no warm-up round here: if the first is slower because fonts load, that shows in the
    // worst time and hardly in the median.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        // The clock covers the whole job, from building the rows to the finished bytes. Each round
        // replaces the last one's bytes, so a single copy is left for the file.
        bytes = run(salesReport(rows, &pages));
        // Seconds, not milliseconds as in the other benchmarks; the unit handed to the check at
        // the end has to match.
        times.push_back(timer.nsecsElapsed() / 1e9);
    }
    // Sorting puts the best time at index 0, the median at 2 and the worst at 4, which holds only
    // for exactly five rounds.
    std::sort(times.begin(), times.end());
    std::printf("%d rows, %d pages, %.1f KB: median %.2f s (best %.2f s, worst %.2f s)\n", rows, pages,
                bytes.size() / 1024.0, times[2], times[0], times[4]);
    // Written after the last round, so the disk has no part in the times.
    if (!out.isEmpty()) {
        QFile file(out);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    // Measured 0.16-0.25 s for 100 pages: the limit keeps that, with room for a busy machine,
    // and grows with the pages past 100.
    Bench::check("list report, median", times[2], 0.5 * std::max(1.0, pages / 100.0), "s");
    return Bench::verdict();
}
