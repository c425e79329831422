#pragma once
// The chart-of-accounts tab of the settings screen: the accounts as a two-level tree (the
// receivables and payables rows open to show their sub-accounts), adding and deleting an
// account, importing accounts from a spreadsheet and its template, and the closing of the
// financial period. A widget of its own, so that the settings screen embeds it as its tab.
#include "models/accounting_models.h"
#include "tables/record_table_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class AccountingProvider;
#include "widgets/app_dialog.h"
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class RowActionsDelegate;

class ChartMaintenanceWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ChartMaintenanceWidget(AccountingProvider *accounting, QWidget *parent = nullptr);

    struct TreeRow
    {
        Account account;
        bool sub = false; // a sub-account line
        bool expandable = false; // receivables and payables
        bool expanded = false;
        bool placeholder = false; // "لا توجد حسابات فرعية" under an empty open row
    };
    enum Column { Badge, Name, Details, Actions };
    enum RowAction { Delete };

    QPushButton *addButton() const { return m_add; }
    QPushButton *templateButton() const { return m_template; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *closingButton() const { return m_closing; }
    QLabel *treeHeading() const { return m_heading; }
    QTableView *tree() const { return m_tree; }
    const QList<TreeRow> &rows() const { return m_model.records(); }
    // Whether a row shows its delete button.
    bool canDelete(int row) const;
    // Opens or closes the sub-accounts of an expandable row.
    void toggle(int row);
    AppDialog *openDialog() const { return m_dialog; }

    void showAddAccountDialog();
    void deleteAccount(const Account &account);
    // Picks a spreadsheet, then imports it.
    void importAccountsFromExcel();
    QCoro::Task<void> importAccountsFromFile(QString path);
    QCoro::Task<void> downloadTemplate();
    QCoro::Task<void> showClosingDialog();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *buildActionsCard(QWidget *column);
    QFrame *buildTreeCard(QWidget *column);
    void buildTree();
    void placeInScrollingPage(QWidget *column);
    void rebuild();
    QCoro::Task<void> saveAccount(QPointer<AppDialog> dialog, Account account);
    QCoro::Task<void> removeAccount(QPointer<AppDialog> dialog, QString id);

    QPointer<AccountingProvider> m_store;
    RecordTableModel<TreeRow> m_model;
    QSet<QString> m_expanded;
    QPushButton *m_add = nullptr;
    QPushButton *m_template = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_closing = nullptr;
    QLabel *m_heading = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableView *m_tree = nullptr;
    RowActionsDelegate *m_actions = nullptr;
    QPointer<AppDialog> m_dialog;
};
