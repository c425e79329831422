/*
 * Builds a three-step form and sends what it describes as one bulk price update. The method cards,
 * direction buttons and filter menus write straight into m_rule as they are used, while the value
 * stays in its text field and is only read when the user applies. Applying runs as a coroutine
 * that checks the value, asks for confirmation, runs the update through ActionRunner and reports
 * the result. m_applying covers that whole span, so a second press during it does nothing. Changes
 * to the store's books or categories refill the menus around the current rule.
 */
#include "screens/catalogue/price_change_page.h"

#include "domain/permission_catalogue.h"
#include "domain/warehouse.h"
#include "providers/publishing_provider.h"
#include "services/error_text.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/choice_boxes.h"
#include "widgets/kit/number_input.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A wrapping label in the theme font. The parent owns it, and an empty style leaves the label's
// inherited look alone.
QLabel *text(const QString &value, int size, bool bold, QWidget *parent, const QString &style = {})
{
    auto *l = new QLabel(value, parent);
    l->setFont(Theme::font(size, bold));
    l->setWordWrap(true);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// A checkable card with its title on the first line and an explanation on the second. It only
// looks chosen while checked, so the caller has to group the cards and keep their checked state in
// step with the rule.
QPushButton *selectCard(const QString &title, const QString &line, QWidget *parent)
{
    auto *b = new QPushButton(title + QLatin1Char('\n') + line, parent);
    b->setCheckable(true);
    b->setMinimumHeight(70);
    // The accessible name is the title alone, otherwise the explanation on the second line would
    // be part of it.
    b->setAccessibleName(title);
    b->setProperty("kind", "outlined");
    // The %2 colour is used twice, for the border and the text. The two-argument arg() fills both
    // places in one pass.
    b->setStyleSheet(QStringLiteral("QPushButton:checked{background:%1;border:2px solid %2;color:%2}")
                         .arg(Palette::css(Palette::brandOrangePale), Palette::css(Palette::brandOrange)));
    return b;
}
} // namespace

