#pragma once
// Number fields. A field keeps every key the user types: a character dropped as it is typed
// would turn "1,5" into "15" or "1.255" into "1.25" without a word. What is not a number is
// for the form's own check to name when the value is read (an empty field, a comma for a
// point, letters). Eastern Arabic digits and the Arabic decimal separator, as an Arabic
// keyboard types them, are shown as the digits and the point they stand for: the same
// number, in the form the program reads. A text set by the program is left as it is.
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
    Validator(QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
};

// Money and other real amounts.
void amount(QLineEdit *field, Sign sign = Sign::Positive);
// Whole numbers (counts, stock).
void whole(QLineEdit *field, Sign sign = Sign::Positive);

} // namespace NumberInput
