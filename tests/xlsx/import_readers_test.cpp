// The five import readers on files written by another tool (tests/xlsx/fixtures, made by
// make_fixtures.py): shared, rich and inline strings, numbers stored as 10.0, sparse rows,
// a second sheet, rows the readers skip, and files that are no workbook.
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_exception.h"
#include "services/xlsx/xlsx_reader.h"
#include "support/await.h"
#include "support/test_registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::await;

namespace {
// PUBLISHING_SOURCE_DIR must expand to a string literal, because it is joined with the literal
// after it inside QStringLiteral. The name goes through QLatin1String, so fixture names have to
// stay within Latin-1.
QString fixture(const char *name)
{
    return QStringLiteral(PUBLISHING_SOURCE_DIR "/tests/xlsx/fixtures/") + QLatin1String(name);
}
}

// Qt Test runs each private slot as a test of its own. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per table row and picks up its values with
// QFETCH.
class ImportReadersTest : public QObject
{
    Q_OBJECT
private slots:
    void salesLinesOfBothSheets()
    {
        const QList<QVariantMap> rows = await(ExcelService::parseSalesItemsExcel(fixture("sales_items.xlsx")));
        QStringList names;
        QList<int> quantities;
        for (const QVariantMap &row : rows) {
            names << row.value("bookName").toString();
            // The type is checked apart from the value, because toInt() would also turn a text
            // "10" or a double 10.0 into 10 and hide a changed type.
            QCOMPARE(row.value("quantity").typeId(), QMetaType::Int);
            quantities << row.value("quantity").toInt();
        }
        // Rows with A empty or missing are skipped; the rich text's runs are joined without
        // its phonetic hint; the second sheet's rows follow after its own header row.
        QCOMPARE(names,
                 (QStringList{"كتاب أ", "كتاب ب", "كتاب ج", "كتاب د", "كتاب هـ", "كتاب و", "كتاب مقسوم", "كتاب ز"}));
        // Parallel to the names above: the seventh book has 2, and the eighth, from the second
        // sheet, has 5.
        QCOMPARE(quantities, (QList<int>{10, 3, 1, 1, 1, 1, 2, 5}));
    }

