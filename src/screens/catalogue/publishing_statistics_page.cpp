/*
 * Shows sales, purchase, treasury, bank, client and author figures for an optional period. The
 * layout is built once with empty labels, which are registered in maps under their visible titles.
 * Each change of the period or of one of the store's lists calls recompute, which copies the
 * lists, has a pool thread work out the figures and lets showFigures write them into the labels.
 * Requests are numbered so that only the newest result is shown. The accessors at the end read the
 * texts back from the widgets, so they give what is displayed and not what is being computed.
 */
#include "screens/catalogue/publishing_statistics_page.h"

#include "providers/publishing_provider.h"
#include "widgets/elided_label.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
using namespace CatalogueStatistics;

const QString kBlueCss = Palette::css(Palette::info);
const QString kGreenCss = Palette::css(Palette::success);
const QString kOrangeCss = Palette::css(Palette::orange800);
const QString kRedCss = Palette::css(Palette::error);
const QString kIndigoCss = Palette::css(Palette::indigo600);

// A wrapping label in the theme font, coloured only when a colour is given. The parent may be null
// if the label is put into a layout afterwards, as fillList does.
QLabel *statText(const QString &value, int size, bool bold, QWidget *parent, const QString &color = {})
{
    auto *l = new QLabel(value, parent);
    l->setFont(Theme::font(size, bold));
    l->setWordWrap(true);
    if (!color.isEmpty()) l->setStyleSheet(QStringLiteral("color:") + color);
    return l;
}

// Not awaited: the figures use the lists as they stand.
void runDetached(QPointer<PublishingProvider> store, bool full)
{
    // Both choices are provider members of the same signature, so one call serves the full reload
    // and the bank statement alone. The outcome reaches the page through the store's change
    // signals, which call recompute.
    QuietLoad::reload(store, full ? &PublishingProvider::init : &PublishingProvider::fetchBankTransactions);
}
} // namespace

// followStore has to come last: it starts the first computation, which reads the two date fields
// and shows or hides the clear button.
PublishingStatisticsPage::PublishingStatisticsPage(PublishingProvider *business, QWidget *parent)
    : ScreenFrame(QStringLiteral("الإحصائيات والتقارير"), Variant::Statistics, parent), m_store(business)
{
    setObjectName(QStringLiteral("PublishingStatisticsPage"));
    auto *body = new QWidget(this);
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(16, 12, 16, 12);
    // The period bar sits outside the scroll area, so it stays in view while the figures scroll
    // under it.
    outer->addWidget(buildPeriodBar(body));

    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildFigures(scroll));
    outer->addWidget(scroll, 1);
    setBody(body);
    followStore();
}

// Builds the row with the two date fields and the clear button. Either end of the period may be
// left empty.
QFrame *PublishingStatisticsPage::buildPeriodBar(QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setProperty("role", "card");
    auto *barLayout = new QHBoxLayout(bar);
    auto *icon = new QLabel(bar);
    icon->setPixmap(Theme::iconPixmap(QStringLiteral("calendar-days"), Theme::brandOrange, 22));
    barLayout->addWidget(icon);
    barLayout->addWidget(statText(QStringLiteral("فلترة بالفترة:"), 13, true, bar));
    m_from = new DayField(bar);
    m_from->setAccessibleName(QStringLiteral("من تاريخ"));
    m_from->setToolTip(QStringLiteral("من تاريخ"));
    m_to = new DayField(bar);
    m_to->setAccessibleName(QStringLiteral("إلى تاريخ"));
    m_to->setToolTip(QStringLiteral("إلى تاريخ"));
    m_from->setSpecialValueText(QStringLiteral("من تاريخ"));
    m_to->setSpecialValueText(QStringLiteral("إلى تاريخ"));
    for (DayField *f : {m_from, m_to}) {
        barLayout->addWidget(f, 1);
        // Each edit of a single field recomputes at once. A change of both fields together should
        // go through setPeriod, which avoids a computation for the half-changed period.
        connect(f, &DayField::dayChanged, this, &PublishingStatisticsPage::recompute);
    }
    m_clearDates = new QToolButton(bar);
    m_clearDates->setIcon(Theme::icon(QStringLiteral("x"), Theme::error, 20));
    m_clearDates->setToolTip(QStringLiteral("مسح الفترة"));
    // Hidden until recompute finds at least one end of the period set.
    m_clearDates->hide();
    connect(m_clearDates, &QToolButton::clicked, this, [this] { setPeriod(std::nullopt, std::nullopt); });
    barLayout->addWidget(m_clearDates);
    return bar;
}

