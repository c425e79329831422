/*
 * Builds a packing list from one sales invoice or one purchase return. Choosing a kind refills the
 * source box and runs chooseSource, which copies the chosen document's items into
 * PackingLinesModel; the model's reset then makes openLineFields put input fields into the table
 * again. What the user types passes through setData into the model's lines, and send has
 * packingList collect them with the date, the source and the chosen columns. The model also holds
 * a list of books, from which it looks up the author, year, category, price and ISBN on display.
 */
#include "screens/sales/packing_list_editor.h"
#include "utils/record_id.h"

#include "domain/document_lists.h"
#include "domain/money.h"
#include "domain/printed_document.h"
#include "providers/publishing_provider.h"
#include "widgets/kit/editor_controls.h"
#include "widgets/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QUuid>

namespace {
// These two texts are the data of the kind box's entries and are also written to the saved list as
// its invoiceType, so changing one changes what new records hold.
const QString kSales = QStringLiteral("sales");
const QString kPurchaseReturn = QStringLiteral("purchase_return");

// The copies and parcel cells are fields to type in, shown as such on every line.
class LineFieldDelegate : public QStyledItemDelegate
{
public:
    LineFieldDelegate(const PackingLinesModel *lines, QObject *parent) : QStyledItemDelegate(parent), m_lines(lines) {}

    // Any column other than the quantity gets the parcel field, which is enough because
    // openLineFields asks for these two columns alone.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *field = new QLineEdit(parent);
        field->setAlignment(Qt::AlignCenter);
        field->setAccessibleName(m_lines->headerData(index.column(), Qt::Horizontal).toString());
        if (index.column() == m_lines->quantityColumn()) {
            field->setObjectName(QStringLiteral("PackingQuantityField"));
            field->setInputMethodHints(Qt::ImhDigitsOnly);
            field->setMaximumWidth(90);
        } else {
            field->setObjectName(QStringLiteral("PackingParcelField"));
            field->setMinimumWidth(140);
        }
        return field;
    }

private:
    const PackingLinesModel *m_lines;
};

// A source document in the picker: "رقم #12 - مكتبة النور (2026-12-17)". The date carries a
// left-to-right mark, or right to left it reads day first.
QString packingSourceText(int number, const std::optional<QString> &party, const QString &date)
{
    // Party and date go in through one arg() call, which replaces both places in a single pass: a
    // party name that itself contains "%3" stays as it is.
    return QStringLiteral("رقم #%1 - %2 (%3)")
        .arg(number)
        .arg(party.value_or(QString()), QChar(Money::leftToRightMark) + date);
}
} // namespace

// ---- lines ----

void PackingLinesModel::reset(QList<Line> lines, QList<PublishingBook> books)
{
    // The view drops its fields on a reset, and openLineFields opens new ones. m_chosen is left
    // alone, so the optional columns survive a change of source.
    beginResetModel();
    m_lines = std::move(lines);
    m_books = std::move(books);
    endResetModel();
}

void PackingLinesModel::setChosen(QList<bool> chosen)
{
    // Optional columns appear in the middle and shift the quantity and parcel columns, so the
    // whole model is reset. Quantities and parcel numbers already taken into m_lines are kept.
    beginResetModel();
    m_chosen = std::move(chosen);
    endResetModel();
}

// The order of this list is the column order. With the first and third options chosen it gives
// number, name, author, year, price, quantity and parcel: seven columns.
QStringList PackingLinesModel::titles() const
{
    QStringList out{QStringLiteral("م"), QStringLiteral("اسم الكتاب"), QStringLiteral("المؤلف")};
    const QStringList optional{QStringLiteral("السنة"), QStringLiteral("التصنيف"), QStringLiteral("السعر"),
                               QStringLiteral("ISBN")};
    // Flag i belongs to optional title i. value() gives false past the end, so an empty m_chosen
    // shows no optional column.
    for (int i = 0; i < optional.size(); ++i)
        if (m_chosen.value(i)) out.append(optional.at(i));
    out << QStringLiteral("العدد") << QStringLiteral("رقم الطرد");
    return out;
}

int PackingLinesModel::quantityColumn() const
{
    // Counted from the end, as the optional columns come before it: 5 titles with none chosen give
    // column 3, 9 titles with all four give column 7.
    return int(titles().size()) - 2;
}

