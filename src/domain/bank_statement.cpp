/*
 * Works on bank statement rows in two ways. For the screen and the print it filters rows, words
 * their cells and adds them up, where debit is money in and credit is money out. For the movement
 * dialog it fills a DialogState through initialState, changes it through chooseParty and turns it
 * into a Movement through movementOf, which is the step that can refuse the input. The functions
 * keep no state between calls apart from constant label and colour tables, so callers pass in the
 * rows, parties and accounts each time.
 */
#include "domain/bank_statement.h"

#include "domain/money.h"
#include "domain/party_statement.h"

#include <QHash>
#include <cmath>

namespace BankStatement {

namespace {
// The pointer leads into the caller's list and is good only while that list lives unchanged; null
// means the id is not in it.
const PublishingClient *findParty(const QList<PublishingClient> &list, const QString &id)
{
    for (const PublishingClient &p : list)
        if (p.id == id) return &p;
    return nullptr;
}

// One sign is enough: the identity, a supplier reference type, or the word for supplier anywhere
// in the entry label. partyTone uses this wide test, while partyText looks at the identity alone.
bool isSupplierRow(const BankStatementRow &row)
{
    return row.accountIdentity == QLatin1String("supplier") || row.referenceType == QLatin1String("supplier_refund")
           || row.referenceType == QLatin1String("supplier_payment") || row.entryLabel.contains(QStringLiteral("مورد"));
}

bool isClientRow(const BankStatementRow &row)
{
    return row.accountIdentity == QLatin1String("client") || row.referenceType == QLatin1String("client_receipt")
           || row.referenceType == QLatin1String("client_refund") || row.entryLabel.contains(QStringLiteral("عميل"));
}

// Goes from the strongest evidence to the weakest and stops at the first kind the row has: party
// id, then party name, then a search in the free texts. A row with a different id is refused even
// if its texts mention the chosen name.
bool matchesChosen(const BankStatementRow &row, const QString &chosenId, const QList<PublishingClient> &list)
{
    const PublishingClient *party = findParty(list, chosenId);
    if (!party) return false;
    // A posting that names its party matches by that party's id: a supplier that shares a
    // client's name is not that client.
    if (row.clientId) return *row.clientId == chosenId;
    // A name without an id must be equal, letter case included; only a row with neither reaches
    // the text search.
    if (!row.clientName.isEmpty()) return row.clientName == party->companyName;
    // The blanks between the four texts keep the last word of one from running into the first word
    // of the next.
    const QString text = (row.offsetAccountName + QLatin1Char(' ') + row.entryLabel + QLatin1Char(' ') + row.memo
                          + QLatin1Char(' ') + row.statement)
                             .toLower();
    return text.contains(party->companyName.toLower());
}

QString sideText(const BankStatementRow &row, double pounds)
{
    // Written as a negated comparison so that zero, negative amounts and NaN all give the dash.
    if (!(pounds > 0)) return QStringLiteral("-");
    // The account is kept in pounds and its totals add pounds: a foreign posting shows the
    // pounds it was booked at beside its own amount, so that the row and the totals agree.
    if (row.currencyName && row.currencyAmount && *row.currencyAmount > 0)
        return Money::fixed(*row.currencyAmount, 0) + QLatin1Char(' ') + *row.currencyName + QStringLiteral(" (")
               + Money::fixed(pounds, 0) + QLatin1Char(' ') + PartyStatement::pounds + QLatin1Char(')');
    return Money::fixed(pounds, 0);
}

// The first pass looks for a party's name or id inside the other account's name, over the whole
// list; only if that finds nobody does the second compare the row's own party name. The first hit
// in list order wins, and it is returned as a copy.
std::optional<PublishingClient> partyIn(const QList<PublishingClient> &list, const BankStatementRow &row)
{
    for (const PublishingClient &p : list)
        if (row.offsetAccountName.contains(p.companyName) || row.offsetAccountName.contains(p.id)) return p;
    // The other account may have been renamed since; the party's current name is on the row.
    if (!row.clientName.isEmpty())
        for (const PublishingClient &p : list)
            if (p.companyName == row.clientName) return p;
    return std::nullopt;
}
} // namespace

double bankBalance(const QList<BankStatementRow> &rows)
{
    double balance = 0;
    for (const BankStatementRow &row : rows)
        balance += row.debit - row.credit;
    return balance;
}

QString typeLabel(const QString &code)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("publishing_invoice"), QStringLiteral("مبيعات")},
        {QStringLiteral("sales_return"), QStringLiteral("مرتجع مبيعات")},
        {QStringLiteral("purchase_invoice"), QStringLiteral("مشتريات")},
        {QStringLiteral("purchase_return"), QStringLiteral("مرتجع مشتريات")},
        {QStringLiteral("client_receipt"), QStringLiteral("تحصيل من عميل")},
        {QStringLiteral("client_refund"), QStringLiteral("سحب بنكى (رد لعميل)")},
        {QStringLiteral("supplier_refund"), QStringLiteral("تحصيل من مورد (رد لنا)")},
        {QStringLiteral("supplier_payment"), QStringLiteral("سداد إلى مورد")},
        {QStringLiteral("bank_revenue"), QStringLiteral("ايراد بنكى")},
        {QStringLiteral("bank_expense"), QStringLiteral("سحب بنكى")},
    };
    if (code.isEmpty()) return QStringLiteral("غير معروف");
    // The code serves as its own default, so an operation kind missing from the table still shows
    // something.
    return labels.value(code, code);
}

