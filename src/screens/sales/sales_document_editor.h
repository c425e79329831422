#pragma once
// The form the sales invoice and the quotation editors share (SalesInvoiceEditor,
// QuotationEditor): client, date, optional foreign currency, lines by barcode, search or
// spreadsheet, discounts and totals; the sales invoice adds the walk-in buyer and the
// payment. Its figures and rules are the DocumentEditorState of the domain layer; this
// class only shows them, and each kind answers what differs.
//
// Keyboard: the barcode field has the focus on opening; Enter there finds the scanned book
// and moves to the quantity, Enter in the quantity adds the line; Ctrl+S saves; Escape
// closes like "الغاء".
#include "domain/book_search.h"
#include "domain/document_editor_state.h"
#include "domain/sales_documents.h"
#include "models/publishing_quotation_model.h"
#include "tables/record_table_model.h"
#include "utils/record_id.h"
#include "widgets/kit/book_entry.h"
#include "widgets/kit/document_editor.h"
#include "widgets/kit/editor_controls.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <functional>
#include <optional>

class LineTableView;
class QVBoxLayout;
class PublishingProvider;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TotalsPanel;

class SalesDocumentEditor : public DocumentEditor
{
    Q_OBJECT
public:
    enum class Kind { SalesInvoice, Quotation };
    // Reads a sales-items spreadsheet (sheet, row, name, quantity per row); throws on a
    // file it cannot read.
    using RowsReader = std::function<QList<SalesDocuments::SalesItemsRow>(const QString &path)>;

    struct Setup
    {
        int number = 0;
        QList<PublishingBook> books;
        QList<BookCategory> categories;
        QList<PublishingClient> clients; // suppliers left out by the caller
        std::optional<PublishingQuotation> editQuotation; // a quotation's only
        QDateTime openedAt; // the moment of opening (Clock::now())
        std::function<void()> beep; // the scan beep; may be empty
        RowsReader readRows;
        TemplateWriter writeTemplate;
    };

    ~SalesDocumentEditor() override;

    Kind kind() const { return m_kind; }
    const DocumentEditorState &state() const { return m_state; }
    const std::optional<PublishingBook> &selectedBook() const { return m_entry->selected(); }

    // ---- the steps the controls run (public for the screen tests) ----
    // Adds the selected book from the quantity and price fields; the focus goes to
    // `focusAfter` once a line was added or merged.
    QCoro::Task<void> executeAddItem(QWidget *focusAfter);
    QCoro::Task<void> importFile(QString path) override;

    // Controls, for tests and for the screens that open the editor.
    QLineEdit *barcodeField() const { return m_entry->barcode(); }
    QLineEdit *searchField() const { return m_entry->search(); }
    QLineEdit *quantityField() const { return m_entry->quantity(); }
    QLineEdit *priceField() const { return m_entry->price(); }
    QLineEdit *cashDiscountField() const { return m_cash; }
    QLineEdit *percentDiscountField() const { return m_percent; }
    QComboBox *clientBox() const { return m_client; }
    QComboBox *categoryBox() const { return m_entry->category(); }
    QComboBox *matchesBox() const { return m_entry->matches(); }
    QCheckBox *walkInBox() const { return m_walkIn; }
    QCheckBox *currencyBox() const { return m_currencyOn; }
    QLineEdit *currencyNameField() const { return m_currencyName; }
    QLineEdit *divideField() const { return m_divide; }
    QLineEdit *buyerNameField() const { return m_buyerName; }
    QPushButton *cashButton() const { return m_payment.cash; }
    QPushButton *creditButton() const { return m_payment.credit; }
    QComboBox *paymentSourceBox() const { return m_source; }
    QDateEdit *dateField() const { return m_date; }
    QPushButton *addButton() const { return m_add; }

protected:
    // What the kinds say differently.
    struct Texts
    {
        QString objectName;
        QString heading; // "%1" is the number
        QString dateLabel;
        QString clientLabel; // also the client box's hint
        QString currencyBox;
        QString matchesLabel; // also the matches box's hint
        QString linesHeading;
        QString cashDiscountLabel;
        QString percentDiscountLabel;
        QString saveText;
        QString cancelText; // "الغاء" or "إلغاء", as each kind writes it
        QString failurePrefix;
    };
    SalesDocumentEditor(QWidget *context, PublishingProvider *store, Kind kind, const Setup &setup, Texts texts);
    // Builds the widgets; called by the kind's constructor once it can answer the hooks.
    void build(const Setup &setup);

