#include "widgets/kit/number_input.h"

#include <QLineEdit>
#include <limits>

namespace NumberInput {

namespace {
constexpr int kAmountDigits = 12; // whole pounds below a million millions: exact in a double
constexpr int kAmountDecimals = 2;
} // namespace

Validator::Validator(int decimals, Sign sign, QObject *parent) : QValidator(parent), m_decimals(decimals), m_sign(sign) {}

QValidator::State Validator::validate(QString &input, int &) const
{
    // Eastern Arabic (and Persian) digits and the Arabic decimal separator, as typed on an
    // Arabic keyboard, become the ones the program reads; the length stays the same.
    for (QChar &c : input) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
        else if (u == 0x066B) c = QLatin1Char('.');
    }
    qsizetype i = 0;
    if (m_sign == Sign::Any && input.startsWith(QLatin1Char('-'))) i = 1;
    int wholeDigits = 0, fractionDigits = 0;
    bool point = false;
    for (; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c == QLatin1Char('.') && m_decimals > 0 && !point) {
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++(point ? fractionDigits : wholeDigits);
        } else {
            return Invalid;
        }
    }
    if (fractionDigits > m_decimals) return Invalid;
    if (m_decimals == 0) {
        bool ok = false;
        const qlonglong value = wholeDigits > 0 ? input.toLongLong(&ok) : 0;
        if (wholeDigits > 11 || (ok && (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())))
            return Invalid;
    } else if (wholeDigits > kAmountDigits) {
        return Invalid;
    }
    // Acceptable also while empty or half typed ("-", "12."): a line edit sends Enter on only
    // when its text is acceptable, and the form's own check names what is missing.
    return Acceptable;
}

void amount(QLineEdit *field, Sign sign)
{
    field->setValidator(new Validator(kAmountDecimals, sign, field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

void whole(QLineEdit *field, Sign sign)
{
    field->setValidator(new Validator(0, sign, field));
    field->setInputMethodHints(sign == Sign::Any ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
}

} // namespace NumberInput
