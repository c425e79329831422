#pragma once
// The editor dialog of a new sales invoice, and of a new or edited quotation: client,
// date, (invoice) walk-in buyer and payment, optional foreign currency, lines by barcode,
// search or spreadsheet, discounts and totals. Its figures and rules are the
// DocumentEditorState of the domain layer; this class only shows them and talks to the
// store.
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
#include "widgets/kit/document_editor.h"
#include "widgets/kit/editor_parts.h"

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <functional>
#include <optional>

class BookMatchesModel;
class LineTableView;
class PublishingProvider;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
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
        Kind kind = Kind::SalesInvoice;
        int number = 0;
        QList<PublishingBook> books;
        QList<BookCategory> categories;
        QList<PublishingClient> clients;   // suppliers left out by the caller
        std::optional<PublishingQuotation> editQuotation;
        QDateTime openedAt;                // the moment of opening (Clock::now())
        std::function<void()> beep;        // the scan beep; may be empty
        RowsReader readRows;
        TemplateWriter writeTemplate;
    };

    SalesDocumentEditor(QWidget *context, PublishingProvider *store, Setup setup);
    ~SalesDocumentEditor() override;

    Kind kind() const { return m_kind; }
    const DocumentEditorState &state() const { return m_state; }
    const std::optional<PublishingBook> &selectedBook() const { return m_selected; }

    // ---- the steps the controls run (public for the screen tests) ----
    void handleBarcodeSubmit(const QString &text);
    // Adds the selected book from the quantity and price fields; the focus goes to
    // `focusAfter` once a line was added or merged.
    QCoro::Task<void> executeAddItem(QWidget *focusAfter);
    QCoro::Task<void> importFile(QString path) override;

    // Controls, for tests and for the screens that open the editor.
    QLineEdit *barcodeField() const { return m_barcode; }
    QLineEdit *searchField() const { return m_search; }
    QLineEdit *quantityField() const { return m_quantity; }
    QLineEdit *priceField() const { return m_price; }
    QLineEdit *cashDiscountField() const { return m_cash; }
    QLineEdit *percentDiscountField() const { return m_percent; }
    QComboBox *clientBox() const { return m_client; }
    QComboBox *categoryBox() const { return m_category; }
    QComboBox *matchesBox() const { return m_matches; }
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
    bool readyToSave() const override { return !m_state.lines().isEmpty(); }
    std::optional<QString> brokenRule() const override;
    QCoro::Task<bool> send(QPointer<PublishingProvider> store) override;
    void refresh() override; // lines, totals and what shows or hides
    void removeLine(int row) override;

private:
    void buildForm(const Setup &setup);
    void refreshLines();
    std::optional<PublishingClient> chosenClient() const;
    void selectBook(std::optional<int> index, bool setPrice);
    void onSearchEdited(const QString &text);
    void onCategoryChosen(int comboIndex);
    void onWalkInToggled(bool on);
    void setCash(bool cash);

    Kind m_kind;
    DocumentEditorState m_state;
    BookSearch m_books;
    QList<BookCategory> m_categories;
    QList<PublishingClient> m_clients;
    std::optional<PublishingQuotation> m_edit;
    std::optional<PublishingBook> m_selected;
    std::optional<QString> m_categoryFilter;
    int m_number = 0;
    bool m_cashPayment = false;
    bool m_linesChanged = false; // lines added, merged, removed or imported since opening
    std::function<void()> m_beep;
    RowsReader m_readRows;

    RecordTableModel<EditorLine> *m_lines = nullptr;
    BookMatchesModel *m_listModel = nullptr;
    BookMatchesModel *m_comboModel = nullptr;

    QDateEdit *m_date = nullptr;
    QComboBox *m_client = nullptr;
    QCheckBox *m_walkIn = nullptr;
    QCheckBox *m_currencyOn = nullptr;
    EditorParts::PaymentButtons m_payment;
    QWidget *m_buyerBox = nullptr;
    QLineEdit *m_buyerName = nullptr;
    QLineEdit *m_buyerPhone = nullptr;
    QWidget *m_sourceRow = nullptr;
    QComboBox *m_source = nullptr;
    QFrame *m_currencyFrame = nullptr;
    QWidget *m_currencyFields = nullptr;
    QLineEdit *m_currencyName = nullptr;
    QLineEdit *m_multiply = nullptr;
    QLineEdit *m_divide = nullptr;
    QLineEdit *m_barcode = nullptr;
    QComboBox *m_category = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_results = nullptr;
    QComboBox *m_matches = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_price = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_linesBox = nullptr;
    QLineEdit *m_cash = nullptr;
    QLineEdit *m_percent = nullptr;
};
