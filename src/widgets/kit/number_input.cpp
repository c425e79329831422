#include "widgets/kit/number_input.h"

#include <QLineEdit>

namespace NumberInput {

Validator::Validator(QObject *parent) : QValidator(parent) {}

QValidator::State Validator::validate(QString &input, int &) const
{
    // Eastern Arabic (and Persian) digits and the Arabic decimal separator become the ones
    // the program reads; the length, and with it the cursor, stays the same.
    for (QChar &c : input) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u == 0x066B)
            c = QLatin1Char('.');
    }
    // Everything else stays as typed, and Enter still reaches the field's own action, which
    // names what is wrong.
    return Acceptable;
}

void amount(QLineEdit *field, Sign)
{
    field->setValidator(new Validator(field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

void whole(QLineEdit *field, Sign sign)
{
    field->setValidator(new Validator(field));
    field->setInputMethodHints(sign == Sign::Any ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
}

} // namespace NumberInput
