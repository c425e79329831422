// The contact list of the client and supplier registers: the list-report header, then one
// table row per party in the order given. The cells are the register's own
// (Parties::contactReportCells); nothing is summed.
#include "services/reports/list_reports.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"

#include "domain/party_rules.h"

using namespace Pdf;
using ReportBlocks::Fonts;

QCoro::Task<QByteArray> ListReports::generatePublishingClientsReport(QList<PublishingClient> clients, QString title)
{
    const Fonts fonts = Fonts::load();
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    const std::optional<QImage> &mark = identity.mark;
    const ElementPtr header =
        ReportBlocks::listReportHeader(fonts, identity, title, QStringLiteral("بيانات الاتصال والعناوين"));

    QList<QStringList> rows;
    rows.reserve(clients.size());
    for (const PublishingClient &party : std::as_const(clients))
        rows.append(Parties::contactReportCells(party));
    // Columns from the left edge: the table does not follow the page's direction.
    const QStringList columns{QStringLiteral("اسم الشركة"),  QStringLiteral("المدير"),   QStringLiteral("العنوان"),
                              QStringLiteral("تليفون أرضي"), QStringLiteral("موبايل 1"), QStringLiteral("موبايل 2")};

    Document document(ReportKit::landscapeReportPage());
    document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, mark); });
    document.add(header);
    document.add(ReportBlocks::listTable(fonts, columns, rows, 12));
    co_return document.save();
}
