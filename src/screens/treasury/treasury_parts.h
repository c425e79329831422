#pragma once
// Pieces the treasury and bank screens share: the totals footer, the party and currency
// menus' refilling, the opening and refresh loads, and the save and delete of a movement
// through the action runner (the red snack bar names a failure's reason).
#include "widgets/kit/action_runner.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <functional>

class AccountingProvider;
class ListScreen;
class MovementDialog;
class PublishingProvider;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QWidget;
struct PublishingClient;

namespace TreasuryParts {

// The footer's three items: money in (green), money out (red) and the balance (blue, larger).
struct Figures
{
    QLabel *in = nullptr;
    QLabel *out = nullptr;
    QLabel *balance = nullptr;
    QWidget *footer = nullptr;
};
Figures addFigures(QHBoxLayout *layout, const QString &inCaption, const QString &outCaption, QWidget *parent);
// One line per currency, each a figure and its label.
void showFigures(const Figures &figures, const QStringList &in, const QStringList &out, const QStringList &balance,
                 bool visible);

// Refills a menu of parties after its first entry ("all"), keeping the chosen id; `ids`
// receives the ids of the entries after the first.
void fillParties(QComboBox *box, const QList<PublishingClient> &parties, QStringList &ids);
// Refills a currency menu after "الكل" with `choices` (which start with "الكل"), keeping the
// chosen text.
void fillChoices(QComboBox *box, const QStringList &choices);

// Runs `load` and drops its failure, which the store keeps.
QCoro::Task<void> runQuietly(std::function<QCoro::Task<void>()> load);

using Fetch = QCoro::Task<void> (PublishingProvider::*)();
// On opening, queued right after: the screen's own list, the clients and suppliers and the
// chart of accounts, side by side and not awaited.
void startOpeningLoads(QObject *context, PublishingProvider *store, AccountingProvider *accounting, Fetch list);
// The refresh button reloads the screen's own list only.
void startLoad(PublishingProvider *store, Fetch list);

// Saves through the dialog's buttons (disabled meanwhile); closes the dialog once saved, and
// leaves it open with everything typed when the save fails.
QCoro::Task<void> saveFromDialog(QWidget *screen, QPointer<MovementDialog> dialog, QString successText,
                                 ActionRunner::Work work);
// Asks "تأكيد الحذف" with `question`, then deletes the row that `rowOf` finds (none: gone
// meanwhile) with its actions greyed.
QCoro::Task<void> confirmDelete(ListScreen *screen, QString question, std::function<int()> rowOf,
                                ActionRunner::Work work);

} // namespace TreasuryParts
