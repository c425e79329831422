/*
 * Drives a lookup screen that moves between a prompt, a list of found books and the details of one
 * chosen book. The page on show is derived, not stored: searching, choosing, going back and
 * clearing change the found list, the searched flag or the chosen book and then redraw from them.
 * The subclass supplies the fields and the search, and its results are kept here as copies. When
 * the store loads its books again, those copies are refreshed by id before the same redraw. The
 * history and its totals are worked out anew from the store's invoices and returns each time the
 * details are drawn.
 */
#include "screens/catalogue/book_lookup_page.h"

#include "domain/list_filters.h"
#include "providers/load_failures.h"
#include "providers/publishing_provider.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QTableView *makeTable(QWidget *parent, QAbstractItemModel *model)
{
    // The view borrows the model without owning it, so the model must outlive the view's use of
    // it; both tables here show models that are members of the page.
    auto *view = new QTableView(parent);
    view->setModel(model);
    // A view does not take ownership of its delegate; the parent given here is what deletes it.
    view->setItemDelegate(new RecordItemDelegate(view));
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next widget instead of walking through its cells.
    view->setTabKeyNavigation(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Bounds the fitting of columns to a sample of 50 rows, so that its cost does not grow with
    // the list. A wider text outside the sample can therefore be cut.
    view->horizontalHeader()->setResizeContentsPrecision(50);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setProperty("role", "card");
    return frame;
}

// An empty style leaves the label without a sheet of its own. The parent may be null, as in
// showDetails(), where the label gets its parent once its line joins a layout that is installed on
// a widget.
QLabel *label(const QString &text, int size, bool bold, QWidget *parent, const QString &style = {})
{
    auto *l = new QLabel(text, parent);
    l->setFont(Theme::font(size, bold));
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}
} // namespace

