/*
 * Hands out the functions that read the sales-items workbook and write its template: each getter
 * returns the replacement in its slot or, while the slot is empty, the ExcelService version.
 */
#include "screens/sales/sales_spreadsheet.h"

#include "services/xlsx/excel_service.h"

namespace SalesSpreadsheet {
namespace {
SalesDocumentEditor::RowsReader &readerSlot()
{
    // Created on first use and shared by the whole program, so a replacement lasts from one editor
    // to the next.
    static SalesDocumentEditor::RowsReader slot;
    return slot;
}
SalesDocumentEditor::TemplateWriter &writerSlot()
{
    static SalesDocumentEditor::TemplateWriter slot;
    return slot;
}

// The rows of the workbook, each with its sheet and row number.
QList<SalesDocuments::SalesItemsRow> readWorkbook(const QString &path)
{
    QList<SalesDocuments::SalesItemsRow> rows;
    // A row without a quantity key counts as 1, while a quantity that does not convert to a number
    // becomes 0.
    for (const ImportRows::Row &row : ExcelService::readSalesItemRows(path))
        rows.append({row.sheet, row.rowNumber, row.values.value(QStringLiteral("bookName")).toString(),
                     row.values.value(QStringLiteral("quantity"), 1).toInt()});
    return rows;
}
} // namespace

SalesDocumentEditor::RowsReader rowsReader()
{
    return readerSlot() ? readerSlot() : SalesDocumentEditor::RowsReader(readWorkbook);
}

SalesDocumentEditor::TemplateWriter templateWriter()
{
    return writerSlot()
               ? writerSlot()
               : SalesDocumentEditor::TemplateWriter([] { return ExcelService::generateSalesItemsTemplate(); });
}

void override(SalesDocumentEditor::RowsReader reader, SalesDocumentEditor::TemplateWriter writer)
{
    if (reader) readerSlot() = std::move(reader);
    if (writer) writerSlot() = std::move(writer);
}

void reset()
{
    // Empty slots send the getters back to ExcelService; functions already handed out are copies
    // and stay as they are.
    readerSlot() = {};
    writerSlot() = {};
}
} // namespace SalesSpreadsheet