// Lays out all the cards with empty values. The titles given here are also the keys under which
// showFigures finds its labels and lists, so a wording changed here has to be changed there in
// exactly the same way.
QWidget *PublishingStatisticsPage::buildFigures(QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(10);
    addSectionTitle(content, layout, QStringLiteral("نظرة عامة على الكتب"), QStringLiteral("book-open"));
    addCards(content, layout,
             {{QStringLiteral("الكتب المباعة"), kBlueCss},
              {QStringLiteral("الكتب المشتراة"), kGreenCss},
              {QStringLiteral("مرتجعات المبيعات"), kOrangeCss},
              {QStringLiteral("مرتجعات المشتريات"), kRedCss}});
    addSectionTitle(content, layout, QStringLiteral("إحصائيات الخزينة الرئيسية"), QStringLiteral("wallet"));
    addCards(content, layout,
             {{QStringLiteral("الإيرادات"), kGreenCss},
              {QStringLiteral("المصروفات"), kRedCss},
              {QStringLiteral("الأرباح والصافي"), kIndigoCss}});
    addSectionTitle(content, layout, QStringLiteral("إحصائيات حساب البنك"), QStringLiteral("landmark"));
    addCards(content, layout,
             {{QStringLiteral("إجمالي الإيداعات"), kGreenCss},
              {QStringLiteral("إجمالي السحوبات"), kRedCss},
              {QStringLiteral("الرصيد الحالي"), kIndigoCss}});

    // These titles are keys as well, in m_lists this time, and fillList is called with the same
    // texts.
    addLists(content, layout,
             {{QStringLiteral("أكثر 3 كتب مبيعاً"), kGreenCss}, {QStringLiteral("الكتب الأكثر ركوداً"), kRedCss}});
    addLists(content, layout,
             {{QStringLiteral("أكثر العملاء (عدد الفواتير)"), kBlueCss},
              {QStringLiteral("أكثر العملاء (قيمة الفواتير)"), kIndigoCss}});

    addSectionTitle(content, layout, QStringLiteral("إحصائيات المؤلفين"), QStringLiteral("users"));
    auto *authors = new QHBoxLayout;
    // The first colour is for the border and the title, the second for the author's name and the
    // copies.
    m_topAuthor = addAuthorBox(content, authors, QStringLiteral("أكثر مؤلف بيعت له نسخ"),
                               Palette::css(Palette::amber700), kGreenCss);
    m_bottomAuthor = addAuthorBox(content, authors, QStringLiteral("أقل مؤلف بيعت له نسخ"),
                                  Palette::css(Palette::deepOrange700), kRedCss);
    layout->addLayout(authors);
    layout->addStretch(1);
    return content;
}

// A white title with its icon over the cards that follow.
void PublishingStatisticsPage::addSectionTitle(QWidget *content, QVBoxLayout *layout, const QString &title,
                                               const QString &iconName)
{
    auto *row = new QHBoxLayout;
    auto *i = new QLabel(content);
    i->setPixmap(Theme::iconPixmap(iconName, Theme::white, 20));
    row->addWidget(i);
    row->addWidget(statText(title, 18, true, content, QStringLiteral("white")), 1);
    layout->addLayout(row);
}

