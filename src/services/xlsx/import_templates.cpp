// The five import templates: the layouts the readers take back, by column position.
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_writer.h"

namespace {

// One sheet, headers in row 1 and the sample rows below, every cell a plain text.
std::optional<QString> writeTemplate(const QString &fileName, const QString &sheet, const QStringList &headers,
                                     const QList<QStringList> &rows)
{
    // Unlike the document exports, the sheet is added without the second argument.
    Xlsx::Writer writer;
    writer.addSheet(sheet);
    for (int c = 0; c < headers.size(); ++c)
        writer.text(0, c, headers.at(c));
    // Sample row r goes to row index r + 1, since index 0 holds the headers. Each row is written
    // to its own length, and an empty list leaves a template with headers only.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            writer.text(r + 1, c, rows.at(r).at(c));
    const QByteArray bytes = writer.encode();
    // Encoding failed: nothing is saved and the caller gets none instead of a path.
    if (bytes.isEmpty()) return std::nullopt;
    return Xlsx::saveToDownloads(fileName, bytes);
}

} // namespace

// These names are also public members of ExcelService, so other code can refer to a template's
// name without repeating the text.
const QString ExcelService::salesItemsTemplateName = QStringLiteral("sales_items_template.xlsx");
const QString ExcelService::purchaseItemsTemplateName = QStringLiteral("purchase_items_template.xlsx");
const QString ExcelService::bookTemplateName = QStringLiteral("book_import_template.xlsx");
const QString ExcelService::clientTemplateName = QStringLiteral("clients_import_template.xlsx");
const QString ExcelService::accountsTemplateName = QStringLiteral("accounts_template.xlsx");

QCoro::Task<std::optional<QString>> ExcelService::generateSalesItemsTemplate()
{
    // The column order is the contract with ImportRows::salesItem, which reads the file back by
    // position: name first, quantity second. Renaming a header is harmless to that reading, moving
    // one is not. Nothing is awaited in these generators, so each writes its file on the calling
    // thread.
    co_return writeTemplate(salesItemsTemplateName, QStringLiteral("SalesItems"),
                            {QStringLiteral("اسم الكتاب"), QStringLiteral("العدد")},
                            {{QStringLiteral("كتاب تجريبي"), QStringLiteral("10")}});
}

QCoro::Task<std::optional<QString>> ExcelService::generatePurchaseItemsTemplate()
{
    // The ten columns resemble the book template's but stand in another order: here the quantity
    // is at index 3 and the publisher at 9, there the publisher is at 0 and the quantity at 9. A
    // file made from one template therefore does not fit the other's reader. The empty list at the
    // end means no sample row.
    co_return writeTemplate(purchaseItemsTemplateName, QStringLiteral("PurchaseItems"),
                            {QStringLiteral("اسم الكتاب"), QStringLiteral("المؤلف"), QStringLiteral("التصنيف"),
                             QStringLiteral("العدد"), QStringLiteral("سعر الشراء"), QStringLiteral("سنة النشر"),
                             QStringLiteral("سعر البيع المتوقع"), QStringLiteral("رقم الإيداع"), QStringLiteral("ISBN"),
                             QStringLiteral("الناشر")},
                            {});
}

QCoro::Task<std::optional<QString>> ExcelService::generateBookTemplate()
{
    // The ten sample values must stay in step with the ten headers, since nothing checks that the
    // counts match. As text cells, the deposit number with its slash and the hyphenated ISBN keep
    // their written form instead of being taken for a date or a calculation.
    co_return writeTemplate(bookTemplateName, QStringLiteral("BooksTemplate"),
                            {QStringLiteral("الناشر"), QStringLiteral("التصنيف"), QStringLiteral("اسم الكتاب"),
                             QStringLiteral("المؤلف"), QStringLiteral("سنة النشر"), QStringLiteral("السعر"),
                             QStringLiteral("التكلفة"), QStringLiteral("رقم الإيداع"), QStringLiteral("ISBN"),
                             QStringLiteral("العدد")},
                            {{QStringLiteral("دار النشر س"), QStringLiteral("روايات"), QStringLiteral("كتاب تجريبي"),
                              QStringLiteral("مؤلف تجريبي"), QStringLiteral("2024"), QStringLiteral("150"),
                              QStringLiteral("100"), QStringLiteral("1234/2024"), QStringLiteral("978-9771234567"),
                              QStringLiteral("10")}});
}

