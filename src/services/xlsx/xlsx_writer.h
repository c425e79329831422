#pragma once
// Writing a workbook (libxlsxwriter): sheets, right-to-left direction, text and number cells
// with an optional style. The library writes to a file only, so encode() builds the file in
// a temporary folder and answers its bytes.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <memory>
#include <optional>

namespace Xlsx {

struct CellStyle
{
    bool bold = false;
    std::optional<QColor> fill{}; // solid background
    std::optional<QColor> fontColor{};
    bool centred = false; // horizontally
    bool operator==(const CellStyle &) const = default;
};

class Writer
{
public:
    Writer();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Adds a sheet and makes it the one the cells below go to.
    void addSheet(const QString &name, bool rightToLeft = false);

    // Rows and columns from 0 (row 0 is the sheet's row 1, column 0 its column A).
    void text(int row, int column, const QString &value, const std::optional<CellStyle> &style = std::nullopt);
    void number(int row, int column, double value, const std::optional<CellStyle> &style = std::nullopt);

    // The workbook's bytes; empty when the library gave nothing. Ends the writer.
    QByteArray encode();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Writes the bytes into the user's Downloads folder (Documents when there is none) under
// the file name, never over an existing file: a name that is taken gets " (2)", " (3)" ...
// before its extension. Answers the path written, folder, "/" and name. Throws
// XlsxException when there is no folder or the file cannot be written.
QString saveToDownloads(const QString &fileName, const QByteArray &bytes);

} // namespace Xlsx
