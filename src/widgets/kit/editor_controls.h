#pragma once
// The controls the document editors build alike: the day box, a field under its label, the
// scrolling body, the payment pair, the barcode, search and category fields, the add-line
// button and the foot buttons. The editors' steps (save, template, import) are
// DocumentEditor's.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class AppDialog;
class QComboBox;
class QDate;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
struct BookCategory;

namespace EditorControls {

// A document's day box: year first with Western digits and Arabic month names, as the lists
// write days, from 2020-01-01 to 2101-01-01, wide enough for the whole day and its arrow.
QDateEdit *dayBox(const QDate &day, QWidget *parent);

// `field` under a label (object name "FieldLabel") that is its buddy.
QWidget *labelled(const QString &text, QWidget *field, QWidget *parent);

// The editor's body: a frameless scrolling page filling the dialog's content. Returns the
// page's column; the page is its parent widget.
QVBoxLayout *scrollingColumn(AppDialog *dialog);

// "نقدي" and "آجل" as one checkable pair, credit first chosen; `choose(cash)` runs on a click.
struct PaymentButtons
{
    QPushButton *cash = nullptr;
    QPushButton *credit = nullptr;
    // Checks the chosen one and paints it in its colour.
    void show(bool isCash) const;
};
PaymentButtons paymentButtons(QWidget *parent, std::function<void(bool)> choose);

// The row "مصدر الدفع:" of a cash payment; `box` holds "bank" and "treasury".
QWidget *paymentSourceRow(QWidget *parent, QComboBox **box);

// The barcode field ("BarcodeField"): Enter or its search icon hands the code to `submit`.
QLineEdit *barcodeField(QWidget *parent, std::function<void(const QString &)> submit);
// A category filter: "الكل" first, then each category with its id as data.
QComboBox *categoryFilter(const QString &objectName, const QList<BookCategory> &categories, QWidget *parent);
// The search field ("SearchField") with its hint.
QLineEdit *searchField(QWidget *parent);
// The green round button that adds the entry as a line ("AddLineButton").
QPushButton *addLineButton(const QString &toolTip, QWidget *parent);

// Cancel ("CancelButton", closing without asking) and save ("SaveButton") at the foot of
// the dialog; Ctrl+S saves while the save button is enabled.
struct FootButtons
{
    QPushButton *cancel = nullptr;
    QPushButton *save = nullptr;
};
FootButtons footButtons(AppDialog *dialog, const QString &cancelText, const QString &saveText,
                        std::function<void()> save);

} // namespace EditorControls
