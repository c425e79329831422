#pragma once
// Failures of the spreadsheet layer; they pass to the screen that asked for the file.
#include "models/app_exception.h"

namespace Xlsx {

// A file that cannot be read or written, bytes that are no workbook, a workbook without
// sheets, or a workbook the writer could not encode.
class XlsxException : public AppException
{
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("XlsxException"); }
};

} // namespace Xlsx
