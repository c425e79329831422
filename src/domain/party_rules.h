#pragma once
// Rules of the client and supplier registers: the empty name that cannot be saved, and how
// a party's contact cells read on screen and on paper. (The same-kind duplicate-name rule
// is RecordRules::validateClient, which the store asks before every save.)
#include "models/publishing_client_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Parties {

// A form cannot be saved while the company name has no characters at all (blanks count).
inline bool canSave(const QString &companyName)
{
    return !companyName.isEmpty();
}

// An optional text as a cell shows it: "-" when absent, an empty text stays empty.
inline QString orDash(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("-");
}

// The six cells of a party in the contact report, in the order of its columns: company,
// manager, address, landline, first and second mobile (each followed by " (واتساب)" when
// its WhatsApp flag is set).
QStringList contactReportCells(const PublishingClient &party);

} // namespace Parties
