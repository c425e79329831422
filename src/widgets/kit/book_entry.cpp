/*
 * Builds the entry fields and keeps one chosen book in step across them. A scan, a click in the
 * list and a pick in the box all end in select(), which stores the book in m_selected, marks it in
 * the models and emits selectionChanged(). Books travel as indexes into m_books: offer() gives
 * both models the same indexes, and a row of the box is looked up among them. m_books is held by
 * reference, so the search must outlive this object.
 */
#include "widgets/kit/book_entry.h"

#include "domain/money.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/editor_controls.h"
#include "widgets/kit/number_input.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>

BookEntry::BookEntry(QWidget *editor, QWidget *parent, const BookSearch &books, const QList<BookCategory> &categories,
                     Setup setup)
    : QObject(editor), m_editor(editor), m_books(books), m_beep(std::move(setup.beep))
{
    m_findRow = new QHBoxLayout;
    m_barcode = EditorControls::barcodeField(parent, [this](const QString &code) { submitBarcode(code); });
    if (!setup.barcodeHint.isEmpty()) m_barcode->setPlaceholderText(setup.barcodeHint);
    m_findRow->addWidget(EditorControls::labelled(setup.barcodeLabel, m_barcode, parent), 2);
    m_category = EditorControls::categoryFilter(setup.categoryObjectName, categories, parent);
    m_findRow->addWidget(EditorControls::labelled(QStringLiteral("تصنيف الكتاب (فلتر - اختياري)"), m_category, parent),
                         1);
    m_search = EditorControls::searchField(parent);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_selected) m_quantity->setFocus();
    });
    m_findRow->addWidget(EditorControls::labelled(QStringLiteral("بحث بالاسم / المؤلف / ISBN"), m_search, parent), 2);

    const QList<int> all = m_books.filter(QString(), std::nullopt);
    if (setup.resultsList) {
        m_listModel = new BookMatchesModel(m_books, BookMatchesModel::Mode::List, this);
        m_listModel->setMatches(all);
        m_results = new QListView(parent);
        m_results->setObjectName(QStringLiteral("SearchResults"));
        m_results->setModel(m_listModel);
        m_results->setUniformItemSizes(true);
        m_results->setMaximumHeight(150);
        m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_results->hide();
        const auto pickFromList = [this](const QModelIndex &index) {
            if (!index.isValid()) return;
            // The row carries the book's index under UserRole, so the pick does not depend on the
            // row's number.
            select(index.data(Qt::UserRole).toInt(), true);
            m_quantity->setFocus();
        };
        connect(m_results, &QListView::clicked, this, pickFromList);
        connect(m_results, &QListView::activated, this, pickFromList);
    }
    m_boxModel = new BookMatchesModel(m_books, setup.matchesMode, this);
    m_boxModel->setMatches(all);
    m_matches = new QComboBox(parent);
    m_matches->setObjectName(QStringLiteral("MatchesBox"));
    m_matches->setModel(m_boxModel);
    m_matches->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_matches->setMinimumContentsLength(setup.matchesWidth);
    // Its list is the whole catalogue: each restyle of the editor laid out (measured and
    // shaped) every title in it. One line each, so the first row's size stands for all.
    if (auto *list = qobject_cast<QListView *>(m_matches->view())) list->setUniformItemSizes(true);
    // Setting a model can make its first row current; -1 takes that back, so the box shows no book
    // that select() never chose.
    m_matches->setCurrentIndex(-1);
    if (!setup.matchesHint.isEmpty()) m_matches->setPlaceholderText(setup.matchesHint);
    // activated comes from the user's own pick, not from setCurrentIndex(), so select() does not
    // set itself off again through the box.
    connect(m_matches, &QComboBox::activated, this, [this](int row) {
        if (row >= 0) select(m_boxModel->matches().value(row), true);
    });

    m_quantity = new QLineEdit(QStringLiteral("1"), parent);
    m_quantity->setObjectName(QStringLiteral("QuantityField"));
    m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    NumberInput::whole(m_quantity);
    m_price = new QLineEdit(parent);
    m_price->setObjectName(QStringLiteral("PriceField"));
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    NumberInput::amount(m_price);
}

// Takes an index into m_books, not a row. After offer({4, 9, 12}), select(9) reads book 9 and sets
// the box to row 1. For a book outside the offered ones indexOf() gives -1: the box shows none,
// though the book is selected. Selecting none leaves the price field as it was.
void BookEntry::select(std::optional<int> index, bool setPrice)
{
    if (!index) {
        m_selected.reset();
        if (m_listModel) m_listModel->setSelectedBook(QString());
        m_boxModel->setSelectedBook(QString());
        m_matches->setCurrentIndex(-1);
        emit selectionChanged();
        return;
    }
    m_selected = m_books.at(*index);
    if (setPrice) m_price->setText(Money::shortest(m_selected->price));
    if (m_listModel) m_listModel->setSelectedBook(m_selected->id);
    m_boxModel->setSelectedBook(m_selected->id);
    m_matches->setCurrentIndex(int(m_boxModel->matches().indexOf(*index)));
    emit selectionChanged();
}

// Changes what can be picked, not what is picked: m_selected stays even when its book is not among
// `found`.
void BookEntry::offer(const QList<int> &found)
{
    if (m_listModel) m_listModel->setMatches(found);
    m_boxModel->setMatches(found);
}

std::optional<QString> BookEntry::chosenCategory() const
{
    const int index = m_category->currentIndex();
    // Row 0 stands for no filter and -1 for no row at all; both give none.
    return index <= 0 ? std::nullopt : std::optional<QString>(m_category->itemData(index).toString());
}

void BookEntry::submitBarcode(const QString &code)
{
    if (code.trimmed().isEmpty()) return;
    const std::optional<int> found = m_books.findByBarcode(code);
    if (!found) {
        SnackBar::refusal(m_editor, QStringLiteral("عفواً، لا يوجد كتاب مسجل بهذا الباركود"));
        m_barcode->clear();
        m_barcode->setFocus();
        return;
    }
    // The failure of the scan before is answered.
    ActionRunner::clearFailureNotice(m_editor);
    if (m_beep) m_beep();
    select(found, true);
    m_quantity->setText(QStringLiteral("1"));
    m_barcode->clear();
    m_quantity->setFocus();
    // With the 1 marked, the first digit typed replaces it: typing 5 gives 5, not 15.
    m_quantity->selectAll();
}

// The book stays selected; clearing it takes a select() with none.
void BookEntry::resetAmounts()
{
    m_quantity->setText(QStringLiteral("1"));
    m_price->clear();
}
