/*
 * Adds a manual journal entry or edits an existing one: a day, an amount, a description, one debit
 * and one credit account. The constructor builds the fields, fills them from the entry if one was
 * given, and connects the account menus last. Choosing an account whose nature does not fit its
 * side opens a warning. Accounts can be added from a dialog, and the menus refill when the
 * provider reports a change. Saving checks the form, builds the entry with JournalRules and sends
 * it through ActionRunner, and the screen closes after success. Both saves are coroutines, so what
 * they need after waiting is copied or guarded first.
 */
#include "screens/accounting/add_journal_entry_page.h"
#include "utils/record_id.h"

#include "domain/accounting_rules.h"
#include "domain/clock.h"
#include "domain/permission_catalogue.h"
#include "providers/accounting_provider.h"
#include "services/error_text.h"
#include "widgets/app_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/coloured_label.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/number_input.h"
#include "widgets/kit/white_card.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QUuid>
#include <QVBoxLayout>

namespace {
// Returns a pointer into the given list, or null when no account has the id. The pointer is good
// only as long as that list's storage is, so it must not be kept.
const Account *findAccount(const QList<Account> &accounts, const QString &id)
{
    for (const Account &a : accounts)
        if (a.id == id) return &a;
    return nullptr;
}

// Gives no value both when nothing is selected, where currentData() is invalid, and when the
// selected item carries an empty id. Callers therefore need a single test for "no account".
std::optional<QString> chosenId(const QComboBox *box)
{
    const QVariant value = box->currentData();
    return value.isValid() && !value.toString().isEmpty() ? std::optional<QString>(value.toString()) : std::nullopt;
}
} // namespace

namespace {
// A button as wide as its row that keeps its icon beside its text, centred together in the
// reading direction (the style sheet puts the text at the far edge of a wide right-to-left
// button).
class TogetherButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    // Draws in two steps: first the bare button through the style, then icon and text as one
    // centred group. The group is laid out left to right and mirrored at the end.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString text = option.text;
        const QIcon icon = option.icon;
        const QSize iconSize = option.iconSize;
        // Emptied so that the style draws the background alone; otherwise text and icon would
        // appear twice. The copies above are what gets drawn below.
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option); // the style sheet's background and ring
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        constexpr int gap = 8;
        const int iconPart = icon.isNull() ? 0 : iconSize.width() + gap;
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text) + 1;
        // With an icon 20 wide and a text of 100, iconPart is 28 and the group 128, which is then
        // centred in the area. qMin keeps a long text from making the group wider than the button.
        QRect group(0, 0, qMin(iconPart + textWidth, area.width()), area.height());
        group.moveCenter(area.center());
        const QRect iconRect(group.left(), area.top() + (area.height() - iconSize.height()) / 2, iconSize.width(),
                             iconSize.height());
        const QRect textRect(group.left() + iconPart, area.top(), group.width() - iconPart, area.height());
        if (!icon.isNull())
            icon.paint(&painter, QStyle::visualRect(layoutDirection(), group, iconRect), Qt::AlignCenter,
                       isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.setFont(font());
        painter.setPen(option.palette.color(QPalette::ButtonText));
        painter.drawText(QStyle::visualRect(layoutDirection(), group, textRect), Qt::AlignCenter, text);
    }
};

// The account boxes stand in the card, whose shadow paints its children through a painter of
// its own, left to right: the box's text would stand at its left, beside the arrow. This box
// paints as QComboBox does, in its own direction.
class AccountBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        painter.setLayoutDirection(layoutDirection());
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // With no account chosen, the label is drawn from the placeholder in the placeholder
        // colour. This changes the local option, not the box, so currentText() stays empty.
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
            option.currentText = placeholderText();
        }
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};
} // namespace

