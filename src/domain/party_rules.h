#pragma once
// Rules of the client and supplier registers: the empty name that cannot be saved, and how
// a party's contact cells read on screen and on paper. (The same-kind duplicate-name rule
// is RecordRules::validateClient, which the store asks before every save.)
#include "models/publishing_client_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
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

// The check of a party spreadsheet before anything is sent. Row n is the row's place in the
// reader's list plus 2. A row is refused for an empty trimmed name ("الصف n: اسم الشركة
// فارغ"), a name met earlier in the file (trimmed, lower case), or a name the same list
// already holds; only names that passed enter the file's names. When `errors` is empty,
// `entries` are the parties to create, in row order, with `rows` their row numbers.
// `idFor` gives each row's party its id (given the party as read, id empty); a party of the
// list under that same id is the row itself, saved by an earlier run of the same import.
struct ImportPlan
{
    QStringList errors;
    QList<PublishingClient> entries;
    QList<int> rows;
};
using IdFor = std::function<QString(const PublishingClient &party)>;
ImportPlan planImport(const QList<QVariantMap> &rows, const QList<PublishingClient> &sameKind, bool isSupplier,
                      const IdFor &idFor);

} // namespace Parties
