#pragma once
// Failures of the PDF layer; they pass to the screen that asked for the document.
#include "models/app_exception.h"

namespace Pdf {

// A document font could not be obtained.
class PdfFontException : public AppException
{
public:
    using AppException::AppException;
};

// Image bytes that are not an image the layer can decode.
class PdfImageException : public AppException
{
public:
    using AppException::AppException;
};

// The content cannot be laid out (a block that cannot be split is taller than a page).
class PdfLayoutException : public AppException
{
public:
    using AppException::AppException;
};

} // namespace Pdf