QCoro::Task<std::optional<QString>> ExcelService::generateClientTemplate()
{
    // Each WhatsApp column answers yes or no for the mobile number just before it: index 5 for the
    // mobile at 4, index 7 for the one at 6. The landline at index 3 has no such column. Phone
    // numbers have to be text, because a number cell would drop their leading zero.
    co_return writeTemplate(clientTemplateName, QStringLiteral("ClientsTemplate"),
                            {QStringLiteral("اسم الشركة"), QStringLiteral("اسم المدير"), QStringLiteral("العنوان"),
                             QStringLiteral("تليفون أرضي"), QStringLiteral("موبايل 1"),
                             QStringLiteral("واتساب 1 (نعم/لا)"), QStringLiteral("موبايل 2"),
                             QStringLiteral("واتساب 2 (نعم/لا)")},
                            {{QStringLiteral("مكتبة النور"), QStringLiteral("أحمد محمود"),
                              QStringLiteral("القاهرة - وسط البلد"), QStringLiteral("023456789"),
                              QStringLiteral("01012345678"), QStringLiteral("نعم"), QStringLiteral("01198765432"),
                              QStringLiteral("لا")}});
}

QCoro::Task<std::optional<QString>> ExcelService::generateAccountsTemplate()
{
    // These five words are the ones listed in the type column's header below; a change to one must
    // be made in both places.
    const QString assets = QStringLiteral("الأصول"), liabilities = QStringLiteral("الخصوم"),
                  equity = QStringLiteral("حقوق الملكية"), revenue = QStringLiteral("الإيرادات"),
                  expenses = QStringLiteral("المصروفات");
    // The first digit of a code decides the account's type in the loop below, so a new entry needs
    // a code whose first digit fits its type. The order here is the order of the rows in the
    // sheet.
    const QList<std::pair<const char *, QString>> chart = {
        {"1101", QStringLiteral("الصندوق")},
        {"1102", QStringLiteral("البنك")},
        {"1103", QStringLiteral("العملاء")},
        {"1104", QStringLiteral("المخزون")},
        {"1200", QStringLiteral("الأصول الثابتة")},
        {"2101", QStringLiteral("الموردين")},
        {"3101", QStringLiteral("رأس المال")},
        {"3102", QStringLiteral("المسحوبات الشخصية")},
        {"3103", QStringLiteral("الأرباح والخسائر")},
        {"4101", QStringLiteral("المبيعات")},
        {"4102", QStringLiteral("مردودات المبيعات")},
        {"4103", QStringLiteral("إيرادات متنوعة")},
        {"5101", QStringLiteral("تكلفة البضاعة المباعة")},
        {"5102", QStringLiteral("المشتريات")},
        {"5103", QStringLiteral("مردودات المشتريات")},
        {"6101", QStringLiteral("مصروفات عمومية")},
        {"6102", QStringLiteral("الإيجار")},
        {"6103", QStringLiteral("الرواتب")},
        {"6104", QStringLiteral("المرافق (كهرباء ومياه)")},
        {"6105", QStringLiteral("المواصلات")},
        {"6106", QStringLiteral("مصروف الإكراميات")},
        {"6107", QStringLiteral("مستلزمات مكتبية")},
        {"6108", QStringLiteral("الصيانة")},
        {"6109", QStringLiteral("مصروفات طباعة")},
        {"6199", QStringLiteral("مصروفات أخرى")},
    };
    QList<QStringList> rows;
    for (const auto &[code, name] : chart) {
        const char first = code[0];
        // "1200" starts with 1 and becomes an asset, "4102" becomes revenue. Expenses are the
        // fallback, which covers both the 5 and the 6 codes and would also take any other first
        // digit. The reference binds to one of the named strings above, so no copy is made.
        const QString &type = first == '1'   ? assets
                              : first == '2' ? liabilities
                              : first == '3' ? equity
                              : first == '4' ? revenue
                                             : expenses;
        // The fourth cell, the parent's code, is left empty because an empty parent marks a main
        // account, as the column's header tells the user.
        rows.append({QString::fromLatin1(code), name, type, QString()});
    }
    // The 25 accounts fill sheet rows 2 to 26, below the four headers.
    co_return writeTemplate(accountsTemplateName, QStringLiteral("الحسابات"),
                            {QStringLiteral("كود الحساب"), QStringLiteral("اسم الحساب"),
                             QStringLiteral("نوع الحساب (الأصول/الخصوم/حقوق الملكية/الإيرادات/المصروفات)"),
                             QStringLiteral("كود الحساب الأب (اتركه فارغ للحساب الرئيسي)")},
                            rows);
}
