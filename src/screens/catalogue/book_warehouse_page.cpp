/*
 * Shows the store's books in a filterable table with totals, column switches, dialogs, spreadsheet
 * import and a printed report. Signals of the store replace the table's records and refresh the
 * totals and filter choices, while a change of a filter updates one shared filter value and makes
 * the proxy test the rows again. Saving, deleting, importing and printing are coroutines, and
 * those that need the page, form or store after a wait hold guarded pointers and check them. The
 * report is computed from the store with the same filter value, not read from the table's rows,
 * and takes its columns from the column switches.
 */
#include "screens/catalogue/book_warehouse_page.h"

#include "domain/money.h"
#include "domain/permission_catalogue.h"
#include "platform/print/print_service.h"
#include "providers/load_failures.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/catalogue/book_cover_delegate.h"
#include "screens/catalogue/book_form_dialog.h"
#include "screens/catalogue/catalogue_files.h"
#include "screens/catalogue/category_dialogs.h"
#include "screens/catalogue/digits_to_search.h"
#include "screens/catalogue/warehouse_choice_box.h"
#include "services/error_text.h"
#include "services/reports/list_reports.h"
#include "services/xlsx/background_read.h"
#include "services/xlsx/excel_service.h"
#include "tables/record_filter_proxy.h"
#include "widgets/alert_dialog.h"
#include "widgets/app_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_pickers.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/choice_boxes.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/progress_card.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
using Book = PublishingBook;

// An absent value becomes a dash; a value that is present but empty stays empty.
QString orDash(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("-");
}

// The position in this list is the column number. The constants such as Cover, Name and Actions,
// the widths in setUpTable() and the columns hidden by setColumnVisible() all rely on it, so an
// inserted or moved entry must be matched there. Price, cost and quantity sort by number through a
// key of their own, since as text 100 would come before 20. The cover has a key but no text,
// because a delegate paints it.
QList<RecordColumn<Book>> bookColumns()
{
    // Leading follows the layout direction, so the text starts on the right in a right-to-left
    // window.
    const Qt::Alignment start = Qt::AlignLeading | Qt::AlignVCenter;
    return {
        {.title = QStringLiteral("الغلاف"),
         .sortKey = [](const Book &b) { return QVariant(b.coverPath.value_or(QString())); }},
        {.title = QStringLiteral("الناشر"),
         .display = [](const Book &b) { return orDash(b.publisherName); },
         .alignment = start},
        {.title = QStringLiteral("التصنيف"),
         .display = [](const Book &b) { return orDash(b.categoryName); },
         .alignment = start},
        {.title = QStringLiteral("اسم الكتاب"),
         .display = [](const Book &b) { return b.bookName; },
         .alignment = start},
        {.title = QStringLiteral("المؤلف"), .display = [](const Book &b) { return b.authorName; }, .alignment = start},
        // Years sort as texts, as the year list orders them.
        {.title = QStringLiteral("السنة"),
         .display = [](const Book &b) { return b.publicationYear; },
         .alignment = start},
        {.title = QStringLiteral("السعر"),
         .display = [](const Book &b) { return Money::shortest(b.price); },
         .sortKey = [](const Book &b) { return QVariant(b.price); },
         .alignment = start},
        {.title = QStringLiteral("التكلفة"),
         .display = [](const Book &b) { return Money::shortest(b.cost); },
         .sortKey = [](const Book &b) { return QVariant(b.cost); },
         .alignment = start},
        {.title = QStringLiteral("رقم الإيداع"),
         .display = [](const Book &b) { return b.depositNumber; },
         .alignment = start},
        {.title = QStringLiteral("ISBN"), .display = [](const Book &b) { return b.isbn; }, .alignment = start},
        {.title = QStringLiteral("العدد"),
         .display = [](const Book &b) { return QString::number(b.quantity); },
         .sortKey = [](const Book &b) { return QVariant(b.quantity); },
         .alignment = start},
        {.title = QStringLiteral("إجراءات")},
    };
}

QLabel *boldLabel(const QString &text, int size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::font(size, true));
    label->setWordWrap(true);
    return label;
}

bool allowed(const UserProvider *users, const char *key)
{
    return users->hasPermission(QString::fromLatin1(key));
}
} // namespace

// The order of the steps matters. The summary and the filters must exist before followStore(),
// which fills the totals and choice boxes at once, and setUpKeyboard() needs the search field and
// boxes made by buildFilters().
BookWarehousePage::BookWarehousePage(PublishingProvider *business, UserProvider *users, QWidget *parent)
    : ListScreen(QStringLiteral("مخزن الكتب"), Variant::Standard, parent), m_store(business), m_users(users),
      m_model(bookColumns())
{
    setObjectName(QStringLiteral("BookWarehousePage"));
    const QStringList columns = Warehouse::optionalColumns();
    // Starts with every optional column on, matching the chips, which are created checked.
    m_visibleColumns = QSet<QString>(columns.begin(), columns.end());
    setUpTable();

    auto *body = this->body();
    buildSummary(body);
    addActionButtons();
    buildFilters(body);
    addRowActions();
    addAppBarButtons();
    followStore();
    setUpKeyboard(body);
}