// One row of figure cards (label, value, sub-line), each edged in its colour.
void PublishingStatisticsPage::addCards(QWidget *content, QVBoxLayout *layout,
                                        const QList<QPair<QString, QString>> &specs)
{
    auto *row = new QHBoxLayout;
    for (const auto &[label, color] : specs) {
        auto *card = new QFrame(content);
        card->setProperty("role", "card");
        card->setStyleSheet(QStringLiteral("QFrame{border-right:3px solid %1}").arg(color));
        auto *cl = new QVBoxLayout(card);
        cl->addWidget(statText(label, 11, true, card, Palette::css(Palette::labelText)));
        // Both labels start empty and get their text from showFigures when the first result
        // arrives. The sub-line stays empty on the money cards.
        QLabel *value = statText(QString(), 14, true, card, color);
        QLabel *sub = statText(QString(), 11, false, card, Palette::css(Palette::mutedText));
        cl->addWidget(value);
        cl->addWidget(sub);
        row->addWidget(card, 1);
        // The title is the key, so two cards with the same title would leave only the later one
        // reachable.
        m_cards.insert(label, {value, sub});
    }
    layout->addLayout(row);
}

// One row of top-three cards, their entries filled by showFigures.
void PublishingStatisticsPage::addLists(QWidget *content, QVBoxLayout *layout,
                                        const QList<QPair<QString, QString>> &specs)
{
    auto *row = new QHBoxLayout;
    for (const auto &[title, color] : specs) {
        auto *card = new QFrame(content);
        card->setProperty("role", "card");
        auto *cl = new QVBoxLayout(card);
        cl->addWidget(statText(title, 14, true, card, color));
        // The entries have a layout of their own inside the card, so fillList can empty it without
        // touching the title above. The stretch that follows keeps short lists at the top of the
        // card.
        auto *entries = new QVBoxLayout;
        cl->addLayout(entries);
        cl->addStretch(1);
        row->addWidget(card, 1);
        m_lists.insert(title, entries);
    }
    layout->addLayout(row);
}

// Builds one author card and returns its two changeable labels. The box owns the widgets; the
// returned struct only points at them and is kept as a member for showFigures.
PublishingStatisticsPage::AuthorBox PublishingStatisticsPage::addAuthorBox(QWidget *content, QHBoxLayout *authors,
                                                                           const QString &title, const QString &border,
                                                                           const QString &colour)
{
    auto *box = new QFrame(content);
    box->setStyleSheet(QStringLiteral("QFrame{background:white;border:2px solid %1;border-radius:10px}").arg(border));
    auto *bl = new QVBoxLayout(box);
    bl->addWidget(statText(title, 14, true, box, border));
    AuthorBox shown;
    shown.name = new ElidedLabel(QString(), box);
    shown.name->setFont(Theme::font(18, true));
    shown.name->setStyleSheet(QStringLiteral("color:") + colour + QStringLiteral(";border:none"));
    shown.copies = statText(QString(), 18, true, box, colour);
    // QLabel derives from QFrame, so the box's QFrame rule also reaches the labels inside it. This
    // replaces the style set by statText with one that keeps the colour and turns the border off.
    shown.copies->setStyleSheet(QStringLiteral("color:") + colour + QStringLiteral(";border:none"));
    bl->addWidget(shown.name);
    bl->addWidget(shown.copies);
    authors->addWidget(box, 1);
    return shown;
}

// Connects the page to the store. The change signals are connected before any load is started from
// here, so data that arrives later leads to a new computation.
void PublishingStatisticsPage::followStore()
{
    // The lambdas below hold this guarded pointer and not m_store itself, so they can tell when
    // the provider is gone.
    QPointer<PublishingProvider> store(m_store);
    connect(addRefreshButton(QStringLiteral("تحديث")), &QToolButton::clicked, this,
            [store] { runDetached(store, true); });
    bindPublishingProvider(m_store);
    // Only the lists the figures are made of.
    for (auto list : {&PublishingProvider::booksChanged, &PublishingProvider::salesInvoicesChanged,
                      &PublishingProvider::salesReturnsChanged, &PublishingProvider::purchaseInvoicesChanged,
                      &PublishingProvider::purchaseReturnsChanged, &PublishingProvider::houseTransactionsChanged,
                      &PublishingProvider::bankTransactionsChanged})
        connect(m_store, list, this, &PublishingStatisticsPage::recompute);
    // Works out the figures from whatever the store holds already, without waiting for a load. If
    // the lists are still empty, a later change signal brings the real figures.
    recompute();
    // After the first frame: the bank statement, which the full load does not bring.
    QTimer::singleShot(0, this, [store] { runDetached(store, false); });
}