// showEntry() needs the widgets the add methods create, so it follows them. The menus are
// connected to `activated`, which QComboBox emits for a user's choice and not for
// setCurrentIndex(), so opening an entry raises no nature warning.
AddJournalEntryPage::AddJournalEntryPage(AccountingProvider *accounting, std::optional<JournalEntry> entry,
                                         QWidget *parent)
    : ScreenFrame(entry ? QStringLiteral("تعديل قيد يدوي") : QStringLiteral("إضافة قيد يدوي"), Variant::Standard,
                  parent),
      m_entry(std::move(entry)), m_store(accounting), m_date(Clock::now())
{
    setObjectName(QStringLiteral("AddJournalEntryPage"));
    BackButton::closesScreen(this);

    QFrame *card = WhiteCard::create(nullptr, 580);
    card->setMinimumWidth(420);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());

    addTopFields(card, layout);
    addSides(card, layout);
    addSaveButton(card, layout);
    setBody(WhiteCard::inScrollingPage(card));

    showEntry();
    connect(m_debit, &QComboBox::activated, this, [this] { accountChosen(m_debit, true); });
    connect(m_credit, &QComboBox::activated, this, [this] { accountChosen(m_credit, false); });
    // An account added in the dialog reaches both menus this way, once the provider announces it;
    // saveAccount() does not touch the menus itself.
    if (m_store) connect(m_store, &AccountingProvider::accountsChanged, this, &AddJournalEntryPage::fillAccounts);
    setKeyboardOrder();
}

// The date and the amount side by side, the description under them.
void AddJournalEntryPage::addTopFields(QFrame *card, QVBoxLayout *layout)
{
    auto *top = new QHBoxLayout;
    m_dateButton = new TogetherButton(card);
    m_dateButton->setObjectName(QStringLiteral("EntryDateButton"));
    m_dateButton->setIcon(Theme::icon(QStringLiteral("calendar"), Theme::primary));
    m_dateButton->setProperty("kind", "outlined");
    connect(m_dateButton, &QPushButton::clicked, this, &AddJournalEntryPage::presentDatePicker);
    m_amount = new QLineEdit(card);
    m_amount->setObjectName(QStringLiteral("AmountField"));
    NumberInput::amount(m_amount);
    m_amount->addAction(Theme::icon(QStringLiteral("banknote"), Theme::success), QLineEdit::LeadingPosition);
    auto *dateColumn = new QVBoxLayout;
    dateColumn->addWidget(ColouredLabel::create(QStringLiteral("تاريخ القيد"), Theme::onSurface, 13, true));
    dateColumn->addWidget(m_dateButton);
    top->addLayout(dateColumn, 1);
    top->addWidget(new FormField(QStringLiteral("المبلغ الإجمالي"), m_amount, card), 1);
    layout->addLayout(top);

    m_description = new QLineEdit(card);
    m_description->setObjectName(QStringLiteral("DescriptionField"));
    m_description->setPlaceholderText(QStringLiteral("مثال: شراء أثاث للمكتب نقداً"));
    layout->addWidget(new FormField(QStringLiteral("البيان / وصف القيد"), m_description, card));
}

// The debit side, an arrow, the credit side.
void AddJournalEntryPage::addSides(QFrame *card, QVBoxLayout *layout)
{
    // The box and its button are created inside addSideBox() and returned through the member
    // references, so the object name can be set only after the call.
    addSideBox(card, layout, QStringLiteral("الطرف المدين (من حـ/)"), Theme::success, m_debit, m_newDebit);
    m_debit->setObjectName(QStringLiteral("DebitAccount"));
    auto *arrows = new QLabel(card);
    arrows->setPixmap(Theme::iconPixmap(QStringLiteral("arrow-up"), Theme::onSurfaceMuted, 22));
    arrows->setAlignment(Qt::AlignCenter);
    layout->addWidget(arrows);
    addSideBox(card, layout, QStringLiteral("الطرف الدائن (إلى حـ/)"), Theme::error, m_credit, m_newCredit);
    m_credit->setObjectName(QStringLiteral("CreditAccount"));
}

