#pragma once
// Some pages of a finished PDF as a PDF of their own (a page range printed to a file): the
// pages as the document has them, text and vectors, nothing drawn again.
#include <QByteArray>
#include <QList>

namespace Pdf {
// The document with only `pages` (numbers from 1, ascending), what the pages use and the
// document's information kept. Throws AppException when the bytes are not a readable PDF or
// a page is not in it.
QByteArray keepPages(const QByteArray &pdf, const QList<int> &pages);
}
