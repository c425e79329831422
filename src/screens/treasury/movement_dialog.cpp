/*
 * Collects one movement's day, party or account, amount and statement, and reports choices to its
 * opener by signals without saving anything itself. The kind box decides which of the client,
 * supplier and account menus is visible, and chosenParty() reads the box that belongs to that
 * kind. In each menu index 0 is "—", so entry i stands for item i - 1 of the matching list; lists
 * and boxes must grow together. The setters block signals, so filling the dialog from code is not
 * taken for a choice by the user.
 */
#include "screens/treasury/movement_dialog.h"

#include "widgets/kit/editor_controls.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/number_input.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The leading "—" means nothing chosen and shifts every name by one: the first party sits at index
// 1.
QComboBox *listBox(const QStringList &names, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItem(QStringLiteral("—"));
    box->addItems(names);
    return box;
}

QStringList namesOf(const QList<PublishingClient> &parties)
{
    QStringList names;
    for (const PublishingClient &p : parties)
        names << p.companyName;
    return names;
}
} // namespace

// The direction picks the wording from or to a party, and also decides whether an expense account
// can be chosen, which holds for outgoing movements only.
MovementDialog::Texts MovementDialog::textsFor(bool incoming, bool editing, QString title, QString saveKind)
{
    return Texts{
        .title = std::move(title),
        .fromClient = incoming ? QStringLiteral("من عميل") : QStringLiteral("إلى عميل"),
        .fromSupplier = incoming ? QStringLiteral("من مورد") : QStringLiteral("إلى مورد"),
        .clientMenu = incoming ? QStringLiteral("اختر العميل (من عميل)") : QStringLiteral("اختر العميل (إلى عميل)"),
        .supplierMenu = incoming ? QStringLiteral("اختر المورد (من مورد)") : QStringLiteral("اختر المورد (إلى مورد)"),
        .saveText = editing ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ"),
        .saveKind = std::move(saveKind),
        .withAccounts = !incoming,
    };
}

MovementDialog::MovementDialog(QWidget *parent, Texts texts, QList<PublishingClient> clients,
                               QList<PublishingClient> suppliers, QList<Account> accounts)
    : AppDialog(parent), m_texts(std::move(texts)), m_clientList(std::move(clients)),
      m_supplierList(std::move(suppliers)), m_accountList(std::move(accounts))
{
    setHeading(m_texts.title);
    // The width of the program's form dialogs: the labels and the party names show whole.
    setMinimumWidth(420);
    // The steps depend on each other: the connections need the boxes from addFields(), and the tab
    // order needs the buttons as well.
    addFields();
    addButtons();
    announceChoices();
    updateVisibility();
    const QList<QWidget *>
        order{m_day,    m_kind, m_clients, m_suppliers, m_accounts, m_amount->lineEdit(), m_statement->lineEdit(),
              m_cancel, m_save};
    // Links neighbours pairwise, so nine widgets make eight links. Menus hidden by the kind are
    // passed over when tabbing.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    m_amount->lineEdit()->setFocus();
}

// Day, kind, the party or account menus, amount and statement.
void MovementDialog::addFields()
{
    QVBoxLayout *content = contentLayout();

    m_day = EditorControls::dayBox(QDate(2020, 1, 1), this);
    content->addWidget(new FormField(QStringLiteral("التاريخ"), m_day, this));

    m_kind = new QComboBox(this);
    // partyKind() casts the index to PartyKind, so these items must stay in the order of that
    // enum's values.
    m_kind->addItem(QStringLiteral("معاملة عامة"), QStringLiteral("عام"));
    m_kind->addItem(m_texts.fromClient, QStringLiteral("عميل"));
    m_kind->addItem(m_texts.fromSupplier, QStringLiteral("مورد"));
    content->addWidget(new FormField(QStringLiteral("مصدر/جهة المعاملة"), m_kind, this));

    QStringList accountNames;
    // as_const keeps the loop from detaching the list.
    for (const Account &a : std::as_const(m_accountList))
        accountNames << a.name;
    m_clients = listBox(namesOf(m_clientList), this);
    m_suppliers = listBox(namesOf(m_supplierList), this);
    m_accounts = listBox(accountNames, this);
    m_clientField = new FormField(m_texts.clientMenu, m_clients, this);
    m_supplierField = new FormField(m_texts.supplierMenu, m_suppliers, this);
    m_accountField = new FormField(QStringLiteral("نوع المصروف"), m_accounts, this);
    content->addWidget(m_clientField);
    content->addWidget(m_supplierField);
    content->addWidget(m_accountField);

    m_amount = FormField::line(QStringLiteral("المبلغ (ج.م)"), this);
    NumberInput::amount(m_amount->lineEdit());
    m_statement = FormField::line(QStringLiteral("البيان"), this);
    content->addWidget(m_amount);
    content->addWidget(m_statement);
}

void MovementDialog::addButtons()
{
    m_cancel = addAction(QStringLiteral("إلغاء"), QStringLiteral("outlined"));
    m_save = addAction(m_texts.saveText, m_texts.saveKind);
    m_save->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Saving only emits a signal and leaves the dialog open, so the opener can refuse the amount
    // or close it later.
    connect(m_save, &QPushButton::clicked, this, &MovementDialog::saveRequested);
}