void BookWarehousePage::setUpTable()
{
    // Fixed widths before the columns exist: the kit's fit-to-contents would measure every
    // column title once for nothing.
    table()->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setModel(&m_model);
    setEmptyText(QStringLiteral("لا توجد كتب تطابق الفلتر المختار"));
    setEmptyWhenFilteredOut(true);
    // The proxy passes a row of the model, not of the view, and the filter is read at the moment
    // of the test. The proxy cannot notice a change of the filter by itself, so each change has to
    // be followed by refilter().
    proxy()->setRowPredicate([this](int row) { return Warehouse::passes(m_model.record(row), m_filter); });
    // The delegate is parented to the table, as the table does not take ownership of it.
    table()->setItemDelegateForColumn(Cover, new BookCoverDelegate(table()));
    table()->setWordWrap(true);
    setSortable(true);
    // Column -1 means no sorting: the header shows no arrow and the rows keep the model's order
    // until a title is clicked.
    table()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    proxy()->sort(-1);
    QHeaderView *header = table()->horizontalHeader();
    // Set again after setModel(), so that the widths below hold whatever mode the columns have by
    // then.
    header->setSectionResizeMode(QHeaderView::Fixed);
    // One width for each column, in column order, with 16 added to each for padding: the cover
    // gets 52 + 16 = 68. The two zeros belong to the name and author, which are stretched below. A
    // new column needs an entry here, because the loop reads up to Actions.
    const int widths[] = {52, 120, 110, 0, 0, 45, 60, 60, 72, 110, 50, 110};
    for (int c = 0; c <= Actions; ++c)
        header->resizeSection(c, widths[c] + 16);
    // The name and the author share what the fixed columns leave, so that the whole table,
    // row actions included, fits a 1366-pixel window; a narrower one scrolls.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(Name, QHeaderView::Stretch);
    header->setSectionResizeMode(Author, QHeaderView::Stretch);
    // Keeps the name and author from shrinking below 60 in a narrow window. The narrowest fixed
    // column, the year with 45 + 16 = 61, still clears this limit.
    header->setMinimumSectionSize(60);
}

// The warehouse's six buttons, all but the template's behind a permission.
void BookWarehousePage::addActionButtons()
{
    // Describes one button. A null key means that no permission is asked for; the label is the one
    // handed over for the refusal, which can differ from the text on the button.
    struct Spec
    {
        QString text, icon, kind;
        const char *key;
        QString label;
        std::function<void()> run;
    };
    // The upload button uses the permission and refusal label of adding a book, since an import
    // adds books too. The position in this list is also the position in m_actionButtons.
    const QList<Spec> specs{
        {QStringLiteral("اضافة تصنيف"), QStringLiteral("folder"), QStringLiteral("primary"), Permissions::addCategory,
         QStringLiteral("إضافة تصنيف"), [this] { showAddCategoryDialog(); }},
        {QStringLiteral("ادارة التصنيفات"), QStringLiteral("folder-open"), QStringLiteral("primary"),
         Permissions::editCategory, QStringLiteral("ادارة التصنيفات"), [this] { showManageCategoriesDialog(); }},
        {QStringLiteral("اضافة كتاب"), QStringLiteral("plus"), QStringLiteral("primary"), Permissions::addBook,
         QStringLiteral("إضافة كتاب"), [this] { showBookFormDialog(); }},
        {QStringLiteral("نموذج الاكسيل"), QStringLiteral("file-spreadsheet"), Palette::css(Palette::success), nullptr,
         QString(), [this] { handleDownloadTemplate(); }},
        {QStringLiteral("رفع ملف"), QStringLiteral("upload"), Palette::css(Palette::info), Permissions::addBook,
         QStringLiteral("إضافة كتاب"), [this] { handleImportExcel(); }},
        {QStringLiteral("حذف كل المخزن"), QStringLiteral("trash-2"), Palette::css(Palette::errorDark),
         Permissions::deleteBook, QStringLiteral("حذف المخزن"), [this] { handleDeleteAllBooks(); }},
    };
    for (const Spec &s : specs) {
        // "kind" holds a fill colour for the buttons that are not the primary orange.
        const bool coloured = s.kind.startsWith(QLatin1Char('#'));
        // Each button is created as a primary one. A colour held in kind is not passed here but
        // laid over the button afterwards as a background.
        QPushButton *b = addButton({.text = s.text,
                                    .icon = s.icon,
                                    .kind = QStringLiteral("primary"),
                                    .permission = s.key ? QString::fromLatin1(s.key) : QString(),
                                    .refusalLabel = s.label,
                                    .run = s.run});
        b->setMinimumWidth(160);
        if (coloured) b->setStyleSheet(QStringLiteral("QPushButton{background:%1}").arg(s.kind));
        m_actionButtons << b;
    }
}

// The row handed to each action is used directly on the model, so it must be a model row and not a
// row of the sorted and filtered view. Preview needs no permission, while editing and deleting
// each name one.
void BookWarehousePage::addRowActions()
{
    setRowActions(Actions, {
                               {.icon = QStringLiteral("eye"),
                                .color = Theme::blue,
                                .toolTip = QStringLiteral("معاينة"),
                                .role = ActionRole::Main,
                                .run = [this](int row) { showBookPreview(m_model.record(row)); }},
                               {.icon = QStringLiteral("pencil"),
                                .color = Theme::brandOrange,
                                .toolTip = QStringLiteral("تعديل"),
                                .permission = QString::fromLatin1(Permissions::editBook),
                                .refusalLabel = QStringLiteral("تعديل كتاب"),
                                .run = [this](int row) { showBookFormDialog(m_model.record(row)); }},
                               {.icon = QStringLiteral("trash-2"),
                                .color = Theme::error,
                                .toolTip = QStringLiteral("حذف"),
                                .role = ActionRole::Delete,
                                .permission = QString::fromLatin1(Permissions::deleteBook),
                                .refusalLabel = QStringLiteral("حذف كتاب"),
                                .run = [this](int row) { confirmDeleteBook(m_model.record(row)); }},
                           });
}

