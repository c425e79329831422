/*
 * Shows the journal as a scrolling list of cards, filtered by a date range, with edit, delete and
 * print. A delegate draws the cards and finds their buttons by geometry, since no card is a
 * widget; the same rectangles serve painting, clicks and tooltips. Data goes from the provider
 * through showJournal() into the model, then rangeChanged() applies the dates and picks between
 * the cards and the empty page. Clicks and keys meet in triggerAction(), which checks before it
 * edits or deletes.
 */
#include "screens/accounting/journal_entries_page.h"

#include "domain/journal_rules.h"
#include "domain/palette.h"
#include "domain/permission_catalogue.h"
#include "providers/accounting_provider.h"
#include "screens/accounting/add_journal_entry_page.h"
#include "services/error_text.h"
#include "services/reports/accounting_reports.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Heights of the card's parts, in pixels.
constexpr int kGap = 10; // between two cards
constexpr int kPadX = 16;
constexpr int kPadY = 10;
constexpr int kHead = 32; // day, reference and buttons
constexpr int kStatement = 26;
// The line itself is one pixel, drawn 4 pixels into this band by paint(); the rest is space around
// it.
constexpr int kDivider = 9;
constexpr int kTitles = 28;
constexpr int kLine = 30;
constexpr int kMemo = 18; // the memo under an account
// Fits the head of 32 pixels with one pixel to spare above and below.
constexpr int kButton = 30;
constexpr int kIcon = 20;
constexpr int kCardBatch = 500; // cards laid out per turn of the event loop

const QColor kTitleTint = QColor::fromRgba(Palette::brandOrangeVeil);
const QColor kRule{Palette::divider};

// The columns of the lines' table: account, debit, credit in the proportions 2 : 1 : 1.
struct Columns
{
    int account, debit, credit;
};
// Credit takes what the divisions leave over, so the three add up to the width exactly: 601 gives
// 300, 150 and 151.
Columns columnsOf(int width)
{
    const int account = width / 2;
    const int debit = width / 4;
    return {account, debit, width - account - debit};
}
} // namespace

// Fonts and icons are made once here, as they are needed for each card painted. The model must be
// the one the view shows, because row numbers from the view are used on it directly.
JournalCardDelegate::JournalCardDelegate(const JournalCardsModel *model, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model), m_dayFont(Theme::font(15, true)), m_smallFont(Theme::font(12)),
      m_textFont(Theme::font(14)), m_titleFont(Theme::font(13, true)), m_memoFont(Theme::font(12)),
      m_editIcon(Theme::icon(QStringLiteral("pencil"), Theme::blue, kIcon)),
      m_deleteIcon(Theme::icon(QStringLiteral("trash-2"), Theme::error, kIcon))
{}

// Must add up the same parts that pieces() and paint() step through, or the text would run out of
// the card. Two lines with one memo give 10 + 20 + 32 + 26 + 9 + 28 + 60 + 18 = 203 pixels.
int JournalCardDelegate::height(int lines, int memoLines)
{
    return kGap + 2 * kPadY + kHead + kStatement + kDivider + kTitles + lines * kLine + memoLines * kMemo;
}

// Centres the card in its item, at most maxCardWidth wide and with at least 8 pixels on each side.
// Half the gap lies above and half below, so neighbouring cards stand 10 pixels apart.
QRect JournalCardDelegate::cardRect(const QRect &itemRect)
{
    const int width = qMin(maxCardWidth, itemRect.width() - 16);
    return QRect(itemRect.left() + (itemRect.width() - width) / 2, itemRect.top() + kGap / 2, width,
                 itemRect.height() - kGap);
}

// Gives an empty rectangle for a row out of range or a button the card does not offer. paint()
// skips such a rectangle and no point lies in it, so a hidden button cannot be clicked.
QRect JournalCardDelegate::buttonRect(const QRect &itemRect, int row, Action action,
                                      Qt::LayoutDirection direction) const
{
    if (row < 0 || row >= m_model->rowCount()) return {};
    const JournalCardsModel::Card c = m_model->card(row);
    const bool shown = action == Edit ? c.editable : c.deletable;
    if (!shown) return {};
    const QRect card = cardRect(itemRect);
    const QRect inner = card.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    // Delete stands at the end of the head line, edit before it.
    int slot = 0;
    // Slots count from the end of the line; without a delete button, edit takes slot 0 itself.
    if (action == Edit && c.deletable) slot = 1;
    // right() of a QRect is its last pixel, hence the + 1. In an inner area that starts at 0 and
    // is 600 wide, slot 0 starts at 570 and slot 1 at 540.
    const QRect logical(inner.right() + 1 - (slot + 1) * kButton, inner.top() + (kHead - kButton) / 2, kButton,
                        kButton);
    // Positions are worked out left to right and mirrored within the card when the layout runs
    // right to left.
    return QStyle::visualRect(direction, card, logical);
}

