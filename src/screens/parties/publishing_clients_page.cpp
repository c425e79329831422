/*
 * Configures the shared party register for clients: the permission keys, texts and print job name
 * go to PartyRegister in one settings value, and the behaviour comes from that base. A change made
 * here reaches the clients' screen alone.
 */
#include "screens/parties/publishing_clients_page.h"

#include "domain/permission_catalogue.h"

// Designated initialisers must follow the order in which the settings struct declares its members,
// so a new setting goes in at its declared place. The report title is explicitly absent, where the
// suppliers' screen gives one.
PublishingClientsPage::PublishingClientsPage(PublishingProvider *business, QWidget *parent)
    : PartyRegister({.isSupplier = false,
                     .title = QStringLiteral("بيانات العملاء"),
                     .addButton = QStringLiteral("اضافة عميل"),
                     .addKey = Permissions::addClient,
                     .editKey = Permissions::editClient,
                     .deleteKey = Permissions::deleteClient,
                     .addLabel = QStringLiteral("إضافة عميل"),
                     .editLabel = QStringLiteral("تعديل عميل"),
                     .deleteLabel = QStringLiteral("حذف عميل"),
                     .emptyText = QStringLiteral("لا يوجد عملاء مسجلين حالياً"),
                     .formAddTitle = QStringLiteral("اضافة عميل جديد"),
                     .formEditTitle = QStringLiteral("تعديل بيانات العميل"),
                     .deleteQuestion = QStringLiteral("هل أنت متأكد من حذف العميل"),
                     .reportTitle = std::nullopt,
                     .printJob = QStringLiteral("publishing_clients_report"),
                     .importProgress = QStringLiteral("جاري استيراد العملاء..."),
                     .importDone = QStringLiteral("تم استيراد العملاء بنجاح"),
                     .redErrorMarks = false,
                     .errorsClose = QStringLiteral("إغلاق")},
                    business, parent)
{
    setObjectName(QStringLiteral("PublishingClientsPage"));
}