void BookWarehousePage::addAppBarButtons()
{
    // Kept in a member because printReport() names it as the trigger of its work.
    m_print = addPrintButton();
    connect(m_print, &QToolButton::clicked, this, [this] { printReport(); });
    connect(addRefreshButton(), &QToolButton::clicked, this, [this] {
        // The coroutine checks the guard itself when it starts, so a store destroyed before then
        // is simply skipped. Refresh runs the store's whole init(), whereas a failed deletion
        // reloads just the books.
        QPointer<PublishingProvider> store(m_store);
        QuietLoad::run([store]() -> QCoro::Task<void> {
            if (store) co_await store->init();
        });
    });
}

void BookWarehousePage::followStore()
{
    // The spinner stands in the table area only: totals, buttons and filters stay usable.
    QPointer<PublishingProvider> store(m_store);
    // The loading test given here always answers no, which leaves the display of loading to
    // setListLoading() below. The other two functions check the guard, since they may be called
    // after the store has gone; the error text is then empty.
    bindStore(
        m_store, [] { return false; }, [store] { return store ? store->lastLoadError() : QString(); },
        [store] {
            if (store) store->init();
        });
    // Three signals with three reaches: any change updates the spinner, new books replace the
    // rows, choices and totals, and new categories refill the choice boxes alone.
    connect(m_store, &PublishingProvider::changed, this, [this] { setListLoading(m_store->isLoading()); });
    connect(m_store, &PublishingProvider::booksChanged, this, &BookWarehousePage::showBooks);
    connect(m_store, &PublishingProvider::categoriesChanged, this, &BookWarehousePage::fillChoices);
    // The signals report what happens from now on. A store that is already loading or loaded has
    // to be shown by hand, or the screen would stay empty until the next change.
    setListLoading(m_store->isLoading());
    showBooks();
}

// A digit typed in the body goes to the search; Tab runs through the filters in reading order.
void BookWarehousePage::setUpKeyboard(QWidget *body)
{
    // Installed on the application because key events go to the widget with the focus, which need
    // not be the body or the search field.
    qApp->installEventFilter(new DigitsToSearch(body, m_search, this));
    // Each call places its second widget right after its first, so the calls form a chain and must
    // follow the wanted order: search, category, author, publisher, year.
    setTabOrder(m_search, m_categoryBox);
    setTabOrder(m_categoryBox, m_authorBox);
    setTabOrder(m_authorBox, m_publisherBox);
    setTabOrder(m_publisherBox, m_yearBox);
}

BookWarehousePage::~BookWarehousePage() = default;

