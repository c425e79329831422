#pragma once
// The steps the treasury and bank screens take alike around their movements: the loads on
// opening, and the save and delete of a movement through the action runner (the red snack
// bar names a failure's reason).
#include "widgets/kit/action_runner.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>

class AccountingProvider;
class ListScreen;
class MovementDialog;
class PublishingProvider;
class QObject;
class QWidget;

namespace MovementSteps {

using Fetch = QCoro::Task<void> (PublishingProvider::*)();
// On opening, queued right after: the screen's own list, the clients and suppliers and the
// chart of accounts, side by side and not awaited (their failures stay with the stores).
void startOpeningLoads(QObject *context, PublishingProvider *store, AccountingProvider *accounting, Fetch list);

// Saves through the dialog's buttons (disabled meanwhile); closes the dialog once saved, and
// leaves it open with everything typed when the save fails.
QCoro::Task<void> saveFromDialog(QWidget *screen, QPointer<MovementDialog> dialog, QString successText,
                                 ActionRunner::Work work);
// Asks "تأكيد الحذف" with `question`, then deletes the row that `rowOf` finds (none: gone
// meanwhile) with its actions greyed.
QCoro::Task<void> confirmDelete(ListScreen *screen, QString question, std::function<int()> rowOf,
                                ActionRunner::Work work);

} // namespace MovementSteps
