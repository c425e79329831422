// The five import readers: every sheet in the workbook's order, the header row of each
// skipped, each later row turned into its row map by the import's own rule.
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_reader.h"

namespace {

using RowRule = std::optional<QVariantMap> (*)(const ImportRows::Cells &);

constexpr int kColumnsRead = 64;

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

QList<QVariantMap> valuesOf(const QList<ImportRows::Row> &rows)
{
    QList<QVariantMap> values;
    values.reserve(rows.size());
    for (const ImportRows::Row &row : rows) values.append(row.values);
    return values;
}

} // namespace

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

QList<ImportRows::Row> ExcelService::readAccountRows(QString path)
{
    return readRows(path, &ImportRows::account);
}

QCoro::Task<QList<QVariantMap>> ExcelService::parseSalesItemsExcel(QString path)
{
    co_return valuesOf(readSalesItemRows(path));
}

QCoro::Task<QList<QVariantMap>> ExcelService::parsePurchaseItemsExcel(QString path)
{
    co_return valuesOf(readPurchaseItemRows(path));
}

QCoro::Task<QList<QVariantMap>> ExcelService::parseBookExcel(QString path)
{
    co_return valuesOf(readBookRows(path));
}

QCoro::Task<QList<QVariantMap>> ExcelService::parseClientExcel(QString path)
{
    co_return valuesOf(readClientRows(path));
}

QCoro::Task<QList<QVariantMap>> ExcelService::parseAccountsExcel(QString path)
{
    co_return valuesOf(readAccountRows(path));
}
