#pragma once
// Screen "ميزان المراجعة": the server's trial balance, one row per account with its debit
// and credit, a totals row, the explanation card when the totals disagree, and the print.
#include "domain/trial_balance.h"
#include "tables/record_table_model.h"
#include "widgets/kit/report_screen.h"

#include <QCoroTask>

class QLabel;
class QTableView;
class QToolButton;

class TrialBalancePage : public ReportScreen
{
    Q_OBJECT
public:
    explicit TrialBalancePage(QWidget *parent = nullptr);

    struct Line
    {
        TrialBalance::ShownRow shown;
        bool total = false;
    };

    // Asks the server again and shows the answer.
    QCoro::Task<void> load();
    QCoro::Task<void> printTrialBalance();

    QTableView *table() const { return m_table; }
    const QList<Line> &lines() const { return m_model.records(); }
    QLabel *emptyLabel() const { return m_empty; }
    QWidget *imbalanceCard() const { return m_card; }
    QToolButton *printButton() const { return m_print; }

    // The card shown when the totals disagree by more than a piastre; null otherwise.
    static QFrame *buildDetailedError(double debitTotal, double creditTotal);

private:
    void startLoad() override { load(); }
    void show(const QList<TrialBalance::Row> &rows);

    RecordTableModel<Line> m_model;
    QTableView *m_table = nullptr;
    QLabel *m_empty = nullptr;
    QFrame *m_cardFrame = nullptr;
    QWidget *m_card = nullptr;
    QWidget *m_content = nullptr;
    QToolButton *m_print = nullptr;
};
