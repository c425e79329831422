#pragma once
// Small pieces the treasury and bank screens share: a totals item, the party filter menus
// whose entries stand for ids, and a reload started without being awaited.
#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QWidget;
struct PublishingClient;

namespace TreasuryParts {

// A caption over a bold figure in `colour`; `main` makes both larger.
QLabel *totalItem(QHBoxLayout *layout, const QString &caption, const QString &colour, bool main, QWidget *parent);

// Refills a menu of parties after its first entry ("all"), keeping the chosen id; `ids`
// receives the ids of the entries after the first.
void fillParties(QComboBox *box, const QList<PublishingClient> &parties, QStringList &ids);
// Refills a currency menu after "الكل" with `choices` (which start with "الكل"), keeping the
// chosen text.
void fillChoices(QComboBox *box, const QStringList &choices);

// Runs `load` and drops its failure, which the store keeps.
QCoro::Task<void> runQuietly(std::function<QCoro::Task<void>()> load);

} // namespace TreasuryParts