// The order matters here: the four add methods create the widgets, setMethod and setType then
// write to those widgets and to m_rule, and fillLists needs both the menus and the rule. Moving a
// step up would use pointers that are not set yet.
PriceChangePage::PriceChangePage(PublishingProvider *business, QWidget *parent)
    : ScreenFrame(QStringLiteral("تغيير الأسعار الذكي"), Variant::Standard, parent), m_store(business)
{
    setObjectName(QStringLiteral("PriceChangePage"));
    homeButton()->hide();

    auto *scroll = new QScrollArea(this);
    // The scroll area resizes the page to its own width, so the labels wrap instead of forcing a
    // horizontal scroll bar. The card inside still stops growing at 800 pixels.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *outer = new QHBoxLayout(page);
    auto *card = new QFrame(page);
    card->setProperty("role", "card");
    card->setMaximumWidth(800);
    outer->addWidget(card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    layout->addWidget(text(QStringLiteral("نظام تحديث الأسعار الجماعي"), 20, true, card));
    layout->addWidget(text(QStringLiteral("قم بتعديل أسعار مجموعة من الكتب بضغطة واحدة وبشكل آمن"), 13, false, card,
                           QStringLiteral("color:%1").arg(Palette::css(Palette::mutedText))));
    addMethodChoice(card, layout);
    addValueAndDirection(card, layout);
    addScopeFilters(card, layout);
    addApplyButton(card, layout);
    layout->addStretch(1);
    scroll->setWidget(page);
    setBody(scroll);

    // The starting rule is a fixed increase with no filters. Going through the setters gives the
    // rule, the checked buttons, the unit and the colours the same starting state.
    setMethod(QStringLiteral("fixed"));
    setType(QStringLiteral("increase"));
    connect(m_store, &PublishingProvider::booksChanged, this, &PriceChangePage::fillLists);
    connect(m_store, &PublishingProvider::categoriesChanged, this, &PriceChangePage::fillLists);
    // The signals above only report later changes, so lists the store already holds have to be put
    // into the menus once by hand.
    fillLists();
    setKeyboardOrder();
    m_value->setFocus();
}

// Step 1: a fixed amount or a percentage, as two cards.
void PriceChangePage::addMethodChoice(QFrame *card, QVBoxLayout *layout)
{
    layout->addWidget(text(QStringLiteral("1. طريقة التعديل"), 15, true, card));
    auto *methods = new QHBoxLayout;
    m_fixed =
        selectCard(QStringLiteral("مبلغ نقدي ثابت"), QStringLiteral("إضافة أو خصم مبلغ محدد (مثلاً: 10 جنيهات)"), card);
    m_percentage = selectCard(QStringLiteral("نسبة مئوية"),
                              QStringLiteral("تعديل السعر بناءً على النسبة الحالية (مثلاً: 5%)"), card);
    methods->addWidget(m_fixed);
    methods->addWidget(m_percentage);
    // The cards and the direction halves share a parent: each pair is its own group, or
    // choosing a direction would clear the chosen method.
    auto *methodGroup = new QButtonGroup(this);
    methodGroup->addButton(m_fixed);
    methodGroup->addButton(m_percentage);
    layout->addLayout(methods);
    // clicked comes from a press or from click(), not from setChecked(), so the setChecked() calls
    // inside setMethod do not lead back here.
    connect(m_fixed, &QPushButton::clicked, this, [this] { setMethod(QStringLiteral("fixed")); });
    connect(m_percentage, &QPushButton::clicked, this, [this] { setMethod(QStringLiteral("percentage")); });
}

// Step 2: the value with its unit, and the increase/decrease halves.
void PriceChangePage::addValueAndDirection(QFrame *card, QVBoxLayout *layout)
{
    layout->addWidget(text(QStringLiteral("2. القيمة والنوع"), 15, true, card));
    auto *values = new QHBoxLayout;
    auto *valueBox = new QVBoxLayout;
    valueBox->addWidget(text(QStringLiteral("القيمة المراد تطبيقها"), 12, true, card));
    auto *valueRow = new QHBoxLayout;
    m_value = new QLineEdit(card);
    m_value->setObjectName(QStringLiteral("PriceValue"));
    m_value->setAccessibleName(QStringLiteral("القيمة المراد تطبيقها"));
    NumberInput::amount(m_value); // a decimal number without a sign key
    // The unit stays empty until setMethod fills it, which the constructor does once all the steps
    // are built.
    m_suffix = text(QString(), 13, true, card);
    valueRow->addWidget(m_value, 1);
    valueRow->addWidget(m_suffix);
    valueBox->addLayout(valueRow);
    values->addLayout(valueBox, 2);
    auto *typeBox = new QVBoxLayout;
    typeBox->addWidget(text(QStringLiteral("نوع العملية"), 12, true, card));
    auto *toggle = new QHBoxLayout;
    m_increase = new QPushButton(QStringLiteral("زيادة"), card);
    m_decrease = new QPushButton(QStringLiteral("نقصان"), card);
    // This group is exclusive, as QButtonGroup is by default, and separate from the method group,
    // so picking a direction leaves the method card checked.
    auto *typeGroup = new QButtonGroup(this);
    for (QPushButton *b : {m_increase, m_decrease}) {
        b->setCheckable(true);
        typeGroup->addButton(b);
        toggle->addWidget(b);
    }
    typeBox->addLayout(toggle);
    values->addLayout(typeBox, 1);
    layout->addLayout(values);
    connect(m_increase, &QPushButton::clicked, this, [this] { setType(QStringLiteral("increase")); });
    connect(m_decrease, &QPushButton::clicked, this, [this] { setType(QStringLiteral("decrease")); });
}

// Step 3: the four menus that narrow the books; each choice goes straight into the rule.
void PriceChangePage::addScopeFilters(QFrame *card, QVBoxLayout *layout)
{
    layout->addWidget(text(QStringLiteral("3. نطاق التطبيق (الفلاتر)"), 15, true, card));
    auto *filters = new QGridLayout;
    // Builds one labelled menu at a grid position and returns it. Its first row stands for "no
    // filter" and carries no data, which is what the index test in follow below relies on.
    const auto combo = [&](const QString &label, const QString &all, int row, int column) {
        auto *box = new QVBoxLayout;
        box->addWidget(text(label, 12, true, card));
        auto *c = new QComboBox(card);
        c->addItem(all);
        c->setAccessibleName(label);
        box->addWidget(c);
        filters->addLayout(box, row, column);
        return c;
    };
    m_category = combo(QStringLiteral("حسب التصنيف"), QStringLiteral("جميع التصنيفات"), 0, 0);
    m_author = combo(QStringLiteral("حسب المؤلف"), QStringLiteral("جميع المؤلفين"), 0, 1);
    m_publisher = combo(QStringLiteral("حسب الناشر"), QStringLiteral("جميع الناشرين"), 1, 0);
    m_year = combo(QStringLiteral("حسب سنة النشر"), QStringLiteral("جميع السنوات"), 1, 1);
    layout->addLayout(filters);
    // Ties a menu to one optional field of the rule. The field is passed as a pointer to member,
    // so a single handler serves all four menus and the rule needs no separate gathering step
    // before it is applied.
    const auto follow = [this](QComboBox *box, std::optional<QString> PriceChange::Rule::*field) {
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, field](int index) {
            if (m_filling) return;
            // Row 0 is the "all" row, and -1 means that nothing is selected; both clear the
            // filter. Any later row stores its item data and not its visible text: a category
            // named "History" with the id "c7" puts "c7" into the rule.
            m_rule.*field = index <= 0 ? std::nullopt : std::optional<QString>(box->itemData(index).toString());
        });
    };
    follow(m_category, &PriceChange::Rule::categoryId);
    follow(m_author, &PriceChange::Rule::author);
    follow(m_publisher, &PriceChange::Rule::publisher);
    follow(m_year, &PriceChange::Rule::year);
}