// Works by title because a column's index shifts with the options. The texts compared here must
// equal those in titles(), or the cell stays empty. Without a matching book, year, category and
// price are blank and the ISBN is "-".
QString PackingLinesModel::cell(const Line &line, const QString &title) const
{
    const int at = DocumentLists::matchedBook(m_books, line.item.bookId, line.item.bookName);
    const PublishingBook *book = at < 0 ? nullptr : &m_books.at(at);
    if (title == QStringLiteral("اسم الكتاب")) return line.item.bookName;
    if (title == QStringLiteral("المؤلف")) {
        // The line's own author comes first; an empty one, as chooseSource stores when no book
        // matches, falls through to the catalogue's author and then to "-".
        if (line.item.authorName && !line.item.authorName->isEmpty()) return *line.item.authorName;
        return book && !book->authorName.isEmpty() ? book->authorName : QStringLiteral("-");
    }
    if (title == QStringLiteral("السنة")) return book ? book->publicationYear : QString();
    if (title == QStringLiteral("التصنيف")) return book ? book->categoryName.value_or(QString()) : QString();
    if (title == QStringLiteral("السعر")) return book ? Money::shortest(book->price) : QString();
    if (title == QStringLiteral("ISBN")) return book && !book->isbn.isEmpty() ? book->isbn : QStringLiteral("-");
    if (title == QStringLiteral("العدد")) return QString::number(line.item.quantity);
    if (title == QStringLiteral("رقم الطرد")) return line.item.parcelNumber;
    return {};
}

QVariant PackingLinesModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(int(Qt::AlignCenter));
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (index.column() == 0) return QString::number(index.row() + 1);
    return cell(m_lines.at(index.row()), titles().at(index.column()));
}

// Takes a field's text into its line. The quantity is checked against the source's quantity, not
// the current one, so a line lowered from 10 to 4 can be raised to 10 again. The parcel number is
// taken as typed.
bool PackingLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
    Line &line = m_lines[index.row()];
    if (index.column() == quantityColumn()) {
        const std::optional<int> quantity = DocumentLists::packingQuantity(value.toString(), line.sourceQuantity);
        if (!quantity) {
            emit quantityRefused(line.sourceQuantity);
            // The field that holds the refused text shows the kept quantity again.
            const QPersistentModelIndex at(index);
            // Queued, so that the field finishes handing over its text before it is told to
            // reload. The persistent index becomes invalid if a reset comes in between, and
            // nothing is sent then.
            QMetaObject::invokeMethod(
                this,
                [this, at] {
                    if (at.isValid()) emit dataChanged(at, at);
                },
                Qt::QueuedConnection);
            return false;
        }
        line.item.quantity = *quantity;
        emit quantityTaken();
    } else if (index.column() == parcelColumn()) {
        line.item.parcelNumber = value.toString();
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags PackingLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == quantityColumn() || index.column() == parcelColumn()) f |= Qt::ItemIsEditable;
    return f;
}

QVariant PackingLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return titles().value(section);
    return {};
}

// ---- editor ----

