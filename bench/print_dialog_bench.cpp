// The wait for the print dialog: from a print's start to the dialog on the screen, and the
// longest time the window did not answer meanwhile (a 2 ms timer on the interface thread
// that did not run), with the printer list kept (PUBLISHING_KEEP_PRINTER_LIST unset) and
// turned off, alternated. Against this machine's print system; without printers there is
// nothing to measure. One reading of the printer list is timed on its own.
// Then the same wait at Qt's level alone, the list turned off: one printer and one dialog kept
// for the run, each print's settings put back through QPrinter, and what a second print's
// dialog gives once the first one chose three copies.
//   print_dialog_bench [runs]
#include "bench_checks.h"
#include "platform/print/printer_list.h"
#include "widgets/system_print_service.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPageRanges>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QByteArray a4Pages(int count, QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(orientation);
    QPainter painter(&writer);
    for (int page = 1; page <= count; ++page) {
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

// Times from now to the print dialog on the screen, the window's longest pause meanwhile and
// the list's readings, then answers the dialog with `answer` (true: accepted).
class DialogWatch
{
public:
    explicit DialogWatch(std::function<bool(QPrintDialog *)> answer = {}) : m_answer(std::move(answer))
    {
        m_clock.start();
        m_tick.start();
        m_readsBefore = PrinterList::reads();
        m_beat.setInterval(2);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            m_run.longestPauseMs = std::max(m_run.longestPauseMs, m_tick.nsecsElapsed() / 1e6);
            m_tick.restart();
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || m_run.toDialogMs >= 0) return;
            m_run.toDialogMs = m_clock.nsecsElapsed() / 1e6;
            m_run.reads = PrinterList::reads() - m_readsBefore;
            m_beat.stop();
            if (m_answer && m_answer(dialog))
                dialog->accept();
            else
                dialog->reject();
        });
        m_beat.start();
    }
    const Run &run() const { return m_run; }

private:
    std::function<bool(QPrintDialog *)> m_answer;
    QElapsedTimer m_clock, m_tick;
    QTimer m_beat;
    int m_readsBefore = 0;
    Run m_run;
};

Run printOnce(const QByteArray &pdf)
{
    DialogWatch watch;
    SystemPrintService system;
    QEventLoop loop;
    auto printing = [&]() -> QCoro::Task<void> {
        co_await system.printPdf(pdf, QStringLiteral("bench"));
        loop.quit();
    };
    printing();
    loop.exec();
    return watch.run();
}

// The print at Qt's level alone: one printer (made on a worker thread) and one dialog (built at
// the first print) kept for the run; before each showing the printer is given back one copy,
// collated, every page, one side and the document's paper.
class KeptDialog
{
public:
    explicit KeptDialog(QWidget *window) : m_window(window) {}

    Run print(const QByteArray &pdf, std::function<bool(QPrintDialog *)> answer)
    {
        DialogWatch watch(std::move(answer));
        const bool first = !m_printer;
        QFuture<std::pair<std::shared_ptr<QPrinter>, QSizeF>> preparing = QtConcurrent::run([pdf, first] {
            std::shared_ptr<QPrinter> printer;
            if (first) printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
            QBuffer buffer;
            buffer.setData(pdf);
            buffer.open(QIODevice::ReadOnly);
            QPdfDocument document;
            document.load(&buffer);
            return std::pair{printer, document.pagePointSize(0)};
        });
        while (!preparing.isFinished())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const auto [made, points] = preparing.result();
        if (first) m_printer = made;
        m_printer->setCopyCount(1);
        m_printer->setCollateCopies(true);
        m_printer->setPrintRange(QPrinter::AllPages);
        m_printer->setPageRanges(QPageRanges());
        m_printer->setDuplex(QPrinter::DuplexNone);
        const bool landscape = points.width() > points.height();
        m_printer->setFullPage(true);
        m_printer->setPageSize(
            QPageSize(landscape ? points.transposed() : points, QPageSize::Point, QString(), QPageSize::FuzzyMatch));
        m_printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (!m_dialog) {
            m_dialog = std::make_unique<QPrintDialog>(m_printer.get(), m_window);
            m_dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
        }
        m_dialog->exec();
        return watch.run();
    }
    const QPrinter &printer() const { return *m_printer; }

private:
    QWidget *m_window;
    std::shared_ptr<QPrinter> m_printer;
    std::unique_ptr<QPrintDialog> m_dialog;
};

QString paperOf(const QPrinter &printer)
{
    const QSizeF mm = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    return QStringLiteral("%1x%2 mm").arg(qRound(mm.width())).arg(qRound(mm.height()));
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
    const QByteArray pdf = a4Pages(8);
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

    // Qt's level alone: the list off, one dialog kept. Its first print builds the dialog on
    // the interface thread; the second, a landscape report, is accepted as shown after the first
    // chose three copies.
    qputenv("PUBLISHING_KEEP_PRINTER_LIST", "0");
    KeptDialog kept(&window);
    std::vector<double> laterToDialog, laterPause;
    for (int i = 0; i < std::max(runs, 2); ++i) {
        const bool chooser = i == 0, report = i == 1;
        const Run run =
            kept.print(report ? a4Pages(2, QPageLayout::Landscape) : pdf, [chooser, report](QPrintDialog *dialog) {
                if (chooser)
                    if (auto *copies = dialog->findChild<QSpinBox *>(QStringLiteral("copies"))) copies->setValue(3);
                return chooser || report;
            });
        std::printf(
            "one dialog for the run, print %d: to the dialog %7.1f ms, longest pause %7.1f ms, list read %d times\n",
            i + 1, run.toDialogMs, run.longestPauseMs, run.reads);
        if (i > 0) {
            laterToDialog.push_back(run.toDialogMs);
            laterPause.push_back(run.longestPauseMs);
        }
        if (report)
            std::printf("  the landscape report, given back 1 copy and 297x210 mm, accepted as shown: %d copies, %s\n",
                        kept.printer().copyCount(), qPrintable(paperOf(kept.printer())));
    }
    std::printf(
        "one dialog for the run, prints after the first: to the dialog median %.1f ms, longest pause median %.1f ms\n",
        Bench::median(laterToDialog), Bench::median(laterPause));
    return Bench::verdict();
}
