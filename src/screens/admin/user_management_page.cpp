/*
 * Shows the accounts in a table with a card for the chosen one, and adds, deletes and changes
 * permissions through the user provider. The provider's changed signal leads to render(), which
 * copies the accounts into the table model and restores the choice by id. Ticks take another path:
 * they are kept as a wanted set per account, shown at once, and sent by a loop that runs at most
 * once per account at a time. Until that loop ends, the wanted set hides the stored one, so a
 * redraw in between does not undo a tick.
 */
#include "screens/admin/user_management_page.h"

#include "domain/user_accounts.h"
#include "providers/user_provider.h"
#include "tables/permission_checklist_model.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// The order matters beyond looks: the name must stay at index 1, because the table stretches that
// column and selectUser() places the current cell there. The status column has text only for
// inactive accounts, so its red never shows for active ones.
QList<RecordColumn<AppUser>> userColumns()
{
    const auto roleColour = [](const AppUser &u) {
        return std::optional<Rgb>(u.isAdmin() ? CellColour::red : CellColour::blue);
    };
    return {
        {.title = QStringLiteral(""),
         .display = [](const AppUser &u) { return UserAccounts::badgeLetter(u); },
         .color = roleColour},
        {.title = QStringLiteral("الاسم"),
         .display = [](const AppUser &u) { return UserAccounts::shownName(u); },
         .alignment = Qt::AlignLeading | Qt::AlignVCenter},
        {.title = QStringLiteral("اسم المستخدم"), .display = [](const AppUser &u) { return u.username; }},
        {.title = QStringLiteral("الدور"),
         .display = [](const AppUser &u) { return UserAccounts::roleTag(u); },
         .color = roleColour},
        {.title = QStringLiteral("الحالة"),
         .display = [](const AppUser &u) { return u.isActive ? QString() : QStringLiteral("غير نشط"); },
         .color = [](const AppUser &) { return std::optional<Rgb>(CellColour::red); }},
    };
}

QTableView *plainTable(QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves the focus on to the next control instead of stepping through the cells.
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(36);
    table->horizontalHeader()->setHighlightSections(false);
    return table;
}
} // namespace

