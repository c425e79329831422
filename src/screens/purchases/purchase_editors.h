#pragma once
// Opening the purchase editors over a purchase screen: each asks the server for the next
// number first. When the invoice number cannot be had no editor opens and the failure is
// shown; when the return number cannot be had no editor opens and the failure goes to the
// debug output only.
#include <QCoroTask>

class PublishingProvider;
class QWidget;

namespace PurchaseEditors {
QCoro::Task<void> showNewInvoiceDialog(QWidget *screen, PublishingProvider *store);
QCoro::Task<void> showNewReturnDialog(QWidget *screen, PublishingProvider *store);
} // namespace PurchaseEditors