// Each choice of kind, party or account is told to the screen that opened the dialog.
void MovementDialog::announceChoices()
{
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        // Read before the reset below, which would make it false every time.
        const bool hadParty = m_clients->currentIndex() > 0 || m_suppliers->currentIndex() > 0;
        {
            // Blocked so that resetting the boxes does not emit partyCleared by itself. The block
            // ends with this scope, and a kind change reports partyCleared at most once.
            const QSignalBlocker a(m_clients), b(m_suppliers);
            m_clients->setCurrentIndex(0);
            m_suppliers->setCurrentIndex(0);
        }
        updateVisibility();
        // Another kind takes the chosen party back as "—" does.
        if (hadParty) emit partyCleared();
        emit partyKindChosen(partyKind());
    });
    // "—" chosen again takes back the party or account chosen before.
    connect(m_clients, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Box index 3 is list item 2; index 0 has no item and counts as cleared.
        if (i > 0)
            emit partyChosen(m_clientList.at(i - 1));
        else
            emit partyCleared();
    });
    connect(m_suppliers, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i > 0)
            emit partyChosen(m_supplierList.at(i - 1));
        else
            emit partyCleared();
    });
    connect(m_accounts, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i > 0)
            emit accountChosen(m_accountList.at(i - 1));
        else
            emit accountCleared();
    });
}

QLineEdit *MovementDialog::amountField() const
{
    return m_amount->lineEdit();
}

// Gives true only for a finite number above 0. Otherwise it sets the error, moves the focus to the
// field and returns false: blank text gets its own message, while "abc", "0" and "-5" share the
// other.
bool MovementDialog::checkAmount()
{
    const QString text = amountField()->text().trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (text.isEmpty())
        m_amount->setError(QStringLiteral("يرجى إدخال المبلغ"));
    else if (!ok || !std::isfinite(value) || !(value > 0))
        m_amount->setError(QStringLiteral("المبلغ يجب أن يكون أكبر من صفر"));
    else
        return true;
    amountField()->setFocus();
    return false;
}

QLineEdit *MovementDialog::statementField() const
{
    return m_statement->lineEdit();
}

QDate MovementDialog::day() const
{
    return m_day->date();
}

void MovementDialog::setDay(const QDate &day)
{
    m_day->setDate(day);
}

MovementDialog::PartyKind MovementDialog::partyKind() const
{
    // currentIndex() is -1 when nothing is selected; qMax turns that into the first kind.
    return PartyKind(qMax(0, m_kind->currentIndex()));
}

void MovementDialog::setPartyKind(PartyKind kind)
{
    // With the signal blocked the handler that resets the parties does not run, so the menus have
    // to be shown or hidden by hand here.
    const QSignalBlocker block(m_kind);
    m_kind->setCurrentIndex(int(kind));
    updateVisibility();
}

std::optional<PublishingClient> MovementDialog::chosenParty() const
{
    // Both the kind and the index must agree, so the general kind gives no party whatever the
    // boxes hold.
    if (partyKind() == PartyKind::Client && m_clients->currentIndex() > 0)
        return m_clientList.at(m_clients->currentIndex() - 1);
    if (partyKind() == PartyKind::Supplier && m_suppliers->currentIndex() > 0)
        return m_supplierList.at(m_suppliers->currentIndex() - 1);
    return std::nullopt;
}

// Selects by id in the box of the current kind, so setPartyKind() has to come first. A null party
// or an id not in the list selects "—".
void MovementDialog::choose(const std::optional<PublishingClient> &party)
{
    const QSignalBlocker a(m_clients), b(m_suppliers);
    QComboBox *box = partyKind() == PartyKind::Supplier ? m_suppliers : m_clients;
    const QList<PublishingClient> &list = partyKind() == PartyKind::Supplier ? m_supplierList : m_clientList;
    int index = 0;
    if (party)
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).id == party->id) index = i + 1;
    box->setCurrentIndex(index);
}

std::optional<Account> MovementDialog::chosenAccount() const
{
    // Covers both "—" at 0 and the -1 of an empty selection.
    const int i = m_accounts->currentIndex();
    if (i <= 0) return std::nullopt;
    return m_accountList.at(i - 1);
}

void MovementDialog::chooseAccount(const std::optional<Account> &account)
{
    // Blocked so that a choice made from code does not emit accountChosen or accountCleared.
    const QSignalBlocker block(m_accounts);
    int index = 0;
    if (account)
        for (int i = 0; i < m_accountList.size(); ++i)
            if (m_accountList.at(i).id == account->id) index = i + 1;
    m_accounts->setCurrentIndex(index);
}

void MovementDialog::addAccount(const Account &account)
{
    // List and box grow together to keep the offset of one: with three accounts present, the new
    // one is item 3 and box index 4. It is added but not selected.
    m_accountList.append(account);
    m_accounts->addItem(account.name);
}

// Replaces the statement and remembers what stood there. Starting from "rent", filling A and then
// B keeps "rent" as the text to return to; if the user changes A first, the changed text is kept
// instead.
void MovementDialog::fillStatement(const QString &text)
{
    QLineEdit *field = statementField();
    // A fill over a fill still unedited keeps the text from before both.
    const QString before = m_filled && field->text() == m_filled->text ? m_filled->before : field->text();
    field->setText(text);
    m_filled = Filled{before, text};
}

void MovementDialog::restoreStatement()
{
    // The earlier text returns only if the fill is still unedited, so the user's own typing is not
    // overwritten. With no fill recorded, as when editing a movement, the field stays as it is.
    if (m_filled && statementField()->text() == m_filled->text) statementField()->setText(m_filled->before);
    // Forgotten in either case, so a second call changes nothing.
    m_filled.reset();
}

void MovementDialog::updateVisibility()
{
    // At most one menu is visible; the general kind shows the account menu for outgoing movements
    // and none for incoming ones.
    const PartyKind kind = partyKind();
    m_clientField->setVisible(kind == PartyKind::Client);
    m_supplierField->setVisible(kind == PartyKind::Supplier);
    m_accountField->setVisible(m_texts.withAccounts && kind == PartyKind::General);
}
