#include "screens/treasury/bank_transactions_page.h"

BankTransactionsPage::BankTransactionsPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("حساب البنك"), Variant::Dark, parent)
{
    setObjectName(QStringLiteral("BankTransactionsPage"));
}
