// The four list reports of commercial documents: header, one table row per document, the
// total line. Rows and total come from DocumentListReport; this file only lays them out.
#include "services/reports/list_reports.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"

#include "domain/document_list_report.h"

using namespace Pdf;
using ReportBlocks::Fonts;

namespace {

QCoro::Task<QByteArray> listReport(DocumentListReport::Report report)
{
    const Fonts fonts = Fonts::load();
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    // A list of every document runs to thousands of pages: drawn off the interface thread.
    std::function<QByteArray()> draw = [fonts, identity, report = std::move(report)]() {
        const std::optional<QImage> &mark = identity.mark;
        const ElementPtr header = ReportBlocks::listReportHeader(fonts, identity, report.title, report.subtitle);

        Document document(ReportKit::reportPage());
        document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, mark); });
        document.add(header);
        document.add(ReportBlocks::listTable(fonts, report.columns, report.rows, report.smallTitleRow ? 10 : 12));
        document.add(vgap(20));
        document.add(text(report.totalLine, {fonts.bold, 14, QColor(QRgb(report.totalColour)), TextAlign::End}));
        return document.save();
    };
    co_return co_await ReportKit::drawn(std::move(draw));
}

} // namespace

QCoro::Task<QByteArray> ListReports::generatePublishingSalesReport(std::optional<QString> currency,
                                                                   QList<PublishingSalesInvoice> invoices)
{
    return listReport(DocumentListReport::sales(currency, invoices));
}

QCoro::Task<QByteArray> ListReports::generatePublishingSalesReturnsReport(QList<PublishingSalesReturn> returns)
{
    return listReport(DocumentListReport::salesReturns(returns));
}

QCoro::Task<QByteArray> ListReports::generatePublishingPurchaseReport(QList<PublishingPurchaseInvoice> invoices)
{
    return listReport(DocumentListReport::purchases(invoices));
}

QCoro::Task<QByteArray> ListReports::generatePublishingPurchaseReturnsReport(QList<PublishingPurchaseReturn> returns)
{
    return listReport(DocumentListReport::purchaseReturns(returns));
}
