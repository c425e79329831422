/*
 * Splits a company name into two display lines at its first line break or, when it has none,
 * between the words that balance the two lengths best.
 */
#include "domain/company_name.h"

#include <QRegularExpression>
#include <QStringList>

namespace CompanyName {

QPair<QString, QString> companyNameLines(const QString &companyName)
{
    // Trimming before the split keeps a leading or trailing break from producing an empty line.
    const QStringList pieces = companyName.trimmed().split(QLatin1Char('\n'));
    QString first = pieces.value(0).trimmed();
    QString second;
    if (pieces.size() >= 2) second = pieces.mid(1).join(QLatin1Char(' ')).trimmed();
    if (second.isEmpty()) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList words = first.split(blanks, Qt::SkipEmptyParts);
        if (words.size() >= 2) {
            int best = 1;
            qsizetype bestDiff = -1;
            for (int c = 1; c < words.size(); ++c) {
                const qsizetype left = words.mid(0, c).join(QLatin1Char(' ')).size();
                const qsizetype right = words.mid(c).join(QLatin1Char(' ')).size();
                const qsizetype diff = qAbs(left - right);
                // The strict comparison keeps the earlier split: "aa bb cc" measures 2 against 5,
                // then 5 against 2, and gives "aa" and "bb cc".
                if (bestDiff < 0 || diff < bestDiff) {
                    bestDiff = diff;
                    best = c;
                }
            }
            first = words.mid(0, best).join(QLatin1Char(' '));
            second = words.mid(best).join(QLatin1Char(' '));
        }
    }
    return {first, second};
}

} // namespace CompanyName