// Builds five cards with empty values. The value labels are appended in card order, and
// showTotals() writes them by that index, so both must change together.
void BookWarehousePage::buildSummary(QWidget *body)
{
    auto *strip = new QWidget(body);
    strip->setObjectName(QStringLiteral("WarehouseTotals"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    struct Card
    {
        QString label, icon;
        QColor color;
    };
    const QList<Card> cards{{QStringLiteral("إجمالي الكتب"), QStringLiteral("library"), Theme::blue},
                            {QStringLiteral("إجمالي النسخ"), QStringLiteral("book-copy"), Theme::brandOrange},
                            {QStringLiteral("إجمالي التكلفة"), QStringLiteral("coins"), Theme::error},
                            {QStringLiteral("قيمة البيع"), QStringLiteral("banknote"), Theme::primary},
                            {QStringLiteral("الربح المتوقع"), QStringLiteral("trending-up"), Theme::success}};
    for (int i = 0; i < cards.size(); ++i) {
        auto *card = new QFrame(strip);
        card->setProperty("role", "card");
        auto *layout = new QHBoxLayout(card);
        layout->setContentsMargins(10, 8, 10, 8);
        auto *icon = new QLabel(card);
        icon->setPixmap(Theme::iconPixmap(cards[i].icon, cards[i].color, 22));
        auto *texts = new QVBoxLayout;
        auto *label = new QLabel(cards[i].label, card);
        label->setFont(Theme::font(12, true));
        label->setStyleSheet(QStringLiteral("color:%1").arg(Palette::css(Palette::mutedText)));
        auto *value = new QLabel(card);
        value->setFont(Theme::font(16, true));
        // Index 4 is the expected profit, the one value drawn in the success colour.
        value->setStyleSheet(i == 4 ? QStringLiteral("color:%1").arg(Palette::css(Palette::success))
                                    : QStringLiteral("color:%1").arg(Palette::css(Palette::text)));
        texts->addWidget(label);
        texts->addWidget(value);
        layout->addWidget(icon);
        layout->addLayout(texts, 1);
        row->addWidget(card, 1);
        m_statValues << value;
    }
    // Position 0 puts the totals first in the body. The cast requires the body's layout to be a
    // vertical box.
    static_cast<QVBoxLayout *>(body->layout())->insertWidget(0, strip);
}

// Builds the search field, the four choice boxes, the reset button and the column chips. The text
// and the choices write into m_filter and refilter at once; the chips leave the filter alone and
// decide on columns.
void BookWarehousePage::buildFilters(QWidget *body)
{
    auto *card = new QFrame(body);
    card->setObjectName(QStringLiteral("WarehouseFilters"));
    card->setProperty("role", "card");
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(boldLabel(QStringLiteral("تصفية وبحث ذكي"), 14, card));

    auto *row = new QHBoxLayout;
    m_search = new QLineEdit(card);
    m_search->setObjectName(QStringLiteral("WarehouseSearch"));
    m_search->setPlaceholderText(QStringLiteral("ابحث باسم الكتاب أو ISBN أو رقم الإيداع..."));
    // The clear button drawn from the program's icons: the style's own one looks up an icon
    // theme and loads every image plugin of the system the first time a screen shows it.
    QAction *clearSearch =
        m_search->addAction(Theme::icon(QStringLiteral("x"), Theme::onSurfaceMuted, 16), QLineEdit::TrailingPosition);
    clearSearch->setObjectName(QStringLiteral("ClearSearch"));
    clearSearch->setVisible(false);
    connect(clearSearch, &QAction::triggered, m_search, &QLineEdit::clear);
    // Fires for typing, for the clear action and for the clear() in resetFilters(), so the cross
    // and the filter follow the text whatever changed it.
    connect(m_search, &QLineEdit::textChanged, this, [this, clearSearch](const QString &text) {
        clearSearch->setVisible(!text.isEmpty());
        m_filter.search = text; // as typed, blanks kept
        refilter();
    });
    row->addWidget(m_search, 2);

    // The first item stands for "all" and carries no data. The handlers are connected after the
    // boxes are made, so adding this item does not count as a choice.
    const auto combo = [&](const QString &all) {
        QComboBox *box = new WarehouseChoiceBox(card);
        box->addItem(all);
        row->addWidget(box, 1);
        return box;
    };
    m_categoryBox = combo(QStringLiteral("كل التصنيفات"));
    m_authorBox = combo(QStringLiteral("كل المؤلفين"));
    m_publisherBox = combo(QStringLiteral("كل الناشرين"));
    m_yearBox = combo(QStringLiteral("كل السنوات"));
    // The pointer to member tells the shared handler which part of the filter a box controls, so
    // one function serves all four boxes.
    const auto follow = [this](QComboBox *box, std::optional<QString> Warehouse::Filter::*field) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, field](int index) {
            // While m_filling is set the boxes are being moved by code, not by the user, and the
            // filter is left to that code.
            if (m_filling) return;
            // Index 0 is the "all" entry and -1 a box without a choice; both remove the condition.
            // Any later entry filters by its data and not by its text, which for a category is the
            // id.
            m_filter.*field = index <= 0 ? std::nullopt : std::optional<QString>(box->itemData(index).toString());
            refilter();
        });
    };
    follow(m_categoryBox, &Warehouse::Filter::categoryId);
    follow(m_authorBox, &Warehouse::Filter::author);
    follow(m_publisherBox, &Warehouse::Filter::publisher);
    follow(m_yearBox, &Warehouse::Filter::year);

    auto *reset = new QToolButton(card);
    reset->setIcon(Theme::icon(QStringLiteral("refresh-cw"), Theme::brandOrange, 20));
    reset->setToolTip(QStringLiteral("إعادة ضبط"));
    reset->setAccessibleName(QStringLiteral("إعادة ضبط"));
    connect(reset, &QToolButton::clicked, this, &BookWarehousePage::resetFilters);
    m_reset = reset;
    row->addWidget(reset);
    layout->addLayout(row);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const QString &name : Warehouse::optionalColumns()) {
        auto *chip = new QPushButton(name, card);
        chip->setCheckable(true);
        // Checked before the signal is connected, so the starting state does not run
        // setColumnVisible(); the constructor has already put these names into m_visibleColumns.
        chip->setChecked(true);
        chip->setProperty("kind", "outlined");
        chip->setStyleSheet(QStringLiteral("QPushButton:checked{background:%1;color:%2;border-color:%3}")
                                .arg(Palette::css(Palette::brandOrangeTint), Palette::css(Palette::brandOrangeDark),
                                     Palette::css(Palette::brandOrange)));
        chip->setAutoDefault(false);
        connect(chip, &QPushButton::toggled, this, [this, name](bool on) { setColumnVisible(name, on); });
        chips->addWidget(chip);
        m_chips.insert(name, chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    // Position 2 counts the totals strip that buildSummary() placed at 0, so that method has to
    // run first.
    static_cast<QVBoxLayout *>(body->layout())->insertWidget(2, card);
}

QAbstractButton *BookWarehousePage::columnChip(const QString &name) const
{
    // An unknown name gives null.
    return m_chips.value(name);
}

// A chip has two effects: the name enters or leaves the set that the report prints, and the
// matching table column is shown or hidden.
void BookWarehousePage::setColumnVisible(const QString &name, bool visible)
{
    if (visible)
        m_visibleColumns.insert(name);
    else
        m_visibleColumns.remove(name);
    // Built once, on the first call. The keys must equal the chip names from
    // Warehouse::optionalColumns(); a name that differs would still act on the report but no
    // longer on the table.
    static const QHash<QString, int> columns{{QStringLiteral("الغلاف"), Cover},
                                             {QStringLiteral("الناشر"), Publisher},
                                             {QStringLiteral("التصنيف"), Category},
                                             {QStringLiteral("التكلفة"), Cost},
                                             {QStringLiteral("رقم الإيداع"), Deposit},
                                             {QStringLiteral("ISBN"), Isbn}};
    // "الإجمالي" has no table column: it only reaches the report.
    if (columns.contains(name)) table()->setColumnHidden(columns.value(name), !visible);
}

// Runs at start and after each load of the books. The records are replaced as a whole, so a model
// row number noted earlier may stand for another book afterwards; confirmDeleteBook() looks its
// row up again for that reason.
void BookWarehousePage::showBooks()
{
    m_model.setRecords(m_store->books());
    fillChoices();
    showTotals();
}

void BookWarehousePage::showTotals()
{
    // Counts every book in the store, so the totals do not move when the filters narrow the table.
    const Warehouse::Totals t = Warehouse::totals(m_store->books());
    m_statValues[0]->setText(QString::number(t.books));
    m_statValues[1]->setText(QString::number(t.copies));
    m_statValues[2]->setText(Warehouse::pounds(t.costValue));
    m_statValues[3]->setText(Warehouse::pounds(t.saleValue));
    m_statValues[4]->setText(Warehouse::pounds(t.profit()));
}

// Rebuilds the four lists from the store's current data. The present filter value goes along with
// each, so that a refill knows the choice in force. Authors, publishers and years come from all
// the books, not from the filtered ones, so one filter does not shorten the choices of another.
void BookWarehousePage::fillChoices()
{
    const QList<Book> &books = m_store->books();
    ChoiceBoxes::Keyed categories;
    // The name is what the user sees and the id is the key. A renamed category therefore keeps its
    // filter, and two categories with the same name stay distinct.
    for (const BookCategory &c : m_store->categories())
        categories.append({c.name, c.id});
    ChoiceBoxes::refillKeyed(m_categoryBox, categories, m_filter.categoryId, QStringLiteral("تصنيف محذوف"));
    ChoiceBoxes::refillKeyed(m_authorBox, ChoiceBoxes::keyedByText(Warehouse::authors(books)), m_filter.author);
    ChoiceBoxes::refillKeyed(m_publisherBox, ChoiceBoxes::keyedByText(Warehouse::publishers(books)),
                             m_filter.publisher);
    ChoiceBoxes::refillKeyed(m_yearBox, ChoiceBoxes::keyedByText(Warehouse::years(books)), m_filter.year);
}

void BookWarehousePage::refilter()
{
    // Makes the proxy ask the row predicate again with the current m_filter; the records
    // themselves are untouched.
    proxy()->refilter();
}

void BookWarehousePage::resetFilters()
{
    // Without the flag each box moved to "all" would write its field and refilter, up to four
    // passes over the rows for one click.
    m_filling = true;
    for (QComboBox *box : {m_categoryBox, m_authorBox, m_publisherBox, m_yearBox})
        box->setCurrentIndex(0);
    m_filling = false;
    // The whole filter is emptied here, because the boxes' handlers were silenced above.
    m_filter = {};
    // Clearing a non-empty field refilters through its own handler. An already empty field emits
    // nothing, which is why the call after it is needed.
    m_search->clear();
    refilter();
}

// Walks the proxy, so the books come filtered and in the order on screen, unlike reportBooks(),
// which does not look at the table's sorting.
QList<PublishingBook> BookWarehousePage::shownBooks() const
{
    QList<PublishingBook> out;
    for (int r = 0; r < proxy()->rowCount(); ++r)
        out.append(m_model.record(proxy()->sourceRow(r)));
    return out;
}

QString BookWarehousePage::coverPathShown(int proxyRow) const
{
    // The argument is a row on screen and is translated to a model row first; a negative result
    // has no record to read and gives an empty path.
    const int row = proxy()->sourceRow(proxyRow);
    return row < 0 ? QString() : CatalogueFiles::CoverImage::existingPath(m_model.record(row).coverPath);
}

// ---- the book form ----

void BookWarehousePage::showBookFormDialog(const std::optional<PublishingBook> &book)
{
    // No book means a new one, otherwise the form edits the given one. The categories are those of
    // this moment.
    auto *dialog = new BookFormDialog(this, m_store->categories(), book);
    m_form = dialog;
    // The form reports a wish to save and stays open; saveBook() decides whether it closes. It
    // receives a guarded pointer, as the form may go away while the save is waiting.
    connect(dialog, &BookFormDialog::saveRequested, this, [this, dialog] { saveBook(dialog); });
    // Returns at once without waiting for the form, so everything that follows has to come through
    // the signal.
    dialog->open();
}

QCoro::Task<void> BookWarehousePage::saveBook(QPointer<BookFormDialog> dialog)
{
    // A second request while the first is still running is dropped, so a double click does not
    // save a new book twice.
    if (!dialog || dialog->isSaving()) co_return;
    // A snapshot taken before any wait: the check and the saved book are both made from the same
    // input.
    const Warehouse::BookFormInput input = dialog->input();
    // A message means the input was rejected. It is shown over the form, which stays open with
    // what was typed, and the store is not called.
    if (const auto message = Warehouse::checkBookForm(input)) {
        SnackBar::show(dialog, *message, SnackBar::Kind::Info);
        co_return;
    }
    const bool editing = dialog->isEditing();
    const QString id = dialog->bookId();
    const PublishingBook book = Warehouse::buildBook(input, id, m_store->categories());
    QPointer<PublishingProvider> store(m_store);
    // Filled by the work through a reference. This holds because the coroutine waits for the
    // runner below, so its locals are still alive while the work runs.
    std::optional<QString> refusal;
    ActionRunner::Options options{.busy = [dialog](bool busy) { dialog->setSaving(busy); },
                                  .failurePrefix = QStringLiteral("خطأ أثناء الحفظ: ")};
    // The refusal is an alert over the form, not a snack bar: kept here and shown below.
    ActionRunner::Work work = [store, book, editing, &refusal]() -> QCoro::Task<std::optional<QString>> {
        if (editing)
            refusal = co_await store->updatePublishingBook(book);
        else
            refusal = co_await store->addPublishingBook(book);
        // Returns nothing even after a refusal, as that is carried by the captured variable. The
        // outcome Done therefore does not yet mean that the book was saved.
        co_return std::nullopt;
    };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(dialog, std::move(options), std::move(work));
    // The form is tested again because it can have been destroyed during the wait.
    if (outcome != ActionRunner::Outcome::Done || !dialog) co_return;
    // A refusal leaves the form open under the alert, so the input can be corrected and sent
    // again.
    if (refusal) {
        AlertDialog::open(dialog, QStringLiteral("تنبيه"), *refusal, QStringLiteral("حسناً"));
        co_return;
    }
    // Saved: a reload failing after it is the store's notice, not a failed save.
    dialog->accept();
}

// ---- categories ----

void BookWarehousePage::showAddCategoryDialog()
{
    CategoryDialogs::showAdd(this, m_store);
}

void BookWarehousePage::showRenameCategoryDialog(const BookCategory &category)
{
    CategoryDialogs::showRename(this, m_store, category);
}

QCoro::Task<void> BookWarehousePage::confirmDeleteCategory(BookCategory category)
{
    // Hands back the dialog's own task instead of waiting for it here, so whoever awaits this
    // method awaits that task.
    return CategoryDialogs::confirmDelete(this, m_store, std::move(category));
}

void BookWarehousePage::showManageCategoriesDialog()
{
    CategoryDialogs::showManage(this, m_store);
}

// ---- preview and deletion ----

void BookWarehousePage::showBookPreview(const PublishingBook &book)
{
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("BookPreviewDialog"));
    dialog->setHeading(QStringLiteral("معاينة الكتاب"));
    // The width is fixed so that the height needed by wrapped values can be worked out at the end.
    dialog->setFixedWidth(450);
    auto *row = new QHBoxLayout;
    auto *cover = new QLabel(dialog);
    cover->setObjectName(QStringLiteral("PreviewCover"));
    cover->setFixedSize(150, 220);
    cover->setAlignment(Qt::AlignCenter);
    cover->setStyleSheet(QStringLiteral("background:%1;border:1px solid %2;border-radius:12px")
                             .arg(Palette::css(Palette::paleShade), Palette::css(Palette::divider)));
    const QString file = CatalogueFiles::CoverImage::existingPath(book.coverPath);
    // A missing path and a file that cannot be read as an image both end as a null pixmap, which
    // selects the placeholder icon below.
    const QPixmap image = file.isEmpty() ? QPixmap() : QPixmap(file);
    // The image is enlarged or reduced until it covers the whole 150 by 220 area and the excess is
    // cut off. A 300 by 300 cover becomes 220 by 220, and the copy keeps its left 150 pixels.
    if (!image.isNull())
        cover->setPixmap(
            image.scaled(150, 220, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 150, 220));
    else
        cover->setPixmap(Theme::iconPixmap(QStringLiteral("image"), QColor(Palette::faint), 64));
    cover->setProperty("hasImage", !image.isNull());
    row->addWidget(cover, 0, Qt::AlignTop);
    auto *lines = new QFormLayout;
    // Adds one row to the form layout. The bold variant also raises the size from 14 to 16. The
    // absolute alignment keeps values on the right, since a plain right alignment would be
    // mirrored in a right-to-left window.
    const auto line = [&](const QString &label, const QString &value, bool bold = false) {
        auto *l = new QLabel(label, dialog);
        l->setFont(Theme::font(13, true));
        l->setStyleSheet(QStringLiteral("color:%1").arg(Palette::css(Palette::mutedText)));
        auto *v = new QLabel(value, dialog);
        v->setFont(Theme::font(bold ? 16 : 14, bold));
        v->setWordWrap(true);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        lines->addRow(l, v);
    };
    line(QStringLiteral("اسم الكتاب:"), book.bookName, true);
    line(QStringLiteral("المؤلف:"), book.authorName);
    line(QStringLiteral("التصنيف:"), orDash(book.categoryName));
    line(QStringLiteral("سنة النشر:"), book.publicationYear);
    line(QStringLiteral("السعر:"), Money::shortest(book.price) + QStringLiteral(" ج.م"));
    line(QStringLiteral("التكلفة:"), Money::shortest(book.cost) + QStringLiteral(" ج.م"));
    line(QStringLiteral("رقم الإيداع:"), book.depositNumber);
    line(QStringLiteral("ISBN:"), book.isbn);
    line(QStringLiteral("الناشر:"), orDash(book.publisherName));
    line(QStringLiteral("العدد:"), QString::number(book.quantity));
    row->addLayout(lines, 1);
    dialog->contentLayout()->addLayout(row);
    QPushButton *close = dialog->addAction(QStringLiteral("إغلاق"), QStringLiteral("primary"));
    close->setMinimumHeight(45);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // A window's layout sizes it by its lines' one-line heights: a value that wraps at the
    // fixed width (a long name) gets its lines only from a height asked for that width.
    dialog->ensurePolished();
    // Polishing comes first so that the style's fonts and margins are already in place when the
    // height is measured. The result is a minimum, so the dialog may still grow.
    dialog->setMinimumHeight(dialog->layout()->totalHeightForWidth(dialog->width()));
    dialog->open();
    close->setFocus();
}

