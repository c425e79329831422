#pragma once
// The sales-items spreadsheet as the sales editors use it: the row reader and the template
// writer handed to SalesDocumentEditor. Tests put their own in place.
#include "screens/sales/sales_document_editor.h"

namespace SalesSpreadsheet {
SalesDocumentEditor::RowsReader rowsReader();
SalesDocumentEditor::TemplateWriter templateWriter();
// Replaces both until reset (an empty function leaves that one as it is).
void override(SalesDocumentEditor::RowsReader reader, SalesDocumentEditor::TemplateWriter writer = {});
void reset();
} // namespace SalesSpreadsheet
