#pragma once
// The filter card the house treasury and bank screens share: two date boxes ("من تاريخ",
// "إلى تاريخ") with a red clear cross after them, the client and supplier menus (choosing in
// one empties the other) and the currency menu. The cross shows while any filter is set and
// empties them all.
#include "domain/list_filters.h"
#include "models/publishing_client_model.h"

#include <QObject>
#include <QStringList>
#include <optional>

class FilterBar;
class QComboBox;
class QToolButton;

class TreasuryFilters : public QObject
{
    Q_OBJECT
public:
    struct State
    {
        Filters::DateRange period{};
        std::optional<QString> clientId{};
        std::optional<QString> supplierId{};
        std::optional<QString> currency{}; // none: "الكل"

        bool isSet() const { return !period.isOpen() || clientId || supplierId || currency; }
        // The screen's own filter type, which holds the same four fields.
        template <typename Filter>
        Filter as() const
        {
            return Filter{period, clientId, supplierId, currency};
        }
    };

    TreasuryFilters(FilterBar *bar, QObject *parent);

    State state() const;
    // Refills the menus from the store's lists, keeping what is chosen, and shows or hides
    // the cross. `currencies` starts with "الكل".
    void refill(const QList<PublishingClient> &clients, const QList<PublishingClient> &suppliers,
                const QStringList &currencies);
    void clear();

    QComboBox *clientBox() const;
    QComboBox *supplierBox() const;
    QComboBox *currencyBox() const;
    QToolButton *clearButton() const { return m_clear; }

    // The company name of the party with `id`, none when there is no id or no such party.
    static std::optional<QString> nameOf(const QList<PublishingClient> &parties, const std::optional<QString> &id);

signals:
    void changed();

private:
    FilterBar *m_bar;
    int m_client = -1, m_supplier = -1, m_currency = -1;
    QStringList m_clientIds, m_supplierIds;
    QToolButton *m_clear = nullptr;
};