QString printedTypeLabel(const QString &code)
{
    // Kept apart from the table in typeLabel because four codes are worded differently in print:
    // client_refund, supplier_refund, bank_revenue and bank_expense. A new code needs an entry in
    // both.
    static const QHash<QString, QString> labels{
        {QStringLiteral("publishing_invoice"), QStringLiteral("مبيعات")},
        {QStringLiteral("sales_return"), QStringLiteral("مرتجع مبيعات")},
        {QStringLiteral("purchase_invoice"), QStringLiteral("مشتريات")},
        {QStringLiteral("purchase_return"), QStringLiteral("مرتجع مشتريات")},
        {QStringLiteral("client_receipt"), QStringLiteral("تحصيل من عميل")},
        {QStringLiteral("client_refund"), QStringLiteral("رد لعميل")},
        {QStringLiteral("supplier_refund"), QStringLiteral("رد من مورد")},
        {QStringLiteral("supplier_payment"), QStringLiteral("سداد إلى مورد")},
        {QStringLiteral("bank_revenue"), QStringLiteral("ايراد بنكي")},
        {QStringLiteral("bank_expense"), QStringLiteral("سحب بنكي")},
    };
    if (code.isEmpty()) return QStringLiteral("غير معروف");
    return labels.value(code, code);
}

TypeColour typeColour(const QString &code)
{
    static const QHash<QString, TypeColour> colours{
        {QStringLiteral("purchase_invoice"), TypeColour::Orange},
        {QStringLiteral("sales_return"), TypeColour::Red},
        {QStringLiteral("purchase_return"), TypeColour::Purple},
        {QStringLiteral("bank_revenue"), TypeColour::Blue},
        {QStringLiteral("bank_expense"), TypeColour::Pink},
        {QStringLiteral("client_receipt"), TypeColour::Teal},
        // Sales rows and bank refunds to clients, under the codes the server posts.
        {QStringLiteral("publishing_invoice"), TypeColour::Green},
        {QStringLiteral("sales_invoice"), TypeColour::Green},
        {QStringLiteral("client_refund"), TypeColour::DeepOrange},
        {QStringLiteral("client_payment"), TypeColour::DeepOrange},
    };
    // Codes without an entry end here, supplier_refund and supplier_payment among them.
    return colours.value(code, TypeColour::BlueGrey);
}

QString partyText(const BankStatementRow &row)
{
    if (row.accountIdentity == QLatin1String("client"))
        return row.clientName.isEmpty() ? QStringLiteral("عميل") : row.clientName;
    if (row.accountIdentity == QLatin1String("supplier"))
        return row.clientName.isEmpty() ? QStringLiteral("مورد") : row.clientName;
    return QStringLiteral("معاملة عامة");
}

PartyTone partyTone(const BankStatementRow &row)
{
    // The supplier test comes first, so a row that bears signs of both kinds gets the supplier
    // tone.
    if (isSupplierRow(row)) return PartyTone::Supplier;
    if (isClientRow(row)) return PartyTone::Client;
    return PartyTone::General;
}

