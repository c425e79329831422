#pragma once
// One posting on the bank account's statement, as the server's journal reports it. Texts
// that are absent or null read as empty, amounts as 0; a value of the wrong kind fails the
// row (and so the whole statement), so a damaged answer never shows as a wrong balance.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct BankStatementRow
{
    QString date; // "yyyy-MM-dd ..." as stored
    QString referenceType; // code of the posting's source; empty for a direct movement
    QString referenceId; // the source record; "bank_..." for a direct movement
    QString entryLabel;
    QString memo;
    QString statement;
    QString accountIdentity; // "client", "supplier", "misc" or "expense"
    QString offsetAccountName;
    QString clientName;
    std::optional<QString> clientId; // the party of the posting, when it names one
    double debit = 0; // into the bank, in pounds
    double credit = 0; // out of the bank, in pounds
    std::optional<QString> currencyName; // none means pounds
    std::optional<double> currencyAmount;

    // "referenceid" is read before "referenceId" and may be a text or a number.
    static BankStatementRow fromMap(const QJsonObject &map);
    static BankStatementRow fromRecord(const JsonRead::Record &record);

    // Entered on the bank screen, so editable and deletable there.
    bool isDirectMovement() const { return referenceId.startsWith(QLatin1String("bank_")); }

    bool operator==(const BankStatementRow &) const = default;
};
