#pragma once
// Screen "مخزن الكتب": the catalogue with its stock, the totals over every book, the filter
// card (search, category, author, publisher and year, column chips), the table with preview,
// edit and delete on each row, the book form and the category dialogs, the spreadsheet
// template and import, deleting the whole warehouse, and the warehouse report.
#include "domain/warehouse.h"
#include "models/publishing_book_model.h"
#include "tables/record_table_model.h"
#include "widgets/kit/list_screen.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <optional>

#include "screens/catalogue/book_form_dialog.h"
class QAbstractButton;
class PublishingProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class UserProvider;

class BookWarehousePage : public ListScreen
{
    Q_OBJECT
public:
    enum Column { Cover, Publisher, Category, Name, Author, Year, Price, Cost, Deposit, Isbn, Quantity, Actions };
    enum Action { Preview, Edit, Delete };

    BookWarehousePage(PublishingProvider *business, UserProvider *users, QWidget *parent = nullptr);
    ~BookWarehousePage() override;

    // ---- parts (tests drive them) ----
    QLabel *statValue(int card) const { return m_statValues.value(card); } // 0..4
    QLineEdit *searchField() const { return m_search; }
    QComboBox *categoryBox() const { return m_categoryBox; }
    QComboBox *authorBox() const { return m_authorBox; }
    QComboBox *publisherBox() const { return m_publisherBox; }
    QComboBox *yearBox() const { return m_yearBox; }
    QAbstractButton *resetButton() const { return m_reset; }
    QAbstractButton *columnChip(const QString &name) const;
    QPushButton *actionButton(int index) const { return m_actionButtons.value(index); } // 0..5
    QToolButton *printButton() const { return m_print; }
    BookFormDialog *openForm() const { return m_form; }
    const Warehouse::Filter &filter() const { return m_filter; }
    const QSet<QString> &visibleColumns() const { return m_visibleColumns; }
    // The books the table shows now, in order.
    QList<PublishingBook> shownBooks() const;
    QString coverPathShown(int proxyRow) const;

    // ---- actions ----
    void showBookFormDialog(const std::optional<PublishingBook> &book = std::nullopt);
    void showAddCategoryDialog();
    void showManageCategoriesDialog();
    void showRenameCategoryDialog(const BookCategory &category);
    QCoro::Task<void> confirmDeleteCategory(BookCategory category);
    void showBookPreview(const PublishingBook &book);
    QCoro::Task<void> confirmDeleteBook(PublishingBook book);
    QCoro::Task<void> handleDeleteAllBooks();
    QCoro::Task<void> handleDownloadTemplate();
    QCoro::Task<void> handleImportExcel();
    QCoro::Task<void> printReport();
    // The report's inputs: books passing the choices, the category's name, the columns.
    QList<PublishingBook> reportBooks() const;
    std::optional<QString> reportCategoryName() const;

private:
    void setUpTable();
    void buildSummary(QWidget *body);
    void addActionButtons();
    void addRowActions();
    void addAppBarButtons();
    void followStore();
    void setUpKeyboard(QWidget *body);
    void buildFilters(QWidget *body);
    void showBooks();
    void showTotals();
    void fillChoices();
    void refilter();
    void resetFilters();
    void setColumnVisible(const QString &name, bool visible);
    QCoro::Task<void> saveBook(QPointer<BookFormDialog> dialog);

    PublishingProvider *m_store;
    UserProvider *m_users;
    RecordTableModel<PublishingBook> m_model;
    Warehouse::Filter m_filter;
    QSet<QString> m_visibleColumns;
    QList<QLabel *> m_statValues;
    QList<QPushButton *> m_actionButtons;
    QLineEdit *m_search = nullptr;
    QComboBox *m_categoryBox = nullptr;
    QComboBox *m_authorBox = nullptr;
    QComboBox *m_publisherBox = nullptr;
    QComboBox *m_yearBox = nullptr;
    QAbstractButton *m_reset = nullptr;
    QHash<QString, QAbstractButton *> m_chips;
    QToolButton *m_print = nullptr;
    QPointer<BookFormDialog> m_form;
    bool m_filling = false;
};
