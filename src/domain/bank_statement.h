#pragma once
// Figures and rules over the bank account's statement rows: the balance, the operation
// kinds, the filters, the totals, the party colour and what the movement dialog saves.
#include "domain/list_filters.h"
#include "models/accounting_models.h"
#include "models/bank_statement_row.h"
#include "models/publishing_client_model.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTime>
#include <optional>

namespace BankStatement {

// The balance of the rows: the sum of each row's debit less its credit.
double bankBalance(const QList<BankStatementRow> &rows);

// The label of an operation code as the screen shows it; the code itself when unknown and
// "غير معروف" when there is none.
QString typeLabel(const QString &code);
// The same as the printed statement words it.
QString printedTypeLabel(const QString &code);
enum class TypeColour { Orange, Red, Purple, Blue, Pink, Teal, Green, DeepOrange, BlueGrey };
TypeColour typeColour(const QString &code);

enum class PartyTone { Supplier, Client, General };
// The party column's text follows the party kind alone; its colour a wider test.
QString partyText(const BankStatementRow &row);
PartyTone partyTone(const BankStatementRow &row);

// The statement column: the statement, else the memo, else the entry's label.
QString statementText(const BankStatementRow &row);
// The account column: the other account's name, or "غير محدد".
QString accountText(const BankStatementRow &row);
// A deposit or withdrawal cell: the pounds amount, for a foreign posting after its currency
// amount and name ("10 USD (480 ج.م)"); "-" when the side is empty.
QString depositText(const BankStatementRow &row);
QString withdrawalText(const BankStatementRow &row);

struct Filter
{
    Filters::DateRange period{};
    std::optional<QString> clientId{};
    std::optional<QString> supplierId{};
    std::optional<QString> currency{}; // none or "الكل": every currency
};

// The party test. A posting that names its party (the server sends its id and current name)
// passes only when that party is the chosen one, by id; a posting without a party passes when its
// other account's name, entry label, memo or statement mention the chosen name, letter case
// ignored. A chosen party no longer in its list lets nothing through.
bool matchesParty(const BankStatementRow &row, const Filter &filter, const QList<PublishingClient> &clients,
                  const QList<PublishingClient> &suppliers);
bool passesForPrint(const BankStatementRow &row, const Filter &filter, const QList<PublishingClient> &clients,
                    const QList<PublishingClient> &suppliers);
bool isShown(const BankStatementRow &row, const Filter &filter, const QList<PublishingClient> &clients,
             const QList<PublishingClient> &suppliers);

struct Totals
{
    double deposits = 0;
    double withdrawals = 0;
    double balance() const { return deposits - withdrawals; }
    bool operator==(const Totals &) const = default;
};
// With a currency chosen, a foreign posting counts its currency amount; otherwise pounds.
Totals totals(const QList<BankStatementRow> &rows, const std::optional<QString> &currency);
// Pounds only, as printed.
Totals poundTotals(const QList<BankStatementRow> &rows);

QStringList currencyChoices(const QList<BankStatementRow> &rows);

// The expense accounts the dialog offers: kind expense and code beginning with "6".
QList<Account> expenseAccounts(const QList<Account> &accounts);

// ---- the movement dialog ----
enum class Party { General, Client, Supplier };

struct DialogState
{
    bool deposit = true;
    Party party = Party::General;
    QString accountIdentity = QStringLiteral("misc");
    std::optional<PublishingClient> chosenParty{};
    std::optional<Account> chosenAccount{};
    QString statement{};
    QString amountText{};
    QDate day{};
};
// A new movement's state, or the edited row's recognised kind and party.
DialogState initialState(bool deposit, const std::optional<BankStatementRow> &editing, const QDate &today,
                         const QList<PublishingClient> &clients, const QList<PublishingClient> &suppliers,
                         const QList<Account> &expenseAccounts, const QList<Account> &allAccounts = {});
// Choosing a party kind drops the chosen party and sets the account identity.
void chooseParty(DialogState &state, Party party);
// The statement a new movement gets when a client or supplier is chosen.
QString partyPhrase(bool deposit, Party party, const QString &companyName);

struct Movement
{
    std::optional<QString> accountId;
    QString accountIdentity;
    double amount = 0;
    std::optional<QString> clientId;
    QString date;
    bool isRevenue = false;
    QString statement;
    bool operator==(const Movement &) const = default;
};
// None when the amount is not a number above 0.
std::optional<Movement> movementOf(const DialogState &state, const QTime &now);

} // namespace BankStatement
