// Timings of the commercial documents and spreadsheets: a one-page A4 invoice, a 1,000-row
// list report, writing a 5,000-line export and reading a 5,000-row import. Median of five
// rounds after one warm-up (fonts register on first use). Run by hand.
#include "bench_support.h"
#include "platform/user_folders.h"
#include "services/reports/document_pdfs.h"
#include "services/reports/list_reports.h"
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Drives a coroutine to its end from ordinary code and returns its value. The optional doubles as
// the "finished" flag, so T needs no default value, and the loop ends only once the task has
// produced a result.
template <typename T>
T run(QCoro::Task<T> task)
{
    // Every generator and writer finishes without waiting on anything.
    std::optional<T> result;
    // The task comes in by value so that it moves into the coroutine's own frame. The lambda has a
    // name because its capture of result lives in the lambda object, which has to outlast the
    // coroutine.
    auto drive = [&](QCoro::Task<T> t) -> QCoro::Task<void> { result = co_await std::move(t); };
    auto driver = drive(std::move(task));
    while (!result)
        QCoreApplication::processEvents();
    return *result;
}

// Runs the work six times and times the last five. Times of 12, 9, 30, 10 and 11 ms sort to 9, 10,
// 11, 12, 30 and give 11, so one slow round does not move the result.
double medianMs(const std::function<void()> &work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Index 2 is the middle of exactly five samples; it has to change with the loop count above.
    return times[2];
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    UserFolders::setOverride(dir.path(), dir.path());

    PublishingSalesInvoice invoice;
    invoice.number = 1;
    invoice.date = "2024-03-05 10:00";
    invoice.total = invoice.netTotal = 1000;
    for (int i = 0; i < 15; ++i) {
        PublishingSaleItem line;
        line.bookName = QStringLiteral("كتاب تجريبي رقم %1").arg(i);
        line.quantity = 2;
        line.price = line.total = 50;
        invoice.items.append(line);
    }
    Bench::check("A4 invoice, 15 lines", medianMs([&] {
                     run(DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), invoice,
                                                                    invoice.items, QStringLiteral("فاتورة مبيعات")));
                 }),
                 50);

    QList<PublishingSalesInvoice> invoices;
    for (int i = 0; i < 1000; ++i) {
        PublishingSalesInvoice d;
        d.number = i;
        d.date = "2024-03-05 10:00";
        d.partyName = QStringLiteral("مكتبة رقم %1").arg(i);
        d.netTotal = 100 + i;
        invoices.append(d);
    }
    Bench::check("sales report, 1,000 rows",
                 medianMs([&] { run(ListReports::generatePublishingSalesReport(std::nullopt, invoices)); }), 500);

    // A copy, so clearing its items leaves the 15 lines of the first invoice in place to be
    // repeated here.
    PublishingSalesInvoice big = invoice;
    big.items.clear();
    for (int i = 0; i < 5000; ++i)
        big.items.append(invoice.items.first());
    Bench::check("export, 5,000 lines", medianMs([&] {
                     run(ExcelService::exportSingleInvoiceToExcel(QStringLiteral("العميل"), big,
                                                                  QStringLiteral("فاتورة مبيعات")));
                 }),
                 1000);

    Xlsx::Writer writer;
    writer.addSheet(QStringLiteral("BooksTemplate"));
    // Rows 0 to 5000 are one more than the 5,000 in the label, which leaves room for a heading
    // row.
    for (int r = 0; r < 5001; ++r)
        for (int c = 0; c < 10; ++c) {
            if (c == 5 || c == 9)
                writer.number(r, c, r + c);
            else
                writer.text(r, c, QStringLiteral("نص %1").arg(r));
        }
    // The workbook is encoded and saved once, outside the timed work, so only the reading is
    // measured.
    const QString path = Xlsx::saveToDownloads(QStringLiteral("books.xlsx"), writer.encode());
    Bench::check("book import read, 5,000 rows", medianMs([&] { run(ExcelService::parseBookExcel(path)); }), 300);
    return Bench::verdict();
}
