#pragma once
// Number fields that take, as they are typed, only what their value can hold: digits, a
// point followed by at most `decimals` digits, and a leading minus where a value may be
// below zero. Eastern Arabic digits and the Arabic decimal separator are taken as the
// digits and the point they stand for. A text set by the program is left as it is, and what
// is missing (an empty field, a zero) is for the form's own check to name.
//
//   NumberInput::amount(priceEdit);    // 150.75
//   NumberInput::whole(stockEdit, NumberInput::Sign::Any); // -2
#include <QValidator>

class QLineEdit;

namespace NumberInput {

enum class Sign { Positive, Any };

class Validator : public QValidator
{
public:
    // `decimals` 0 gives whole numbers within the range of an int.
    Validator(int decimals, Sign sign, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;

private:
    int m_decimals;
    Sign m_sign;
};

// Money and other real amounts: up to 12 digits before the point and 2 after it.
void amount(QLineEdit *field, Sign sign = Sign::Positive);
// Whole numbers (counts, stock).
void whole(QLineEdit *field, Sign sign = Sign::Positive);

} // namespace NumberInput