UserManagementPage::UserManagementPage(UserProvider *users, QWidget *parent)
    : ScreenFrame(QStringLiteral("إدارة المستخدمين"), Variant::Standard, parent), m_store(users),
      m_model(userColumns(), this)
{
    setObjectName(QStringLiteral("UserManagementPage"));
    m_stack = new QStackedWidget(this);

    m_empty = new QLabel(QStringLiteral("لا يوجد مستخدمون"), m_stack);
    m_empty->setObjectName(QStringLiteral("NoUsersText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("role", "onDark");
    m_empty->setFont(Theme::font(18, true));
    // The order of the two pages is fixed by render(), which shows index 0 for an empty list and
    // index 1 otherwise.
    m_stack->addWidget(m_empty);
    m_stack->addWidget(buildUsersView());
    setBody(m_stack);

    bindStore(m_store, [this] { return m_store->isLoading(); });
    connect(m_store, &UserProvider::changed, this, &UserManagementPage::render);
    connectControls();

    // Shows what the provider already holds, so the page need not wait for the load requested
    // below.
    render();
    setFocusProxy(m_table);
    // The list is asked for after the first frame, without waiting.
    QPointer<UserProvider> store(m_store);
    // With the page as context the call is dropped if the page is deleted first; the QPointer
    // covers the provider going first.
    QTimer::singleShot(0, this, [store] {
        if (store) store->loadUsers();
    });
}

// The add button over the user table and, beside it, the chosen user's card.
QWidget *UserManagementPage::buildUsersView()
{
    auto *content = new QWidget(m_stack);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    m_add = new QPushButton(Theme::icon(QStringLiteral("user-plus"), Theme::white, 20),
                            QStringLiteral("إضافة مستخدم جديد"), content);
    m_add->setObjectName(QStringLiteral("AddUserButton"));
    m_add->setProperty("kind", "accent");
    m_add->setMinimumHeight(44);
    layout->addWidget(m_add);

    auto *split = new QSplitter(Qt::Horizontal, content);
    split->setChildrenCollapsible(false);
    m_table = plainTable(split);
    m_table->setObjectName(QStringLiteral("UserTable"));
    m_table->setModel(&m_model);
    m_table->setItemDelegate(new RecordItemDelegate(m_table));
    // The model has to be set before this, as a single section can be given a mode only once it
    // exists. The call for all sections comes before the one for column 1, which it would
    // otherwise overwrite.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    split->addWidget(m_table);
    split->addWidget(buildDetail(split));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    return content;
}

// The chosen user's card: name and delete button, the administrator's note, the permissions.
QWidget *UserManagementPage::buildDetail(QWidget *parent)
{
    m_detail = new QFrame(parent);
    m_detail->setProperty("role", "card");
    m_detail->setAttribute(Qt::WA_StyledBackground);
    auto *detail = new QVBoxLayout(m_detail);
    detail->setContentsMargins(16, 14, 16, 14);
    auto *titleRow = new QHBoxLayout;
    m_detailTitle = new QLabel(m_detail);
    m_detailTitle->setObjectName(QStringLiteral("UserDetailTitle"));
    m_detailTitle->setFont(Theme::font(16, true));
    // At the line's start even when the name is written in Latin letters ("admin - مدير النظام"),
    // which a label would otherwise align to the left.
    m_detailTitle->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    titleRow->addWidget(m_detailTitle, 1);
    m_delete = new QPushButton(Theme::icon(QStringLiteral("trash-2"), Theme::white, 18), QStringLiteral("حذف المستخدم"),
                               m_detail);
    m_delete->setObjectName(QStringLiteral("DeleteUserButton"));
    m_delete->setProperty("kind", "danger");
    titleRow->addWidget(m_delete);
    detail->addLayout(titleRow);
    m_adminNote = new QLabel(QStringLiteral("مدير النظام لديه جميع الصلاحيات بشكل تلقائي."), m_detail);
    m_adminNote->setObjectName(QStringLiteral("AdminNote"));
    m_adminNote->setProperty("role", "muted");
    QFont italic = m_adminNote->font();
    italic.setItalic(true);
    m_adminNote->setFont(italic);
    detail->addWidget(m_adminNote);
    detail->addWidget(buildPermissionArea(m_detail), 1);
    return m_detail;
}

// "تعديل الصلاحيات:" with select all and remove all over the check list.
QWidget *UserManagementPage::buildPermissionArea(QWidget *parent)
{
    // One widget holds the title, both buttons and the check list, so renderDetail() can hide them
    // together for an administrator.
    m_permissionArea = new QWidget(parent);
    auto *area = new QVBoxLayout(m_permissionArea);
    area->setContentsMargins(0, 0, 0, 0);
    auto *areaHeader = new QHBoxLayout;
    auto *areaTitle = new QLabel(QStringLiteral("تعديل الصلاحيات:"), m_permissionArea);
    areaTitle->setFont(Theme::font(14, true));
    areaHeader->addWidget(areaTitle, 1);
    m_selectAll = new QPushButton(QStringLiteral("تحديد الكل"), m_permissionArea);
    m_selectAll->setObjectName(QStringLiteral("SelectAllPermissionsButton"));
    m_selectAll->setProperty("kind", "outlined");
    m_removeAll = new QPushButton(QStringLiteral("إزالة الكل"), m_permissionArea);
    m_removeAll->setObjectName(QStringLiteral("RemoveAllPermissionsButton"));
    m_removeAll->setProperty("kind", "outlined");
    areaHeader->addWidget(m_selectAll);
    areaHeader->addWidget(m_removeAll);
    area->addLayout(areaHeader);
    auto *divider = new QFrame(m_permissionArea);
    divider->setProperty("role", "divider");
    divider->setFixedHeight(1);
    area->addWidget(divider);
    m_checklistModel = new PermissionChecklistModel(this);
    m_checklist = plainTable(m_permissionArea);
    m_checklist->setObjectName(QStringLiteral("PermissionChecklist"));
    m_checklist->setModel(m_checklistModel);
    // Space and a click on the box tick; nothing else edits.
    m_checklist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_checklist->horizontalHeader()->setSectionResizeMode(PermissionChecklistModel::Number,
                                                          QHeaderView::ResizeToContents);
    m_checklist->horizontalHeader()->setSectionResizeMode(PermissionChecklistModel::Label, QHeaderView::Stretch);
    area->addWidget(m_checklist, 1);
    return m_permissionArea;
}

// Runs after the views have their models: selectionModel() belongs to the model in place, and a
// later setModel() would replace it and leave these connections on the old one.
void UserManagementPage::connectControls()
{
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // An invalid index, as when the model loses its current row, leaves m_selectedId
                // as it was, so render() can find the same account again in the new list. The id
                // is kept rather than the row because rows can shift.
                if (current.isValid()) m_selectedId = m_model.record(current.row()).id;
                renderDetail();
            });
    // The keyboard works on the check boxes: the current cell stays in the label column.
    connect(m_checklist->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Setting the index emits currentChanged once more, this time with the label
                // column, so the condition fails and the handler does not go round again.
                if (current.isValid() && current.column() != PermissionChecklistModel::Label)
                    m_checklist->setCurrentIndex(
                        m_checklistModel->index(current.row(), PermissionChecklistModel::Label));
            });
    connect(m_add, &QPushButton::clicked, this, &UserManagementPage::showUserDialog);
    connect(m_checklistModel, &PermissionChecklistModel::toggled, this, &UserManagementPage::setPermission);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { setAllPermissions(true); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { setAllPermissions(false); });
    // The account is looked up at the press, so the dialog gets the record as it is now and
    // nothing happens when none is chosen.
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (const std::optional<AppUser> user = selectedUser()) confirmDelete(*user);
    });
}

