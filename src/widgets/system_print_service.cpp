#include "widgets/system_print_service.h"

#include "models/app_exception.h"
#include "platform/print/printer_list.h"
#include "platform/user_folders.h"
#include "services/pdf/pdf_pages.h"
#include "widgets/file_pickers.h"
#include "widgets/print_progress.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

namespace {
SystemPrintService::Dialog dialogStandIn;

// What the worker that draws the pages hands back.
struct RenderOutcome
{
    bool printed = false;
    std::exception_ptr failure;
};

// The printer's paper for a PDF page of this size; the page is drawn from the paper's corner,
// since the document carries its own margins.
void usePaperOf(QPrinter &printer, const QSizeF &points)
{
    const bool landscape = points.width() > points.height();
    printer.setFullPage(true);
    printer.setPageSize(
        QPageSize(landscape ? points.transposed() : points, QPageSize::Point, QString(), QPageSize::FuzzyMatch));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// The printer for the dialog, set to the document's own paper, and the document's page count
// (0 when the bytes are no readable PDF). Made off the interface thread: with printers
// discovered on the network each reading of the print system's printer list waits a quarter
// of a second or more. The list read here also answers the printer's and the dialog's own
// readings.
struct PreparedPrint
{
    std::shared_ptr<QPrinter> printer;
    int pageCount = 0;
};

PreparedPrint preparePrint(const QByteArray &bytes, const QString &jobName)
{
    PrinterList::refresh();
    PreparedPrint prepared;
    prepared.printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    prepared.printer->setDocName(jobName);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() == QPdfDocument::Status::Ready) prepared.pageCount = document.pageCount();
    if (prepared.pageCount > 0) usePaperOf(*prepared.printer, document.pagePointSize(0));
    return prepared;
}

// Keeps a dialog and its frame within the screen's available area whenever it shows or grows:
// Qt's print dialog doubles its height when its options are opened, and ran below a 768-pixel
// screen with its print and cancel buttons.
class ScreenKeeper : public QObject
{
public:
    explicit ScreenKeeper(QWidget *dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && (event->type() == QEvent::Show || event->type() == QEvent::Resize) && !m_queued) {
            // Once the dialog has settled: a resize from within its own event would be undone.
            m_queued = true;
            QTimer::singleShot(0, this, [this] {
                m_queued = false;
                keep();
            });
        }
        return false;
    }

private:
    void keep()
    {
        if (!m_dialog->isVisible()) return;
        const QWidget *main = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
        QScreen *screen = m_dialog->screen();
        if (!screen) return;
        const QRect client = m_dialog->geometry();
        QRect framed = m_dialog->frameGeometry();
        // Before the window manager has framed the dialog, the main window's frame tells what
        // it will take (nothing where there is no window manager).
        if (framed == client && main && main->isVisible()) {
            const QRect mainClient = main->geometry();
            const QRect mainFrame = main->frameGeometry();
            framed = client.marginsAdded(
                QMargins(mainClient.left() - mainFrame.left(), mainClient.top() - mainFrame.top(),
                         mainFrame.right() - mainClient.right(), mainFrame.bottom() - mainClient.bottom()));
        }
        const QMargins frame(client.left() - framed.left(), client.top() - framed.top(),
                             framed.right() - client.right(), framed.bottom() - client.bottom());
        const QRect kept =
            SystemPrintService::keptOnScreen(client, frame, screen->availableGeometry(), m_dialog->minimumSize());
        if (kept != client) m_dialog->setGeometry(kept);
    }

    QWidget *m_dialog;
    bool m_queued = false;
};
}

void SystemPrintService::install()
{
    static SystemPrintService system;
    PrintService::setSystem(&system);
}

void SystemPrintService::setDialog(Dialog dialog)
{
    dialogStandIn = std::move(dialog);
}

QList<int> SystemPrintService::chosenPages(const QPrinter &printer, int pageCount)
{
    // The dialog clears the ranges when "all pages" is chosen.
    const QPageRanges ranges = printer.pageRanges();
    QList<int> pages;
    for (int page = 1; page <= pageCount; ++page)
        if (ranges.isEmpty() || ranges.contains(page)) pages.append(page);
    return pages;
}

QString SystemPrintService::rangeText(const QList<int> &pages)
{
    QStringList parts;
    for (qsizetype i = 0; i < pages.size();) {
        qsizetype last = i;
        while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1)
            ++last;
        parts.append(last == i ? QString::number(pages[i])
                               : QString::number(pages[i]) + QLatin1Char('-') + QString::number(pages[last]));
        i = last + 1;
    }
    return parts.join(QLatin1Char(','));
}