PackingListEditor::PackingListEditor(QWidget *parent, PublishingProvider *store, int packingNumber, QDateTime openedAt)
    : DocumentEditor(parent, store, {.failurePrefix = QStringLiteral("خطأ أثناء الحفظ: ")}, false), m_store(store),
      m_number(packingNumber)
{
    setObjectName(QStringLiteral("PackingListEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setHeading(QStringLiteral("كشف تعبئة رقم #") + QString::number(packingNumber));
    auto *form = new QFormLayout;
    m_date = EditorControls::dayBox(openedAt.date(), this);
    // As wide as its day, at the line's start: stretched, the day box (left to right inside)
    // would show its day at the far left.
    m_date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    form->addRow(QStringLiteral("التاريخ"), m_date);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("SourceKindBox"));
    m_kind->addItem(QStringLiteral("—"));
    m_kind->addItem(QStringLiteral("فاتورة مبيعات"), kSales);
    m_kind->addItem(QStringLiteral("مرتجع مشتريات"), kPurchaseReturn);
    form->addRow(QStringLiteral("نوع المصدر"), m_kind);
    m_source = new QComboBox(this);
    m_source->setObjectName(QStringLiteral("SourceBox"));
    m_source->setEnabled(false);
    m_sourceLabel = new QLabel(QStringLiteral("اختر فاتورة مبيعات"), this);
    form->addRow(m_sourceLabel, m_source);
    contentLayout()->addLayout(form);
    auto *boxes = new QHBoxLayout;
    for (const QString &key : PackingList::configKeys()) {
        auto *box = new QCheckBox(key, this);
        m_columns.append(box);
        boxes->addWidget(box);
        // Each toggle collects the state of all boxes. Their order is that of configKeys(), and
        // the model applies the flags by position to its optional titles, so both lists must keep
        // the same order.
        connect(box, &QCheckBox::toggled, this, [this] {
            QList<bool> chosen;
            for (QCheckBox *b : std::as_const(m_columns))
                chosen.append(b->isChecked());
            m_lines->setChosen(chosen);
        });
    }
    contentLayout()->addLayout(boxes);
    m_lines = new PackingLinesModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("PackingLinesTable"));
    m_table->setModel(m_lines);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setItemDelegate(new LineFieldDelegate(m_lines, m_table));
    // No click or key needs to open an editor: openLineFields keeps the fields open as persistent
    // editors.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMinimumSize(760, 260);
    contentLayout()->addWidget(m_table);
    // Connected after setModel(), so the view handles a reset first and removes its old fields;
    // slots run in the order of connection. The other way round, the new fields would be removed
    // at once.
    connect(m_lines, &QAbstractItemModel::modelReset, this, &PackingListEditor::openLineFields);
    openLineFields();
    connect(m_lines, &PackingLinesModel::quantityRefused, this, [this](int most) {
        SnackBar::refusal(this, QStringLiteral("العدد يجب أن يكون رقماً صحيحاً من 1 إلى ") + QString::number(most));
    });
    connect(m_lines, &PackingLinesModel::quantityTaken, this, [this] { SnackBar::withdrawRefusal(this); });
    // The editor ignores Escape and its window's close button; "إلغاء" is its way out.
    footButtons(QStringLiteral("إلغاء"), QStringLiteral("حفظ كشف التعبئة"));
    // Connected last, because adding the first entry to an empty box changes its current index and
    // would run the slots before m_lines exists.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &PackingListEditor::chooseKind);
    connect(m_source, &QComboBox::currentIndexChanged, this, &PackingListEditor::chooseSource);
    refresh();
}

void PackingListEditor::chooseKind()
{
    const QString kind = m_kind->currentData().toString();
    {
        // clear() and the first addItem() change the current index, and each would run
        // chooseSource on a half-filled box. The block ends with these braces, and one direct call
        // below does the work.
        const QSignalBlocker block(m_source);
        m_source->clear();
        m_source->addItem(QStringLiteral("—"));
        if (kind == kSales)
            for (const PublishingSalesInvoice &i : m_store->salesInvoices())
                m_source->addItem(packingSourceText(i.number, i.partyName, i.date), i.id);
        else if (kind == kPurchaseReturn)
            for (const PublishingPurchaseReturn &r : m_store->purchaseReturns())
                m_source->addItem(packingSourceText(r.number, r.partyName, r.date), r.id);
    }
    m_source->setEnabled(!kind.isEmpty());
    if (m_sourceLabel)
        m_sourceLabel->setText(kind == kPurchaseReturn ? QStringLiteral("اختر مرتجع مشتريات")
                                                       : QStringLiteral("اختر فاتورة مبيعات"));
    chooseSource();
}

