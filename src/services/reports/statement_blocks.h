#pragma once
// Pieces the account, treasury and bank statements share: the company line with a logo box
// of a given size, the treasury-style header and a list table in given colours and sizes.
#include "services/reports/report_blocks.h"

#include "domain/palette.h"

#include <QColor>
#include <QStringList>

namespace StatementBlocks {

using ReportBlocks::Identity;
using ReportBlocks::loadIdentity;

Pdf::ElementPtr companyLine(const ReportBlocks::Fonts &fonts, const Identity &identity, double logoSize);

// The treasury and bank header: company line (100 pt logo box), the title, the day and the
// party text, the period line when there is one, and a grey rule.
Pdf::ElementPtr treasuryHeader(const ReportBlocks::Fonts &fonts, const Identity &identity, const QString &title,
                               const QString &partyText, const QString &periodText);

struct TableLook
{
    QColor titleBackground;
    double titleSize;
    double bodySize;
};
Pdf::ElementPtr table(const ReportBlocks::Fonts &fonts, const QStringList &columns, const QList<QStringList> &rows,
                      const TableLook &look);

// Three bold texts spread evenly, each in its own colour.
Pdf::ElementPtr totalsLine(const ReportBlocks::Fonts &fonts, const QList<std::pair<QString, QColor>> &items);

inline const QColor green{Palette::green};
inline const QColor red{Palette::red};
inline const QColor blue{Palette::blue};

} // namespace StatementBlocks