PrintSystem::Job SystemPrintService::jobFor(const QPrinter &printer, const QString &queue, const QList<int> &pages,
                                            int pageCount)
{
    PrintSystem::Job job;
    job.printer = queue;
    job.title = printer.docName();
    job.copies = std::max(1, printer.copyCount());
    job.collate = printer.collateCopies();
    if (!pages.isEmpty() && pages.size() < pageCount) job.pageRanges = rangeText(pages);
    job.sides = sidesFor(printer.duplex(), printer.pageLayout().orientation());
    // The paper the dialog shows, the document's own unless the user chose another.
    job.media = printer.pageLayout().pageSize().key();
    return job;
}

QString SystemPrintService::sidesFor(QPrinter::DuplexMode duplex, QPageLayout::Orientation orientation)
{
    switch (duplex) {
    case QPrinter::DuplexNone: return QStringLiteral("one-sided");
    case QPrinter::DuplexAuto:
        // As Qt's own CUPS printing does: the long edge of the page as it is read.
        return orientation == QPageLayout::Landscape ? QStringLiteral("two-sided-short-edge")
                                                     : QStringLiteral("two-sided-long-edge");
    case QPrinter::DuplexLongSide: return QStringLiteral("two-sided-long-edge");
    case QPrinter::DuplexShortSide: return QStringLiteral("two-sided-short-edge");
    }
    return QString();
}

bool SystemPrintService::renderToPrinter(const QByteArray &bytes, QPrinter &printer,
                                         const std::function<bool(int, int)> &pageStarts, const QList<int> &pages)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw AppException(QStringLiteral("تعذر قراءة المستند للطباعة"));
    QList<int> printed;
    for (int page = 1; page <= document.pageCount(); ++page)
        if (pages.isEmpty() || pages.contains(page)) printed.append(page - 1);
    if (printed.isEmpty()) throw AppException(QStringLiteral("تعذر قراءة المستند للطباعة"));

    const int dpi = std::min(printer.resolution(), maxRenderDpi);
    QPainter painter;
    for (qsizetype i = 0; i < printed.size(); ++i) {
        if (pageStarts && !pageStarts(int(i) + 1, int(printed.size()))) {
            if (painter.isActive()) {
                printer.abort();
                painter.end();
            }
            return false;
        }
        const int page = printed[i];
        const QSizeF points = document.pagePointSize(page);
        usePaperOf(printer, points);
        if (i == 0) {
            if (!painter.begin(&printer)) throw AppException(QStringLiteral("تعذر بدء الطباعة"));
        } else if (!printer.newPage()) {
            throw AppException(QStringLiteral("تعذر متابعة الطباعة"));
        }
        // The page at the print resolution, shrunk if needed to the printable area; the
        // painter's unit is the printer's device pixel.
        const QRectF area = printer.paperRect(QPrinter::DevicePixel);
        const QSizeF full = points * (printer.resolution() / 72.0);
        const QSizeF target = full.width() > area.width() || full.height() > area.height()
                                  ? full.scaled(area.size(), Qt::KeepAspectRatio)
                                  : full;
        QSize pixels = (target * (double(dpi) / printer.resolution())).toSize();
        // A tall page (a long receipt) is rendered at a lower resolution: an image taller than
        // the printer's image encoding (JPEG) holds, 65,535 pixels a side, prints blank, and
        // the PDF renderer drops glyphs drawn more than about 60,000 pixels down one image.
        if (pixels.height() > maxImagePixels)
            pixels = pixels.scaled(pixels.width(), maxImagePixels, Qt::KeepAspectRatio);
        const QImage image = document.render(page, pixels.expandedTo(QSize(1, 1)));
        painter.drawImage(QRectF(QPointF(0, 0), target), image);
    }
    painter.end();
    return true;
}

QCoro::Task<bool> SystemPrintService::renderInBackground(QByteArray bytes, QPrinter &printer, QList<int> pages,
                                                         PrintProgress &progress)
{
    auto stop = std::make_shared<std::atomic_bool>(false);
    progress.onCancel([stop] { *stop = true; });
    if (!pages.isEmpty()) progress.printing(1, int(pages.size()));
    // The worker's page counts reach the card through this object, on the interface thread;
    // calls still queued when the print is over go with it.
    QObject relay;
    PrintProgress *card = &progress;
    std::function<RenderOutcome()> work = [bytes, &printer, pages, stop, &relay, card]() {
        RenderOutcome outcome;
        try {
            const auto pageStarts = [stop, &relay, card](int page, int count) {
                if (*stop) return false;
                QMetaObject::invokeMethod(
                    &relay, [card, page, count] { card->printing(page, count); }, Qt::QueuedConnection);
                return true;
            };
            outcome.printed = renderToPrinter(bytes, printer, pageStarts, pages);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    };
    QFuture<RenderOutcome> running = QtConcurrent::run(std::move(work));
    const RenderOutcome outcome = co_await running;
    progress.onCancel({});
    progress.hide();
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return outcome.printed;
}

QString SystemPrintService::suggestedPath(const QString &fileName)
{
    QString folder = UserFolders::documents();
    if (folder.isEmpty()) folder = QDir::homePath();
    // Only a name: the dialog starts in the Documents folder whatever the caller passed.
    return QDir(folder).filePath(QFileInfo(fileName).fileName());
}

void SystemPrintService::writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("تعذر حفظ الملف: ") + file.errorString());
}

