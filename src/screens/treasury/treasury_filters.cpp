/*
 * Turns the boxes of a filter bar into one State value and one changed() signal per user action.
 * The boxes are reached through the indexes that addChoice returned, and state() reads them afresh
 * on each call, so no second copy of the filters has to be kept in step. The only data held here
 * are the two id lists, which translate a party menu's position into an id.
 */
#include "screens/treasury/treasury_filters.h"

#include "domain/party_statement.h"
#include "widgets/kit/choice_boxes.h"
#include "widgets/kit/filter_bar.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QToolButton>

TreasuryFilters::TreasuryFilters(FilterBar *bar, QObject *parent) : QObject(parent), m_bar(bar)
{
    bar->addDateRange(QStringLiteral("من تاريخ"), QStringLiteral("إلى تاريخ"), {.clearButton = false});
    bar->fromField()->setMaximumDate(QDate(2100, 1, 1));
    bar->toField()->setMaximumDate(QDate(2100, 1, 1));
    m_clear = bar->addClearButton(QStringLiteral("مسح الفلاتر"));
    m_client = bar->addChoice(QStringLiteral("فلتر عميل"), {}, QStringLiteral("كل العملاء"));
    m_supplier = bar->addChoice(QStringLiteral("فلتر مورد"), {}, QStringLiteral("كل الموردين"));
    m_currency = bar->addChoice(QString(), {}, PartyStatement::allCurrencies);
    // currencyBox() looks the box up by m_currency, so this has to come after the addChoice above.
    currencyBox()->setAccessibleName(QStringLiteral("العملة"));

    connect(bar, &FilterBar::datesChanged, this, &TreasuryFilters::changed);
    connect(bar, &FilterBar::choiceChanged, this, [this](int index) {
        // One party at a time: choosing a client drops the supplier and back.
        if (index == m_client) {
            // Without the blocker, emptying the other menu would count as a choice of its own and
            // changed() could go out twice.
            const QSignalBlocker block(supplierBox());
            supplierBox()->setCurrentIndex(0);
        } else if (index == m_supplier) {
            const QSignalBlocker block(clientBox());
            clientBox()->setCurrentIndex(0);
        }
        emit changed();
    });
    connect(m_clear, &QToolButton::clicked, this, &TreasuryFilters::clear);
    m_clear->setVisible(false);
}

QComboBox *TreasuryFilters::clientBox() const
{
    return m_bar->choiceBox(m_client);
}

QComboBox *TreasuryFilters::supplierBox() const
{
    return m_bar->choiceBox(m_supplier);
}

QComboBox *TreasuryFilters::currencyBox() const
{
    return m_bar->choiceBox(m_currency);
}

TreasuryFilters::State TreasuryFilters::state() const
{
    State s;
    s.period = {m_bar->fromDay(), m_bar->toDay()};
    // Entry 0 is "all" and has no id, so entry 3 stands for m_clientIds[2]; the menu and its ids
    // must be refilled together or a choice would name another party.
    if (clientBox()->currentIndex() > 0) s.clientId = m_clientIds.value(clientBox()->currentIndex() - 1);
    if (supplierBox()->currentIndex() > 0) s.supplierId = m_supplierIds.value(supplierBox()->currentIndex() - 1);
    s.currency = m_bar->choice(m_currency);
    return s;
}

void TreasuryFilters::refill(const QList<PublishingClient> &clients, const QList<PublishingClient> &suppliers,
                             const QStringList &currencies)
{
    ChoiceBoxes::refillParties(clientBox(), clients, m_clientIds);
    ChoiceBoxes::refillParties(supplierBox(), suppliers, m_supplierIds);
    ChoiceBoxes::refillTexts(currencyBox(), currencies);
    // After construction the cross is shown or hidden only here; changed() and clear() leave it as
    // it is until the next refill.
    m_clear->setVisible(state().isSet());
}

void TreasuryFilters::clear()
{
    {
        // Five boxes are reset but listeners hear a single changed(). The blockers end with this
        // scope, so the boxes signal normally again by the time it is emitted.
        const QSignalBlocker a(m_bar->fromField()), b(m_bar->toField()), c(clientBox()), d(supplierBox()),
            e(currencyBox());
        m_bar->fromField()->setDay(std::nullopt);
        m_bar->toField()->setDay(std::nullopt);
        clientBox()->setCurrentIndex(0);
        supplierBox()->setCurrentIndex(0);
        currencyBox()->setCurrentIndex(0);
    }
    emit changed();
}

std::optional<QString> TreasuryFilters::nameOf(const QList<PublishingClient> &parties, const std::optional<QString> &id)
{
    if (!id) return std::nullopt;
    // The first match wins, and a party with an empty name gives an empty text rather than none.
    for (const PublishingClient &p : parties)
        if (p.id == *id) return p.companyName;
    return std::nullopt;
}
