#pragma once
// Screen "إحصائيات الحسابات والقيود": how many journal entries there are (manual and
// automatic), how many accounts the trial balance holds, and per account its nature,
// movements and current balance; reload and print.
#include "domain/accounting_statistics.h"
#include "tables/record_table_model.h"
#include "widgets/kit/report_screen.h"

#include <QCoroTask>

class AccountingProvider;
class QFrame;
class QLabel;
class QStackedWidget;
class QTableView;
class QToolButton;

class AccountingStatisticsPage : public ReportScreen
{
    Q_OBJECT
public:
    explicit AccountingStatisticsPage(AccountingProvider *accounting, QWidget *parent = nullptr);

    QCoro::Task<void> loadStats();
    QCoro::Task<void> printReport();

    // True from the screen's start until its newest load ends.
    bool isLoadingStats() const { return isLoadRunning(); }
    const QList<AccountingStatistics::Row> &accountRows() const { return m_rows; }
    QLabel *totalLabel() const { return m_totalLabel; }
    QLabel *badgeLabel() const { return m_badge; }
    QTableView *table() const { return m_table; }
    QLabel *emptyLabel() const { return m_empty; }
    QToolButton *printButton() const { return m_print; }

private:
    void addAppBarButtons();
    QFrame *buildTotalCard();
    QWidget *buildTiles();
    QFrame *buildTableCard();
    void startLoad() override { loadStats(); }
    void showStats();

    AccountingProvider *m_store;
    int m_total = 0, m_manual = 0, m_automated = 0;
    QList<AccountingStatistics::Row> m_rows;
    RecordTableModel<AccountingStatistics::Row> m_model;
    QLabel *m_totalLabel = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_manualLabel = nullptr;
    QLabel *m_automatedLabel = nullptr;
    QStackedWidget *m_tableStack = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_empty = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_reload = nullptr;
};