// Sets both ends of the period in one go; an empty optional clears that end. The clear button uses
// it with both empty.
void PublishingStatisticsPage::setPeriod(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    {
        // Each setDay could emit dayChanged and start a computation of its own, the first of them
        // for a mix of the old and new period. The blockers hold the signals back and end with
        // this scope, so a single recompute follows.
        const QSignalBlocker a(m_from), b(m_to);
        m_from->setDay(from);
        m_to->setDay(to);
    }
    recompute();
}

// Starts a new computation and returns at once; the labels keep their old figures until the result
// arrives. It can be called again while earlier computations are running. Those are not cancelled,
// only ignored when they finish.
void PublishingStatisticsPage::recompute()
{
    // The period is read here, on the page's own thread, because the pool thread must not touch
    // widgets. The worker gets it by value.
    const Period period{m_from->day(), m_to->day()};
    m_clearDates->setVisible(period.from.has_value() || period.to.has_value());
    // Over the whole business the figures take a few hundred milliseconds: they are made on a
    // pool thread from copies of the lists (which share the store's records), and shown only
    // if nothing asked for newer ones meanwhile. A page closed before leaves the result unused.
    struct Lists
    {
        QList<PublishingBook> books;
        QList<PublishingSalesInvoice> sales;
        QList<PublishingSalesReturn> salesReturns;
        QList<PublishingPurchaseInvoice> purchases;
        QList<PublishingPurchaseReturn> purchaseReturns;
        QList<HouseTransaction> treasury;
        QList<BankStatementRow> bank;
    };
    const PublishingProvider &s = *m_store;
    // Copying a QList only shares its data until one side changes it, so this is cheap even for
    // long lists. The worker keeps the contents of this moment even if the store replaces its
    // lists meanwhile.
    Lists lists{s.books(),           s.salesInvoices(),     s.salesReturns(),    s.purchaseInvoices(),
                s.purchaseReturns(), s.houseTransactions(), s.bankTransactions()};
    // Numbers this request. If 4 and 5 are both running and 4 finishes last, its 4 no longer
    // equals m_asked, which is 5, and it is dropped; the figures from 5 stay on screen. The
    // counter is only used on the page's thread and needs no lock.
    const quint64 asked = ++m_asked;
    // The watcher is a child of the page and goes with it, so a result that comes after the page
    // is closed calls nothing.
    auto *watcher = new QFutureWatcher<Figures>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, asked] {
        // Placed before the early return so that the watcher of an outdated request is released
        // too. The deletion waits for the event loop, which keeps the result() call below valid.
        watcher->deleteLater();
        if (asked != m_asked) return;
        m_figures = watcher->result();
        // m_shown equals m_asked when the figures on screen answer the latest request, and lags
        // behind while a newer one is running.
        m_shown = asked;
        showFigures();
        // Emitted only after the labels are written, so a receiver can read the new texts through
        // the accessors below.
        emit figuresShown();
    });
    // The future is set after finished is connected, so a computation that ends very quickly is
    // not missed. The task captures the lists and the period but not the page, and can therefore
    // outlive it.
    watcher->setFuture(QtConcurrent::run([lists = std::move(lists), period] {
        return compute({lists.books, lists.sales, lists.salesReturns, lists.purchases, lists.purchaseReturns,
                        lists.treasury, lists.bank},
                       period);
    }));
}

