#pragma once
// The card that explains two totals that disagree (the trial balance's debit and credit,
// the balance sheet's assets and liabilities with equity): title, explanation, the
// difference, the short side and a suggested correction.
#include <QString>

class QFrame;

namespace ImbalanceCard {

struct Texts
{
    QString title;
    QString explanation;
    QString amountLabel;
    QString amount;
    QString side;
    QString suggestion;
};

QFrame *create(const Texts &texts);

} // namespace ImbalanceCard
