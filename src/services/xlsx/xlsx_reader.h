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
#include <optional>

namespace Xlsx {

// The format's bounds: rows 1 to 1,048,576, columns A to XFD.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// What a workbook may expand to: no import holds more (a catalogue of 100,000 books in ten
// columns is 1,000,000 cells). A file beyond them is refused before it takes the memory.
// Cells (empty ones too) of all the sheets together; a sheet named twice counts twice.
constexpr int kMaxCells = 1048576;
// Entries of the shared strings table: a cell names one at most.
constexpr int kMaxSharedStrings = kMaxCells;
// Characters of all the texts read, shared strings once each.
constexpr qsizetype kMaxTextLength = 32 * 1024 * 1024;
// Bytes of all the members read, once unzipped.
constexpr qint64 kMaxExpandedBytes = 512ll * 1024 * 1024;
// The format's own bounds: characters of a cell's text, characters of a sheet's name.
constexpr qsizetype kMaxCellText = 32767;
constexpr qsizetype kMaxSheetName = 31;
// Sheets of a workbook; no import reads more than a few.
constexpr int kMaxSheets = 1000;
// Characters of a number's text: the largest double written out in full, with a fraction.
constexpr qsizetype kMaxNumberText = 350;
// Elements open inside one another in a member: a sheet's deepest (a rich text run in a cell)
// is seven, its extensions a dozen; the parser keeps every open element.
constexpr int kMaxDepth = 64;

// One cell present in the file; one without a value (std::nullopt) is empty.
struct Cell
{
    int column = 0; // from 0 (A)
    std::optional<QString> value;
};

// A row holding at least one cell, with its cells in the order the file gives them. Rows
// and columns the file leaves out take no room, whatever number a cell claims.
struct Row
{
    int number = 0; // the sheet's own row number, from 1
    QList<Cell> cells;

    // The cells from column A on, up to the last present one or `width` columns, whichever
    // comes first: a column left out in between is std::nullopt.
    ImportRows::Cells grid(int width = kMaxColumns) const;
};

struct Sheet
{
    QString name;
    // The rows that hold a cell, by rising number.
    QList<Row> rows;

    // The number of the last row holding a cell; 0 when there is none.
    int lastRow() const { return rows.isEmpty() ? 0 : rows.constLast().number; }
    // Row `number` (from 1) as a grid; empty when the sheet holds no cell in it.
    ImportRows::Cells row(int number, int width = kMaxColumns) const;
};

// Throws XlsxException when the bytes are no workbook, the workbook has no sheets, a row,
// column or shared string it refers to lies past what the format allows or the file holds,
// a text, name or number is longer than the format allows, its elements nest deeper than
// kMaxDepth, or it expands past the bounds above. Rows may come in any order.
QList<Sheet> readWorkbook(const QByteArray &bytes);
// The whole file read at once, then decoded; throws XlsxException when it cannot be read.
QList<Sheet> readWorkbookFile(const QString &path);

// "C" -> 2, "AA" -> 26; -1 for a reference without letters.
int columnIndex(QStringView cellReference);

} // namespace Xlsx
