// The five import templates: one named sheet, headers in row 1, plain text cells, and each
// read back by its own reader. A second download never replaces the first file.
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_exception.h"
#include "services/xlsx/xlsx_reader.h"
#include "support/await.h"
#include "support/test_registry.h"
#include "xlsx_test_util.h"

#include <QFileInfo>
#include <QTest>

using TestSupport::await;
using XlsxTest::DownloadsSandbox;

namespace {
// A cell without a value becomes a visible marker, so it cannot pass for an empty text and can be
// recognised in a failed comparison.
QStringList texts(const ImportRows::Cells &cells)
{
    QStringList out;
    for (const auto &cell : cells)
        out << cell.value_or(QStringLiteral("<none>"));
    return out;
}
}

// Each slot that writes a template successfully creates its own DownloadsSandbox before
// generating, so that the file lands in the sandbox's path().
class ImportTemplatesTest : public QObject
{
    Q_OBJECT
private slots:
    void layouts_data()
    {
        // Selects the generator in the switch of layouts(). The numbers here and the case labels
        // there must be changed together, since a number without a case ends in the accounts
        // template.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("columns");
        // Counts the header row: 2 means the header and one sample row, 1 the header alone.
        QTest::addColumn<int>("rows");
        QTest::newRow("sales lines") << 0 << "sales_items_template.xlsx"
                                     << "SalesItems" << 2 << 2;
        QTest::newRow("purchase lines") << 1 << "purchase_items_template.xlsx"
                                        << "PurchaseItems" << 10 << 1;
        QTest::newRow("books") << 2 << "book_import_template.xlsx"
                               << "BooksTemplate" << 10 << 2;
        QTest::newRow("clients") << 3 << "clients_import_template.xlsx"
                                 << "ClientsTemplate" << 8 << 2;
        // 26 rows are the header and 25 accounts, the same 25 that accountsTemplateReadsBack()
        // expects.
        QTest::newRow("accounts") << 4 << "accounts_template.xlsx"
                                  << "الحسابات" << 4 << 26;
    }
    void layouts()
    {
        QFETCH(int, which);
        QFETCH(QString, fileName);
        QFETCH(QString, sheet);
        QFETCH(int, columns);
        QFETCH(int, rows);
        DownloadsSandbox sandbox;
        // The lambda is called at once and only chooses whose result await() receives. Its return
        // type is deduced, so all generators must return the same type.
        const std::optional<QString> path = await([which] {
            switch (which) {
            case 0: return ExcelService::generateSalesItemsTemplate();
            case 1: return ExcelService::generatePurchaseItemsTemplate();
            case 2: return ExcelService::generateBookTemplate();
            case 3: return ExcelService::generateClientTemplate();
            default: return ExcelService::generateAccountsTemplate();
            }
        }());
        // The path is optional, so it has to be checked before it is dereferenced below.
        QVERIFY(path);
        QCOMPARE(*path, sandbox.path() + "/" + fileName);

        const QList<Xlsx::Sheet> sheets = Xlsx::readWorkbookFile(*path);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.at(0).name, sheet);
        QCOMPARE(sheets.at(0).lastRow(), rows);
        QCOMPARE(sheets.at(0).row(1).size(), columns);

