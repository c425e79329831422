#pragma once
// Reading a workbook (minizip + QXmlStreamReader): the sheets in the workbook's order, each a
// grid of cell texts. Shared strings (rich text joined), inline strings, numbers, booleans
// and formula results are read; a number is written in its shortest decimal form, so a 10
// another tool stored as 10.0 reads "10". Styles and dates are not interpreted (a date
// arrives as its serial number).
#include "domain/import_rows.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Xlsx {

struct Sheet
{
    QString name;
    // rows[i] is the sheet's row i + 1, up to its last row holding a cell. A row's list ends
    // at its last cell; a cell in it without a value is std::nullopt.
    QList<ImportRows::Cells> rows;
};

// Throws XlsxException when the bytes are no workbook or the workbook has no sheets.
QList<Sheet> readWorkbook(const QByteArray &bytes);
// The whole file read at once, then decoded; throws XlsxException when it cannot be read.
QList<Sheet> readWorkbookFile(const QString &path);

// "C" -> 2, "AA" -> 26; -1 for a reference without letters.
int columnIndex(QStringView cellReference);

} // namespace Xlsx