    void rowsKnowTheirSheetAndRow()
    {
        const QList<ImportRows::Row> rows = ExcelService::readSalesItemRows(fixture("sales_items.xlsx"));
        // QCOMPARE leaves the slot when it fails, so the fixed indexes below are only reached when
        // all eight rows are there.
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows.at(0).sheet, QStringLiteral("SalesItems"));
        // Row numbers count from 1 and include the header, so the first data row is 2.
        QCOMPARE(rows.at(0).rowNumber, 2);
        QCOMPARE(rows.at(6).rowNumber, 11); // after the skipped rows 8 and 10 and the absent 9
        QCOMPARE(rows.at(7).sheet, QStringLiteral("Second"));
        // Numbering starts again on each sheet: the eighth row overall is row 2 of its own sheet.
        QCOMPARE(rows.at(7).rowNumber, 2);
    }

    void books()
    {
        const QList<QVariantMap> rows = await(ExcelService::parseBookExcel(fixture("books.xlsx")));
        QCOMPARE(rows.size(), 3); // the row of two cells is skipped
        const QVariantMap &first = rows.at(0);
        QCOMPARE(first.value("bookName"), QVariant(QStringLiteral("كتاب 1")));
        // The year must come back as a QString. A variant holding the number 2024 would not
        // compare equal to it.
        QCOMPARE(first.value("publicationYear"), QVariant(QStringLiteral("2024")));
        QCOMPARE(first.value("price"), QVariant(150.0));
        QCOMPARE(first.value("cost"), QVariant(100.0)); // stored as 100.0
        QCOMPARE(first.value("quantity"), QVariant(10));
        QCOMPARE(first.value("isbn"), QVariant(QStringLiteral("978-1")));

        const QVariantMap &second = rows.at(1);
        // In Qt 6 isNull() is true for a variant without a value but false for one holding an
        // empty QString. This is what tells these fields, which read as none, from depositNumber
        // below, which reads as "".
        QVERIFY(second.value("publisherName").isNull());
        QVERIFY(second.value("categoryName").isNull());
        QVERIFY(second.value("authorName").isNull());
        // The separator makes the text no number at all, so the price falls back to 0.0 and not to
        // 1 or 1500.
        QCOMPARE(second.value("price"), QVariant(0.0)); // "1,500"
        QCOMPARE(second.value("depositNumber"), QVariant(QString()));
        QCOMPARE(second.value("quantity"), QVariant(0));

        const QVariantMap &third = rows.at(2); // only C and F: A and B are empty, not missing
        QVERIFY(third.value("publisherName").isNull());
        // F is the sixth cell, index 5. A row that starts at C must still keep its column
        // positions, or 99.5 would land in another field.
        QCOMPARE(third.value("price"), QVariant(99.5));
    }

    void clients()
    {
        const QList<QVariantMap> rows = await(ExcelService::parseClientExcel(fixture("clients.xlsx")));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("landline"), QVariant(QStringLiteral("23456789")));
        QCOMPARE(rows.at(0).value("isWhatsApp1"), QVariant(true));
        QCOMPARE(rows.at(0).value("isWhatsApp2"), QVariant(false));
        QCOMPARE(rows.at(1).value("isWhatsApp1"), QVariant(false)); // "نعم" and a blank
        // The two phone fields differ when empty: the second number reads as none, the first as
        // "".
        QVERIFY(rows.at(1).value("mobile2").isNull());
        QCOMPARE(rows.at(1).value("mobile1"), QVariant(QString()));
    }

    void accounts()
    {
        const QList<QVariantMap> rows = await(ExcelService::parseAccountsExcel(fixture("accounts.xlsx")));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).value("code"), QVariant(QStringLiteral("1101")));
        QCOMPARE(rows.at(0).value("name"), QVariant(QStringLiteral("الصندوق")));
        QCOMPARE(rows.at(0).value("parentCode"), QVariant(QString()));
        QCOMPARE(rows.at(1).value("code"), QVariant(QString())); // one blank, trimmed
        QCOMPARE(rows.at(2).value("type"), QVariant(QStringLiteral("الأصول")));
        QCOMPARE(rows.at(2).value("parentCode"), QVariant(QStringLiteral("2")));
    }

    void headerOnly()
    {
        // Row 1 counts as the header, so a sheet with nothing below it gives an empty list and no
        // exception.
        QVERIFY(await(ExcelService::parsePurchaseItemsExcel(fixture("header_only.xlsx"))).isEmpty());
        QVERIFY(await(ExcelService::parseSalesItemsExcel(fixture("header_only.xlsx"))).isEmpty());
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << QByteArray("name,quantity\nكتاب,3\n")
                                   << QStringLiteral("الملف ليس ملف إكسيل صالحاً");
        // A file of zero bytes must fail like any other non-workbook. Read as an empty list, it
        // would look the same as a header-only import.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("الملف ليس ملف إكسيل صالحاً");
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes QFile's buffer. Without it the reader could find a file still empty, and
        // both table rows would test the same case.
        file.close();
        // Caught by hand because the message is compared too, not only the exception's type.
        try {
            await(ExcelService::parseSalesItemsExcel(path));
            QFAIL("no failure");
        } catch (const Xlsx::XlsxException &e) {
            // Only the start has to match, so the reader may add details after it. The full
            // message is printed when the check fails.
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
    }

    void missingFile()
    {
        // The row reader is called without await, so the exception comes straight out of the call.
        QVERIFY_THROWS_EXCEPTION(Xlsx::XlsxException,
                                 ExcelService::readClientRows(QStringLiteral("/nonexistent/x.xlsx")));
    }

    // What a cell reads as, one cell per row of fixtures/cells.xlsx: a number in its shortest
    // decimal form whatever its notation, texts of formulas and errors as written, booleans
    // as "true"/"false", rich and inline strings joined.
    void cellTexts_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        // The 19-digit number ends in zeros because a double carries only about 17 significant
        // digits, while the 15-digit one comes back whole.
        const QStringList
            texts{"10",  "10",  "7", "12.5", "42",    "1000", "-3",   "0",     "123456789012345", "1234567890123456800",
                  "abc", "-12", "5", "0.1",  "A & B", "#N/A", "true", "false", "نص مقسوم",        "نص داخلي",
                  "0"};
        // These only name the table rows in the test output and are not compared. Both lists must
        // keep the same length and order, as the loop below takes its bound from texts and indexes
        // both.
        const QStringList written{"10",        "10.0", "007",   "12.50",     " 42 ",
                                  "1e3",       "-3",   "0",     "15 digits", "19 digits",
                                  "no number", "-012", "+5",    "0.1",       "formula text",
                                  "error",     "true", "false", "rich text", "inline string",
                                  "-0"};
        for (int i = 0; i < texts.size(); ++i)
            QTest::newRow(qPrintable(written.at(i))) << i << texts.at(i);
    }
    void cellTexts()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        const QList<Xlsx::Sheet> sheets = Xlsx::readWorkbookFile(fixture("cells.xlsx"));
        QCOMPARE(sheets.size(), 1);
        const Xlsx::Sheet &sheet = sheets.at(0);
        // The table counts from 0 and the sheet from 1, so the last entry, index 20, is read from
        // row 21. This fixture has no header row to skip.
        const ImportRows::Cells cells = sheet.row(row + 1);
        QCOMPARE(cells.size(), 1);
        // Compared as an optional, so a cell without a value cannot pass for a text.
        QCOMPARE(cells.at(0), std::optional<QString>(text));
    }

    void columnReferences()
    {
        QCOMPARE(Xlsx::columnIndex(u"A1"), 0);
        QCOMPARE(Xlsx::columnIndex(u"J7"), 9);
        // The letters count in base 26 with A as 1: AA is 1 * 26 + 1 = 27, the 27th column, so
        // index 26. A reference without letters gives -1.
        QCOMPARE(Xlsx::columnIndex(u"AA10"), 26);
        QCOMPARE(Xlsx::columnIndex(u"12"), -1);
    }
};

// The Q_OBJECT class is defined in this .cpp, so moc's output has to be included here, after the
// class, for its meta-object to be built.
PUBLISHING_TEST(ImportReadersTest)
#include "import_readers_test.moc"
