#pragma once
// The book form: adds a new book or edits one. It holds the texts as typed; the warehouse
// screen checks and saves them (Warehouse::checkBookForm, buildBook) and closes the form.
#include "domain/warehouse.h"
#include "models/publishing_book_model.h"
#include "widgets/app_dialog.h"

#include <optional>

class FormField;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

class BookFormDialog : public AppDialog
{
    Q_OBJECT
public:
    BookFormDialog(QWidget *context, const QList<BookCategory> &categories,
                   const std::optional<PublishingBook> &book = std::nullopt);

    bool isEditing() const { return m_book.has_value(); }
    // The id of the book being edited, or the id this form creates a new book under (the
    // same on every press of save, so that a press after an unknown outcome cannot add it
    // twice).
    QString bookId() const { return m_book ? m_book->id : m_newId; }
    Warehouse::BookFormInput input() const;

    QComboBox *categoryBox() const { return m_category; }
    QLineEdit *nameField() const;
    QLineEdit *authorField() const;
    QLineEdit *yearField() const;
    QLineEdit *priceField() const;
    QLineEdit *costField() const;
    QLineEdit *depositField() const;
    QLineEdit *isbnField() const;
    QLineEdit *publisherField() const;
    QLineEdit *quantityField() const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    const std::optional<QString> &coverPath() const { return m_coverPath; }

    // Disables the actions while a save runs (further presses are ignored).
    void setSaving(bool saving);
    bool isSaving() const { return m_saving; }

    // Opens the image picker; a chosen file replaces the cover.
    void chooseCover();

signals:
    void saveRequested();

private:
    QWidget *buildFields(QWidget *parent, const QList<BookCategory> &categories);
    void addButtons();
    void showBook(const PublishingBook &book);
    void setKeyboardOrder();
    void showCover();

    std::optional<PublishingBook> m_book;
    QString m_newId;
    std::optional<QString> m_coverPath;
    QComboBox *m_category;
    FormField *m_name, *m_author, *m_year, *m_price, *m_cost, *m_deposit, *m_isbn, *m_publisher, *m_quantity;
    QToolButton *m_cover;
    QPushButton *m_save;
    QPushButton *m_cancel;
    bool m_saving = false;
};