void PriceChangePage::addApplyButton(QFrame *card, QVBoxLayout *layout)
{
    m_apply = new QPushButton(QStringLiteral("تطبيق التعديلات الآن"), card);
    m_apply->setProperty("kind", "deepOrange");
    m_apply->setMinimumHeight(60);
    m_apply->setDefault(true);
    // The permission is asked for at each press, before the value is read or a dialog opens. A
    // refusal ends here and leaves the form as it was.
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (!ActionRunner::permit(this, QString::fromLatin1(Permissions::editPrices), QStringLiteral("تعديل الأسعار")))
            return;
        // The returned task is not awaited. The coroutine runs at once up to its first suspension
        // and carries on from the event loop, so the click handler returns while the confirmation
        // is still open.
        handleApply();
    });
    // Return in the value field goes through click(), so it takes the same permission check as the
    // mouse, and it does nothing while the button is disabled.
    connect(m_value, &QLineEdit::returnPressed, m_apply, &QPushButton::click);
    layout->addWidget(m_apply);
}

// The steps in the order they are read.
void PriceChangePage::setKeyboardOrder()
{
    // Each call places its second widget right after its first, so the calls form a chain in which
    // every link starts where the previous one ended. A new field has to be linked in on both
    // sides.
    setTabOrder(m_fixed, m_percentage);
    setTabOrder(m_percentage, m_value);
    setTabOrder(m_value, m_increase);
    setTabOrder(m_increase, m_decrease);
    setTabOrder(m_decrease, m_category);
    setTabOrder(m_category, m_author);
    setTabOrder(m_author, m_publisher);
    setTabOrder(m_publisher, m_year);
    setTabOrder(m_year, m_apply);
}

// Records the method and makes the cards and the unit agree with it. Any text other than "fixed"
// is shown as a percentage, though the rule keeps the text as given.
void PriceChangePage::setMethod(const QString &method)
{
    m_rule.method = method;
    const bool fixed = method == QLatin1String("fixed");
    // In an exclusive group the checked button cannot be unchecked directly. When moving from
    // fixed to percentage the first call has no effect, and it is the second one, which checks the
    // other card, that clears this one.
    m_fixed->setChecked(fixed);
    m_percentage->setChecked(!fixed);
    m_suffix->setText(fixed ? QStringLiteral("ج.م") : QStringLiteral("%"));
}

// Records the direction and repaints both halves. Any text other than "increase" is shown as a
// decrease.
void PriceChangePage::setType(const QString &type)
{
    m_rule.type = type;
    const bool up = type == QLatin1String("increase");
    m_increase->setChecked(up);
    m_decrease->setChecked(!up);
    // The chosen half is filled, green for an increase and red for a decrease.
    const QString filled = QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border:none;"
                                          "border-radius:8px;min-height:40px}");
    // This style is complete as it stands, while the filled one above still has its %1 open and
    // gets its colour below, depending on the direction.
    const QString clear = QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;"
                                         "border-radius:8px;min-height:40px}")
                              .arg(Palette::css(Palette::text), Palette::css(Palette::border));
    m_increase->setStyleSheet(up ? filled.arg(Palette::css(Palette::success)) : clear);
    m_decrease->setStyleSheet(up ? clear : filled.arg(Palette::css(Palette::error)));
}