        // Every cell is a text, the sample numbers included; left to right, no styles.
        const QByteArray xml = XlsxTest::member(*path, "xl/worksheets/sheet1.xml");
        // A member that could not be read would contain neither pattern, and the two checks below
        // would pass without testing anything.
        QVERIFY(!xml.isEmpty());
        QVERIFY(!xml.contains("rightToLeft"));
        // In a sheet's XML a cell without a t attribute is numeric. The pattern finds such cells
        // with or without a style, as in <c r="B2"><v>, while a text cell has its t attribute
        // before the bracket and does not match.
        QRegularExpression numeric(R"(<c r="[A-Z]+[0-9]+"( s="\d+")?><v>)");
        QVERIFY2(!numeric.match(QString::fromUtf8(xml)).hasMatch(), "a numeric cell");
    }

    void salesTemplateReadsBack()
    {
        DownloadsSandbox sandbox;
        const auto path = await(ExcelService::generateSalesItemsTemplate());
        const auto sheets = Xlsx::readWorkbookFile(*path);
        // The headers are checked on the sheet itself, since the import reader skips that row and
        // returns only what is below it.
        QCOMPARE(texts(sheets.at(0).row(1)), (QStringList{"اسم الكتاب", "العدد"}));
        const QList<QVariantMap> rows = await(ExcelService::parseSalesItemsExcel(*path));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value("bookName"), QVariant(QStringLiteral("كتاب تجريبي")));
        // The template stores "10" as a text, and the reader must still turn it into a number and
        // not fall back to 1.
        QCOMPARE(rows.at(0).value("quantity"), QVariant(10));
    }

    void bookTemplateReadsBack()
    {
        DownloadsSandbox sandbox;
        const auto path = await(ExcelService::generateBookTemplate());
        const QList<QVariantMap> rows = await(ExcelService::parseBookExcel(*path));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value("publisherName"), QVariant(QStringLiteral("دار النشر س")));
        QCOMPARE(rows.at(0).value("price"), QVariant(150.0)); // the text "150"
        QCOMPARE(rows.at(0).value("cost"), QVariant(100.0));
        QCOMPARE(rows.at(0).value("quantity"), QVariant(10));
        // Only the shape is checked, not the digits: three characters, a dash and ten more make
        // 14.
        const QString isbn = rows.at(0).value("isbn").toString();
        QCOMPARE(isbn.size(), 14);
        QCOMPARE(isbn.indexOf('-'), 3);
    }

    void clientTemplateReadsBack()
    {
        DownloadsSandbox sandbox;
        const auto path = await(ExcelService::generateClientTemplate());
        const QList<QVariantMap> rows = await(ExcelService::parseClientExcel(*path));
        QCOMPARE(rows.size(), 1);
        const QVariantMap &row = rows.at(0);
        QCOMPARE(row.value("address"), QVariant(QStringLiteral("القاهرة - وسط البلد")));
        // For the phone numbers only the lengths are checked. A numeric cell would lose any
        // leading zero, as 007 reads as 7 in the reader tests, and come back shorter.
        QCOMPARE(row.value("landline").toString().size(), 9);
        QCOMPARE(row.value("mobile1").toString().size(), 11);
        QCOMPARE(row.value("mobile2").toString().size(), 11);
        QCOMPARE(row.value("isWhatsApp1"), QVariant(true));
        QCOMPARE(row.value("isWhatsApp2"), QVariant(false));
    }

    void accountsTemplateReadsBack()
    {
        DownloadsSandbox sandbox;
        const auto path = await(ExcelService::generateAccountsTemplate());
        const QList<QVariantMap> rows = await(ExcelService::parseAccountsExcel(*path));
        QCOMPARE(rows.size(), 25);
        QCOMPARE(rows.first().value("code"), QVariant(QStringLiteral("1101")));
        QCOMPARE(rows.first().value("name"), QVariant(QStringLiteral("الصندوق")));
        // These positions count from 0 after the header, so an account inserted ahead of one of
        // them shifts the index that is checked here.
        QCOMPARE(rows.at(5).value("type"), QVariant(QStringLiteral("الخصوم")));
        QCOMPARE(rows.at(8).value("type"), QVariant(QStringLiteral("حقوق الملكية")));
        QCOMPARE(rows.at(11).value("name"), QVariant(QStringLiteral("إيرادات متنوعة")));
        QCOMPARE(rows.last().value("code"), QVariant(QStringLiteral("6199")));
        QCOMPARE(rows.last().value("type"), QVariant(QStringLiteral("المصروفات")));
        // The template names no parent for any account, and each must read back as "" and not as
        // none.
        for (const QVariantMap &row : rows)
            QCOMPARE(row.value("parentCode"), QVariant(QString()));
    }

    void purchaseTemplateHasNoRows()
    {
        DownloadsSandbox sandbox;
        const auto path = await(ExcelService::generatePurchaseItemsTemplate());
        // The template must hold no sample line, so importing it unchanged adds nothing.
        QVERIFY(await(ExcelService::parsePurchaseItemsExcel(*path)).isEmpty());
    }

    void secondDownloadKeepsTheFirst()
    {
        DownloadsSandbox sandbox;
        // All three calls share one sandbox and their order matters: the plain name goes to the
        // first, and numbering starts at (2) for the second.
        const auto first = await(ExcelService::generateClientTemplate());
        const auto second = await(ExcelService::generateClientTemplate());
        const auto third = await(ExcelService::generateClientTemplate());
        QCOMPARE(*first, sandbox.path() + "/clients_import_template.xlsx");
        QCOMPARE(*second, sandbox.path() + "/clients_import_template (2).xlsx");
        QCOMPARE(*third, sandbox.path() + "/clients_import_template (3).xlsx");
        QVERIFY(QFileInfo::exists(*first));
    }

    void unwritableFolderFails()
    {
        // /proc belongs to the Linux kernel and no folder can be created in it, even by root, so
        // the write fails whatever rights the test runs with.
        UserFolders::setOverride(QStringLiteral("/proc/nope"), QStringLiteral("/proc/nope"));
        // await is inside the macro, so a failure counts whether it is raised by the call or while
        // waiting for the result.
        QVERIFY_THROWS_EXCEPTION(Xlsx::XlsxException, await(ExcelService::generateSalesItemsTemplate()));
        // Undone here so that code running later does not keep using the unwritable folder.
        UserFolders::clearOverride();
    }
};

PUBLISHING_TEST(ImportTemplatesTest)
#include "import_templates_test.moc"