// Writes m_figures into the labels made by buildFigures. It runs on the page's thread, once for
// each result that is still wanted. Everything comes from m_figures except the book names, which
// bookRows looks up in the store.
void PublishingStatisticsPage::showFigures()
{
    const Figures &f = m_figures;
    // The label has to be one that addCards registered. The [] operator would add an entry without
    // labels for an unknown title, and there would be nothing to write to.
    const auto set = [this](const QString &label, const QString &value, const QString &sub) {
        m_cards[label].first->setText(value);
        m_cards[label].second->setText(sub);
    };
    set(QStringLiteral("الكتب المباعة"), copiesText(f.sold.copies), titlesText(f.sold.titles));
    set(QStringLiteral("الكتب المشتراة"), copiesText(f.bought.copies), titlesText(f.bought.titles));
    set(QStringLiteral("مرتجعات المبيعات"), copiesText(f.salesReturned.copies), titlesText(f.salesReturned.titles));
    set(QStringLiteral("مرتجعات المشتريات"), copiesText(f.purchaseReturned.copies),
        titlesText(f.purchaseReturned.titles));
    // One line per currency: a foreign amount is never added into pounds.
    QStringList income, expenses, net;
    // The three texts grow together, so a currency stands on the same line in all three cards.
    // With totals in two currencies each card shows two lines, and the second line of the net card
    // is the second income less the second expenses as given by balance().
    for (const HouseTreasury::Totals &t : f.treasury) {
        income << moneyText(t.income, t.currency);
        expenses << moneyText(t.expenses, t.currency);
        net << moneyText(t.balance(), t.currency);
    }
    set(QStringLiteral("الإيرادات"), income.join(QLatin1Char('\n')), QString());
    set(QStringLiteral("المصروفات"), expenses.join(QLatin1Char('\n')), QString());
    set(QStringLiteral("الأرباح والصافي"), net.join(QLatin1Char('\n')), QString());
    set(QStringLiteral("إجمالي الإيداعات"), moneyText(f.deposits), QString());
    set(QStringLiteral("إجمالي السحوبات"), moneyText(f.withdrawals), QString());
    set(QStringLiteral("الرصيد الحالي"), moneyText(f.balance()), QString());
    // The colour is set again with every result, since the balance can change sign between two
    // periods: -50 is red, while 0 and above go back to indigo.
    m_cards[QStringLiteral("الرصيد الحالي")].first->setStyleSheet(QStringLiteral("color:")
                                                                  + (f.balance() < 0 ? kRedCss : kIndigoCss));

    fillList(QStringLiteral("أكثر 3 كتب مبيعاً"), bookRows(f.bestSellers));
    fillList(QStringLiteral("الكتب الأكثر ركوداً"), bookRows(f.stagnant));
    // Both client lists use the same Ranked type, but its value means something different in each:
    // a number of invoices in the first and a sum of money in the second. A value of 12 becomes
    // "12" with the word for invoice in one, and an amount from moneyText in the other.
    QList<QPair<QString, QString>> counts, values;
    for (const Ranked &c : f.clientsByCount)
        counts.append({c.name, QString::number(qint64(c.value)) + QStringLiteral(" فاتورة")});
    for (const Ranked &c : f.clientsByValue)
        values.append({c.name, moneyText(c.value)});
    fillList(QStringLiteral("أكثر العملاء (عدد الفواتير)"), counts);
    fillList(QStringLiteral("أكثر العملاء (قيمة الفواتير)"), values);

    // Without an author for the period the box says that there is none and shows zero copies, so
    // nothing from an earlier period is left standing.
    const auto showAuthor = [](const AuthorBox &box, const std::optional<Ranked> &author) {
        box.name->setFullText(author ? author->name : QStringLiteral("لا يوجد"));
        box.copies->setText(copiesText(author ? qint64(author->value) : 0));
    };
    showAuthor(m_topAuthor, f.topAuthor);
    showAuthor(m_bottomAuthor, f.bottomAuthor);
}

