#pragma once
// Screen "النظام المحاسبي العام" (opened from the side menu): eight cards that open the
// accounting screens, and the refresh of every list and balance. Opening it loads the
// accounting store.
#include "widgets/screen_frame.h"

#include <QCoroTask>
#include <QList>
#include <functional>

class AccountingProvider;
class PublishingProvider;
class QGridLayout;
class QPushButton;
class QToolButton;

class AccountingDashboardPage : public ScreenFrame
{
    Q_OBJECT
public:
    // The business store is read only by the refresh, and made then: opening the
    // accounting screens does not load the business lists.
    using BusinessStore = std::function<PublishingProvider *()>;
    AccountingDashboardPage(AccountingProvider *accounting, BusinessStore business, QWidget *parent = nullptr);

    // The cards, in their order (titles as shown).
    const QList<QPushButton *> &cards() const { return m_cards; }
    QPushButton *card(const QString &title) const;
    // Columns of the two grids now (4 above 800 pixels of width, 2 otherwise).
    int columns() const { return m_columns; }
    QToolButton *refreshButton() const { return m_refresh; }
    // Reloads the business lists and the accounting store behind a modal spinner.
    QCoro::Task<void> refreshAll();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOutCards();

    AccountingProvider *m_store;
    BusinessStore m_business;
    QList<QPushButton *> m_cards;
    QGridLayout *m_top = nullptr;
    QGridLayout *m_bottom = nullptr;
    QToolButton *m_refresh = nullptr;
    int m_columns = 0;
};
