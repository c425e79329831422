#pragma once
// Screen "إضافة قيد يدوي" / "تعديل قيد يدوي": a manual journal entry of one debit and one
// credit account for one amount, a quick way to add a missing account, and a warning when
// an account is put on the side against its nature.
#include "domain/journal_rules.h"
#include "widgets/screen_frame.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

class AccountingProvider;
#include "utils/record_id.h"
#include "widgets/app_dialog.h"
class QColor;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class AddJournalEntryPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit AddJournalEntryPage(AccountingProvider *accounting, std::optional<JournalEntry> entry = std::nullopt,
                                 QWidget *parent = nullptr);

    bool isEditing() const { return m_entry.has_value(); }
    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *descriptionField() const { return m_description; }
    QComboBox *debitBox() const { return m_debit; }
    QComboBox *creditBox() const { return m_credit; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *newDebitAccountButton() const { return m_newDebit; }
    // A day picked in the date picker: that day at local midnight.
    void pickDay(const QDate &day);
    // The quick add-account dialog open now, if any.
    AppDialog *accountDialog() const { return m_accountDialog; }

    QCoro::Task<void> saveEntry();
    // False when the account's nature is against the side (debit side: a credit-nature
    // account, credit side: a debit-nature one).
    bool validateNature(const QString &accountId, bool debitSide) const;
    void showNatureWarning(const QString &accountName, bool debitSide);
    void showAddAccountDialog();
    void presentDatePicker();

private:
    void addTopFields(QFrame *card, QVBoxLayout *layout);
    void addSides(QFrame *card, QVBoxLayout *layout);
    void addSideBox(QFrame *card, QVBoxLayout *layout, const QString &title, const QColor &colour, QComboBox *&box,
                    QPushButton *&add);
    void addSaveButton(QFrame *card, QVBoxLayout *layout);
    void showEntry();
    void setKeyboardOrder();
    void fillAccounts();
    void accountChosen(QComboBox *box, bool debitSide);
    void showDate();
    QCoro::Task<void> saveAccount(QPointer<AppDialog> dialog, QString name, QString code, AccountType type);

    std::optional<JournalEntry> m_entry;
    QPointer<AccountingProvider> m_store;
    QDateTime m_date;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_description = nullptr;
    QComboBox *m_debit = nullptr;
    QComboBox *m_credit = nullptr;
    QPushButton *m_dateButton = nullptr;
    QPushButton *m_newDebit = nullptr;
    QPushButton *m_newCredit = nullptr;
    QPushButton *m_save = nullptr;
    QPointer<AppDialog> m_accountDialog;
    // The ids of the new entry, and of the account of the open account dialog, until saved.
    PendingSave m_pendingEntry, m_pendingAccount;
    bool m_filling = false;
};
