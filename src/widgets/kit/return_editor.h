#pragma once
// The return editor dialog shared by the sales and the purchase side: the date, the invoice
// the books go back against (optionally filtered by a search field), the refund choice of a
// cash invoice, one row per invoice line with the returned-quantity field, the discounts,
// the totals and the save. A side derives from it, holds its ReturnDraft and answers the
// hooks below; the figures and rules are the draft's.
#include "domain/document_editor_state.h"
#include "domain/return_draft.h"
#include "utils/record_id.h"
#include "widgets/kit/document_editor.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <optional>

class LineTableView;
class PublishingProvider;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TotalsPanel;
template <typename T>
class RecordTableModel;

class ReturnEditor : public DocumentEditor
{
    Q_OBJECT
public:
    struct Texts
    {
        QString objectName;
        QString title; // before the number
        QString invoiceHeading; // above the chooser
        QString invoicePlaceholder;
        QString searchHint; // empty: no search field
        QString refundLabel;
        QString creditEntry; // the refund chooser's "credit" entry
        QString boughtHeading; // the invoice-line column's title
        QString failurePrefix; // before a save failure's text
        QString successText; // empty: none
    };

    // Chooses the offered invoice at `index` of all invoices (as the chooser does).
    void chooseInvoice(int index);

    QComboBox *invoiceBox() const { return m_invoice; }
    QLineEdit *searchField() const { return m_search; }
    QDateEdit *dateField() const { return m_date; }
    // The returned-quantity field of a line.
    QLineEdit *quantityField(int row) const;
    QLineEdit *cashDiscountField() const { return m_cash; }
    QLineEdit *percentDiscountField() const { return m_percent; }
    // The invoices the chooser offers now (indexes into all invoices).
    const QList<int> &offeredInvoices() const { return m_offered; }

protected:
    ReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber, QDateTime openedAt, Texts texts);
    // Builds the widgets; called by the side's constructor once its draft can answer.
    void build();

    // ---- the side's answers ----
    virtual int invoiceCount() const = 0;
    virtual QString invoiceText(int index) const = 0;
    virtual bool invoiceMatches(int index, const QString &search) const = 0;
    virtual void chooseDraftInvoice(int index) = 0;
    virtual bool hasInvoice() const = 0;
    virtual bool invoiceIsCash() const = 0;
    virtual int lineCount() const = 0;
    virtual QString lineName(int row) const = 0;
    virtual QString boughtText(int row) const = 0;
    virtual int lineQuantity(int row) const = 0;
    virtual void setQuantityText(int row, const QString &text) = 0;
    virtual int remaining(int row) const = 0;
    virtual QString &cashDiscountText() = 0;
    virtual QString &percentDiscountText() = 0;
    virtual QString refundChoice() const = 0;
    virtual void chooseRefund(const QString &choice) = 0;
    virtual QList<SummaryRow> summaryRows() const = 0;
    virtual bool canSave() const = 0;
    virtual std::optional<QString> firstBrokenRule() const = 0;
    // Posts the return under `header` through the store.
    virtual QCoro::Task<void> post(DocumentHeader header) = 0;

    int number() const { return m_number; }

    bool readyToSave() const override { return canSave(); }
    std::optional<QString> brokenRule() const override { return firstBrokenRule(); }
    void showBrokenRule(const QString &message) override;
    QCoro::Task<bool> send(QPointer<PublishingProvider> store) override;
    void refresh() override;

private:
    // The parts of build(), top to bottom.
    void addInvoiceChooser(QVBoxLayout *form, QWidget *page);
    void addRefundRow(QVBoxLayout *form, QWidget *page);
    // The part shown once an invoice is chosen: its lines, the discounts and the totals.
    LineTableView *addBody(QVBoxLayout *form, QWidget *page);
    LineTableView *addLineTable();
    void addDiscounts(QVBoxLayout *body);
    void orderTabs(QWidget *first, QWidget *table, QWidget *cancel);

    void refillChooser();
    void onQuantityEdited(int row, const QString &text);

    int m_number;
    QDateTime m_openedAt;
    Texts m_texts;
    QList<int> m_offered;
    int m_chosen = -1;
    int m_refusedRow = -1; // the line the refusal on screen speaks of

    RecordTableModel<int> *m_lines = nullptr;
    QDateEdit *m_date = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_invoice = nullptr;
    QWidget *m_refundRow = nullptr;
    QComboBox *m_refund = nullptr;
    QWidget *m_body = nullptr;
    QLineEdit *m_cash = nullptr;
    QLineEdit *m_percent = nullptr;
};

// The hooks a side answers alike from its ReturnDraft<Side>; the side's class gives the
// texts, the invoices' chooser texts, the earlier returns and the store's write.
template <typename Side>
class SideReturnEditor : public ReturnEditor
{
public:
    using Draft = ReturnDraft<Side>;
    using Invoice = typename Side::Invoice;
    using Return = typename Side::Return;

    const Draft &draft() const { return m_draft; }

protected:
    SideReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber, QList<Invoice> invoices,
                     QDateTime openedAt, Texts texts)
        : ReturnEditor(context, store, returnNumber, std::move(openedAt), std::move(texts)),
          m_invoices(std::move(invoices))
    {}

    // The side's returns stored so far (what an invoice line has left to return).
    virtual QList<Return> earlierReturns() const = 0;
    // Writes the return through the store.
    virtual QCoro::Task<void> addReturn(PublishingProvider *store, const Return &r) = 0;

    const QList<Invoice> &invoices() const { return m_invoices; }
    int invoiceCount() const override { return int(m_invoices.size()); }
    void chooseDraftInvoice(int index) override { m_draft.chooseInvoice(m_invoices.at(index), newRecordId); }
    bool hasInvoice() const override { return m_draft.invoice().has_value(); }
    bool invoiceIsCash() const override { return m_draft.invoice() && m_draft.invoice()->isCash; }
    int lineCount() const override { return int(m_draft.lines().size()); }
    QString lineName(int row) const override { return m_draft.lines().value(row).bookName; }
    QString boughtText(int row) const override { return m_draft.soldText(row, earlierReturns()); }
    int lineQuantity(int row) const override { return m_draft.lines().value(row).quantity; }
    void setQuantityText(int row, const QString &text) override { m_draft.setQuantityText(row, text); }
    int remaining(int row) const override { return m_draft.remaining(row, earlierReturns()); }
    QString &cashDiscountText() override { return m_draft.cashDiscountText; }
    QString &percentDiscountText() override { return m_draft.percentDiscountText; }
    QString refundChoice() const override { return m_draft.refundChoice(); }
    void chooseRefund(const QString &choice) override { m_draft.chooseRefund(choice); }
    QList<SummaryRow> summaryRows() const override { return m_draft.summaryRows(); }
    bool canSave() const override { return m_draft.canSave(); }
    std::optional<QString> firstBrokenRule() const override { return m_draft.firstBrokenRule(earlierReturns()); }
    QCoro::Task<void> post(DocumentHeader header) override
    {
        const Return r = m_draft.build(header);
        QPointer<PublishingProvider> s(store());
        if (!s) co_return;
        auto adding = addReturn(s, r);
        co_await adding;
    }

private:
    QList<Invoice> m_invoices;
    Draft m_draft;
};