// The model is refilled only when the records differ, which spares the selection on other signals.
// The card is redrawn in any case, since the logged-in user or a wanted set may have changed. If
// the chosen account is gone, the first one takes its place: with A, B and C listed and B deleted,
// selectUser(B) fails and A is chosen.
void UserManagementPage::render()
{
    const QList<AppUser> &users = m_store->users();
    if (m_model.records() != users) {
        // A copy, because the handler for the current row may write m_selectedId while the model
        // is being refilled.
        const QString keep = m_selectedId;
        m_model.setRecords(users);
        if (!selectUser(keep) && !users.isEmpty()) selectUser(users.first().id);
    }
    m_stack->setCurrentIndex(users.isEmpty() ? 0 : 1);
    renderDetail();
}

// Returns false and changes nothing when no record has this id; render() relies on that for its
// fallback.
bool UserManagementPage::selectUser(const QString &id)
{
    const QList<AppUser> &users = m_model.records();
    for (int row = 0; row < users.size(); ++row) {
        if (users.at(row).id != id) continue;
        m_selectedId = id;
        m_table->setCurrentIndex(m_model.index(row, 1));
        // Called directly because currentRowChanged stays silent when the row is already current,
        // though its record may be new.
        renderDetail();
        return true;
    }
    return false;
}

std::optional<AppUser> UserManagementPage::selectedUser() const
{
    for (const AppUser &user : m_model.records())
        if (user.id == m_selectedId) return user;
    return std::nullopt;
}

// What the check list shows: the wanted set while one is pending, otherwise the stored
// permissions. The test is contains() and not emptiness, because an empty wanted set is a real
// choice, the one made by removing all.
QStringList UserManagementPage::shownKeys() const
{
    if (m_wanted.contains(m_selectedId)) return m_wanted.value(m_selectedId);
    const std::optional<AppUser> user = selectedUser();
    return user ? user->permissions : QStringList();
}

// Hides the card when m_selectedId matches no record. Otherwise it sets every part anew, including
// the ticks, which go back to shownKeys() whatever the view showed before.
void UserManagementPage::renderDetail()
{
    const std::optional<AppUser> user = selectedUser();
    m_detail->setVisible(user.has_value());
    if (!user) return;
    QString title = UserAccounts::shownName(*user) + QStringLiteral(" - ") + UserAccounts::roleTag(*user);
    if (!user->isActive) title += QStringLiteral(" - غير نشط");
    m_detailTitle->setText(title);
    // While no logged-in user is known the delete button is shown; confirmDelete() still asks for
    // a reason to refuse before it opens the dialog.
    const std::optional<AppUser> &current = m_store->currentUser();
    // One's own account has no delete action.
    m_delete->setVisible(!current || current->id != user->id);
    m_adminNote->setVisible(user->isAdmin());
    m_permissionArea->setVisible(!user->isAdmin());
    m_checklistModel->setKeys(shownKeys());
}

// Called for each tick in the check list. The new set is built on shownKeys() and not on the
// stored permissions, so quick ticks add up: with a stored, ticking b and then c before the first
// save ends gives a, b and c.
void UserManagementPage::setPermission(const QString &key, bool on)
{
    const std::optional<AppUser> user = selectedUser();
    if (!user || user->isAdmin()) return;
    want(*user, UserAccounts::withKey(shownKeys(), key, on));
}

