#pragma once
// The dialog of a manual treasury or bank movement: the day, the party kind ("عام",
// "عميل", "مورد") with the client or supplier chosen, an expense account, the amount and the
// statement. The screens decide what each choice puts in the statement; the dialog keeps the
// fields, shows the menus that apply and takes a filled-in statement back with its choice.
#include "models/accounting_models.h"
#include "models/publishing_client_model.h"
#include "utils/record_id.h"
#include "widgets/app_dialog.h"

#include <QDate>
#include <optional>

class FormField;
class QComboBox;
class QDateEdit;
class QLineEdit;

class MovementDialog : public AppDialog
{
    Q_OBJECT
public:
    enum class PartyKind { General, Client, Supplier };

    struct Texts
    {
        QString title;
        QString fromClient, fromSupplier; // the party menu's entries
        QString clientMenu, supplierMenu; // the labels of the party lists
        QString saveText;
        QString saveKind; // the style sheet's button kind
        bool withAccounts = false; // an expense movement offers "نوع المصروف"
    };
    // The texts of a dialog for money coming in (income, deposit: "من عميل") or going out
    // ("إلى عميل", with the expense accounts); the title and the save button's kind are the
    // screen's.
    static Texts textsFor(bool incoming, bool editing, QString title, QString saveKind);

    MovementDialog(QWidget *parent, Texts texts, QList<PublishingClient> clients, QList<PublishingClient> suppliers,
                   QList<Account> accounts);

    QComboBox *partyKindBox() const { return m_kind; }
    QComboBox *clientBox() const { return m_clients; }
    QComboBox *supplierBox() const { return m_suppliers; }
    QComboBox *accountBox() const { return m_accounts; }
    QLineEdit *amountField() const;
    QLineEdit *statementField() const;
    FormField *amountBox() const { return m_amount; }
    // False, with the reason under the amount field ("يرجى إدخال المبلغ" when it is empty),
    // when the amount is not a number above 0.
    bool checkAmount();
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    QDate day() const;
    void setDay(const QDate &day);
    PartyKind partyKind() const;
    void setPartyKind(PartyKind kind);
    std::optional<PublishingClient> chosenParty() const;
    void choose(const std::optional<PublishingClient> &party);
    std::optional<Account> chosenAccount() const;
    void chooseAccount(const std::optional<Account> &account);
    // An account outside the offered ones (kept from an edited movement).
    void addAccount(const Account &account);
    // A statement made from a choice (a party's phrase, an account's name), remembering the
    // text it replaced; restoreStatement() gives that text back when the choice is taken back,
    // unless the statement was edited since.
    void fillStatement(const QString &text);
    void restoreStatement();
    // The id and time of day a new movement is saved with, the same on every press of save
    // until one succeeds.
    PendingSave &pendingSave() { return m_pending; }

signals:
    void partyKindChosen(MovementDialog::PartyKind kind);
    void partyChosen(const PublishingClient &party);
    // "—" chosen, or another party kind while a client or supplier was chosen.
    void partyCleared();
    void accountChosen(const Account &account);
    void accountCleared();
    void saveRequested();

private:
    void addFields();
    void addButtons();
    void announceChoices();
    void updateVisibility();

    Texts m_texts;
    QList<PublishingClient> m_clientList, m_supplierList;
    QList<Account> m_accountList;
    QDateEdit *m_day;
    QComboBox *m_kind;
    QComboBox *m_clients;
    QComboBox *m_suppliers;
    QComboBox *m_accounts;
    FormField *m_clientField, *m_supplierField, *m_accountField, *m_amount, *m_statement;
    QPushButton *m_save, *m_cancel;
    PendingSave m_pending;
    struct Filled
    {
        QString before, text;
    };
    std::optional<Filled> m_filled;
};