// Lists the texts of a card with their places, fonts and colours. paint() draws this list and
// helpEvent() searches it, so a tooltip matches what is on screen.
QList<JournalCardDelegate::Piece> JournalCardDelegate::pieces(const QStyleOptionViewItem &option, int row) const
{
    QList<Piece> out;
    if (row < 0 || row >= m_model->rowCount()) return out;
    const JournalCardsModel::Card c = m_model->card(row);
    const Qt::LayoutDirection direction = option.direction;
    const QRect card = cardRect(option.rect);
    const QRect inner = card.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    // A text too wide for its rectangle is cut with an ellipsis; the full text is kept beside it
    // for the tooltip.
    const auto add = [&](const QRect &logical, const QString &text, const QFont &font, const QColor &colour,
                         Qt::Alignment alignment) {
        const QFontMetrics metrics(font);
        const QString shown = metrics.horizontalAdvance(text) <= logical.width()
                                  ? text
                                  : metrics.elidedText(text, Qt::ElideRight, logical.width());
        out.append({QStyle::visualRect(direction, card, logical), shown, text, font, colour, alignment});
    };

    // Head: the day at the start, the reference at the end before the buttons.
    int buttons = (c.editable ? 1 : 0) + (c.deletable ? 1 : 0);
    // Leaves room for the buttons, and a gap of 6 only if there are any. With two buttons and an
    // inner area from 0, 600 wide, the reference must end at 534.
    const int end = inner.right() + 1 - buttons * kButton - (buttons ? 6 : 0);
    // A long day text may take no more than half the width, so that the reference keeps some room.
    const int dayWidth = qMin(QFontMetrics(m_dayFont).horizontalAdvance(c.day) + 1, inner.width() / 2);
    int y = inner.top();
    add(QRect(inner.left(), y, dayWidth, kHead), c.day, m_dayFont, Theme::onSurface, Qt::AlignLeading);
    const int referenceLeft = inner.left() + dayWidth + 12;
    // On a very narrow card the space can run out; the width then stops at 0 instead of going
    // negative.
    add(QRect(referenceLeft, y, qMax(0, end - referenceLeft), kHead), c.reference, m_smallFont, Theme::onSurfaceMuted,
        Qt::AlignTrailing);
    y += kHead;
    add(QRect(inner.left(), y, inner.width(), kStatement), c.statement, m_textFont, Theme::onSurface, Qt::AlignLeading);
    y += kStatement + kDivider;

    const Columns cols = columnsOf(inner.width());
    const int debitLeft = inner.left() + cols.account;
    const int creditLeft = debitLeft + cols.debit;
    add(QRect(inner.left() + 8, y, cols.account - 8, kTitles), QStringLiteral("الحساب"), m_titleFont, Theme::onSurface,
        Qt::AlignLeading);
    add(QRect(debitLeft, y, cols.debit, kTitles), QStringLiteral("مدين"), m_titleFont, Theme::onSurface,
        Qt::AlignHCenter);
    add(QRect(creditLeft, y, cols.credit, kTitles), QStringLiteral("دائن"), m_titleFont, Theme::onSurface,
        Qt::AlignHCenter);
    y += kTitles;

    for (const JournalCardsModel::Line &line : c.lines) {
        // Debit and credit use this full height, so the amounts stand centred beside the account
        // and its memo together.
        const int lineHeight = kLine + (line.memo ? kMemo : 0);
        add(QRect(inner.left() + 8, y, cols.account - 16, kLine), line.account, m_textFont, Theme::onSurface,
            Qt::AlignLeading);
        // The memo starts 6 pixels above its own band, closer to the account name it belongs to.
        if (line.memo)
            add(QRect(inner.left() + 8, y + kLine - 6, cols.account - 16, kMemo), *line.memo, m_memoFont,
                Theme::onSurfaceMuted, Qt::AlignLeading);
        add(QRect(debitLeft, y, cols.debit, lineHeight), line.debit, m_textFont, Theme::success, Qt::AlignHCenter);
        add(QRect(creditLeft, y, cols.credit, lineHeight), line.credit, m_textFont, Theme::error, Qt::AlignHCenter);
        y += lineHeight;
    }
    return out;
}

