// The wait for the print dialog: from a print's start to the dialog on the screen, and the
// longest time the window did not answer meanwhile (a 2 ms timer on the interface thread
// that did not run), with the printer list kept (PUBLISHING_KEEP_PRINTER_LIST unset) and
// turned off, alternated. Against this machine's print system; without printers there is
// nothing to measure. One reading of the printer list is timed on its own.
//   print_dialog_bench [runs]
#include "bench_checks.h"
#include "platform/print/printer_list.h"
#include "widgets/system_print_service.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <vector>

#include <QCoroTask>

namespace {

QByteArray eightPages()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int page = 1; page <= 8; ++page) {
        if (page > 1) writer.newPage();
        painter.drawText(QPointF(500, 500), QStringLiteral("صفحة %1").arg(page));
    }
    painter.end();
    return buffer.data();
}

struct Run
{
    double toDialogMs = -1;
    double longestPauseMs = 0;
    int reads = 0;
};

Run printOnce(const QByteArray &pdf)
{
    Run run;
    QElapsedTimer clock, tick;
    clock.start();
    tick.start();
    const int readsBefore = PrinterList::reads();
    QTimer beat;
    beat.setInterval(2);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        run.longestPauseMs = std::max(run.longestPauseMs, tick.nsecsElapsed() / 1e6);
        tick.restart();
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && run.toDialogMs < 0) {
            run.toDialogMs = clock.nsecsElapsed() / 1e6;
            run.reads = PrinterList::reads() - readsBefore;
            beat.stop();
            dialog->reject();
        }
    });
    beat.start();
    SystemPrintService system;
    QEventLoop loop;
    auto printing = [&]() -> QCoro::Task<void> {
        co_await system.printPdf(pdf, QStringLiteral("bench"));
        loop.quit();
    };
    printing();
    loop.exec();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    qputenv("PUBLISHING_KEEP_PRINTER_LIST", "0");
    QElapsedTimer reading;
    reading.start();
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    const double readingMs = reading.nsecsElapsed() / 1e6;
    std::printf("printers: %lld (%s), one reading of the list %.1f ms\n", qlonglong(printers.size()),
                qPrintable(printers.join(QStringLiteral(", "))), readingMs);
    if (printers.isEmpty()) {
        std::printf("no printer on this machine: nothing to measure\n");
        return 0;
    }

    QWidget window;
    window.resize(800, 600);
    window.show();
    const QByteArray pdf = eightPages();
    std::vector<double> keptToDialog, keptPause, offToDialog, offPause;
    for (int i = 0; i < runs; ++i) {
        for (const bool kept : {true, false}) {
            if (kept)
                qunsetenv("PUBLISHING_KEEP_PRINTER_LIST");
            else
                qputenv("PUBLISHING_KEEP_PRINTER_LIST", "0");
            const Run run = printOnce(pdf);
            std::printf("%-4s to the dialog %7.1f ms, longest pause %7.1f ms, list read %d times\n",
                        kept ? "kept" : "off", run.toDialogMs, run.longestPauseMs, run.reads);
            (kept ? keptToDialog : offToDialog).push_back(run.toDialogMs);
            (kept ? keptPause : offPause).push_back(run.longestPauseMs);
        }
    }
    std::printf("turned off (PUBLISHING_KEEP_PRINTER_LIST=0): to the dialog median %.1f ms, longest pause median "
                "%.1f ms\n",
                Bench::median(offToDialog), Bench::median(offPause));
    Bench::report("kept: from the print to its dialog", keptToDialog, 500);
    Bench::report("kept: longest pause of the window meanwhile", keptPause, 100);
    return Bench::verdict();
}
