#pragma once
// The company name as the home screen shows it, on two lines.
#include <QPair>
#include <QString>

namespace CompanyName {

// A line break in the name decides (later breaks become blanks); otherwise the words are
// split where the two lines differ least in length, the earlier split on a tie. One word
// gives an empty second line.
QPair<QString, QString> companyNameLines(const QString &companyName);

} // namespace CompanyName
