#pragma once
// Screen "التقارير الختامية": the trading account, profit and loss, income statement and
// balance sheet, one tab each, each following its own computation; and the print of all
// four.
#include "widgets/kit/report_screen.h"

#include <QCoroTask>
#include <functional>

class QTabWidget;
class QVBoxLayout;
class QToolButton;

class FinancialReportsPage : public ReportScreen
{
    Q_OBJECT
public:
    explicit FinancialReportsPage(QWidget *parent = nullptr);

    enum Tab { Trading, ProfitAndLoss, Income, BalanceSheet };

    QTabWidget *tabs() const { return m_tabs; }
    // The texts shown on a tab, in order (labels and amounts), for reading the tab back.
    QStringList tabTexts(Tab tab) const;
    // True once the tab shows its result or its failure.
    bool isTabDone(Tab tab) const;
    QToolButton *printButton() const { return m_print; }
    QCoro::Task<void> printFinalReports();

    // The balance sheet's card when total assets and total liabilities with equity
    // disagree by more than a piastre; null otherwise.
    static QFrame *buildDetailedBSError(double totalAssets, double totalLiabilitiesAndEquity);

private:
    QCoro::Task<void> compute(Tab tab);
    void showResult(Tab tab, const std::function<void(QVBoxLayout *)> &fill);
    void showFailure(Tab tab, const QString &text);

    QTabWidget *m_tabs = nullptr;
    QToolButton *m_print = nullptr;
    bool m_done[4] = {false, false, false, false};
};