// The first text that is not empty wins; one made of blanks counts as filled, since nothing is
// trimmed here.
QString statementText(const BankStatementRow &row)
{
    if (!row.statement.isEmpty()) return row.statement;
    if (!row.memo.isEmpty()) return row.memo;
    return row.entryLabel;
}

QString accountText(const BankStatementRow &row)
{
    return row.offsetAccountName.isEmpty() ? QStringLiteral("غير محدد") : row.offsetAccountName;
}

QString depositText(const BankStatementRow &row)
{
    return sideText(row, row.debit);
}

QString withdrawalText(const BankStatementRow &row)
{
    return sideText(row, row.credit);
}

bool matchesParty(const BankStatementRow &row, const Filter &filter, const QList<PublishingClient> &clients,
                  const QList<PublishingClient> &suppliers)
{
    // A client filter takes precedence: when both ids are set, the supplier id is not looked at.
    if (filter.clientId) return matchesChosen(row, *filter.clientId, clients);
    if (filter.supplierId) return matchesChosen(row, *filter.supplierId, suppliers);
    return true;
}

bool passesForPrint(const BankStatementRow &row, const Filter &filter, const QList<PublishingClient> &clients,
                    const QList<PublishingClient> &suppliers)
{
    // Leaves the currency filter out; isShown adds it on top, so the screen can show fewer rows
    // than this lets through, but not more.
    return filter.period.contains(Filters::dayOf(row.date)) && matchesParty(row, filter, clients, suppliers);
}

bool isShown(const BankStatementRow &row, const Filter &filter, const QList<PublishingClient> &clients,
             const QList<PublishingClient> &suppliers)
{
    if (!passesForPrint(row, filter, clients, suppliers)) return false;
    if (PartyStatement::isAllCurrencies(filter.currency)) return true;
    // The dereference relies on the line above having returned already when no currency is chosen.
    return PartyStatement::currencyOf(row.currencyName) == *filter.currency;
}

// Adds up the rows it is given without filtering them by currency; the currency only decides which
// amount counts. A deposit of 10 USD booked at 480 pounds adds 10 with USD chosen and 480 with
// none. A row without a currency amount counts its pounds even then.
Totals totals(const QList<BankStatementRow> &rows, const std::optional<QString> &currency)
{
    const bool foreign = !PartyStatement::isAllCurrencies(currency);
    Totals t;
    for (const BankStatementRow &row : rows) {
        if (foreign && row.currencyAmount) {
            // The currency amount carries no side of its own, so debit and credit only tell where
            // it belongs; without these tests it would be added to both.
            if (row.debit > 0) t.deposits += *row.currencyAmount;
            if (row.credit > 0) t.withdrawals += *row.currencyAmount;
        } else {
            t.deposits += row.debit;
            t.withdrawals += row.credit;
        }
    }
    return t;
}

Totals poundTotals(const QList<BankStatementRow> &rows)
{
    return totals(rows, std::nullopt);
}

QStringList currencyChoices(const QList<BankStatementRow> &rows)
{
    QList<std::optional<QString>> names;
    names.reserve(rows.size());
    for (const BankStatementRow &r : rows)
        names.append(r.currencyName);
    return PartyStatement::currencyChoices(names);
}

QList<Account> expenseAccounts(const QList<Account> &accounts)
{
    QList<Account> out;
    for (const Account &a : accounts)
        if (a.type == AccountType::expense && a.code.startsWith(QLatin1Char('6'))) out.append(a);
    return out;
}

void chooseParty(DialogState &state, Party party)
{
    state.party = party;
    // The old choice comes from the other kind's list; kept, its id would be saved under the new
    // identity by movementOf.
    state.chosenParty.reset();
    switch (party) {
    case Party::Client: state.accountIdentity = QStringLiteral("client"); break;
    case Party::Supplier: state.accountIdentity = QStringLiteral("supplier"); break;
    case Party::General:
        // The same defaults as in initialState: a general deposit is "misc", a general withdrawal
        // "expense".
        state.accountIdentity = state.deposit ? QStringLiteral("misc") : QStringLiteral("expense");
        break;
    }
}