// The title is read for the base class before the texts are moved into the member, which holds
// because bases are initialised first. The column functions that capture this call pure virtual
// methods; they have no record to work on until showState() fills the model, by which time the
// subclass exists.
BookLookupPage::BookLookupPage(Texts texts, PublishingProvider *business, QWidget *parent)
    : ScreenFrame(texts.title, Variant::Standard, parent), m_store(business), m_texts(std::move(texts)),
      m_resultModel({
          {.title = QStringLiteral("اسم الكتاب"),
           .display = [](const PublishingBook &b) { return b.bookName; },
           .alignment = Qt::AlignLeading | Qt::AlignVCenter},
          {.title = QStringLiteral("التفاصيل"),
           .display = [this](const PublishingBook &b) { return subtitleOf(b); },
           .alignment = Qt::AlignLeading | Qt::AlignVCenter},
          {.title = QStringLiteral("الرصيد"),
           .display = [this](const PublishingBook &b) { return stockChipOf(b); },
           .color =
               [](const PublishingBook &b) {
                   // Zero and negative stock are both red; one copy is enough for green.
                   return std::optional<Rgb>(b.quantity < 1 ? CellColour::red : CellColour::green);
               }},
      }),
      m_historyModel({
          {.title = QStringLiteral("التاريخ"),
           .display = [](const BookHistory::Transaction &t) { return Filters::dayText(t.date); }},
          {.title = QStringLiteral("النوع"),
           .display = [](const BookHistory::Transaction &t) { return t.type; },
           .color = [](const BookHistory::Transaction &t) { return std::optional<Rgb>(t.color); }},
          {.title = QStringLiteral("رقم الفاتورة"),
           .display = [](const BookHistory::Transaction &t) { return t.invoiceNumber; }},
          {.title = QStringLiteral("العميل/المورد"),
           .display = [](const BookHistory::Transaction &t) { return t.partyName; }},
          {.title = QStringLiteral("الكمية"),
           .display = [](const BookHistory::Transaction &t) { return QString::number(t.quantity); }},
          {.title = QStringLiteral("السعر"),
           .display =
               [](const BookHistory::Transaction &t) {
                   return BookHistory::whole(t.price) + QLatin1Char(' ') + t.currency;
               }},
          {.title = QStringLiteral("الإجمالي"),
           .display =
               [](const BookHistory::Transaction &t) {
                   return BookHistory::whole(t.total) + QLatin1Char(' ') + t.currency;
               }},
          {.title = QStringLiteral("أثر المخزن"),
           .display = [](const BookHistory::Transaction &t) { return BookHistory::effectText(t.stockEffect); },
           .color =
               [](const BookHistory::Transaction &t) {
                   // An effect of exactly 0 takes the red branch together with the negative ones.
                   return std::optional<Rgb>(t.stockEffect > 0 ? Palette::green : Palette::red);
               }},
      })
{
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(buildSearchCard(body));
    m_pages = new QStackedWidget(body);
    m_message = label(QString(), 16, true, m_pages, QStringLiteral("color:white"));
    m_message->setObjectName(QStringLiteral("LookupMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_results = makeTable(m_pages, &m_resultModel);
    m_results->setObjectName(QStringLiteral("LookupResults"));
    // Enter arrives through activated, a plain click through clicked. Where a click also
    // activates, both fire for the same row, which is harmless because selecting a row twice gives
    // the same state.
    connect(m_results, &QTableView::activated, this, [this](const QModelIndex &index) { selectResult(index.row()); });
    connect(m_results, &QTableView::clicked, this, [this](const QModelIndex &index) { selectResult(index.row()); });
    QWidget *details = buildDetailsPanel(m_pages);

    // The order of these three calls fixes the page numbers: message 0, results 1, details 2.
    // showDetails() switches to the details by the number 2.
    m_pages->addWidget(m_message);
    m_pages->addWidget(m_results);
    m_pages->addWidget(details);
    layout->addWidget(m_pages, 1);
    setBody(body);

    // The guarded copy turns null when the store is destroyed, which a raw pointer kept in the
    // button's handler would not.
    QPointer<PublishingProvider> store(m_store);
    connect(addRefreshButton(QStringLiteral("تحديث")), &QToolButton::clicked, this,
            [store] { QuietLoad::reload(store, &PublishingProvider::fetchBooks); });
    bindPublishingProvider(m_store);
    // The copies held by the page are brought up to date from here; without it an open panel would
    // keep the stock of an older load.
    connect(m_store, &PublishingProvider::booksChanged, this, &BookLookupPage::followReload);
    // The prompt (no virtual call here: the subclass is not built yet).
    m_message->setText(m_texts.prompt);
    m_pages->setCurrentWidget(m_message);
}

// Builds the card with its title and an empty row, which the subclass fills through searchRow().
// The clear button becomes a child of the card but is not placed in the row here.
QWidget *BookLookupPage::buildSearchCard(QWidget *body)
{
    auto *search = card(body);
    m_searchCard = search;
    auto *searchLayout = new QVBoxLayout(search);
    searchLayout->addWidget(label(m_texts.searchTitle, 15, true, search));
    auto *row = new QHBoxLayout;
    // searchRow() finds the layout by this name, so both places must change together or it returns
    // null.
    row->setObjectName(QStringLiteral("SearchRow"));
    searchLayout->addLayout(row);
    m_clear = new QPushButton(search);
    m_clear->setIcon(Theme::icon(QStringLiteral("x"), Theme::error, 20));
    m_clear->setToolTip(QStringLiteral("مسح"));
    m_clear->setAccessibleName(QStringLiteral("مسح"));
    m_clear->hide();
    // The state is reset after clearFields(), so that whatever a changed field sets off on the
    // way, the redraw ends at the prompt.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        clearFields();
        m_found.clear();
        m_hasSearched = false;
        m_selected.reset();
        showState();
    });
    return search;
}

