#pragma once
// The purchase invoice editor: the supplier, the date and the payment, lines for books of
// the catalogue (by barcode or search) or for books not yet in it (with their catalogue
// fields), the discounts and the save. Its figures and rules are PurchaseDocuments::
// InvoiceDraft. Keyboard: the barcode field has the focus on opening; Enter there finds the
// scanned book and moves to the quantity; Enter in the quantity or price adds the line;
// Ctrl+S saves; Escape closes.
#include "domain/book_search.h"
#include "domain/purchase_documents.h"
#include "models/publishing_client_model.h"
#include "utils/record_id.h"
#include "widgets/kit/book_entry.h"
#include "widgets/kit/document_editor.h"
#include "widgets/kit/editor_controls.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <functional>

class LineTableView;
class QVBoxLayout;
class PublishingProvider;
class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TotalsPanel;
template <typename T>
class RecordTableModel;

class PurchaseInvoiceEditor : public DocumentEditor
{
    Q_OBJECT
public:
    using RowsReader = std::function<QList<ImportRows::Row>(const QString &path)>;

    struct Setup
    {
        int number = 0;
        QList<PublishingBook> books;
        QList<PublishingClient> suppliers;
        QList<BookCategory> categories;
        QDateTime openedAt;
        std::function<void()> beep; // may be empty
        RowsReader readRows;
        TemplateWriter writeTemplate;
    };

    PurchaseInvoiceEditor(QWidget *context, PublishingProvider *store, Setup setup);
    ~PurchaseInvoiceEditor() override;

    const PurchaseDocuments::InvoiceDraft &draft() const { return m_draft; }
    bool newBookMode() const { return m_newBookMode; }
    const std::optional<PublishingBook> &selectedBook() const { return m_entry->selected(); }
    const QList<BookCategory> &categories() const { return m_categories; }

    // Adds the line of the current mode; may ask whether to merge.
    QCoro::Task<void> handleAddItem();
    // Adds a category by name and makes it the new book's category.
    QCoro::Task<void> addCategory(QString name);
    QCoro::Task<void> importFile(QString path) override;
    void setNewBookMode(bool on);

    QDateEdit *dateField() const { return m_date; }
    QComboBox *supplierBox() const { return m_supplier; }
    QRadioButton *newBookModeButton() const { return m_newMode; }
    QPushButton *cashButton() const { return m_payment.cash; }
    QPushButton *creditButton() const { return m_payment.credit; }
    QComboBox *paymentSourceBox() const { return m_source; }
    QLineEdit *barcodeField() const { return m_entry->barcode(); }
    QLineEdit *searchField() const { return m_entry->search(); }
    QComboBox *matchesBox() const { return m_entry->matches(); }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *authorField() const { return m_author; }
    QComboBox *newCategoryBox() const { return m_newCategory; }
    QLineEdit *isbnField() const { return m_isbn; }
    QLineEdit *yearField() const { return m_year; }
    QLineEdit *depositField() const { return m_deposit; }
    QLineEdit *publisherField() const { return m_publisher; }
    QLineEdit *quantityField() const { return m_entry->quantity(); }
    QLineEdit *priceField() const { return m_entry->price(); }
    QPushButton *addButton() const { return m_add; }
    QLineEdit *cashDiscountField() const { return m_cash; }
    QLineEdit *percentDiscountField() const { return m_percent; }

protected:
    bool readyToSave() const override { return !m_draft.lines().isEmpty(); }
    std::optional<QString> brokenRule() const override;
    QCoro::Task<bool> send(QPointer<PublishingProvider> store) override;
    void refresh() override;
    void removeLine(int row) override;

private:
    void build(TemplateWriter writeTemplate);
    // The form's parts, top to bottom.
    SheetButtons buildHeadRow(QVBoxLayout *form, TemplateWriter writeTemplate); // date, supplier, spreadsheets
    void buildOptionsRow(QVBoxLayout *form); // entry mode, payment, its source
    void buildCatalogueEntry(QVBoxLayout *form);
    void buildNewBookEntry(QVBoxLayout *form);
    void buildQuantityRow(QVBoxLayout *form); // shared by both modes
    LineTableView *buildLinesAndTotals(QVBoxLayout *form);
    void orderTabs(const SheetButtons &sheet, QWidget *table, QWidget *cancel);
    void onSearchEdited(const QString &text);
    void onCategoryFilterChosen();
    void fillNewCategoryBox();
    void setCash(bool cash);
    void resetEntry();
    // What adding the line typed now would do.
    PurchaseDocuments::Entry typedEntry() const;
    void withdrawRefusalIfPutRight();
    QCoro::Task<void> askNewCategory();

    int m_number;
    QDateTime m_openedAt;
    bool m_datePicked = false;
    PurchaseDocuments::InvoiceDraft m_draft;
    BookSearch m_books;
    QList<PublishingClient> m_suppliers;
    QList<BookCategory> m_categories;
    bool m_newBookMode = false;
    bool m_cashPayment = false;
    std::function<void()> m_beep;
    RowsReader m_readRows;

    RecordTableModel<PublishingPurchaseItem> *m_lines = nullptr;
    BookEntry *m_entry = nullptr;
    QDateEdit *m_date = nullptr;
    QComboBox *m_supplier = nullptr;
    QRadioButton *m_catalogueMode = nullptr;
    QRadioButton *m_newMode = nullptr;
    EditorControls::PaymentButtons m_payment;
    QWidget *m_sourceRow = nullptr;
    QComboBox *m_source = nullptr;
    QFrame *m_catalogueBox = nullptr;
    QFrame *m_newBox = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_author = nullptr;
    QComboBox *m_newCategory = nullptr;
    QPushButton *m_addCategory = nullptr;
    QLineEdit *m_isbn = nullptr;
    QLineEdit *m_year = nullptr;
    QLineEdit *m_selling = nullptr;
    QLineEdit *m_deposit = nullptr;
    QLineEdit *m_publisher = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_linesBox = nullptr;
    QLineEdit *m_cash = nullptr;
    QLineEdit *m_percent = nullptr;
};
