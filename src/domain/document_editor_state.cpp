/*
 * Turns typed texts into priced document lines and recomputes totals, warnings and display texts
 * from the current lines on each call. Entry takes two steps: prepareEntry judges the texts
 * against the lines without changing them, and commit later applies the resulting entry, which
 * leaves room for a question to the user in between. Amounts are kept in pounds; conversion
 * happens only when summaryRows, shownPrice and shownTotal build their texts. The document kind
 * decides the rounding, stock and cost rules along the way.
 */
#include "domain/document_editor_state.h"
#include "domain/money.h"

using DocumentMath::roundHalfAway;

DocumentEditorState::DocumentEditorState(Kind kind, QHash<QString, double> costs)
    : m_kind(kind), m_costs(std::move(costs))
{}

void DocumentEditorState::removeLine(int index)
{
    // An index outside the list, such as the -1 lineOf gives for an absent book, is ignored.
    if (index >= 0 && index < m_lines.size()) m_lines.removeAt(index);
}

int DocumentEditorState::lineOf(const QString &bookId) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).bookId == bookId) return i;
    return -1;
}

LineEntry DocumentEditorState::prepareEntry(const PublishingBook &book, const QString &quantityText,
                                            const QString &priceText, const IdMaker &newId) const
{
    LineEntry entry;
    if (quantityText.isEmpty() || priceText.isEmpty()) return entry;
    const bool sales = m_kind == Kind::SalesInvoice;

    const std::optional<int> quantity = DocumentMath::readWhole(quantityText);
    if (!quantity || *quantity < 1) {
        entry.outcome = LineEntry::Outcome::Refused;
        entry.message = QStringLiteral("العدد يجب أن يكون رقماً صحيحاً أكبر من صفر");
        return entry;
    }
    const std::optional<double> typedPrice = DocumentMath::readNumber(priceText);
    if (!typedPrice || *typedPrice < 0) {
        entry.outcome = LineEntry::Outcome::Refused;
        entry.message = QStringLiteral("السعر يجب أن يكون رقماً لا يقل عن صفر");
        return entry;
    }
    const int q = *quantity;
    // A sales price is rounded before it is multiplied, so the line total agrees with the
    // whole-pound price: 10.6 for 3 copies becomes 11 and 33, where rounding only the product 31.8
    // would give 32.
    const double p = sales ? roundHalfAway(*typedPrice) : *typedPrice;
    const auto total = [sales](int n, double price) { return sales ? roundHalfAway(n * price) : n * price; };

    // This compares the newly typed quantity alone; a book already on the document is tested again
    // below with its merged quantity. With 10 in stock and 6 on the line, typing 5 passes here and
    // is refused there as 11.
    if (sales && book.quantity < q) {
        entry.outcome = LineEntry::Outcome::Refused;
        entry.message = QStringLiteral("عفواً، الكمية المطلوبة أكبر من المتاح في المخزن");
        return entry;
    }
    const int index = lineOf(book.id);
    if (index < 0) {
        entry.outcome = LineEntry::Outcome::Append;
        // newId runs only for an appended line; a merge keeps the id of the line it replaces.
        entry.line = EditorLine{newId(),
                                book.id,
                                book.bookName,
                                q,
                                p,
                                total(q, p),
                                sales ? std::optional<double>(book.cost) : std::nullopt};
        return entry;
    }
    const EditorLine &old = m_lines.at(index);
    const int n = q + old.quantity;
    if (sales && book.quantity < n) {
        entry.outcome = LineEntry::Outcome::Refused;
        entry.message =
            QStringLiteral("عفواً، الكمية الإجمالية (%1) أكبر من المتاح في المخزن (%2)").arg(n).arg(book.quantity);
        return entry;
    }
    entry.outcome = LineEntry::Outcome::ConfirmMerge;
    entry.lineIndex = index;
    // On a sale the new price applies to the old copies too: 2 at 50 plus 3 typed at 40 become 5
    // at 40, total 200. The same entry on a quotation stays at 50 and totals 250.
    const double price = sales ? p : old.price;
    entry.line = EditorLine{old.id,
                            old.bookId,
                            old.bookName,
                            n,
                            price,
                            total(n, price),
                            sales ? std::optional<double>(book.cost) : old.cost};
    entry.message =
        QStringLiteral(
            "الكتاب \"%1\" موجود بالفعل في %2 بعدد %3.\n\nهل تريد إضافة العدد الجديد (%4) ليصبح الإجمالي %5؟")
            .arg(old.bookName, sales ? QStringLiteral("الفاتورة") : QStringLiteral("عرض السعر"))
            .arg(old.quantity)
            .arg(q)
            .arg(n);
    return entry;
}

// Refused and Ignored entries change nothing. A merge is applied by position, so the lines must
// not change between prepareEntry and this call. Nor does commit ask for consent, which the caller
// must have before passing a ConfirmMerge.
void DocumentEditorState::commit(const LineEntry &entry)
{
    if (entry.outcome == LineEntry::Outcome::Append)
        m_lines.append(entry.line);
    else if (entry.outcome == LineEntry::Outcome::ConfirmMerge && entry.lineIndex >= 0
             && entry.lineIndex < m_lines.size())
        m_lines[entry.lineIndex] = entry.line;
}

double DocumentEditorState::linesTotal() const
{
    double sum = 0;
    for (const EditorLine &line : m_lines)
        sum += line.total;
    // Rounding comes after the sum, which matters for quotations with fractional totals: 10.4 and
    // 10.4 give 21, not 20.
    return roundHalfAway(sum);
}