// The book is taken by value, because a reload during the question can replace the model's record
// that it came from.
QCoro::Task<void> BookWarehousePage::confirmDeleteBook(PublishingBook book)
{
    QPointer<BookWarehousePage> self(this);
    QPointer<PublishingProvider> store(m_store);
    const bool confirmed =
        co_await ConfirmDialog::ask(this, QStringLiteral("⚠️ تحذير: حذف كتاب"),
                                    QStringLiteral("أنت على وشك حذف كتاب \"") + book.bookName
                                        + QStringLiteral("\" بشكل نهائي من المخزن.\n")
                                        + QStringLiteral("هذا الإجراء لا يمكن التراجع عنه.\n")
                                        + QStringLiteral(
                                            "حذف الكتاب لا يؤثر نهائياً على أي فواتير أو معاملات تمت عليه سابقاً."),
                                    QStringLiteral("نعم، احذف الكتاب نهائياً"), QStringLiteral("تراجع"));
    // The question can stay open for long. The page must be tested before m_model is read below,
    // as the model is a member of it.
    if (!confirmed || !store || !self) co_return;
    const QString id = book.id;
    // The row is looked up again by id, since a reload may have moved the book. If a book above it
    // disappeared during the question, a book that stood at row 4 is now at row 3, and work tied
    // to the old number would mark the wrong line.
    int row = -1;
    // The condition on row ends the loop at the first match.
    for (int r = 0; r < m_model.rowCount() && row < 0; ++r)
        if (m_model.record(r).id == id) row = r;
    if (row < 0) co_return; // the list was reloaded without it meanwhile
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في حذف الكتاب: ")};
    // The deletion itself goes by id and not by row, so it does not depend on the table's order.
    // The guard is tested once more because the work starts later than the check above; without a
    // store it ends quietly.
    ActionRunner::Work work = [store, id]() -> QCoro::Task<std::optional<QString>> {
        if (store) co_await store->deletePublishingBook(id);
        co_return std::nullopt;
    };
    // After this wait the method touches just its own locals and the guarded store, not the page's
    // members.
    const ActionRunner::Outcome outcome = co_await runRowWork(row, std::move(options), std::move(work));
    // Refused: the table shows the server's list again, with the book or without it when it
    // was deleted elsewhere.
    if (outcome == ActionRunner::Outcome::Failed) QuietLoad::reload(store, &PublishingProvider::fetchBooks);
}

