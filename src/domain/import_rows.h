#pragma once
// The rows of the five spreadsheet imports: how one row of cells becomes the row map an
// importer fills its records from. Columns are taken by position; the header texts of the
// file are never read. The readers in services/xlsx hand each row over as its cell texts.
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace ImportRows {

// The cells of one row from column A on. A cell past the end of the list is missing; a cell
// in the list without a value (std::nullopt) is empty. A numeric cell arrives as its number
// in decimal digits ("10", "12.5").
using Cells = QList<std::optional<QString>>;

// One accepted row and where it stands in the file, so that importers can name the sheet
// and the row a problem was found in.
struct Row
{
    QString sheet;
    int rowNumber = 0; // the sheet's own row number, from 1 (row 1 is the header)
    QVariantMap values;
};

// "الورقة \"Sheet\" - الصف 5": how an import names a row in its messages.
QString rowLabel(const QString &sheet, int rowNumber);

// A whole number from a text ("3", " -2 "); none for "3.5", "1,500", words or nothing.
std::optional<int> readInteger(const QString &text);
// A real number in decimal notation ("150", "12.5", "-3"); none for "1,500", words, nothing.
std::optional<double> readReal(const QString &text);

// Each answers the row map, or none when the row is skipped.
//
// Sales lines: "bookName", "quantity" (integer; an empty B counts as "1", 1 when B is
// missing or no integer). Skipped without cells or with A missing or empty.
std::optional<QVariantMap> salesItem(const Cells &cells);
// Purchase lines: "bookName", "authorName", "categoryName", "quantity" (integer, 1 by
// default), "price", "publicationYear", "sellingPrice" (reals, 0 by default), "depositNumber",
// "isbn", "publisherName"; texts are "" when missing or empty. Skipped as sales lines.
std::optional<QVariantMap> purchaseItem(const Cells &cells);
// Books: "publisherName", "categoryName" (none when missing or empty), "bookName",
// "authorName", "publicationYear", "depositNumber", "isbn" (none when empty, "" when
// missing), "price", "cost" (reals), "quantity" (integer); empty numbers count as "0".
// Skipped with fewer than three cells or with C missing or empty.
std::optional<QVariantMap> book(const Cells &cells);
// Clients and suppliers: "companyName", "managerName" and "mobile1" ("" when missing or
// empty), "address", "landline", "mobile2" (none when missing or empty), "isWhatsApp1",
// "isWhatsApp2" (true only for exactly "نعم"). Skipped as sales lines.
std::optional<QVariantMap> client(const Cells &cells);
// Chart of accounts: "code", "name", "type" ("الأصول" when C has no value), "parentCode"
// ("" when D has no value), all trimmed. Skipped when A or B is empty before trimming.
std::optional<QVariantMap> account(const Cells &cells);

} // namespace ImportRows