DocumentMath::NetTotal DocumentEditorState::totals() const
{
    return DocumentMath::netTotal(linesTotal(), cashDiscountValue(), percentDiscountValue());
}

bool DocumentEditorState::isBelowCost(const EditorLine &line) const
{
    if (m_kind != Kind::SalesInvoice) return false;
    // The test uses the cost map given to the constructor, not the cost stored in the line. The
    // percentage discount is passed along with the price, while the cash discount plays no part.
    return DocumentMath::isBelowCost(line.price, percentDiscountValue(), costOf(line.bookId));
}

QStringList DocumentEditorState::belowCostNames() const
{
    QStringList names;
    for (const EditorLine &line : m_lines)
        if (isBelowCost(line)) names.append(line.bookName);
    return names;
}

std::optional<QString> DocumentEditorState::firstBrokenAmountRule() const
{
    // Discounts are checked before the currency, and the currency texts only while the option is
    // on, so leftover factors cannot block a document in pounds.
    if (auto broken = DocumentMath::discountRule(cashDiscountText, percentDiscountText)) return broken;
    if (currencyOn) {
        if (currencyName.trimmed().isEmpty()) return QStringLiteral("اسم العملة إجباري عند اختيار عملة أجنبية.");
        const std::optional<double> m = DocumentMath::readNumber(multiplyText);
        const std::optional<double> d = DocumentMath::readNumber(divideText);
        if ((m && *m < 0) || (d && *d < 0)) return QStringLiteral("معاملات تحويل العملة لا يمكن أن تكون أقل من صفر.");
        // A factor of 0 would be read as 1 on screen and on paper: refused rather than
        // silently changed.
        if ((m && *m == 0) || (d && *d == 0))
            return QStringLiteral(
                "معاملات تحويل العملة لا يمكن أن تكون صفراً: اكتب في \"اضرب في\" و\"اقسم على\" رقماً أكبر من صفر.");
    }
    return std::nullopt;
}

QList<SummaryRow> DocumentEditorState::summaryRows() const
{
    using Tone = SummaryRow::Tone;
    const DocumentMath::NetTotal t = totals();
    const QString pound = QStringLiteral(" ج.م");
    QList<SummaryRow> rows;
    const QString totalText = m_kind == Kind::SalesInvoice ? Money::shortest(t.total) : Money::fixed(t.total, 0);
    rows.append({QStringLiteral("الإجمالي قبل الخصم (ج.م):"), totalText + pound, Tone::Plain, false});
    if (const std::optional<double> discount = DocumentMath::screenDiscount(t.total, t.net))
        rows.append({QStringLiteral("إجمالي الخصم (ج.م):"), Money::fixed(*discount, 0) + pound, Tone::Discount, false});
    rows.append({QStringLiteral("الصافي النهائي (ج.م):"), Money::fixed(t.net, 0) + pound, Tone::Net, false});
    if (currencyOn && !currencyName.isEmpty()) {
        // The figures the saved document prints (PrintedDocument::totals): the total and net
        // converted, the discount their difference.
        const double total = converted(t.total), net = converted(t.net);
        const QString unitText = QLatin1Char(' ') + currencyName;
        rows.append({QStringLiteral("الإجمالي بـ %1:").arg(currencyName), Money::fixed(total, 0) + unitText,
                     Tone::Plain, true});
        if (const DocumentMath::PrintedDiscount discount = DocumentMath::printedDiscount(total, net); discount.shown)
            rows.append({QStringLiteral("إجمالي الخصم بـ %1:").arg(currencyName),
                         Money::fixed(discount.amount, 0) + unitText, Tone::Discount, false});
        rows.append({QStringLiteral("الصافي بـ %1:").arg(currencyName), Money::fixed(net, 0) + unitText,
                     Tone::CurrencyNet, false});
    }
    return rows;
}

QString DocumentEditorState::shownPrice(const EditorLine &line) const
{
    return Money::fixed(currencyOn ? converted(line.price) : line.price, 0);
}

QString DocumentEditorState::shownTotal(const EditorLine &line) const
{
    return Money::fixed(currencyOn ? converted(line.total) : line.total, 0);
}

QString DocumentEditorState::unit() const
{
    return currencyOn ? currencyName : QStringLiteral("ج.م");
}

namespace EditorTexts {
std::optional<QString> salesPartyRule(bool hasClient, bool walkIn, const QString &buyerName, const QString &buyerPhone)
{
    // A walk-in sale needs a client as well, here the registered cash client, so a missing client
    // is reported before the buyer's name and phone are looked at.
    if (!hasClient)
        return walkIn ? QStringLiteral("يجب أولاً تسجيل عميل باسم (عميل نقدى) من شاشة بيانات العملاء.")
                      : QStringLiteral("اسم العميل إجباري - يجب اختيار عميل قبل حفظ الفاتورة.");
    if (walkIn) {
        if (buyerName.trimmed().isEmpty()) return QStringLiteral("اسم المشترى إجباري في حالة بيع للجمهور.");
        // Blanks around the number are dropped for this check only; the caller's text stays as
        // typed.
        if (!DocumentMath::isEgyptianMobile(buyerPhone.trimmed()))
            return QStringLiteral(
                "رقم التليفون يجب أن يكون 11 رقم ويبدأ بأحد الأكواد المصرية (010 - 011 - 012 - 015) فقط.");
    }
    return std::nullopt;
}

std::optional<QString> quotationPartyRule(bool hasClient)
{
    if (!hasClient) return QStringLiteral("اسم العميل إجباري - يجب اختيار عميل قبل حفظ عرض السعر.");
    return std::nullopt;
}
} // namespace EditorTexts