// Creates the fixed parts of the panel once, with empty labels; showDetails() fills them for each
// book.
QWidget *BookLookupPage::buildDetailsPanel(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *panel = new QWidget(scroll);
    auto *panelLayout = new QVBoxLayout(panel);
    m_back = new QPushButton(Theme::icon(QStringLiteral("arrow-left"), Theme::white, 18), m_texts.backText, panel);
    m_back->setProperty("kind", "onDark");
    // Going back drops the choice alone. The found list and the searched flag remain, so state()
    // falls back to Results and the same list returns without a new search.
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_selected.reset();
        showState();
    });
    panelLayout->addWidget(m_back, 0, Qt::AlignLeading);

    panelLayout->addWidget(buildBookCard(panel));
    panelLayout->addLayout(buildKindCounts(panel));
    panelLayout->addWidget(buildHistoryCard(panel));
    // Takes up the spare height, so the cards stay together at the top when the panel is taller
    // than they are.
    panelLayout->addStretch(1);
    scroll->setWidget(panel);
    return scroll;
}

QWidget *BookLookupPage::buildBookCard(QWidget *panel)
{
    auto *bookCard = card(panel);
    auto *bookLayout = new QVBoxLayout(bookCard);
    auto *header = new QHBoxLayout;
    auto *names = new QVBoxLayout;
    m_name = label(QString(), 20, true, bookCard, QStringLiteral("color:%1").arg(Palette::css(Palette::brandOrange)));
    m_author = label(QString(), 14, false, bookCard, QStringLiteral("color:%1").arg(Palette::css(Palette::mutedText)));
    names->addWidget(m_name);
    names->addWidget(m_author);
    header->addLayout(names, 1);
    auto *stockBox = new QVBoxLayout;
    stockBox->addWidget(label(QStringLiteral("الرصيد الحالي"), 11, false, bookCard,
                              QStringLiteral("color:%1").arg(Palette::css(Palette::mutedText))));
    m_stock = label(QString(), 24, true, bookCard);
    m_stock->setObjectName(QStringLiteral("StockBox"));
    m_stock->setAlignment(Qt::AlignCenter);
    stockBox->addWidget(m_stock);
    header->addLayout(stockBox);
    bookLayout->addLayout(header);
    auto *divider = new QFrame(bookCard);
    divider->setProperty("role", "divider");
    divider->setFrameShape(QFrame::HLine);
    bookLayout->addWidget(divider);
    // The information rows get a layout of their own, because showDetails() empties and rebuilds
    // it for each book without touching the header above.
    m_infoLayout = new QVBoxLayout;
    bookLayout->addLayout(m_infoLayout);
    return bookCard;
}

QHBoxLayout *BookLookupPage::buildKindCounts(QWidget *panel)
{
    auto *kinds = new QHBoxLayout;
    struct Kind
    {
        QString label;
        QString color;
    };
    // The order is a contract: purchases, sales, sales returns, purchase returns. showDetails()
    // writes the counts by index 0 to 3 and kindCount() reads them by the same index.
    for (const Kind &k : {Kind{QStringLiteral("مشتريات"), Palette::css(Palette::green)},
                          Kind{QStringLiteral("مبيعات"), Palette::css(Palette::blue)},
                          Kind{QStringLiteral("مرتجع مبيعات"), Palette::css(Palette::orange)},
                          Kind{QStringLiteral("مرتجع مشتريات"), Palette::css(Palette::red)}}) {
        auto *c = card(panel);
        auto *cl = new QVBoxLayout(c);
        cl->addWidget(label(k.label, 12, true, c, QStringLiteral("color:") + k.color), 0, Qt::AlignCenter);
        QLabel *count = label(QStringLiteral("0"), 22, true, c, QStringLiteral("color:") + k.color);
        count->setAlignment(Qt::AlignCenter);
        cl->addWidget(count);
        m_kindCounts << count;
        kinds->addWidget(c, 1);
    }
    return kinds;
}

