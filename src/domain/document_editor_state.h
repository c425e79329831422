#pragma once
// The state of a sales invoice or quotation editor, without widgets: its lines, the entry
// and merge rule, the discount and currency texts, the totals, the summary rows and the
// first broken rule as an Arabic text. The editor dialogs show it through LineTableView and
// TotalsPanel and build their records from it.
//
// Differences between the two kinds:
//   sales invoice: prices and totals rounded to whole pounds, stock checked, a merge takes
//                  the newly typed price, a line carries its book's cost;
//   quotation:     price and total as typed, no stock check, a merge keeps the old price,
//                  no cost.
// Both refuse a quantity that is not a whole number of at least 1 and a price below 0 (a
// negative quantity would raise the stock on a sale).
#include "domain/document_math.h"
#include "models/document_fields.h"
#include "models/publishing_book_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Built as {id, bookId, bookName, quantity, price, total, cost}.
struct EditorLine : BookLine
{
    std::optional<double> cost;

    bool operator==(const EditorLine &) const = default;
};

// One row of a totals panel.
struct SummaryRow
{
    enum class Tone { Plain, Discount, Net, CurrencyNet };
    QString label;
    QString value;
    Tone tone = Tone::Plain;
    bool ruleBefore = false; // a divider above the row

    bool operator==(const SummaryRow &) const = default;
};

// The outcome of typing a book's quantity and price into an editor.
struct LineEntry
{
    enum class Outcome {
        Ignored, // a field was empty: nothing happens
        Refused, // `message` in red; nothing changes
        Append, // `line` goes at the end
        ConfirmMerge, // ask `message` (title "الكتاب موجود بالفعل"); on yes `line` replaces lineIndex
    };
    Outcome outcome = Outcome::Ignored;
    QString message;
    int lineIndex = -1;
    EditorLine line;
};

class DocumentEditorState
{
public:
    enum class Kind { SalesInvoice, Quotation };
    using IdMaker = std::function<QString()>;

    // `costs` maps book ids to their cost (the below-cost test; 0 when absent).
    explicit DocumentEditorState(Kind kind, QHash<QString, double> costs = {});
    Kind kind() const { return m_kind; }

    // ---- lines ----
    const QList<EditorLine> &lines() const { return m_lines; }
    void setLines(QList<EditorLine> lines) { m_lines = std::move(lines); }
    void appendLines(const QList<EditorLine> &lines) { m_lines.append(lines); }
    void removeLine(int index);
    // The index of the first line of the book, or -1.
    int lineOf(const QString &bookId) const;

    // What entering `book` with these texts does (see LineEntry). `newId` makes the id of
    // an appended line.
    LineEntry prepareEntry(const PublishingBook &book, const QString &quantityText, const QString &priceText,
                           const IdMaker &newId) const;
    // Applies an Append, or a ConfirmMerge the user accepted.
    void commit(const LineEntry &entry);

    // ---- discounts and currency, as typed ----
    QString cashDiscountText = QStringLiteral("0");
    QString percentDiscountText = QStringLiteral("0");
    bool currencyOn = false;
    QString currencyName;
    QString multiplyText = QStringLiteral("1");
    QString divideText = QStringLiteral("1");

    double multiplier() const { return DocumentMath::readFactor(multiplyText); }
    double divisor() const { return DocumentMath::readFactor(divideText); }
    // An amount in the document's currency (needs currencyOn).
    double converted(double pounds) const { return DocumentMath::currencyAmount(pounds, multiplier(), divisor()); }

    double linesTotal() const; // rounded sum of the line totals
    DocumentMath::NetTotal totals() const;
    // Stored values: the discounts as typed (0 when not a number).
    double cashDiscountValue() const { return DocumentMath::readNumberOr(cashDiscountText, 0); }
    double percentDiscountValue() const { return DocumentMath::readNumberOr(percentDiscountText, 0); }

    // ---- rules ----
    bool isBelowCost(const EditorLine &line) const;
    double costOf(const QString &bookId) const { return m_costs.value(bookId, 0); }
    QStringList belowCostNames() const;
    // Discounts and currency: the first broken rule, or none.
    std::optional<QString> firstBrokenAmountRule() const;

    // The rows of the totals panel: pounds, then the currency part when the option is on
    // and a name is typed.
    QList<SummaryRow> summaryRows() const;
    // A line's unit price, total and unit as the line table shows them.
    QString shownPrice(const EditorLine &line) const;
    QString shownTotal(const EditorLine &line) const;
    QString unit() const;

private:
    Kind m_kind;
    QHash<QString, double> m_costs;
    QList<EditorLine> m_lines;
};

namespace EditorTexts {
// Alert of the walk-in sale and client rules of the sales invoice, checked in this order.
// walkIn: the "بيع للجمهور" box; hasClient: a client is chosen.
std::optional<QString> salesPartyRule(bool hasClient, bool walkIn, const QString &buyerName, const QString &buyerPhone);
// Alert of a quotation saved without a client.
std::optional<QString> quotationPartyRule(bool hasClient);
} // namespace EditorTexts
