#include "domain/party_rules.h"

namespace Parties {

QStringList contactReportCells(const PublishingClient &party)
{
    const QString whatsApp = QStringLiteral(" (واتساب)");
    return {
        party.companyName,
        party.managerName,
        orDash(party.address),
        orDash(party.landline),
        party.mobile1 + (party.isWhatsApp1 ? whatsApp : QString()),
        orDash(party.mobile2) + (party.isWhatsApp2 ? whatsApp : QString()),
    };
}

} // namespace Parties