// Holds both the table and the note for a book without movements; showDetails() makes exactly one
// of them visible.
QWidget *BookLookupPage::buildHistoryCard(QWidget *panel)
{
    auto *historyCard = card(panel);
    auto *historyLayout = new QVBoxLayout(historyCard);
    m_historyTitle = label(QString(), 15, true, historyCard,
                           QStringLiteral("color:white;background:%1;padding:8px;border-radius:6px")
                               .arg(Palette::css(Palette::brandOrange)));
    m_historyTitle->setAlignment(Qt::AlignCenter);
    historyLayout->addWidget(m_historyTitle);
    m_history = makeTable(historyCard, &m_historyModel);
    m_history->setObjectName(QStringLiteral("HistoryTable"));
    m_history->setMinimumHeight(260);
    historyLayout->addWidget(m_history);
    m_noHistory = label(QStringLiteral("لا توجد تعاملات مسجلة لهذا الكتاب"), 14, false, historyCard,
                        QStringLiteral("color:%1").arg(Palette::css(Palette::mutedText)));
    m_noHistory->setAlignment(Qt::AlignCenter);
    historyLayout->addWidget(m_noHistory);
    return historyCard;
}

QLayout *BookLookupPage::searchRow() const
{
    // The search goes down the card's whole object tree, which includes nested layouts, since a
    // layout added to another becomes its child object.
    return m_searchCard->findChild<QHBoxLayout *>(QStringLiteral("SearchRow"));
}

BookLookupPage::State BookLookupPage::state() const
{
    // A chosen book outranks the searched flag, which is still true while the details are open.
    if (m_selected) return State::Details;
    return m_hasSearched ? State::Results : State::Prompt;
}

// Keeps two outcomes apart: no value means there was nothing to search for and leads to the
// prompt, while an empty list is a search that found nothing and leads to the no-match text.
// Either way the choice is dropped, so searching from an open details panel leaves it.
void BookLookupPage::performSearch()
{
    const std::optional<QList<PublishingBook>> found = search();
    if (!found) {
        m_found.clear();
        m_hasSearched = false;
    } else {
        m_found = *found;
        m_hasSearched = true;
    }
    m_selected.reset();
    showState();
}

void BookLookupPage::selectResult(int row)
{
    // An invalid index gives row -1, which is ignored like a row past the end.
    if (row < 0 || row >= m_found.size()) return;
    // A copy, so the details stay valid when a later search or reload changes the found list.
    m_selected = m_found.at(row);
    showState();
}

void BookLookupPage::followReload()
{
    // The listed books and the chosen one show the stock of the latest load; the list
    // itself stays as the search found it.
    const QList<PublishingBook> &books = m_store->books();
    // The map points into the store's own list and must not outlive this call, since a later load
    // may replace that list.
    QHash<QString, const PublishingBook *> byId;
    for (const PublishingBook &b : books)
        byId.insert(b.id, &b);
    // A book missing from the new load has no entry in the map and keeps its last known copy
    // rather than vanishing from the list.
    for (PublishingBook &b : m_found)
        if (const PublishingBook *fresh = byId.value(b.id)) b = *fresh;
    if (m_selected)
        if (const PublishingBook *fresh = byId.value(m_selected->id)) m_selected = *fresh;
    // With the details open this also rebuilds the history and counts, from the documents the
    // store holds at that moment.
    showState();
}

// Every change of state ends here. The clear button follows the fields and not the page, so it is
// set before the state is looked at.
void BookLookupPage::showState()
{
    m_clear->setVisible(hasText());
    switch (state()) {
    case State::Prompt:
        m_message->setText(m_texts.prompt);
        m_pages->setCurrentWidget(m_message);
        break;
    case State::Results:
        // The model is set even for an empty result, so that it does not keep the rows of an
        // earlier search.
        m_resultModel.setRecords(m_found);
        if (m_found.isEmpty()) {
            // The prompt and the no-match text share one label, which is why each branch sets its
            // text before showing it.
            m_message->setText(m_texts.noMatch);
            m_pages->setCurrentWidget(m_message);
        } else {
            m_pages->setCurrentWidget(m_results);
        }
        break;
    case State::Details: showDetails(); break;
    }
}

