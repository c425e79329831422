// Workbooks that lie about their size: row and column numbers past the format's bounds,
// shared-string indexes past the table, and far rows and columns that must take no room.
// Each workbook is a few hundred bytes, zipped here from the XML of its sheet.
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_exception.h"
#include "services/xlsx/xlsx_reader.h"
#include "support/test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

namespace {

QByteArray zipped(const QList<std::pair<QByteArray, QByteArray>> &members)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("w.xlsx"));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip) return {};
    for (const auto &[name, data] : members) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A workbook of one sheet named "S" whose <sheetData> holds `rows`.
QByteArray workbook(const QByteArray &rows, const QByteArray &sharedStrings = {})
{
    QList<std::pair<QByteArray, QByteArray>> members{
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
         R"(<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.isEmpty()) members.append({"xl/sharedStrings.xml", "<sst>" + sharedStrings + "</sst>"});
    return zipped(members);
}

const QByteArray header = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row>)";

} // namespace

class HostileWorkbooksTest : public QObject
{
    Q_OBJECT
private slots:
    void refused_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("sharedStrings");
        QTest::addColumn<QString>("message");
        const QString rowText = QStringLiteral("رقم الصف");
        const QString columnText = QStringLiteral("العمود");
        const QString stringText = QStringLiteral("نص غير موجود");
        QTest::newRow("row 2,147,483,647") << header + R"(<row r="2147483647"><c r="A2147483647"><v>1</v></c></row>)"
                                           << QByteArray() << rowText;
        QTest::newRow("row 30,000,000") << header + R"(<row r="30000000"><c><v>1</v></c></row>)" << QByteArray()
                                        << rowText;
        QTest::newRow("one row past the last") << header + R"(<row r="1048577"><c><v>1</v></c></row>)"
                                               << QByteArray() << rowText;
        QTest::newRow("row past 64 bits") << header + R"(<row r="99999999999999999999999"><c><v>1</v></c></row>)"
                                          << QByteArray() << rowText;
        QTest::newRow("row 0") << QByteArray(R"(<row r="0"><c><v>1</v></c></row>)") << QByteArray() << rowText;
        QTest::newRow("unnumbered row after the last")
            << QByteArray(R"(<row r="1048576"><c><v>1</v></c></row><row><c><v>2</v></c></row>)")
                                                       << QByteArray() << rowText;
        QTest::newRow("column XFE") << QByteArray(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)") << QByteArray() << columnText;
        QTest::newRow("column of many letters") << QByteArray(R"(<row r="1"><c r="ZZZZZZZZZZZZ1"><v>1</v></c></row>)")
                                                << QByteArray() << columnText;
        QTest::newRow("unnamed cells past XFD") << "<row r=\"1\">" + QByteArray("<c/>").repeated(16385) + "</row>"
                                                << QByteArray() << QStringLiteral("عدد الأعمدة");
        QTest::newRow("shared string past the table") << header + R"(<row r="2"><c t="s"><v>1</v></c></row>)"
                                                      << QByteArray("<si><t>a</t></si>") << stringText;
        QTest::newRow("shared string 2^40") << header + R"(<row r="2"><c t="s"><v>1099511627776</v></c></row>)"
                                            << QByteArray("<si><t>a</t></si>") << stringText;
        QTest::newRow("negative shared string") << header + R"(<row r="2"><c t="s"><v>-1</v></c></row>)"
                                                << QByteArray("<si><t>a</t></si>") << stringText;
        QTest::newRow("shared string without a table") << header + R"(<row r="2"><c t="s"><v>0</v></c></row>)"
                                                       << QByteArray() << stringText;
    }
    void refused()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, sharedStrings);
        QFETCH(QString, message);
        const QByteArray bytes = workbook(rows, sharedStrings);
        QVERIFY(bytes.size() < 2048);
        try {
            Xlsx::readWorkbook(bytes);
            QFAIL("the workbook was read");
        } catch (const Xlsx::XlsxException &e) {
            // An Arabic sentence the import shows as it is.
            QVERIFY2(e.displayText().startsWith(QStringLiteral("الملف ليس ملف إكسيل صالحاً: ")), qPrintable(e.displayText()));
            QVERIFY2(e.displayText().contains(message), qPrintable(e.displayText()));
        }
    }

    // The last row and column the format allows are read, and the rows and columns left out
    // before them take no room.
    void farCellsWithinBounds()
    {
        const QByteArray bytes = workbook(header + R"(<row r="1048576"><c r="XFD1048576"><v>7</v></c></row>)"
                                                   R"(<row r="500000"><c r="C500000"><v>5</v></c></row>)");
        const QList<Xlsx::Sheet> sheets = Xlsx::readWorkbook(bytes);
        const Xlsx::Sheet &sheet = sheets.at(0);
        QCOMPARE(sheet.rows.size(), 3);
        QCOMPARE(sheet.lastRow(), 1048576);
        // A row out of order lands in its place.
        QCOMPARE(sheet.rows.at(1).number, 500000);
        QCOMPARE(sheet.rows.at(2).cells.size(), 1);
        QCOMPARE(sheet.rows.at(2).cells.at(0).column, Xlsx::kMaxColumns - 1);
        QCOMPARE(sheet.row(500000), (ImportRows::Cells{std::nullopt, std::nullopt, QStringLiteral("5")}));
        QCOMPARE(sheet.row(1048576, 4).size(), 0); // its only cell lies past the width asked for
        QCOMPARE(sheet.row(1048576).size(), Xlsx::kMaxColumns);
        QCOMPARE(sheet.row(1048576).constLast(), std::optional<QString>("7"));
        QVERIFY(sheet.row(2).isEmpty());
    }

    // The import reads such a file row by row with the numbers the file gives.
    void importOfFarRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("books.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(workbook(header + R"(<row r="1048576"><c r="A1048576" t="inlineStr"><is><t>ن</t></is></c>)"
                                     R"(<c r="B1048576"/><c r="C1048576" t="inlineStr"><is><t>كتاب</t></is></c>)"
                                     R"(<c r="XFD1048576"><v>1</v></c></row>)"));
        file.close();
        const QList<ImportRows::Row> rows = ExcelService::readBookRows(path);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).rowNumber, 1048576);
        QCOMPARE(rows.at(0).values.value("bookName"), QVariant(QStringLiteral("كتاب")));
    }

    void unnumberedRowsFollowTheirPredecessor()
    {
        const QByteArray bytes = workbook(R"(<row r="7"><c><v>1</v></c></row><row><c/><c><v>2</v></c></row>)"
                                          R"(<row r="9"/>)");
        const Xlsx::Sheet sheet = Xlsx::readWorkbook(bytes).at(0);
        QCOMPARE(sheet.rows.size(), 2); // the row element without cells holds nothing
        QCOMPARE(sheet.row(8), (ImportRows::Cells{std::nullopt, QStringLiteral("2")}));
    }
};

PUBLISHING_TEST(HostileWorkbooksTest)
#include "hostile_workbooks_test.moc"
