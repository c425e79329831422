/*
 * Configures the shared party register for suppliers: the permission keys, texts and print job
 * name go to PartyRegister in one settings value, and the behaviour comes from that base. A change
 * made here reaches the suppliers' screen alone.
 */
#include "screens/parties/publishing_suppliers_page.h"

#include "domain/permission_catalogue.h"

// The isSupplier flag and the permission keys must name the same side, or the register would ask
// for the clients' rights on suppliers. Unlike the clients' screen, this one gives a report title
// and asks for red error marks.
PublishingSuppliersPage::PublishingSuppliersPage(PublishingProvider *business, QWidget *parent)
    : PartyRegister({.isSupplier = true,
                     .title = QStringLiteral("بيانات الموردين"),
                     .addButton = QStringLiteral("اضافة مورد"),
                     .addKey = Permissions::addSupplier,
                     .editKey = Permissions::editSupplier,
                     .deleteKey = Permissions::deleteSupplier,
                     .addLabel = QStringLiteral("إضافة مورد"),
                     .editLabel = QStringLiteral("تعديل مورد"),
                     .deleteLabel = QStringLiteral("حذف مورد"),
                     .emptyText = QStringLiteral("لا يوجد موردين مسجلين حالياً"),
                     .formAddTitle = QStringLiteral("اضافة مورد جديد"),
                     .formEditTitle = QStringLiteral("تعديل بيانات المورد"),
                     .deleteQuestion = QStringLiteral("هل أنت متأكد من حذف المورد"),
                     .reportTitle = QStringLiteral("تقرير موردي النشر"),
                     .printJob = QStringLiteral("publishing_suppliers_report"),
                     .importProgress = QStringLiteral("جاري استيراد الموردين..."),
                     .importDone = QStringLiteral("تم استيراد الموردين بنجاح"),
                     .redErrorMarks = true,
                     .errorsClose = QStringLiteral("حسناً")},
                    business, parent)
{
    setObjectName(QStringLiteral("PublishingSuppliersPage"));
}
