#pragma once
// Screen "دفتر الأستاذ (كشف حساب)": the statement of one chosen account and its direct
// sub-accounts, by date, with a running balance by the account's nature and the account's
// totals.
#include "domain/ledgers.h"
#include "tables/record_table_model.h"
#include "widgets/kit/list_screen.h"

#include <optional>

class AccountingProvider;
class QComboBox;
class QLabel;

class GeneralLedgerPage : public ListScreen
{
    Q_OBJECT
public:
    explicit GeneralLedgerPage(std::optional<QString> accountId = std::nullopt, QWidget *parent = nullptr);

    enum Column { Day, Statement, Debit, Credit, Balance };

    QComboBox *chooser() const { return m_chooser; }
    std::optional<QString> chosenAccount() const { return m_chosen; }
    void chooseAccount(const QString &accountId);
    const Ledger::View &view() const { return m_view; }
    QLabel *balanceLabel() const { return m_balance; }

private:
    void rebuild();

    QPointer<AccountingProvider> m_store;
    std::optional<QString> m_chosen;
    Ledger::View m_view;
    RecordTableModel<Ledger::Row> m_model;
    QComboBox *m_chooser = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_debit = nullptr;
    QLabel *m_credit = nullptr;
    QLabel *m_balance = nullptr;
};