// Draws the frame, the tint and the rules first, then the texts, then the icons, so that no fill
// covers a text. y must move through the same heights as in pieces().
void JournalCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    if (row < 0 || row >= m_model->rowCount()) return;
    const QRect card = cardRect(option.rect);
    const QRect inner = card.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const bool current = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leading and trailing alignment in drawText() follow the painter's direction, so it must
    // match the one used to mirror the rectangles.
    painter->setLayoutDirection(option.direction);
    painter->setPen(current ? QPen(Theme::primary, 2) : QPen(kRule, 1));
    painter->setBrush(Theme::surface);
    // Drawn one pixel inside, so that the wider pen of the current card stays within the card's
    // rectangle.
    painter->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 10, 10);

    // The divider under the statement, the titles' tint and a rule under each line (rules
    // filled as one-pixel bands: no paint device lacks rectangles).
    painter->setRenderHint(QPainter::Antialiasing, false);
    int y = inner.top() + kHead + kStatement + kDivider / 2;
    painter->fillRect(QRect(inner.left(), y, inner.width(), 1), kRule);
    // Of the 9 pixels of the divider band 4 were used to reach the line; the other 5 lead to the
    // titles.
    y += kDivider - kDivider / 2;
    painter->fillRect(QRect(inner.left(), y, inner.width(), kTitles), kTitleTint);
    y += kTitles;
    const JournalEntry &entry = m_model->entry(row);
    // The last line gets no rule: three items give two rules, and one item or none gives no rule.
    for (qsizetype i = 0; i + 1 < entry.items.size(); ++i) {
        y += kLine + (entry.items.at(i).memo ? kMemo : 0);
        painter->fillRect(QRect(inner.left(), y, inner.width(), 1), kRule);
    }

    for (const Piece &piece : pieces(option, row)) {
        if (piece.text.isEmpty()) continue;
        painter->setFont(piece.font);
        painter->setPen(piece.colour);
        painter->drawText(piece.rect, int(piece.alignment | Qt::AlignVCenter), piece.text);
    }
    for (const Action action : {Edit, Delete}) {
        const QRect button = buttonRect(option.rect, row, action, option.direction);
        if (button.isEmpty()) continue;
        // In a button that starts at 0 and is 30 wide the centre is 14; less 9, the icon starts at
        // 5 and leaves 5 pixels on both sides.
        const QRect icon(button.center() - QPoint(kIcon / 2 - 1, kIcon / 2 - 1), QSize(kIcon, kIcon));
        (action == Edit ? m_editIcon : m_deleteIcon).paint(painter, icon);
    }
    painter->restore();
}

// Asks the model for the counts of lines and memos instead of a whole card, since the view needs a
// size for each row it lays out.
QSize JournalCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.row() < 0 || index.row() >= m_model->rowCount()) return {};
    const JournalCardsModel::Shape shape = m_model->shape(index.row());
    return QSize(360, height(shape.lines, shape.memos));
}

// -1 means the point is on neither button, which is why callers test for a value of at least 0.
int JournalCardDelegate::actionAt(const QRect &itemRect, int row, const QPoint &pos,
                                  Qt::LayoutDirection direction) const
{
    for (const Action action : {Edit, Delete})
        if (buttonRect(itemRect, row, action, direction).contains(pos)) return action;
    return -1;
}

// A button acts when the left mouse button is released over it. Returning true marks the click as
// used; other events go on to the base class.
bool JournalCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = actionAt(option.rect, index.row(), mouse->position().toPoint(), option.direction);
        if (mouse->button() == Qt::LeftButton && action >= 0) {
            emit triggered(index.row(), Action(action));
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool JournalCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const int action = actionAt(option.rect, index.row(), event->pos(), option.direction);
    if (action >= 0) {
        QToolTip::showText(event->globalPos(), action == Edit ? QStringLiteral("تعديل") : QStringLiteral("حذف"), view);
        return true;
    }
    // A text cut to fit shows whole.
    for (const Piece &piece : pieces(option, index.row()))
        if (piece.elided() && piece.rect.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), piece.full, view);
            return true;
        }
    // Over plain space an older tip is taken down, and the event still counts as handled.
    QToolTip::hideText();
    return true;
}