QCoro::Task<bool> SystemPrintService::printPdf(QByteArray bytes, QString jobName)
{
    // The dialog takes seconds to find the printers: the user sees that the program is
    // working meanwhile.
    const QPointer<QWidget> over = QApplication::activeWindow();
    PrintProgress progress(over);
    progress.preparing();
    std::function<PreparedPrint()> prepare = [bytes, jobName] { return preparePrint(bytes, jobName); };
    QFuture<PreparedPrint> preparing = QtConcurrent::run(std::move(prepare));
    const PreparedPrint prepared = co_await preparing;
    QPrinter &printer = *prepared.printer;
    const int pageCount = prepared.pageCount;
    if (pageCount < 1) throw AppException(QStringLiteral("تعذر قراءة المستند للطباعة"));
    bool accepted = false;
    QString queue;
    if (dialogStandIn) {
        queue = printer.printerName();
        accepted = dialogStandIn(printer, queue);
        progress.hide();
    } else {
        // Building the dialog reads the printer list twice more, answered from the one just read.
        QPrintDialog dialog(&printer, over);
        dialog.setWindowTitle(QStringLiteral("طباعة"));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setMinMax(1, pageCount);
        new ScreenKeeper(&dialog);
        progress.hide();
        accepted = dialog.exec() == QDialog::Accepted;
        queue = printer.printerName();
    }
    if (!accepted) co_return false;
    const QList<int> pages = chosenPages(printer, pageCount);
    if (pages.isEmpty()) throw AppException(QStringLiteral("لا توجد في المستند صفحات من النطاق المختار"));
    const bool everyPage = pages.size() == pageCount;

    // Printed to a file: the document itself, searchable and sharp, in an instant.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        writeFile(printer.outputFileName(), everyPage ? bytes : Pdf::keepPages(bytes, pages));
        co_return true;
    }
    // A printer of a print system that takes PDF files: the file goes to its queue, which
    // prints the chosen pages and copies.
    PrintSystem &system = PrintSystem::instance();
    if (!queue.isEmpty() && system.takesPdf(queue)) {
        progress.sending();
        QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("publishing-print-XXXXXX.pdf")));
        if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
            throw AppException(QStringLiteral("تعذر بدء الطباعة"));
        file.close();
        const QString path = file.fileName();
        const PrintSystem::Job job = jobFor(printer, queue, pages, pageCount);
        co_await system.submitPdf(path, job);
        co_return true;
    }
    // Any other printer: the pages drawn for it off the interface thread into a file of its
    // own, which goes to the queue only once every page is drawn. Drawn onto the printer
    // itself, a cancel still sent the pages drawn so far: its print engine cannot abort.
    if (queue.isEmpty()) throw AppException(QStringLiteral("تعذر بدء الطباعة"));
    PrintSystem::Job job = jobFor(printer, queue, pages, pageCount);
    job.pageRanges.clear(); // the drawn file holds the chosen pages only
    QTemporaryDir spool(QDir(QDir::tempPath()).filePath(QStringLiteral("publishing-print-XXXXXX")));
    if (!spool.isValid()) throw AppException(QStringLiteral("تعذر بدء الطباعة"));
    const QString drawn = spool.filePath(QStringLiteral("drawn.pdf"));
    const int resolution = printer.resolution();
    printer.setOutputFileName(drawn);
    printer.setResolution(resolution);
    const bool printed = co_await renderInBackground(bytes, printer, pages, progress);
    if (!printed) co_return false;
    progress.sending();
    co_await system.submitDrawn(drawn, job);
    co_return true;
}

QRect SystemPrintService::keptOnScreen(const QRect &client, const QMargins &frame, const QRect &available,
                                       const QSize &minimum)
{
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = (available.size() - decoration).expandedTo(minimum);
    QRect outer(client.topLeft() - QPoint(frame.left(), frame.top()), client.size().boundedTo(room) + decoration);
    // Back over the right and bottom edges first, so that the top left wins when it cannot all
    // fit.
    if (outer.right() > available.right()) outer.moveRight(available.right());
    if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
    if (outer.left() < available.left()) outer.moveLeft(available.left());
    if (outer.top() < available.top()) outer.moveTop(available.top());
    return outer.marginsRemoved(frame);
}

QCoro::Task<bool> SystemPrintService::sharePdf(QByteArray bytes, QString fileName)
{
    const QString picked =
        FilePickers::saveFile(QApplication::activeWindow(), QStringLiteral("حفظ الملف"), suggestedPath(fileName),
                              QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (picked.isEmpty()) co_return false;
    const QString path = withPdfExtension(picked);
    if (path.isEmpty()) co_return false;
    writeFile(path, bytes);
    co_return true;
}

QString SystemPrintService::withPdfExtension(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return path;
    return path + QStringLiteral(".pdf");
}
