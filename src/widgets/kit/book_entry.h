#pragma once
// The book entry of the sales and purchase forms: the barcode, category and search fields in
// one row, the matching books in a box (and under the search a list, where the form asks
// for one), and the quantity and price fields. A scan, a pick in the box or in the list
// selects a book and writes its price into the price field; Enter in the search moves on to
// the quantity once a book is selected. What the search and the category find, and what
// adding a line does, stay the form's.
#include "domain/book_search.h"
#include "widgets/kit/book_matches_model.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QListView;
class QWidget;
struct BookCategory;

class BookEntry : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        QString barcodeLabel;
        QString barcodeHint = {}; // empty: none
        QString categoryObjectName;
        BookMatchesModel::Mode matchesMode = BookMatchesModel::Mode::Choice;
        int matchesWidth = 20; // characters
        QString matchesHint = {}; // empty: none
        bool resultsList = false; // the list under the search
        std::function<void()> beep; // the scan beep; may be empty
    };

    // The controls are made as children of `parent` (the layouts of the form place them);
    // `editor` is the form, which shows the notices and owns this object.
    BookEntry(QWidget *editor, QWidget *parent, const BookSearch &books, const QList<BookCategory> &categories,
              Setup setup);

    // Barcode (2), category (1) and search (2), each under its label.
    QHBoxLayout *findRow() const { return m_findRow; }
    QLineEdit *barcode() const { return m_barcode; }
    QComboBox *category() const { return m_category; }
    QLineEdit *search() const { return m_search; }
    QListView *results() const { return m_results; } // null without the list
    QComboBox *matches() const { return m_matches; }
    QLineEdit *quantity() const { return m_quantity; }
    QLineEdit *price() const { return m_price; }

    const std::optional<PublishingBook> &selected() const { return m_selected; }
    // The book at `index` of the search selected and marked in the box and the list (none:
    // nothing selected); `setPrice` writes its price into the price field.
    void select(std::optional<int> index, bool setPrice = true);
    // What the form's search found, offered in the box and the list.
    void offer(const QList<int> &found);
    // The chosen category's id; none for "الكل".
    std::optional<QString> chosenCategory() const;
    // A scanned code: an unknown one is refused in a red snack bar and cleared; a known one
    // selects its book, with quantity 1 and the focus on the quantity.
    void submitBarcode(const QString &code);
    // Quantity 1 and no price, after a line was added.
    void resetAmounts();

signals:
    // After select(): a book is selected, or none is any more.
    void selectionChanged();

private:
    QWidget *m_editor;
    const BookSearch &m_books;
    std::function<void()> m_beep;
    std::optional<PublishingBook> m_selected;
    BookMatchesModel *m_listModel = nullptr;
    BookMatchesModel *m_boxModel = nullptr;
    QHBoxLayout *m_findRow = nullptr;
    QLineEdit *m_barcode = nullptr;
    QComboBox *m_category = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_results = nullptr;
    QComboBox *m_matches = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_price = nullptr;
};