// One side's framed box: its title, "حساب جديد", and the account menu.
void AddJournalEntryPage::addSideBox(QFrame *card, QVBoxLayout *layout, const QString &title, const QColor &colour,
                                     QComboBox *&box, QPushButton *&add)
{
    auto *frame = new QFrame(card);
    frame->setObjectName(QStringLiteral("SideBox"));
    // The selector names this frame, which keeps the border from being inherited by the labels and
    // the menu inside it.
    frame->setStyleSheet(QStringLiteral("#SideBox { border: 1px solid %1; border-radius: 10px; }").arg(colour.name()));
    auto *boxLayout = new QVBoxLayout(frame);
    auto *head = new QHBoxLayout;
    head->addWidget(ColouredLabel::create(title, colour, 15, true), 1);
    add = new QPushButton(Theme::icon(QStringLiteral("plus"), colour, 18), QStringLiteral("حساب جديد"), frame);
    add->setProperty("kind", "text");
    // Both sides open the same dialog and the side is not passed on. The new account is therefore
    // not selected in either menu; the user picks it from the list.
    connect(add, &QPushButton::clicked, this, &AddJournalEntryPage::showAddAccountDialog);
    head->addWidget(add);
    boxLayout->addLayout(head);
    box = new AccountBox(frame);
    box->setPlaceholderText(QStringLiteral("اختر الحساب من القائمة"));
    box->setMinimumContentsLength(20);
    // Its width comes from the layout: measuring thousands of account names on first show
    // would stall the screen.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    boxLayout->addWidget(box);
    layout->addWidget(frame);
}

void AddJournalEntryPage::addSaveButton(QFrame *card, QVBoxLayout *layout)
{
    m_save = new TogetherButton(Theme::icon(QStringLiteral("save"), Theme::white, 20),
                                QStringLiteral("حفظ واعتياد القيد"), card);
    m_save->setObjectName(QStringLiteral("SaveEntryButton"));
    m_save->setProperty("kind", "primary");
    m_save->setDefault(true);
    // The permission is checked at the press, ahead of saveEntry(), which has no check of its own.
    // Another way to save must go through this button or repeat the check.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (ActionRunner::permit(this, QString::fromLatin1(Permissions::editJournalEntry), QStringLiteral("حفظ القيد")))
            saveEntry();
    });
    layout->addWidget(m_save);
    // Enter in a text field saves, as the button does.
    for (QLineEdit *field : {m_amount, m_description})
        connect(field, &QLineEdit::returnPressed, m_save, &QPushButton::click);
}

// The entry being edited in the fields, and the day shown.
void AddJournalEntryPage::showEntry()
{
    if (m_entry) {
        const JournalRules::ManualForm form = JournalRules::formOf(*m_entry);
        m_description->setText(form.description);
        m_amount->setText(form.amount);
        // An entry without a valid date keeps the present moment set by the constructor.
        if (form.date.isValid()) m_date = form.date;
    }
    // The menus must hold their accounts before the entry's accounts can be looked up in them, so
    // this stands between the two halves. It also runs for a new entry, which leaves both menus
    // without a choice.
    fillAccounts();
    if (m_entry) {
        const JournalRules::ManualForm form = JournalRules::formOf(*m_entry);
        m_filling = true;
        // findData() gives -1 for an account no longer in the list. The menu then shows its
        // placeholder and chosenId() reports no account.
        if (form.debitAccountId) m_debit->setCurrentIndex(m_debit->findData(*form.debitAccountId));
        if (form.creditAccountId) m_credit->setCurrentIndex(m_credit->findData(*form.creditAccountId));
        m_filling = false;
    }
    showDate();
}

// The calls form one chain, each starting at the widget where the one before ended; a new field
// has to be linked into it on both sides. Focus given to the page lands on the amount.
void AddJournalEntryPage::setKeyboardOrder()
{
    setTabOrder(m_dateButton, m_amount);
    setTabOrder(m_amount, m_description);
    setTabOrder(m_description, m_newDebit);
    setTabOrder(m_newDebit, m_debit);
    setTabOrder(m_debit, m_newCredit);
    setTabOrder(m_newCredit, m_credit);
    setTabOrder(m_credit, m_save);
    setFocusProxy(m_amount);
}

