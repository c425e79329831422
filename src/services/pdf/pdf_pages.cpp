/*
 * Cuts a PDF down to chosen pages in memory with qpdf: it opens the bytes, checks the page
 * numbers, removes the other pages and writes what remains to a new buffer.
 */
#include "services/pdf/pdf_pages.h"

#include "models/app_exception.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>

QByteArray Pdf::keepPages(const QByteArray &pdf, const QList<int> &pages)
{
    const QString unreadable = QStringLiteral("تعذر قراءة المستند للطباعة");
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        // qpdf reads from these bytes without copying them, so `pdf` must outlive `document`.
        document.processMemoryFile("document", pdf.constData(), size_t(pdf.size()));
        QPDFPageDocumentHelper helper(document);
        const std::vector<QPDFPageObjectHelper> all = helper.getAllPages();
        for (int page : pages)
            if (page < 1 || page > int(all.size())) throw AppException(unreadable);
        // The binary search needs `pages` ascending; out of order, a wanted page could be removed.
        // With 5 pages and {2, 4}, pages 5, 3 and 1 go.
        for (int page = int(all.size()); page >= 1; --page)
            if (!std::binary_search(pages.begin(), pages.end(), page)) helper.removePage(all[size_t(page - 1)]);
        // Only what the kept pages reach is written.
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (const AppException &) {
        // Passes the page-range error on unchanged; errors from qpdf become the same message
        // below.
        throw;
    } catch (const std::exception &) {
        throw AppException(unreadable);
    }
}