// Asks first, then has the store delete all books behind a progress card, and finally reports
// either full success or how many deletions failed.
QCoro::Task<void> BookWarehousePage::handleDeleteAllBooks()
{
    QPointer<BookWarehousePage> self(this);
    const bool confirmed = co_await ConfirmDialog::ask(
        this, QStringLiteral("تحذير شديد للغاية!"),
        QStringLiteral("أنت على وشك القيام بعملية كارثية!\n")
            + QStringLiteral("سيتم مسح جميع الكتب الموجودة في المخزن بالكامل. هذه العملية لا يمكن التراجع عنها نهائياً "
                             "وسوف تفقد كافة بيانات المخزن الحالية.\n")
            + QStringLiteral("هل أنت متأكد فعلاً وبكامل قواك العقلية من هذا القرار؟"),
        QStringLiteral("نعم، امسح كل شيء"), QStringLiteral("تراجع فوراً"));
    // Nothing has been changed up to this point, so a refusal or a vanished page simply ends the
    // task.
    if (!confirmed || !self) co_return;
    QPointer<PublishingProvider> store(m_store);
    // Written by the work through a reference and read after the runner has finished; it stays
    // alive in this coroutine in the meantime.
    DeleteAllBooksResult result;
    ActionRunner::Options options{.busy =
                                      ProgressCard::whileBusy(this,
                                                              QStringLiteral("جاري مسح كافة البيانات... يرجى الانتظار"),
                                                              {.spinner = Theme::brandOrange, .spinnerSize = 32}),
                                  .failurePrefix = QStringLiteral("حدث خطأ أثناء المسح: ")};
    // Failed books are counted in the result and do not make the work itself fail, so the numbers
    // have to be examined even when the outcome is Done.
    ActionRunner::Work work = [store, &result]() -> QCoro::Task<std::optional<QString>> {
        result = co_await store->deleteAllBooks();
        co_return std::nullopt;
    };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    // Without Done the result may still hold its defaults, and reading it would announce a success
    // that did not happen.
    if (outcome != ActionRunner::Outcome::Done) co_return;
    // A partial failure names the count and the first error: with 2 failures among 50 books the
    // text says 2 of 50.
    if (result.failed > 0)
        SnackBar::error(this, QStringLiteral("تعذر حذف %1 من %2 كتاب: ").arg(result.failed).arg(result.total)
                                  + result.firstError);
    else
        SnackBar::success(this, QStringLiteral("تم مسح المخزن بالكامل بنجاح"));
}