// Starts from the defaults of a new movement and, when a row is edited, overwrites them with what
// the row tells. The kind is tested in the order supplier, client, expense, and the first match
// settles it. A row of no recognised kind stays General with the default identity, but keeps its
// amount, statement and day.
DialogState initialState(bool deposit, const std::optional<BankStatementRow> &editing, const QDate &today,
                         const QList<PublishingClient> &clients, const QList<PublishingClient> &suppliers,
                         const QList<Account> &expenseAccountList, const QList<Account> &allAccounts)
{
    DialogState s;
    s.deposit = deposit;
    s.accountIdentity = deposit ? QStringLiteral("misc") : QStringLiteral("expense");
    s.day = today;
    if (!editing) return s;
    const BankStatementRow &row = *editing;
    // The deposit flag picks the side to read, so it has to agree with the edited row: a deposit
    // stands in debit, a withdrawal in credit.
    s.amountText = Money::plain(deposit ? row.debit : row.credit, 2);
    s.statement = row.statement;
    const QDate day = Filters::dayOf(row.date);
    // A row whose date cannot be read keeps today's date, set above.
    if (day.isValid()) s.day = day;
    const QString &identity = row.accountIdentity;
    if (identity == QLatin1String("supplier") || identity == QStringLiteral("مورد")
        || row.referenceType == QLatin1String("supplier_refund")
        || row.referenceType == QLatin1String("supplier_payment")) {
        s.party = Party::Supplier;
        s.accountIdentity = QStringLiteral("supplier");
        s.chosenParty = partyIn(suppliers, row);
    } else if (identity == QLatin1String("client") || identity == QStringLiteral("عميل")
               || row.referenceType == QLatin1String("client_receipt")
               || row.referenceType == QLatin1String("client_refund")) {
        s.party = Party::Client;
        s.accountIdentity = QStringLiteral("client");
        s.chosenParty = partyIn(clients, row);
    } else if (identity == QLatin1String("expense") || identity == QStringLiteral("مصروفات")) {
        // The party stays General; an expense is told apart by its identity and chosen account.
        s.accountIdentity = QStringLiteral("expense");
        // An offered account matches when its name occurs within the row's account name, and the
        // first in list order wins. Accounts without a name are skipped, because an empty text is
        // contained in every text. The second search, over all accounts, asks for an equal name.
        for (const Account &a : expenseAccountList)
            if (!a.name.isEmpty() && row.offsetAccountName.contains(a.name)) {
                s.chosenAccount = a;
                break;
            }
        // An account outside the offered ones is kept rather than dropped on save.
        if (!s.chosenAccount)
            for (const Account &a : allAccounts)
                if (!a.name.isEmpty() && a.name == row.offsetAccountName) {
                    s.chosenAccount = a;
                    break;
                }
    }
    return s;
}

// The preposition follows the direction of the money: a deposit comes "من" (from) the party, a
// withdrawal goes "إلى" (to) it. A general movement has no phrase and returns the name as given.
QString partyPhrase(bool deposit, Party party, const QString &companyName)
{
    QString phrase;
    if (party == Party::Client)
        phrase = deposit ? QStringLiteral("تحصيل بنكي من ") : QStringLiteral("رد مبلغ بنكي إلى ");
    else if (party == Party::Supplier)
        phrase = deposit ? QStringLiteral("رد مبلغ بنكي من ") : QStringLiteral("سداد بنكي إلى ");
    else
        return companyName;
    return phrase + companyName;
}

std::optional<Movement> movementOf(const DialogState &state, const QTime &now)
{
    bool ok = false;
    double amount = state.amountText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(amount)) amount = 0;
    if (!(amount > 0)) return std::nullopt;
    Movement m;
    m.amount = amount;
    m.statement = state.statement.trimmed();
    // A saved movement is not left without a statement; blanks alone count as none.
    if (m.statement.isEmpty()) m.statement = state.deposit ? QStringLiteral("إيداع بنكي") : QStringLiteral("سحب بنكي");
    m.isRevenue = state.deposit;
    m.accountIdentity = state.accountIdentity;
    // The day comes from the dialog and the time from now, so saving an edited row gives it the
    // current time of day.
    m.date =
        state.day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm"));
    // A chosen supplier's id goes into clientId too; accountIdentity tells which kind it is.
    if (state.chosenParty) m.clientId = state.chosenParty->id;
    if (state.chosenAccount) m.accountId = state.chosenAccount->id;
    return m;
}

} // namespace BankStatement