JournalEntriesPage::JournalEntriesPage(AccountingProvider *accounting, QWidget *parent)
    : ReportScreen(QStringLiteral("دفتر اليومية العامة"), Variant::Standard, parent), m_store(accounting)
{
    setObjectName(QStringLiteral("JournalEntriesPage"));
    BackButton::closesScreen(this);

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    m_filters = new FilterBar(body);
    m_filters->addDateRange(QStringLiteral("من تاريخ"), QStringLiteral("إلى تاريخ"));
    connect(m_filters, &FilterBar::datesChanged, this, &JournalEntriesPage::rangeChanged);
    layout->addWidget(m_filters);

    m_stack = new QStackedWidget(body);
    m_view = new QListView(m_stack);
    m_view->setObjectName(QStringLiteral("JournalCards"));
    m_view->setModel(&m_model);
    m_delegate = new JournalCardDelegate(&m_model, m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->setAccessibleName(QStringLiteral("قيود اليومية"));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // No editor opens inside the list, yet clicks still reach the delegate's editorEvent(), which
    // the card buttons depend on.
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalScrollBar()->setSingleStep(40);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setUniformItemSizes(false);
    // The cards are laid out a batch per turn of the event loop: the first screen is drawn
    // without sizing the tens of thousands of cards below it first.
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(kCardBatch);
    m_view->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_view->viewport()->setAutoFillBackground(false);
    // Lets eventFilter() see Enter and Delete before the list handles them.
    m_view->installEventFilter(this);
    connect(m_delegate, &JournalCardDelegate::triggered, this,
            [this](int row, JournalCardDelegate::Action action) { triggerAction(row, action); });
    m_stack->addWidget(m_view);

    // Nothing in the range: "إظهار الكل" above the empty text.
    m_emptyPage = new QWidget(m_stack);
    auto *emptyLayout = new QVBoxLayout(m_emptyPage);
    emptyLayout->addStretch(1);
    m_showAll =
        new QPushButton(Theme::icon(QStringLiteral("x"), Theme::white, 20), QStringLiteral("إظهار الكل"), m_emptyPage);
    m_showAll->setProperty("kind", "danger");
    m_showAll->setAutoDefault(false);
    connect(m_showAll, &QPushButton::clicked, this, [this] { setRange(std::nullopt, std::nullopt); });
    emptyLayout->addWidget(m_showAll, 0, Qt::AlignHCenter);
    m_empty = new QLabel(QStringLiteral("لا توجد قيود مسجلة"), m_emptyPage);
    m_empty->setObjectName(QStringLiteral("EmptyListText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("role", "onDark");
    m_empty->setFont(Theme::font(18, true));
    emptyLayout->addWidget(m_empty);
    emptyLayout->addStretch(1);
    m_stack->addWidget(m_emptyPage);
    layout->addWidget(m_stack, 1);
    setBody(body);
    setFocusProxy(m_view);

    m_print = addPrintButton(QStringLiteral("طباعة دفتر اليومية"));
    connect(m_print, &QToolButton::clicked, this, [this] { printJournal(); });

    QPointer<AccountingProvider> store = m_store;
    bindStore(
        store.data(), [store] { return store && store->isLoading(); },
        [store] { return store && store->error() ? QStringLiteral("خطأ: ") + *store->error() : QString(); },
        [store] {
            if (store) store->loadData();
        });
    connect(store, &AccountingProvider::changed, this, &JournalEntriesPage::showJournal);
    showJournal();
    // What the provider already holds is on screen by now; the load waits for the next turn of the
    // event loop, after the constructor has ended. With the page as context, the call is dropped
    // if the page goes first.
    QTimer::singleShot(0, this, [store] {
        if (store) store->loadData();
    });
}

// Refills the model and puts the reader back where they were. While the provider is loading
// nothing is touched, so the old cards and the current one stay.
void JournalEntriesPage::showJournal()
{
    if (!m_store || m_store->isLoading()) return;
    const QModelIndex current = m_view->currentIndex();
    // Taken before setJournal() brings in the new journal; afterwards the old index could no
    // longer tell which entry was current.
    const QString currentId = current.isValid() ? m_model.entry(current.row()).id : QString();
    const int currentRow = current.row();
    m_model.setJournal(m_store->journalEntries(), m_store->accounts());
    rangeChanged();
    // The same entry stays current across a reload; after a delete, the one that took its place.
    if (currentRow >= 0 && m_model.rowCount() > 0) {
        // With five entries and the last one, row 4, deleted, the id is not found and the smaller
        // of 4 and 3 makes row 3 current. Deleting row 2 keeps row 2, which now holds the
        // following entry.
        const int row = m_model.rowOfEntry(currentId);
        const QModelIndex index = m_model.index(row >= 0 ? row : qMin(currentRow, m_model.rowCount() - 1));
        if (index.row() >= kCardBatch) {
            // A card past the first batch has no place yet: all are laid out to reach it.
            m_view->setLayoutMode(QListView::SinglePass);
            // Single pass lays out all cards within this call, so the scroll below has a place to
            // go to; batches are then restored for later layouts.
            m_view->doItemsLayout();
            m_view->setLayoutMode(QListView::Batched);
        }
        m_view->setCurrentIndex(index);
        m_view->scrollTo(index);
    } else if (m_model.rowCount() > 0) {
        m_view->setCurrentIndex(m_model.index(0));
    }
    // The spinner took the keyboard away while the journal loaded: it comes back to the cards.
    QWidget *focus = QApplication::focusWidget();
    // Focus that is already inside the page, in a date box for instance, is left where it is.
    if (isVisible() && m_view->isVisible() && (!focus || !isAncestorOf(focus))) m_view->setFocus();
}

std::optional<QDate> JournalEntriesPage::fromDate() const
{
    return m_filters->fromDay();
}

std::optional<QDate> JournalEntriesPage::toDate() const
{
    return m_filters->toDay();
}

// Both fields are muted while they are set, so the list is filtered once with the whole new range
// and not first with a new start and an old end.
void JournalEntriesPage::setRange(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    {
        const QSignalBlocker blockFrom(m_filters->fromField()), blockTo(m_filters->toField());
        m_filters->fromField()->setDay(from);
        m_filters->toField()->setDay(to);
    }
    rangeChanged();
}

void JournalEntriesPage::rangeChanged()
{
    // The boxes are read once per change; each entry's day was read when the journal came.
    const std::optional<QDate> from = fromDate(), to = toDate();
    // showJournal() comes here too, often with the same dates; the range is then not applied a
    // second time.
    if (from != m_model.from() || to != m_model.to()) m_model.setRange(from, to);
    const bool bounded = from || to;
    const bool none = m_model.rowCount() == 0;
    // Asked before the bar is hidden, since hiding a focused field moves the focus away.
    const bool hadFocus = m_filters->isAncestorOf(QApplication::focusWidget());
    // Offered only when a bound is set, as otherwise there is no range to lift. The filter bar is
    // hidden along with the cards, so this button is the reader's way back from an empty range.
    m_showAll->setVisible(bounded && none);
    m_stack->setCurrentWidget(none ? m_emptyPage : static_cast<QWidget *>(m_view));
    m_filters->setVisible(!none);
    m_filters->clearDatesButton()->setVisible(bounded);
    if (none && hadFocus && m_showAll->isVisible()) m_showAll->setFocus();
    // Enter and Delete act on the current card, so a focused list that has cards must have a
    // current one.
    if (!none && m_view->hasFocus() && !m_view->currentIndex().isValid()) m_view->setCurrentIndex(m_model.index(0));
}

bool JournalEntriesPage::isInDateRange(const QString &dateText) const
{
    return JournalRules::isInDateRange(dateText, fromDate(), toDate());
}

// The common gate for clicks and keys. Keys do not pass through a drawn button, so the card's own
// flags are checked here, then the permission; a refusal at either point ends the action.
void JournalEntriesPage::triggerAction(int row, JournalCardDelegate::Action action)
{
    if (row < 0 || row >= m_model.rowCount()) return;
    const JournalCardsModel::Card card = m_model.card(row);
    if (!(action == JournalCardDelegate::Edit ? card.editable : card.deletable)) return;
    const QString key = QString::fromLatin1(Permissions::editJournalEntry);
    if (!ActionRunner::permit(this, key,
                              action == JournalCardDelegate::Edit ? QStringLiteral("تعديل قيد")
                                                                  : QStringLiteral("حذف قيد")))
        return;
    if (action == JournalCardDelegate::Edit)
        editEntry(row);
    else
        confirmDelete(row);
}

void JournalEntriesPage::editEntry(int row)
{
    if (Navigator *nav = Navigator::of(this)) nav->push(new AddJournalEntryPage(m_store, entryOfRow(row)));
}

// The entry is remembered by id because rows can shift while the dialog waits. After the answer
// the page and then the entry are looked for again, since either may be gone by then.
QCoro::Task<void> JournalEntriesPage::confirmDelete(int row)
{
    QPointer<JournalEntriesPage> self(this);
    const QString id = entryOfRow(row).id;
    if (id == m_busyDelete) co_return; // already being deleted
    const bool confirmed = co_await ConfirmDialog::ask(
        this, QStringLiteral("حذف قيد"),
        QStringLiteral("هل أنت متأكد من حذف هذا القيد؟ التغيير سيؤثر على ميزان المراجعة وكافة التقارير."),
        QStringLiteral("حذف"), QStringLiteral("إلغاء"));
    if (!confirmed || !self) co_return;
    bool present = false;
    for (const JournalEntry &e : m_model.journal())
        if (e.id == id) present = true;
    if (!present) co_return; // reloaded without it meanwhile
    QPointer<AccountingProvider> store(m_store);
    ActionRunner::Work work = [store, id]() -> QCoro::Task<std::optional<QString>> {
        if (store) co_await store->deleteJournalEntry(id);
        co_return std::nullopt;
    };
    // The busy callback holds the id in m_busyDelete for the length of the run, which is what
    // turns away a second delete of the same entry. It checks the page first, as the run can
    // outlast it.
    ActionRunner::Options options{.busy =
                                      [self, id](bool busy) {
                                          if (self) self->m_busyDelete = busy ? id : QString();
                                      },
                                  .failurePrefix = QStringLiteral("خطأ في الحذف: ")};
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}

QCoro::Task<void> JournalEntriesPage::printJournal()
{
    // Bounds, entries and accounts are copied before the first wait, so a change of dates or a
    // reload while the PDF is made does not reach it. A missing provider gives an empty list and
    // ends in the same warning as an empty range.
    const std::optional<QDate> from = fromDate(), to = toDate();
    const QList<JournalEntry> entries =
        m_store ? JournalRules::entriesInRange(m_store->journalEntries(), from, to) : QList<JournalEntry>();
    if (entries.isEmpty()) {
        SnackBar::show(this, QStringLiteral("لا توجد قيود في الفترة المحددة للطباعة"), SnackBar::Kind::Warning);
        co_return;
    }
    const QList<Account> accounts = m_store ? m_store->accounts() : QList<Account>();
    MakePdf makePdf = [accounts, to, entries, from]() -> QCoro::Task<QByteArray> {
        co_return co_await AccountingReports::generateJournalPdf(accounts, to, entries, from);
    };
    co_await printDocument(m_print, QStringLiteral("journal_entries"), QStringLiteral("خطأ في طباعة التقرير: "),
                           std::move(makePdf));
}

// Turns Enter into edit and Delete into delete for the current card. Returning true keeps the key
// from the list; with no current card the row is -1 and the key passes on.
bool JournalEntriesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int row = m_view->currentIndex().row();
        if (key->modifiers() == Qt::NoModifier && row >= 0) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                triggerAction(row, JournalCardDelegate::Edit);
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                triggerAction(row, JournalCardDelegate::Delete);
                return true;
            }
        }
    }
    return ReportScreen::eventFilter(watched, event);
}

void JournalEntriesPage::showEvent(QShowEvent *event)
{
    ReportScreen::showEvent(event);
    // The cards take the focus at the first showing only; later showings leave it as it was. The
    // zero timer lets the showing finish before the focus is set.
    if (m_focusedOnce) return;
    m_focusedOnce = true;
    QTimer::singleShot(0, this, [this] {
        m_view->setFocus();
        if (!m_view->currentIndex().isValid() && m_model.rowCount() > 0) m_view->setCurrentIndex(m_model.index(0));
    });
}