void UserManagementPage::setAllPermissions(bool on)
{
    const std::optional<AppUser> user = selectedUser();
    if (!user || user->isAdmin()) return;
    want(*user, on ? UserAccounts::allKeys() : QStringList());
}

// Records the set before the redraw, so the card shows it at once. If a save for this account is
// already running, nothing more is started: its loop finds the newer set when the reply comes.
void UserManagementPage::want(const AppUser &user, const QStringList &keys)
{
    m_wanted.insert(user.id, keys);
    renderDetail();
    if (!m_saving.contains(user.id)) sendPermissions(user.id);
}

// The id is taken by value because the coroutine goes on after its caller has returned, and a
// reference could by then point to a record that is gone. It is put in m_saving before the first
// wait, so want() sees the running loop from the next tick on.
QCoro::Task<void> UserManagementPage::sendPermissions(QString id)
{
    QPointer<UserManagementPage> self(this);
    QPointer<UserProvider> store(m_store);
    m_saving.insert(id);
    // One save at a time per account, each with the set as last ticked: a later tick is
    // never overtaken by an earlier save that arrives after it.
    while (m_wanted.contains(id)) {
        const QStringList keys = m_wanted.value(id);
        std::optional<AppUser> stored;
        // Looked up again on each round, so a second save starts from the provider's latest record
        // and not from the one before the wait.
        for (const AppUser &user : store->users())
            if (user.id == id) stored = user;
        // The account has left the list, for instance deleted between two saves, so there is
        // nothing to send the set to.
        if (!stored) {
            m_wanted.remove(id);
            break;
        }
        AppUser changed = stored->copyWith(keys);
        // Only the permissions change: an empty password keeps the stored one.
        changed.password.clear();
        const std::optional<QString> error = co_await store->updateUser(changed);
        // Both are needed to go on: the page for its two containers, the provider for the next
        // round.
        if (!self || !store) co_return;
        // If {a, b} was sent and c was ticked meanwhile, the wanted set is {a, b, c}, the
        // comparison fails and the loop sends again. When they are equal, everything ticked has
        // been sent. An error ends the loop even if newer ticks are waiting, and drops them with
        // the rest.
        if (error || m_wanted.value(id) == keys) {
            // A failed save shows the stored set again.
            m_wanted.remove(id);
            break;
        }
    }
    // The mark goes before the redraw and without a wait after the loop's last check, so no tick
    // can slip in between and find a loop that will not send it.
    m_saving.remove(id);
    renderDetail();
}

void UserManagementPage::showUserDialog()
{
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("AddUserDialog"));
    dialog->setHeading(QStringLiteral("إضافة مستخدم جديد"), QStringLiteral("user-plus"), Theme::accentPurple);
    auto *fields = new QWidget(dialog);
    fields->setFixedWidth(350);
    auto *layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *name = FormField::line(QStringLiteral("الاسم"), fields);
    auto *username = FormField::line(QStringLiteral("اسم المستخدم"), fields);
    auto *password = FormField::line(QStringLiteral("كلمة المرور"), fields);
    name->lineEdit()->setObjectName(QStringLiteral("NewUserDisplayName"));
    username->lineEdit()->setObjectName(QStringLiteral("NewUserName"));
    password->lineEdit()->setObjectName(QStringLiteral("NewUserPassword"));
    password->lineEdit()->setEchoMode(QLineEdit::Password);
    password->lineEdit()->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    layout->addWidget(name);
    layout->addWidget(username);
    layout->addWidget(password);
    dialog->contentLayout()->addWidget(fields);
    QPushButton *cancel = dialog->addAction(QStringLiteral("إلغاء"));
    QPushButton *add = dialog->addAction(QStringLiteral("إضافة"), QStringLiteral("accent"));
    add->setObjectName(QStringLiteral("ConfirmAddUserButton"));
    // Enter in any of the three fields presses this button.
    add->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<AppDialog> guard(dialog);
    QLineEdit *nameEdit = name->lineEdit();
    QLineEdit *userEdit = username->lineEdit();
    QLineEdit *passwordEdit = password->lineEdit();
    // The id is made once per dialog, not per press: when a first attempt fails and the user
    // presses again, the same id is sent. The guard tells addUser() whether the dialog, and with
    // it the three fields, still exists.
    connect(add, &QPushButton::clicked, this,
            [this, guard, nameEdit, userEdit, passwordEdit, id = QUuid::createUuid().toString(QUuid::WithoutBraces)] {
                addUser(guard, nameEdit, userEdit, passwordEdit, id);
            });
    m_dialog = dialog;
    // open() returns at once, so the outcome is handled in addUser() and not here.
    dialog->open();
    nameEdit->setFocus();
}