// Refills all four menus from the store and hands each one the rule's current choice, so that a
// reload of the data need not lose what the user picked. It runs once at construction and again on
// each change of the books or categories.
void PriceChangePage::fillLists()
{
    const QList<PublishingBook> &books = m_store->books();
    ChoiceBoxes::Keyed categories;
    for (const BookCategory &c : m_store->categories())
        categories.append({c.name, c.id});
    // Categories are shown by name but keyed by id, so a renamed category still matches the rule.
    // The "deleted category" text is passed along only when the rule holds a category id.
    ChoiceBoxes::refillKeyed(m_category, categories, m_rule.categoryId,
                             m_rule.categoryId ? QStringLiteral("تصنيف محذوف") : QString());
    // Authors, publishers and years have no ids here: the shown text is also the key. Their
    // choices are gathered from the books, which is why a change of the books has to refill them.
    ChoiceBoxes::refillKeyed(m_author, ChoiceBoxes::keyedByText(Warehouse::authors(books)), m_rule.author, {});
    ChoiceBoxes::refillKeyed(m_publisher, ChoiceBoxes::keyedByText(Warehouse::publishers(books)), m_rule.publisher, {});
    ChoiceBoxes::refillKeyed(m_year, ChoiceBoxes::keyedByText(Warehouse::years(books)), m_rule.year, {});
}

QString PriceChangePage::scopeText() const
{
    return PriceChange::scopeText(m_rule, m_store->categories());
}

// Runs one change from the typed value to the final message. It suspends twice, at the dialog and
// at the update, and the page's state may have changed after each, so what the update needs is
// copied into locals first.
QCoro::Task<void> PriceChangePage::handleApply()
{
    if (m_applying) co_return;
    // The result holds either a message explaining why the value is refused or the number itself.
    // The rule goes in too, so the check can depend on the chosen method. A refusal comes before
    // m_applying is set and so needs no reset.
    const auto read = PriceChange::readValue(m_value->text(), m_rule);
    if (const QString *message = std::get_if<QString>(&read)) {
        SnackBar::refusal(this, *message);
        co_return;
    }
    const double value = std::get<double>(read);
    // The dialog text, the count and the update are all made from this copy. A change to m_rule
    // while the dialog is open cannot make the update differ from what the user confirmed.
    const PriceChange::Rule rule = m_rule;
    // The count comes from the books loaded on this side and only serves the confirmation text. It
    // is not part of the update.
    const int affected = PriceChange::affectedBooks(rule, m_store->books());
    QPointer<PriceChangePage> self(this);
    m_applying = true; // no second confirmation while this one is open
    const bool confirmed =
        co_await ConfirmDialog::ask(this, QStringLiteral("تأكيد تغيير الأسعار"),
                                    PriceChange::confirmationText(rule, value, m_store->categories(), affected),
                                    QStringLiteral("تأكيد"), QStringLiteral("إلغاء"), false);
    // The page can be destroyed while the dialog is open. Nothing that belongs to it, m_applying
    // included, may be touched before this test.
    if (!self) co_return;
    if (!confirmed) {
        // The runner has not started yet, so its busy callback will not release the flag. Without
        // this line a cancelled dialog would block every later attempt.
        m_applying = false;
        co_return;
    }
    QPointer<PublishingProvider> store(m_store);
    const BookPriceUpdate update{.method = rule.method,
                                 .amount = value,
                                 .type = rule.type,
                                 .categoryId = rule.categoryId,
                                 .author = rule.author,
                                 .year = rule.year,
                                 .publisher = rule.publisher};
    // From here on the busy callback owns the flag. m_applying stays true from the dialog through
    // the request and is released when busy turns false, together with the loading state.
    ActionRunner::Options options{.busy =
                                      [this](bool busy) {
                                          if (!busy) m_applying = false;
                                          setLoading(busy);
                                      },
                                  .failurePrefix = QStringLiteral("حدث خطأ: ")};
    // The store pointer and the update are captured by value, so the work carries its own copies
    // and does not lean on the page's members.
    ActionRunner::Work work = [store, update]() -> QCoro::Task<std::optional<QString>> {
        co_await store->bulkUpdatePublishingBookPrices(update);
        co_return std::nullopt;
    };
    // Any outcome other than Done stops here with the typed value still in the field, so the user
    // can try again without entering it anew.
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) != ActionRunner::Outcome::Done) co_return;
    // The prices changed; the value is emptied so that the same rule is not applied twice
    // by a second press.
    m_value->clear();
    // The update can succeed while reading the books again fails. That case gets its own message,
    // which says first that the prices were changed, so the user does not take it for a failed
    // update and apply the rule twice.
    const QString reload = store ? store->loadErrorOf(QStringLiteral("books")) : QString();
    if (!reload.isEmpty())
        SnackBar::error(this, QStringLiteral("تم تحديث الأسعار بنجاح، لكن تعذر تحميل قائمة الكتب: ") + reload);
    else
        SnackBar::success(this, QStringLiteral("تم تحديث الأسعار بنجاح"));
}
