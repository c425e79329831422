#include "widgets/system_print_service.h"

#include "models/app_exception.h"
#include "platform/user_folders.h"
#include "widgets/file_pickers.h"
#include "widgets/print_progress.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

namespace {
SystemPrintService::Dialog dialogStandIn;

// The printer's paper for a PDF page of this size; the page is drawn from the paper's corner,
// since the document carries its own margins.
void usePaperOf(QPrinter &printer, const QSizeF &points)
{
    const bool landscape = points.width() > points.height();
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(landscape ? points.transposed() : points, QPageSize::Point, QString(),
                                  QPageSize::FuzzyMatch));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}
}

void SystemPrintService::install()
{
    static SystemPrintService system;
    PrintService::setSystem(&system);
}

void SystemPrintService::setDialog(Dialog dialog) { dialogStandIn = std::move(dialog); }

void SystemPrintService::renderToPrinter(const QByteArray &bytes, QPrinter &printer,
                                         const std::function<void(int, int)> &pageStarts)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw AppException(QStringLiteral("تعذر قراءة المستند للطباعة"));

    const int dpi = std::min(printer.resolution(), maxRenderDpi);
    QPainter painter;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (pageStarts) pageStarts(page + 1, document.pageCount());
        const QSizeF points = document.pagePointSize(page);
        usePaperOf(printer, points);
        if (page == 0) {
            if (!painter.begin(&printer))
                throw AppException(QStringLiteral("تعذر بدء الطباعة"));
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
        if (pixels.height() > maxImagePixels) pixels = pixels.scaled(pixels.width(), maxImagePixels, Qt::KeepAspectRatio);
        const QImage image = document.render(page, pixels.expandedTo(QSize(1, 1)));
        painter.drawImage(QRectF(QPointF(0, 0), target), image);
    }
    painter.end();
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
    // The dialog takes seconds to find the printers, and each page seconds to render: the
    // user sees that the program is working meanwhile.
    PrintProgress progress(QApplication::activeWindow());
    progress.preparing();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    {
        // The dialog offers the document's own paper.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        if (document.status() == QPdfDocument::Status::Ready && document.pageCount() > 0)
            usePaperOf(printer, document.pagePointSize(0));
    }
    bool accepted = false;
    if (dialogStandIn) {
        accepted = dialogStandIn(printer);
        progress.hide();
    } else {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        dialog.setWindowTitle(QStringLiteral("طباعة"));
        progress.hide();
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted) co_return false;
    renderToPrinter(bytes, printer, [&progress](int page, int pages) { progress.printing(page, pages); });
    co_return true;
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