// A top-three card's entries as "name | value" rows, or its "no data" line.
void PublishingStatisticsPage::fillList(const QString &title, const QList<QPair<QString, QString>> &rows)
{
    // The title must be one registered by addLists. For an unknown one value() gives a null
    // pointer, and the loop below uses it straight away.
    QVBoxLayout *entries = m_lists.value(title);
    // takeAt hands over the layout item, but the widget in it still belongs to the card. Both have
    // to be deleted: without the first delete the old rows would stay visible on the card.
    // Deleting a row takes its two labels along.
    while (QLayoutItem *item = entries->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (rows.isEmpty()) {
        // Created without a parent; adding it to the layout gives it to the card that holds the
        // layout.
        QLabel *none =
            statText(QStringLiteral("لا توجد بيانات متاحة"), 13, false, nullptr, Palette::css(Palette::mutedText));
        none->setAlignment(Qt::AlignCenter);
        entries->addWidget(none);
        return;
    }
    for (const auto &[name, value] : rows) {
        // The name gives way to the figure: a long one is cut with "…", never the figure.
        auto *row = new QWidget;
        row->setProperty("entry", true);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *nameLabel = new ElidedLabel(name, row);
        // listRows finds the two labels of a row by these object names, so they have to stay the
        // same in both places.
        nameLabel->setObjectName(QStringLiteral("EntryName"));
        nameLabel->setFont(Theme::font(13, true));
        QLabel *valueLabel = statText(value, 13, true, row);
        valueLabel->setObjectName(QStringLiteral("EntryValue"));
        // statText turns wrapping on. It is turned off here so that the figure stays on one line
        // and the layout reserves its full width, leaving the rest to the name.
        valueLabel->setWordWrap(false);
        line->addWidget(nameLabel, 1);
        line->addWidget(valueLabel);
        entries->addWidget(row);
    }
}

// Each book as "name - author" with its copies.
QList<QPair<QString, QString>> PublishingStatisticsPage::bookRows(const QList<BookFigure> &figures) const
{
    QList<QPair<QString, QString>> rows;
    for (const BookFigure &b : figures) {
        // The figures carry only book ids, and the names are looked up when they are shown. A book
        // that has left the store's list since the figures were made keeps this "unknown book"
        // text, and its copies are still listed.
        QString name = QStringLiteral("كتاب غير معروف");
        QString author;
        for (const PublishingBook &book : m_store->books())
            if (book.id == b.bookId) {
                name = book.bookName;
                author = book.authorName;
                break;
            }
        // The separator is added only when there is an author, so a book without one does not end
        // in a loose dash.
        rows.append({author.isEmpty() ? name : name + QStringLiteral(" - ") + author, copiesText(b.copies)});
    }
    return rows;
}

// Reads the main text of a card back from its label. An unknown title gives an empty string, and
// so does a known card before the first result, so the two cannot be told apart here.
QString PublishingStatisticsPage::cardValue(const QString &label) const
{
    return m_cards.contains(label) ? m_cards.value(label).first->text() : QString();
}

QString PublishingStatisticsPage::cardSubLine(const QString &label) const
{
    return m_cards.contains(label) ? m_cards.value(label).second->text() : QString();
}

// Reads a list back as it is displayed, one text per row. An unknown title gives an empty list,
// but a card without data gives one row holding its "no data" line.
QStringList PublishingStatisticsPage::listRows(const QString &title) const
{
    QStringList rows;
    QVBoxLayout *entries = m_lists.value(title);
    if (!entries) return rows;
    for (int i = 0; i < entries->count(); ++i) {
        QWidget *w = entries->itemAt(i)->widget();
        // The "no data" line is a bare QLabel in the layout, whereas a real entry is a plain
        // QWidget holding two labels. The cast tells the two apart.
        if (auto *l = qobject_cast<QLabel *>(w)) {
            rows << l->text();
        } else if (w) {
            const auto *name = w->findChild<ElidedLabel *>(QStringLiteral("EntryName"));
            const auto *value = w->findChild<QLabel *>(QStringLiteral("EntryValue"));
            if (name && value) rows << name->text() + QStringLiteral(" | ") + value->text();
        }
    }
    return rows;
}

// The name and the copies on two lines, as displayed. Before the first result both parts are empty
// and only the line break is returned.
QString PublishingStatisticsPage::topAuthorText() const
{
    return m_topAuthor.name->text() + QLatin1Char('\n') + m_topAuthor.copies->text();
}

QString PublishingStatisticsPage::bottomAuthorText() const
{
    return m_bottomAuthor.name->text() + QLatin1Char('\n') + m_bottomAuthor.copies->text();
}