// Rebuilds the lines from the chosen document, dropping edits made for the former one. The "—"
// entry has no data, so its id is empty, neither list is searched, and the table ends up empty.
void PackingListEditor::chooseSource()
{
    const QString kind = m_kind->currentData().toString();
    const QString id = m_source->currentData().toString();
    QList<PackingLinesModel::Line> lines;
    m_sourceId.clear();
    const QList<PublishingBook> &books = m_store->books();
    const auto add = [&](const QString &bookId, const QString &bookName, int quantity) {
        PackingLinesModel::Line line;
        line.item.id = newRecordId();
        line.item.bookId = bookId;
        line.item.bookName = bookName;
        const int at = DocumentLists::matchedBook(books, bookId, bookName);
        line.item.authorName = at < 0 ? QString() : books.at(at).authorName;
        line.item.quantity = quantity;
        // Both quantities start equal; item.quantity then follows the edits while sourceQuantity
        // stays as the limit for setData.
        line.sourceQuantity = quantity;
        lines.append(line);
    };
    if (!id.isEmpty() && kind == kSales) {
        for (const PublishingSalesInvoice &i : m_store->salesInvoices())
            if (i.id == id) {
                m_sourceId = i.id;
                m_sourceNumber = i.number;
                m_sourceParty = i.partyName;
                for (const PublishingSaleItem &l : i.items)
                    add(l.bookId, l.bookName, l.quantity);
                break;
            }
    } else if (!id.isEmpty() && kind == kPurchaseReturn) {
        for (const PublishingPurchaseReturn &r : m_store->purchaseReturns())
            if (r.id == id) {
                m_sourceId = r.id;
                m_sourceNumber = r.number;
                m_sourceParty = r.partyName;
                for (const PublishingPurchaseReturnItem &l : r.items)
                    add(l.bookId, l.bookName, l.quantity);
                break;
            }
    }
    m_lines->reset(lines, books);
    // Comes after the reset, since readyToSave looks at the model's lines as well as m_sourceId.
    refresh();
}

void PackingListEditor::openLineFields()
{
    // Starts from the current row height, so repeated runs never make rows lower.
    int height = m_table->verticalHeader()->defaultSectionSize();
    for (int row = 0; row < m_lines->rowCount(); ++row) {
        for (const int column : {m_lines->quantityColumn(), m_lines->parcelColumn()}) {
            const QModelIndex index = m_lines->index(row, column);
            m_table->openPersistentEditor(index);
            if (QWidget *field = m_table->indexWidget(index)) {
                if (auto *edit = qobject_cast<QLineEdit *>(field)) edit->deselect(); // the view selects it on opening
                // Applies the style first, as the size hint depends on it. showGrid() adds 1 for
                // the grid line: a hint of 30 needs a row of 31.
                field->ensurePolished();
                height = qMax(height, field->sizeHint().height() + m_table->showGrid());
            }
        }
    }
    // Rows as tall as a field, columns as wide as their fields; the parcel takes the rest.
    m_table->verticalHeader()->setDefaultSectionSize(height);
    // The parcel column moves with the options, so the mode is set for each column and not just
    // for the new last one.
    QHeaderView *header = m_table->horizontalHeader();
    for (int column = 0; column < m_lines->columnCount(); ++column)
        header->setSectionResizeMode(column, column == m_lines->parcelColumn() ? QHeaderView::Stretch
                                                                               : QHeaderView::ResizeToContents);
}

bool PackingListEditor::readyToSave() const
{
    // A source without items can be chosen too, so the source id alone is not enough.
    return !m_sourceId.isEmpty() && !m_lines->lines().isEmpty();
}

void PackingListEditor::refresh()
{
    enableSave(readyToSave());
}

PackingList PackingListEditor::packingList()
{
    // Comes before the ids are read, as the list's id and the line ids below come from the same
    // pending object.
    pending().begin();
    PackingList list;
    list.id = pending().id();
    list.number = m_number;
    list.date = m_date->date().toString(QStringLiteral("yyyy-MM-dd"));
    list.invoiceType = m_kind->currentData().toString();
    list.invoiceId = m_sourceId;
    list.invoiceNumber = m_sourceNumber;
    list.partyName = m_sourceParty;
    QHash<QString, bool> chosen;
    const QStringList keys = PackingList::configKeys();
    // m_columns got one box per key in this same order in the constructor, so i fits both.
    // Unchecked keys are passed on as false.
    for (int i = 0; i < keys.size(); ++i)
        chosen.insert(keys.at(i), m_columns.at(i)->isChecked());
    list.config = PackingList::encodeConfig(chosen);
    for (const PackingLinesModel::Line &line : m_lines->lines()) {
        PackingListItem item = line.item;
        // Replaces the id given when the source was chosen; the model's own line keeps its old
        // one.
        item.id = pending().lineId();
        list.items.append(item);
    }
    return list;
}

QCoro::Task<bool> PackingListEditor::send(QPointer<PublishingProvider> store)
{
    // Built before the wait, so the coroutine holds its own copy of the list until the store has
    // finished with it.
    const PackingList list = packingList();
    if (store) co_await store->addPackingList(list);
    co_return true;
}