void BookLookupPage::showDetails()
{
    // Requires a chosen book: the optional is read unchecked, which holds because showState()
    // calls this in the Details state alone.
    const PublishingBook &book = *m_selected;
    // The four lists are passed by position: sales invoices, sales returns, purchase invoices,
    // purchase returns. The result is kept in a member so that history() returns what the panel
    // shows.
    m_shown = BookHistory::of(book.id, {m_store->salesInvoices(), m_store->salesReturns(), m_store->purchaseInvoices(),
                                        m_store->purchaseReturns()});
    m_name->setText(book.bookName);
    m_author->setText(m_texts.authorPrefix + book.authorName);
    m_stock->setText(QString::number(book.quantity));
    m_stock->setStyleSheet(
        book.quantity < 1 ? QStringLiteral("color:%1;background:%2;border:2px solid %1;border-radius:8px;padding:6px")
                                .arg(Palette::css(Palette::error), Palette::css(Palette::errorLight))
                          : QStringLiteral("color:%1;background:%2;border:2px solid %1;border-radius:8px;padding:6px")
                                .arg(Palette::css(Palette::success), Palette::css(Palette::successLight)));

    // The rows are first gathered as text pairs and then drawn from them, so infoRows() matches
    // the panel.
    m_info.clear();
    m_info << qMakePair(QStringLiteral("التصنيف"), book.categoryName ? *book.categoryName : QStringLiteral("غير محدد"))
           << qMakePair(QStringLiteral("سنة النشر"), BookHistory::orUnset(book.publicationYear))
           << qMakePair(QStringLiteral("الترقيم الدولي (ISBN)"), BookHistory::isbnOrUnset(book.isbn))
           << qMakePair(QStringLiteral("رقم الإيداع"), BookHistory::orUnset(book.depositNumber))
           << qMakePair(QStringLiteral("سعر البيع"), BookHistory::whole(book.price) + QStringLiteral(" ج.م"));
    // Cost and publisher are left out when there is nothing to tell, so a book has between five
    // and seven rows. A cost of 0 gives no row, while a missing category still gets one with a
    // placeholder.
    if (book.cost > 0)
        m_info << qMakePair(QStringLiteral("سعر التكلفة"), BookHistory::whole(book.cost) + QStringLiteral(" ج.م"));
    if (book.publisherName && !book.publisherName->isEmpty())
        m_info << qMakePair(QStringLiteral("الناشر/المورد"), *book.publisherName);
    // takeAt() hands the item over without deleting it, and deleting a layout leaves its widgets
    // alive. Each line's labels are therefore deleted first, then their items, then the line
    // itself; otherwise the labels of the previous book would stay on the card.
    while (QLayoutItem *item = m_infoLayout->takeAt(0)) {
        if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    for (const auto &[key, value] : std::as_const(m_info)) {
        auto *line = new QHBoxLayout;
        QLabel *k = label(key, 13, false, nullptr, QStringLiteral("color:%1").arg(Palette::css(Palette::mutedText)));
        k->setFixedWidth(150);
        line->addWidget(k);
        QLabel *v = label(value, 13, true, nullptr);
        // A value of digits or Latin letters starts at the reading start too.
        v->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        line->addWidget(v, 1);
        m_infoLayout->addLayout(line);
    }

    m_kindCounts[0]->setText(QString::number(m_shown.totals.bought));
    m_kindCounts[1]->setText(QString::number(m_shown.totals.sold));
    m_kindCounts[2]->setText(QString::number(m_shown.totals.salesReturned));
    m_kindCounts[3]->setText(QString::number(m_shown.totals.purchaseReturned));
    m_historyTitle->setText(QStringLiteral("سجل التعاملات (") + QString::number(m_shown.rows.size())
                            + QStringLiteral(" عملية)"));
    m_historyModel.setRecords(m_shown.rows);
    m_history->setVisible(!m_shown.rows.isEmpty());
    m_noHistory->setVisible(m_shown.rows.isEmpty());
    // Index 2 is the details page, by the order in which the constructor added the pages.
    m_pages->setCurrentIndex(2);
}