// Rebuilds both menus and keeps each choice by account id, not by position: if a new account moves
// the chosen one from index 4 to 5, it stays chosen. m_filling tells accountChosen() to ignore
// changes made meanwhile.
void AddJournalEntryPage::fillAccounts()
{
    if (!m_store) return;
    m_filling = true;
    for (QComboBox *box : {m_debit, m_credit}) {
        // Must be read before clear(), which drops the items and their ids.
        const std::optional<QString> chosen = chosenId(box);
        box->clear();
        for (const Account &account : m_store->accounts())
            box->addItem(account.code + QStringLiteral(" - ") + account.name, account.id);
        // The index is set in either case, so the first account is never chosen by default. An
        // account that has vanished also ends at -1.
        box->setCurrentIndex(chosen ? box->findData(*chosen) : -1);
    }
    m_filling = false;
}

// Year, month and day are written without leading zeros: 5 March 2025 reads "2025/3/5".
void AddJournalEntryPage::showDate()
{
    const QDate day = m_date.date();
    m_dateButton->setText(QStringLiteral("%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day()));
}

void AddJournalEntryPage::pickDay(const QDate &day)
{
    // A picked day starts at its first moment, while a new entry whose date is left alone keeps
    // the time at which the screen was opened.
    m_date = day.startOfDay();
    showDate();
}

void AddJournalEntryPage::presentDatePicker()
{
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("EntryDatePicker"));
    dialog->setHeading(QStringLiteral("تاريخ القيد"), QStringLiteral("calendar"), Theme::primary);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *calendar = new QCalendarWidget(dialog);
    // Days before 2020 and after today cannot be picked. The range is set before the selection
    // because the calendar accepts a selected date only within it.
    calendar->setMinimumDate(QDate(2020, 1, 1));
    calendar->setMaximumDate(Clock::today());
    calendar->setSelectedDate(m_date.date());
    // Wide enough for the longest Arabic day name in its column heading.
    const QFontMetrics metrics(calendar->font());
    int widest = 0;
    for (int day = 1; day <= 7; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(calendar->locale().dayName(day, QLocale::ShortFormat)));
    // Seven columns, each the widest name plus 16, and 24 for the edges: a widest name of 40 gives
    // 7 * 56 + 24 = 416.
    calendar->setMinimumWidth(7 * (widest + 16) + 24);
    // And tall enough for its heading and six weeks under the month bar: it has no scroll bar.
    calendar->setMinimumHeight(std::max(calendar->sizeHint().height(), 48 + 7 * (metrics.height() + 8)));
    dialog->contentLayout()->addWidget(calendar);
    connect(dialog->addAction(QStringLiteral("إلغاء"), QStringLiteral("text")), &QPushButton::clicked, dialog,
            &QDialog::reject);
    QPushButton *ok = dialog->addAction(QStringLiteral("اختيار"), QStringLiteral("primary"));
    connect(ok, &QPushButton::clicked, dialog, [this, dialog, calendar] {
        // The date is read before accept(), which closes the dialog and, with WA_DeleteOnClose,
        // leads to the calendar's deletion.
        pickDay(calendar->selectedDate());
        dialog->accept();
    });
    // A double click or Enter on a day takes the same path as the button.
    connect(calendar, &QCalendarWidget::activated, ok, &QPushButton::click);
    dialog->open();
    calendar->setFocus();
}

// Answers false only for a known account whose type does not fit the side. Without a store, or
// with an id not in the list, there is nothing to judge by and no warning follows.
bool AddJournalEntryPage::validateNature(const QString &accountId, bool debitSide) const
{
    if (!m_store) return true;
    const Account *account = findAccount(m_store->accounts(), accountId);
    return !account || AccountingRules::fitsSide(account->type, debitSide);
}

void AddJournalEntryPage::showNatureWarning(const QString &accountName, bool debitSide)
{
    // The nature named is the opposite of the side, as the warning opens only on a mismatch: on
    // the debit side the account is called "دائنة" and the question names "المدين".
    const QString message = QStringLiteral("الحساب \"") + accountName + QStringLiteral("\" ذو طبيعة ")
                            + (debitSide ? QStringLiteral("دائنة") : QStringLiteral("مدينة")) + QStringLiteral(".\n")
                            + QStringLiteral("هل أنت متأكد من تسجيله في جانب ")
                            + (debitSide ? QStringLiteral("المدين") : QStringLiteral("الدائن")) + QStringLiteral("؟");
    auto *dialog = new ConfirmDialog(this, QStringLiteral("تنبيه طبيعة الحساب"), message,
                                     QStringLiteral("تأكيد الاستمرار"), QStringLiteral("إلغاء"), false);
    dialog->setObjectName(QStringLiteral("NatureWarning"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void AddJournalEntryPage::accountChosen(QComboBox *box, bool debitSide)
{
    // Leaves out changes made by fillAccounts() and showEntry(), which are not the user's choice.
    if (m_filling || !m_store) return;
    const std::optional<QString> id = chosenId(box);
    if (!id || validateNature(*id, debitSide)) return;
    if (const Account *account = findAccount(m_store->accounts(), *id)) showNatureWarning(account->name, debitSide);
}

void AddJournalEntryPage::showAddAccountDialog()
{
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("QuickAccountDialog"));
    dialog->setHeading(QStringLiteral("إضافة حساب جديد"), QStringLiteral("plus"), Theme::primary);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    FormField *name = FormField::line(QStringLiteral("اسم الحساب"), dialog);
    FormField *code = FormField::line(QStringLiteral("كود الحساب (اختياري)"), dialog);
    auto *type = new QComboBox(dialog);
    type->setObjectName(QStringLiteral("AccountTypeBox"));
    const QStringList labels{QStringLiteral("أصول (مدين)"), QStringLiteral("خصوم (دائن)"),
                             QStringLiteral("حقوق ملكية (دائن)"), QStringLiteral("إيرادات (دائن)"),
                             QStringLiteral("مصاريف (مدين)")};
    // The item's data is its position, which the save handler uses as an index into
    // allAccountTypes(). The labels must keep that list's order: the second label, data 1, saves
    // allAccountTypes().at(1).
    for (int i = 0; i < labels.size(); ++i)
        type->addItem(labels.at(i), i);
    dialog->contentLayout()->addWidget(name);
    dialog->contentLayout()->addWidget(code);
    dialog->contentLayout()->addWidget(type);
    connect(dialog->addAction(QStringLiteral("إلغاء"), QStringLiteral("text")), &QPushButton::clicked, dialog,
            &QDialog::reject);
    QPushButton *save = dialog->addAction(QStringLiteral("حفظ"), QStringLiteral("primary"));
    save->setObjectName(QStringLiteral("QuickAccountSave"));
    save->setDefault(true);
    // Passed on to saveAccount(), which goes on after a wait; the user may have closed the dialog
    // by then, and the pointer is null once it is deleted.
    QPointer<AppDialog> guarded(dialog);
    connect(save, &QPushButton::clicked, dialog, [this, guarded, name, code, type] {
        // Nothing is saved without a name; blanks count as one.
        if (name->lineEdit()->text().isEmpty()) return;
        saveAccount(guarded, name->lineEdit()->text(), code->lineEdit()->text(),
                    allAccountTypes().at(type->currentData().toInt()));
    });
    m_accountDialog = dialog;
    m_pendingAccount.saved(); // a new dialog, a new account
    dialog->open();
    name->lineEdit()->setFocus();
}

// The texts are taken by value because the coroutine outlives the call: references to the caller's
// temporary strings would dangle after the first wait.
QCoro::Task<void> AddJournalEntryPage::saveAccount(QPointer<AppDialog> dialog, QString name, QString code,
                                                   AccountType type)
{
    Account account;
    account.id = m_pendingAccount.id();
    account.code = code;
    account.name = name;
    account.type = type;
    QPointer<AccountingProvider> store(m_store);
    ActionRunner::Work work = [store, account]() -> QCoro::Task<std::optional<QString>> {
        if (store) co_await store->addAccount(account);
        co_return std::nullopt;
    };
    // Turns off all the dialog's buttons during the save, the cancel button included, and turns
    // them on again afterwards. Looking them up on each call avoids keeping pointers into a dialog
    // that may be gone.
    const auto enableButtons = [dialog](bool busy) {
        if (dialog)
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                b->setEnabled(!busy);
    };
    ActionRunner::Options options{.busy = enableButtons, .failurePrefix = QStringLiteral("خطأ في إضافة الحساب: ")};
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome != ActionRunner::Outcome::Done) co_return;
    // Reached only on success. After a failure the dialog stays open with its texts and the
    // pending account is not marked as saved, so the user can press again.
    m_pendingAccount.saved();
    if (dialog) dialog->accept();
    SnackBar::success(this, QStringLiteral("تمت إضافة الحساب"));
}

QCoro::Task<void> AddJournalEntryPage::saveEntry()
{
    // The form is a snapshot of the fields, and the checks and the entry both use it. Typing
    // during the save therefore does not change what is sent.
    const JournalRules::ManualForm form{m_description->text(), m_amount->text(), m_date, chosenId(m_debit),
                                        chosenId(m_credit)};
    if (const std::optional<QString> missing = JournalRules::missingFields(form)) {
        SnackBar::refusal(this, *missing);
        co_return;
    }
    const double amount = JournalRules::readAmount(form.amount);
    // missingFields() comes first, so an incomplete form gets its own message. This check then
    // refuses zero and negative amounts, such as "0".
    if (amount <= 0) {
        SnackBar::refusal(this, QStringLiteral("يرجى إدخال مبلغ صحيح أكبر من صفر"));
        co_return;
    }
    m_pendingEntry.begin();
    // An edited entry keeps its id, so the update addresses the same record; a new one takes the
    // pending id. The two line ids come from m_pendingEntry in both cases, the debit's first and
    // the credit's second.
    const QString entryId = m_entry ? m_entry->id : m_pendingEntry.id();
    const QString debitLineId = m_pendingEntry.lineId();
    const QString creditLineId = m_pendingEntry.lineId();
    const JournalEntry entry = JournalRules::manualEntry(form, amount, entryId, debitLineId, creditLineId);
    // Read before the wait and captured by value, so the request sent and the message shown at the
    // end agree.
    const bool editing = isEditing();
    QPointer<AccountingProvider> store(m_store);
    // A second press cannot send the same entry twice.
    ActionRunner::Work work = [store, editing, entry]() -> QCoro::Task<std::optional<QString>> {
        if (store && editing)
            co_await store->updateJournalEntry(entry);
        else if (store)
            co_await store->addJournalEntry(entry);
        co_return std::nullopt;
    };
    ActionRunner::Options options{.triggers = {m_save}, .failurePrefix = QStringLiteral("خطأ في حفظ القيد: ")};
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome != ActionRunner::Outcome::Done) co_return;
    m_pendingEntry.saved();
    // The user may have left the screen during the save. The entry is stored by then, so there is
    // nothing to close and no message is shown.
    if (!Navigator::isMounted(this)) co_return;
    // The navigator and the window are looked up while this page is still in place; after
    // closeScreen() it is off the stack. The message then goes to the screen that has come to the
    // top, or to the window if there is none.
    Navigator *nav = Navigator::of(this);
    QWidget *mainWindow = window();
    BackButton::closeScreen(this);
    QWidget *below = nav ? nav->current() : nullptr;
    SnackBar::success(below ? below : mainWindow,
                      editing ? QStringLiteral("تم تحديث القيد بنجاح") : QStringLiteral("تم إضافة القيد بنجاح"));
}
