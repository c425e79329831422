// The five import readers: every sheet in the workbook's order, the header row of each
// skipped, each later row turned into its row map by the import's own rule.
#include "services/xlsx/background_read.h"
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_reader.h"

namespace {

using RowRule = std::optional<QVariantMap> (*)(const ImportRows::Cells &);

// The width of the cell grid handed to a rule; a rule that reads a column at or beyond this needs
// it raised.
constexpr int kColumnsRead = 64;

// The header is recognised by the row's own number and not by its position, so a sheet whose first
// stored row is number 2 loses no data. A row for which the rule answers none is left out, and the
// kept rows retain their sheet numbers: 2 and 5 stay 2 and 5.
QList<ImportRows::Row> readRows(const QString &path, RowRule rule)
{
    QList<ImportRows::Row> result;
    const QList<Xlsx::Sheet> sheets = Xlsx::readWorkbookFile(path);
    for (const Xlsx::Sheet &sheet : sheets) {
        for (const Xlsx::Row &row : sheet.rows) {
            if (row.number == 1) continue; // the header
            // No rule reads past the first few columns.
            if (auto values = rule(row.grid(kColumnsRead)))
                result.append(ImportRows::Row{sheet.name, row.number, std::move(*values)});
        }
    }
    return result;
}

// Drops the sheet name and row number, which the map readers do not return.
QList<QVariantMap> valuesOf(const QList<ImportRows::Row> &rows)
{
    QList<QVariantMap> values;
    values.reserve(rows.size());
    for (const ImportRows::Row &row : rows)
        values.append(row.values);
    return values;
}

// The row maps, read off the interface thread.
QCoro::Task<QList<QVariantMap>> valuesInBackground(QString path, RowRule rule)
{
    QList<QVariantMap> values;
    // The pool thread writes into values by reference. This works because values lives in the
    // coroutine's frame and is not touched here until the await returns; path and rule are copied.
    std::function<void()> read = [&values, path, rule] { values = valuesOf(readRows(path, rule)); };
    // An exception thrown while reading comes out of this await, so the caller gets the error and
    // no partial list.
    co_await Xlsx::inBackground(std::move(read));
    co_return values;
}

} // namespace

// The four row readers block the calling thread until the file is read; the parse functions below
// apply the same rules on a pool thread.
QList<ImportRows::Row> ExcelService::readSalesItemRows(QString path)
{
    return readRows(path, &ImportRows::salesItem);
}

QList<ImportRows::Row> ExcelService::readPurchaseItemRows(QString path)
{
    return readRows(path, &ImportRows::purchaseItem);
}

QList<ImportRows::Row> ExcelService::readBookRows(QString path)
{
    return readRows(path, &ImportRows::book);
}

QList<ImportRows::Row> ExcelService::readClientRows(QString path)
{
    return readRows(path, &ImportRows::client);
}

QCoro::Task<QList<QVariantMap>> ExcelService::parseSalesItemsExcel(QString path)
{
    co_return co_await valuesInBackground(path, &ImportRows::salesItem);
}

QCoro::Task<QList<QVariantMap>> ExcelService::parsePurchaseItemsExcel(QString path)
{
    co_return co_await valuesInBackground(path, &ImportRows::purchaseItem);
}

QCoro::Task<QList<QVariantMap>> ExcelService::parseBookExcel(QString path)
{
    co_return co_await valuesInBackground(path, &ImportRows::book);
}

QCoro::Task<QList<QVariantMap>> ExcelService::parseClientExcel(QString path)
{
    co_return co_await valuesInBackground(path, &ImportRows::client);
}

QCoro::Task<QList<QVariantMap>> ExcelService::parseAccountsExcel(QString path)
{
    co_return co_await valuesInBackground(path, &ImportRows::account);
}
