/*
 * Formats a party's contact details for the report and turns spreadsheet rows into parties ready
 * to create. The import walks the rows once: each row adds either one message to the plan's errors
 * or one party to its entries, so a refused row does not stop the check of the rest. Ids come from
 * the caller's function and the same-kind name rule from RecordRules.
 */
#include "domain/party_rules.h"

#include "domain/record_rules.h"

#include <QSet>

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

ImportPlan planImport(const QList<QVariantMap> &rows, const QList<PublishingClient> &sameKind, bool isSupplier,
                      const IdFor &idFor)
{
    ImportPlan plan;
    QSet<QString> seen;
    const auto text = [](const QVariantMap &row, const char *key) { return row.value(QLatin1String(key)).toString(); };
    // A missing or null cell stays absent, which orDash shows as "-"; an empty text is kept as an
    // empty text.
    const auto optionalText = [](const QVariantMap &row, const char *key) -> std::optional<QString> {
        const QVariant v = row.value(QLatin1String(key));
        if (!v.isValid() || v.isNull()) return std::nullopt;
        return v.toString();
    };
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows.at(i);
        const QString n = QString::number(i + 2);
        const QString name = text(row, "companyName").trimmed();
        if (name.isEmpty()) {
            plan.errors << QStringLiteral("الصف ") + n + QStringLiteral(": اسم الشركة فارغ");
            continue;
        }
        const QString key = name.toLower();
        if (seen.contains(key)) {
            plan.errors << QStringLiteral("الصف ") + n + QStringLiteral(": اسم الشركة \"") + name
                               + QStringLiteral("\" مكرر داخل الملف");
            continue;
        }
        PublishingClient party;
        party.companyName = name;
        party.managerName = text(row, "managerName");
        party.address = optionalText(row, "address");
        party.landline = optionalText(row, "landline");
        party.mobile1 = text(row, "mobile1");
        party.isWhatsApp1 = row.value(QStringLiteral("isWhatsApp1")).toBool();
        party.mobile2 = optionalText(row, "mobile2");
        party.isWhatsApp2 = row.value(QStringLiteral("isWhatsApp2")).toBool();
        party.isSupplier = isSupplier;
        // Asked once every other field is filled, since idFor is handed the party as read, and
        // before validateClient, which needs the id.
        party.id = idFor(party);
        // A party stored under the row's own id is the row, saved by an earlier run.
        if (const auto refused = RecordRules::validateClient(name, isSupplier, sameKind, party.id)) {
            plan.errors << QStringLiteral("الصف ") + n + QStringLiteral(": ") + *refused;
            continue;
        }
        // Recorded only after every check has passed, so a refused row does not make a later row
        // of the same name a duplicate. The two appends go together: rows[k] is the number of
        // entries[k].
        seen.insert(key);
        plan.entries << party;
        plan.rows << i + 2;
    }
    return plan;
}

} // namespace Parties
