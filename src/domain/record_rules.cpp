/*
 * Checks a book or a party against a list the caller passes in and returns the message of the
 * first rule it breaks, or nothing. Neither check changes anything or keeps state, so the answer
 * is only as current as the list passed. In both, the stored name is trimmed and lower-cased in
 * the same way as the new one before they are compared.
 */
#include "domain/record_rules.h"

namespace RecordRules {

namespace {
bool isBlank(const std::optional<QString> &value)
{
    return !value || value->isEmpty();
}
} // namespace

std::optional<QString> validateBook(const PublishingBook &book, const QList<PublishingBook> &books, bool isUpdate)
{
    if (book.bookName.trimmed().isEmpty()) return QStringLiteral("اسم الكتاب إلزامي ولا يمكن أن يكون فارغاً");
    if (book.authorName.trimmed().isEmpty()) return QStringLiteral("اسم المؤلف إلزامي");
    // Written as a negated comparison so that a NaN price is refused too; a test for price <= 0
    // would let it through.
    if (!(book.price > 0)) return QStringLiteral("السعر إلزامي ويجب أن يكون أكبر من صفر");
    if (isBlank(book.categoryId) && isBlank(book.categoryName)) return QStringLiteral("تصنيف الكتاب إلزامي");

    const QString name = book.bookName.trimmed().toLower();
    for (const PublishingBook &other : books) {
        // Without this skip, saving an edited book under its unchanged name would match its own
        // record.
        if (isUpdate && other.id == book.id) continue;
        if (other.bookName.trimmed().toLower() == name)
            return QStringLiteral("اسم الكتاب \"") + book.bookName + QStringLiteral("\" موجود بالفعل في المخزن");
    }

    const QString isbn = book.isbn.trimmed();
    if (!isbn.isEmpty() && isbn != QLatin1String("-")) {
        for (const PublishingBook &other : books) {
            if (isUpdate && other.id == book.id) continue;
            if (other.isbn.trimmed() == isbn)
                return QStringLiteral("الترقيم الدولي (ISBN) \"") + book.isbn
                       + QStringLiteral("\" موجود بالفعل لكتاب آخر");
        }
    }
    return std::nullopt;
}

std::optional<QString> validateClient(const QString &companyName, bool isSupplier,
                                      const QList<PublishingClient> &sameKind, const std::optional<QString> &excludeId)
{
    const QString name = companyName.trimmed().toLower();
    for (const PublishingClient &other : sameKind) {
        // An absent excludeId compares against the whole list, as for a new party.
        if (excludeId && other.id == *excludeId) continue;
        if (other.companyName.trimmed().toLower() == name)
            return QStringLiteral("اسم الشركة \"") + companyName + QStringLiteral("\" مسجل بالفعل ك")
                   + (isSupplier ? QStringLiteral("مورد") : QStringLiteral("عميل"))
                   + QStringLiteral(". يرجى استخدام اسم مختلف أو تعديل الحساب الموجود.");
    }
    return std::nullopt;
}

} // namespace RecordRules
