/*
 * Shows the provider's accounts as a read-only table of four columns. The column list turns one
 * account into its cells, the page gives two of the columns a badge delegate, and the provider's
 * changed signal refills the model with the whole account list. Beyond the model the page holds
 * just a weak pointer to the provider.
 */
#include "screens/accounting/chart_of_accounts_page.h"

#include "domain/chart_of_accounts.h"
#include "domain/palette.h"
#include "providers/accounting_provider.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/record_delegates.h"

#include <QHeaderView>
#include <QTableView>

namespace {
// The order must follow the Column enum, since the constructor picks the stretched column and the
// two badge columns by those numbers: System is 3, the fourth entry here.
QList<RecordColumn<Account>> accountColumns()
{
    return {
        {.title = QString(), .display = [](const Account &a) { return ChartOfAccounts::firstCharacter(a.code); }},
        {.title = QStringLiteral("اسم الحساب"),
         .display = [](const Account &a) { return a.name; },
         .alignment = Qt::AlignLeading | Qt::AlignVCenter},
        {.title = QStringLiteral("البيانات"),
         .display =
             [](const Account &a) {
                 return QStringLiteral("رقم الحساب: ") + a.code + QStringLiteral(" | النوع: ")
                        + ChartOfAccounts::listKindLabel(a.type);
             },
         .alignment = Qt::AlignLeading | Qt::AlignVCenter},
        {.title = QString(),
         .display = [](const Account &a) { return a.isSystem ? QStringLiteral("أساسي") : QString(); },
         .color = [](const Account &) { return std::optional<Rgb>(Palette::primary); }},
    };
}
} // namespace

ChartOfAccountsPage::ChartOfAccountsPage(AccountingProvider *accounting, QWidget *parent)
    : ListScreen(QStringLiteral("دليل الحسابات"), Variant::Standard, parent), m_store(accounting),
      m_model(accountColumns())
{
    setObjectName(QStringLiteral("ChartOfAccountsPage"));
    BackButton::closesScreen(this);
    setModel(&m_model);
    setEmptyText(QStringLiteral("لا توجد حسابات مسجلة"));
    table()->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    // A view does not take ownership of its delegate, so the table is passed as parent to free it.
    table()->setItemDelegateForColumn(Badge,
                                      new BadgeDelegate({.shape = BadgeDelegate::Shape::Circle, .size = 30}, table()));
    table()->setItemDelegateForColumn(System,
                                      new BadgeDelegate({.shape = BadgeDelegate::Shape::Chip, .size = 24}, table()));
    QPointer<AccountingProvider> store = m_store;
    bindStore(store.data(), [store] { return store && store->isLoading(); });
    const auto show = [this] {
        if (m_store) m_model.setRecords(m_store->accounts());
    };
    connect(store, &AccountingProvider::changed, this, show);
    // The first fill is done by hand, because the signal tells of later changes only.
    show();
}