// ---- spreadsheets ----

QCoro::Task<void> BookWarehousePage::handleDownloadTemplate()
{
    QPointer<BookWarehousePage> self(this);
    std::optional<QString> path;
    // The failure text goes to the given function, which shows it as an information message; it
    // captures the guarded pointer and not the page itself.
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في تحميل النموذج: "),
                                  .failed = [self](const QString &text) {
                                      SnackBar::show(self, text, SnackBar::Kind::Info);
                                  }};
    // The path travels through the captured variable, because the work's own return value is a
    // text for the runner.
    ActionRunner::Work work = [&path]() -> QCoro::Task<std::optional<QString>> {
        path = co_await ExcelService::generateBookTemplate();
        co_return std::nullopt;
    };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    // Done without a path means that no file was made, so there is nothing to announce.
    if (outcome != ActionRunner::Outcome::Done || !path) co_return;
    const QString file = *path;
    SnackBar::fileSaved(this, QStringLiteral("تم تحميل النموذج بنجاح في: "), file);
}

// Takes a chosen file through three stages: its rows are read in the background, handed to the
// store in one call, and the outcome is shown as a short success message or a dialog listing the
// errors. A reading error and the store's errors end in the same list.
QCoro::Task<void> BookWarehousePage::handleImportExcel()
{
    QPointer<BookWarehousePage> self(this);
    const QString path = FilePickers::openFile(this, QStringLiteral("رفع ملف"), QStringLiteral("Excel (*.xlsx)"));
    // An empty path means that the choice was cancelled.
    if (path.isEmpty() || !self) co_return;
    // Held by a guarded pointer, since the card may be destroyed with the page while the import is
    // still waiting.
    QPointer<AppDialog> progress = ProgressCard::open(this, QStringLiteral("جاري استيراد الكتب..."),
                                                      {.spinner = Theme::brandOrange, .spinnerSize = 32});
    QPointer<PublishingProvider> store(m_store);
    BookImportResult result;
    QList<ImportRows::Row> rows;
    bool read = false;
    try {
        // Read off the interface thread: the window stays live behind the card.
        std::function<void()> reading = [&rows, path] { rows = ExcelService::readBookRows(path); };
        // The reader fills rows on another thread. The list must not be touched until the wait
        // below is over, and it stays alive because this coroutine is suspended there.
        auto readingDone = Xlsx::inBackground(std::move(reading));
        co_await readingDone;
        read = true;
    } catch (...) {
        // Any exception from the reading becomes one line of the error list, and read stays false,
        // so the store is not called.
        result.errors << QStringLiteral("حدث خطأ أثناء معالجة الملف: ") + errorText(std::current_exception());
    }
    // With the page gone the import stops before anything has been saved.
    if (!self) {
        ProgressCard::close(progress);
        co_return;
    }
    // The store's result replaces the whole variable, which is why it is fetched after a
    // successful read alone: a reading error noted above would be lost otherwise. The user's
    // rights to add categories and clients are looked up here and passed along as plain flags.
    if (read && store)
        result = co_await store->bulkAddBooks(rows, allowed(m_users, Permissions::addCategory),
                                              allowed(m_users, Permissions::addClient));
    // Closed before the page is tested, so the card goes away in either case, and before a message
    // or dialog appears.
    ProgressCard::close(progress);
    if (!self) co_return;
    // Success is judged by the absence of errors, not by the number of saved books.
    if (result.errors.isEmpty()) {
        SnackBar::success(this, QStringLiteral("تم استيراد الكتب بنجاح"));
        co_return;
    }
    const QStringList &lines = result.errors;
    // Books saved before a failure stay: the lead says so instead of "errors prevent the
    // import".
    QString lead = QStringLiteral("تم العثور على أخطاء تمنع الاستيراد. يرجى تصحيح الملف والمحاولة مرة أخرى:");
    // Chooses among three leads. With 12 of 40 books saved and a known stopping place, the text
    // gives both numbers and the place; with 12 saved and no place it gives the numbers; with none
    // saved the default above remains, which says that the errors prevent the import.
    if (result.saved > 0 && !result.stoppedAt.isEmpty())
        lead = QStringLiteral("تم حفظ %1 من %2 كتاب، ثم توقف الاستيراد عند %3 بسبب الخطأ التالي:")
                   .arg(result.saved)
                   .arg(result.total)
                   .arg(result.stoppedAt);
    else if (result.saved > 0)
        lead = QStringLiteral("تم حفظ %1 من %2 كتاب، ثم حدث الخطأ التالي:").arg(result.saved).arg(result.total);
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("ImportErrorsDialog"));
    dialog->setHeading(QStringLiteral("خطأ في استيراد الملف"), QStringLiteral("circle-alert"), Theme::error);
    QLabel *leadLabel = boldLabel(lead, 14, dialog);
    leadLabel->setObjectName(QStringLiteral("ImportLead"));
    dialog->contentLayout()->addWidget(leadLabel);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    auto *list = new QLabel(dialog);
    list->setObjectName(QStringLiteral("ImportErrors"));
    list->setWordWrap(true);
    list->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    // The lines can repeat text from the file. Plain text shows characters such as angle brackets
    // as they are and keeps the line breaks that separate the entries.
    list->setTextFormat(Qt::PlainText);
    list->setFont(Theme::font(13));
    list->setStyleSheet(QStringLiteral("color:%1").arg(Palette::css(Palette::error)));
    QStringList bullets;
    for (const QString &l : std::as_const(lines))
        bullets << QStringLiteral("• ") + l;
    list->setText(bullets.join(QLatin1Char('\n')));
    list->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scroll->setWidget(list);
    // A fixed area makes a long list scroll instead of stretching the dialog past the screen.
    scroll->setFixedSize(400, 300);
    dialog->contentLayout()->addWidget(scroll);
    QPushButton *close = dialog->addAction(QStringLiteral("إغلاق"), QStringLiteral("primary"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // Opening does not wait, so this coroutine ends while the dialog is still on show; the dialog
    // belongs to the page and not to this task.
    dialog->open();
}

// ---- report ----

QList<PublishingBook> BookWarehousePage::reportBooks() const
{
    // Applies the filter to the store's books directly, so neither the sorting of the table nor
    // its current rows influence the report.
    return Warehouse::reportBooks(m_store->books(), m_filter);
}

std::optional<QString> BookWarehousePage::reportCategoryName() const
{
    // The filter holds a category id, whereas the report needs a name to print.
    return Warehouse::categoryName(m_store->categories(), m_filter.categoryId);
}

QCoro::Task<void> BookWarehousePage::printReport()
{
    // Books, category and columns are all taken before the first wait, so a filter changed while
    // the report is being made does not mix into it.
    const QList<PublishingBook> books = reportBooks();
    const std::optional<QString> category = reportCategoryName();
    // A set has no fixed order, so these names tell the report which columns are wanted but not
    // how to arrange them. The name without a table column is among them as long as its chip is
    // checked.
    const QStringList columns(m_visibleColumns.begin(), m_visibleColumns.end());
    ActionRunner::Options options{.triggers = {m_print}, .failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    // Captures copies, so the work depends neither on the page nor on the store. The document is
    // generated completely before its bytes go to the print service.
    ActionRunner::Work work = [books, category, columns]() -> QCoro::Task<std::optional<QString>> {
        const QByteArray bytes = co_await ListReports::generatePublishingBooksReport(books, category, columns);
        co_await PrintService::instance().printPdf(bytes, QStringLiteral("publishing_books_report"));
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