// The field pointers are plain ones owned by the dialog. They are read only before the wait, after
// the check that the dialog exists; later steps use the copied values in `user`.
QCoro::Task<void> UserManagementPage::addUser(QPointer<AppDialog> dialog, QLineEdit *name, QLineEdit *username,
                                              QLineEdit *password, QString id)
{
    if (!dialog) co_return;
    if (const std::optional<QString> broken = UserAccounts::checkNewUser(username->text(), password->text())) {
        SnackBar::error(dialog, *broken);
        co_return;
    }
    // The dialog offers no choice of role, so each account made here is an "editor"; its
    // permissions are ticked afterwards on the card.
    const AppUser user(id, username->text().trimmed(), password->text().trimmed(), name->text().trimmed(),
                       QStringLiteral("editor"), true, {});
    QPointer<UserManagementPage> self(this);
    QPointer<UserProvider> store(m_store);
    // Both buttons are disabled during the request, so a second press cannot send the account
    // twice. The list of pointers is used again only after the dialog is known to be alive.
    const auto buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->setEnabled(false);
    const std::optional<QString> error = co_await store->addUser(user);
    if (!dialog) co_return;
    for (QPushButton *button : buttons)
        button->setEnabled(true);
    if (error) {
        // The dialog stays with what was typed.
        SnackBar::error(dialog, *error);
        co_return;
    }
    dialog->accept();
    // Chooses the new account if the table already lists it; otherwise selectUser() returns false
    // and the earlier choice stays.
    if (self) selectUser(user.id);
}

// Refusals are settled before the dialog opens. The deletion itself runs from the confirm button,
// and the table follows through the provider's changed signal. The record is taken by value
// because this coroutine waits until the dialog closes.
QCoro::Task<void> UserManagementPage::confirmDelete(AppUser user)
{
    const std::optional<AppUser> &current = m_store->currentUser();
    if (const std::optional<QString> refusal =
            UserAccounts::deleteRefusal(m_store->users(), user.id, current ? current->id : QString())) {
        SnackBar::error(this, *refusal);
        co_return;
    }
    auto *dialog =
        new ConfirmDialog(this, QStringLiteral("تأكيد الحذف"),
                          QStringLiteral("هل أنت متأكد من حذف المستخدم \"") + user.displayName + QStringLiteral("\"؟"),
                          QStringLiteral("حذف"), QStringLiteral("إلغاء"), true);
    dialog->setObjectName(QStringLiteral("DeleteUserDialog"));
    // The dialog closes only once the account is gone; a refusal keeps it open.
    disconnect(dialog->confirmButton(), &QPushButton::clicked, dialog, &QDialog::accept);
    QPointer<ConfirmDialog> guard(dialog);
    QPointer<UserProvider> store(m_store);
    const QString id = user.id;
    connect(dialog->confirmButton(), &QPushButton::clicked, dialog, [guard, store, id]() {
        // This lambda captures nothing and takes its values as parameters on purpose. A coroutine
        // copies its parameters into its own frame, while captures live in the lambda object,
        // which here is gone as soon as the call returns at the first wait.
        [](QPointer<ConfirmDialog> shown, QPointer<UserProvider> users, QString userId) -> QCoro::Task<void> {
            if (!shown || !users) co_return;
            // Keeps a second press from sending the same deletion again while the first is under
            // way; after a refusal the button is enabled for another try.
            shown->confirmButton()->setEnabled(false);
            const std::optional<QString> error = co_await users->deleteUser(userId);
            if (!shown) co_return;
            shown->confirmButton()->setEnabled(true);
            if (error)
                SnackBar::error(shown, *error);
            else
                shown->accept();
        }(guard, store, id);
    });
    // The answer is not used, since the confirm handler has already done the work by the time the
    // dialog is accepted.
    co_await AppDialog::openAndWait(dialog);
}