    // ---- the kind's answers ----
    // Whether the document has the walk-in buyer, the payment and always the currency frame.
    virtual bool takesPayment() const = 0;
    // The alert of the client rule; none when it is met.
    virtual std::optional<QString> partyRule(bool hasClient) const = 0;
    // Whether an imported row may not ask for more than the stock.
    virtual bool importChecksStock() const = 0;
    // Says why the imported lines cannot be added (with a dialog of its own); false: they can.
    virtual bool refuseImport(const QList<PublishingSaleItem> &) { return false; }
    virtual void addImported(const QList<PublishingSaleItem> &items) = 0;

    bool readyToSave() const override { return !m_state.lines().isEmpty(); }
    std::optional<QString> brokenRule() const override;
    void refresh() override; // lines, totals and what shows or hides
    void removeLine(int row) override;
    std::optional<PublishingClient> chosenClient() const;
    // The header of the document saved: `id`, the editor's number, `date` and the chosen client.
    DocumentHeader documentHeader(const QString &id, const QString &date) const;

private:
    void buildForm(const Setup &setup);
    // The form's parts, top to bottom.
    SheetButtons buildHeadRow(QVBoxLayout *form, const Setup &setup); // date, client, spreadsheets
    void buildOptionsRow(QVBoxLayout *form); // walk-in sale, currency, payment
    void buildBuyerAndSource(QVBoxLayout *form);
    void buildCurrencyFrame(QVBoxLayout *form);
    void buildItemEntry(QVBoxLayout *form, const Setup &setup);
    LineTableView *buildLinesBox(QVBoxLayout *form); // lines, discounts, totals
    void orderTabs(const SheetButtons &sheet, QWidget *table, QWidget *cancel);
    void refreshLines();
    void onSearchEdited(const QString &text);
    // Takes away the refusal of the line once what is typed would be taken.
    void withdrawRefusalIfPutRight();
    void onCategoryChosen();
    void onWalkInToggled(bool on);
    void setCash(bool cash);

    Kind m_kind;
    Texts m_texts;

protected:
    DocumentEditorState m_state;
    BookSearch m_books;
    QList<BookCategory> m_categories;
    QList<PublishingClient> m_clients;
    std::optional<PublishingQuotation> m_edit;
    int m_number = 0;
    bool m_cashPayment = false;
    bool m_linesChanged = false; // lines added, merged, removed or imported since opening
    QDateEdit *m_date = nullptr;
    QCheckBox *m_walkIn = nullptr;
    QLineEdit *m_buyerName = nullptr;
    QLineEdit *m_buyerPhone = nullptr;
    QComboBox *m_source = nullptr;

private:
    RowsReader m_readRows;

    RecordTableModel<EditorLine> *m_lines = nullptr;
    BookEntry *m_entry = nullptr;

    QComboBox *m_client = nullptr;
    QCheckBox *m_currencyOn = nullptr;
    EditorControls::PaymentButtons m_payment;
    QWidget *m_buyerBox = nullptr;
    QWidget *m_sourceRow = nullptr;
    QFrame *m_currencyFrame = nullptr;
    QWidget *m_currencyFields = nullptr;
    QLineEdit *m_currencyName = nullptr;
    QLineEdit *m_multiply = nullptr;
    QLineEdit *m_divide = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_linesBox = nullptr;
    QLineEdit *m_cash = nullptr;
    QLineEdit *m_percent = nullptr;
};
