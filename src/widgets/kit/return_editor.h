#pragma once
// The return editor dialog shared by the sales and the purchase side: the date, the invoice
// the books go back against (optionally filtered by a search field), the refund choice of a
// cash invoice, one row per invoice line with the returned-quantity field, the discounts,
// the totals and the save. A side derives from it, holds its ReturnDraft and answers the
// hooks below; the figures and rules are the draft's.
#include "domain/document_editor_state.h"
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
class QWidget;
class TotalsPanel;
template <typename T> class RecordTableModel;

class ReturnEditor : public DocumentEditor
{
    Q_OBJECT
public:
    struct Texts
    {
        QString objectName;
        QString title;          // before the number
        QString invoiceHeading; // above the chooser
        QString invoicePlaceholder;
        QString searchHint;     // empty: no search field
        QString refundLabel;
        QString creditEntry;    // the refund chooser's "credit" entry
        QString boughtHeading;  // the invoice-line column's title
        QString failurePrefix;  // before a save failure's text
        QString successText;    // empty: none
    };

    // Chooses the offered invoice at `index` of all invoices (as the chooser does).
    void chooseInvoice(int index);

    QComboBox *invoiceBox() const { return m_invoice; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *refundBox() const { return m_refund; }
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
    // Posts the return dated `date` through the store.
    virtual QCoro::Task<void> post(QString date) = 0;

    int number() const { return m_number; }
    // The new return's id, the same on every press of save until one succeeds.
    QString pendingId() { return pending().id(); }

    bool readyToSave() const override { return canSave(); }
    std::optional<QString> brokenRule() const override { return firstBrokenRule(); }
    void showBrokenRule(const QString &message) override;
    QCoro::Task<bool> send(QPointer<PublishingProvider> store) override;
    void refresh() override;

private:
    void refillChooser();
    void onQuantityEdited(int row, const QString &text);

    int m_number;
    QDateTime m_openedAt;
    Texts m_texts;
    QList<int> m_offered;
    int m_chosen = -1;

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
