#pragma once
// Screen "دليل الحسابات": the read-only list of every account of the chart, in the store's
// order, with its code, kind and a mark for the system accounts.
#include "models/accounting_models.h"
#include "tables/record_table_model.h"
#include "widgets/kit/list_screen.h"

class AccountingProvider;

class ChartOfAccountsPage : public ListScreen
{
    Q_OBJECT
public:
    explicit ChartOfAccountsPage(QWidget *parent = nullptr);

    enum Column { Badge, Name, Details, System };
    const QList<Account> &accounts() const { return m_model.records(); }

private:
    QPointer<AccountingProvider> m_store;
    RecordTableModel<Account> m_model;
};
