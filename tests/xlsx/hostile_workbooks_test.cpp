// Workbooks that lie about their size: row and column numbers past the format's bounds,
// shared-string indexes past the table, and far rows and columns that must take no room.
// Each workbook is a few hundred bytes, zipped here from the XML of its sheet.
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_exception.h"
#include "services/xlsx/xlsx_reader.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <zip.h>

namespace {

// Workbooks are put together from hand-written XML, zipped, and given to Xlsx::readWorkbook; the
// tests then check either the cells that come back or the XlsxException that refuses the file.
// Small workbooks go through workbook() and the zipper here, while members that expand to many
// megabytes are described as Repeated and written in chunks. Refusals are mostly told apart by
// their Arabic sentence: one opening says the file is not a valid workbook, another that it is
// larger than can be imported. Tests of expansion also bound the zipped size and the reading time,
// since a late refusal would already have cost the memory.
QByteArray zipped(const QList<std::pair<QByteArray, QByteArray>> &members)
{
    // The directory and the archive in it are deleted when the function returns, so the bytes are
    // read into memory before that.
    QTemporaryDir dir;
    // minizip takes a narrow path, so the name is encoded for the file system here and decoded
    // again for QFile below.
    const QByteArray path = QFile::encodeName(dir.filePath("w.xlsx"));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip) return {};
    for (const auto &[name, data] : members) {
        // Zeroed, so the entry carries no date or attributes.
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, without which the file isn't a readable zip; it must
    // happen before the file is read back.
    zipClose(zip, nullptr);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A member written as its head, `unit` repeated `count` times, and its tail, without holding
// the whole text: the members below expand to hundreds of megabytes.
struct Repeated
{
    // The path of the member inside the archive.
    QByteArray name;
    QByteArray head;
    QByteArray unit;
    // With 0 the unit is left out and the member is just head and tail, which is how small members
    // are given to the same zipper.
    qint64 count = 0;
    QByteArray tail;
};

QByteArray zippedRepeated(const QList<Repeated> &members)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("w.xlsx"));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip) return {};
    for (const Repeated &m : members) {
        zip_fileinfo info{};
        // The final 1 reserves zip64 sizes in the member's header, which minizip requires once a
        // member reaches 4 GB.
        zipOpenNewFileInZip64(zip, m.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1);
        zipWriteInFileInZip(zip, m.head.constData(), unsigned(m.head.size()));
        // As many whole units as fit in 1 MiB. For "<si/>" that is 1048576 / 5 = 209715 units. The
        // inner qMax avoids dividing by zero when the unit is empty, and the outer one keeps at
        // least one unit per chunk when a unit is longer than 1 MiB, as the 10,000,000-character
        // cell is.
        const qint64 perChunk = qMax<qint64>(1, (1 << 20) / qMax<qsizetype>(1, m.unit.size()));
        // The smaller of the two numbers, so a short member doesn't build a full chunk. If count
        // is below perChunk the loop is skipped and the rest below writes everything.
        const QByteArray chunk = m.unit.repeated(qsizetype(qMin(perChunk, m.count)));
        qint64 left = m.count;
        while (left >= perChunk) {
            zipWriteInFileInZip(zip, chunk.constData(), unsigned(chunk.size()));
            left -= perChunk;
        }
        // Fewer than perChunk units are left. For 50,000,000 "<si/>" the loop writes 238 chunks
        // and 87,830 units remain.
        const QByteArray rest = m.unit.repeated(qsizetype(left));
        zipWriteInFileInZip(zip, rest.constData(), unsigned(rest.size()));
        zipWriteInFileInZip(zip, m.tail.constData(), unsigned(m.tail.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The r:id of the sheet is matched with the Id in relsXml, which leads to the sheet's member. The
// two constants have to agree on "rId1".
const QByteArray workbookXml =
    R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
    R"(<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray relsXml = R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";

// A workbook of one sheet named "S" whose <sheetData> holds `rows`.
QByteArray workbook(const QByteArray &rows, const QByteArray &sharedStrings = {})
{
    // The three members a read needs: the sheet list, the relation that resolves rId1, and the
    // sheet. The target is relative to xl/.
    QList<std::pair<QByteArray, QByteArray>> members{
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
         R"(<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"},
    };
    // The table is added only when strings are given, so a test can also refer to a shared string
    // in a workbook that has no table.
    if (!sharedStrings.isEmpty()) members.append({"xl/sharedStrings.xml", "<sst>" + sharedStrings + "</sst>"});
    return zipped(members);
}

// A valid first row, put before the rows under test so that a refusal comes from what follows it.
const QByteArray header = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>h</t></is></c></row>)";

} // namespace

// In the refusal tests, QFAIL directly after the read is reached only if the workbook is accepted.
// The catch names XlsxException, so another kind of exception doesn't count as a refusal.
class HostileWorkbooksTest : public QObject
{
    Q_OBJECT
private slots:
    void refused_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("sharedStrings");
        // The part of the Arabic sentence that shows which check refused the workbook: row number,
        // column or shared string.
        QTest::addColumn<QString>("message");
        const QString rowText = QStringLiteral("رقم الصف");
        const QString columnText = QStringLiteral("العمود");
        const QString stringText = QStringLiteral("نص غير موجود");
        // The largest 32-bit int: it still parses as an int, so the format's bound has to refuse
        // it.
        QTest::newRow("row 2,147,483,647")
            << header + R"(<row r="2147483647"><c r="A2147483647"><v>1</v></c></row>)" << QByteArray() << rowText;
        QTest::newRow("row 30,000,000") << header + R"(<row r="30000000"><c><v>1</v></c></row>)" << QByteArray()
                                        << rowText;
        // The last row is 1048576, or 2^20, so this is the smallest number refused.
        QTest::newRow("one row past the last")
            << header + R"(<row r="1048577"><c><v>1</v></c></row>)" << QByteArray() << rowText;
        // Too large for any 64-bit integer, so the check can't rely on first holding the whole
        // number.
        QTest::newRow("row past 64 bits")
            << header + R"(<row r="99999999999999999999999"><c><v>1</v></c></row>)" << QByteArray() << rowText;
        // Rows count from 1.
        QTest::newRow("row 0") << QByteArray(R"(<row r="0"><c><v>1</v></c></row>)") << QByteArray() << rowText;
        // A row without a number takes the one after its predecessor, here 1048577, so the bound
        // has to hold for derived numbers too.
        QTest::newRow("unnumbered row after the last")
            << QByteArray(R"(<row r="1048576"><c><v>1</v></c></row><row><c><v>2</v></c></row>)") << QByteArray()
            << rowText;
        // XFD is column 24 * 676 + 6 * 26 + 4 = 16384, the last one, so XFE is the first past it.
        QTest::newRow("column XFE") << QByteArray(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)") << QByteArray()
                                    << columnText;
        // Read as base 26, these letters pass 32 bits after the seventh, so the value must be
        // bounded while the letters are being read.
        QTest::newRow("column of many letters")
            << QByteArray(R"(<row r="1"><c r="ZZZZZZZZZZZZ1"><v>1</v></c></row>)") << QByteArray() << columnText;
        // Cells without a reference take the next column: 16384 of them reach XFD and one more is
        // refused. There is no reference to quote, so the message speaks of the number of columns.
        QTest::newRow("unnamed cells past XFD") << "<row r=\"1\">" + QByteArray("<c/>").repeated(16385) + "</row>"
                                                << QByteArray() << QStringLiteral("عدد الأعمدة");
        // The table holds one string, so 0 is its only valid index.
        QTest::newRow("shared string past the table")
            << header + R"(<row r="2"><c t="s"><v>1</v></c></row>)" << QByteArray("<si><t>a</t></si>") << stringText;
        // The low 32 bits of 2^40 are all zero. An index cut to 32 bits would become 0 and find
        // the string "a", so this row tells a full comparison from a narrowed one.
        QTest::newRow("shared string 2^40") << header + R"(<row r="2"><c t="s"><v>1099511627776</v></c></row>)"
                                            << QByteArray("<si><t>a</t></si>") << stringText;
        QTest::newRow("negative shared string")
            << header + R"(<row r="2"><c t="s"><v>-1</v></c></row>)" << QByteArray("<si><t>a</t></si>") << stringText;
        // Without a table even index 0 points at nothing.
        QTest::newRow("shared string without a table")
            << header + R"(<row r="2"><c t="s"><v>0</v></c></row>)" << QByteArray() << stringText;
    }
    void refused()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, sharedStrings);
        QFETCH(QString, message);
        const QByteArray bytes = workbook(rows, sharedStrings);
        // Holds for the row of 16385 cells too: its 65 KB of repeated "<c/>" shrink to almost
        // nothing.
        QVERIFY(bytes.size() < 2048);
        try {
            Xlsx::readWorkbook(bytes);
            QFAIL("the workbook was read");
        } catch (const Xlsx::XlsxException &e) {
            // An Arabic sentence the import shows as it is.
            QVERIFY2(e.displayText().startsWith(QStringLiteral("الملف ليس ملف إكسيل صالحاً: ")),
                     qPrintable(e.displayText()));
            QVERIFY2(e.displayText().contains(message), qPrintable(e.displayText()));
        }
    }

    // The last row and column the format allows are read, and the rows and columns left out
    // before them take no room.
    void farCellsWithinBounds()
    {
        // The later row is written first, so the read has to sort as well as skip the gaps.
        const QByteArray bytes = workbook(header
                                          + R"(<row r="1048576"><c r="XFD1048576"><v>7</v></c></row>)"
                                            R"(<row r="500000"><c r="C500000"><v>5</v></c></row>)");
        const QList<Xlsx::Sheet> sheets = Xlsx::readWorkbook(bytes);
        const Xlsx::Sheet &sheet = sheets.at(0);
        // Three rows are held, not 1048576: only rows present in the file take an entry.
        QCOMPARE(sheet.rows.size(), 3);
        QCOMPARE(sheet.lastRow(), 1048576);
        // A row out of order lands in its place.
        QCOMPARE(sheet.rows.at(1).number, 500000);
        QCOMPARE(sheet.rows.at(2).cells.size(), 1);
        // Columns count from 0 in a stored cell, so XFD is kMaxColumns - 1.
        QCOMPARE(sheet.rows.at(2).cells.at(0).column, Xlsx::kMaxColumns - 1);
        // row() turns the stored cells into a list with a place for every column up to the last
        // one filled: a cell in C gives A and B as nullopt, then the value.
        QCOMPARE(sheet.row(500000), (ImportRows::Cells{std::nullopt, std::nullopt, QStringLiteral("5")}));
        QCOMPARE(sheet.row(1048576, 4).size(), 0); // its only cell lies past the width asked for
        QCOMPARE(sheet.row(1048576).size(), Xlsx::kMaxColumns);
        QCOMPARE(sheet.row(1048576).constLast(), std::optional<QString>("7"));
        // Asking for a row inside a gap gives an empty list, not an error.
        QVERIFY(sheet.row(2).isEmpty());
    }

    // The import reads such a file row by row with the numbers the file gives.
    void importOfFarRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("books.xlsx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Column A and column C are filled, B is present but empty, and XFD holds a stray number,
        // so the import meets a row of full width.
        file.write(workbook(header
                            + R"(<row r="1048576"><c r="A1048576" t="inlineStr"><is><t>ن</t></is></c>)"
                              R"(<c r="B1048576"/><c r="C1048576" t="inlineStr"><is><t>كتاب</t></is></c>)"
                              R"(<c r="XFD1048576"><v>1</v></c></row>)"));
        // Closing flushes the bytes to disk before the import opens the same path.
        file.close();
        const QList<ImportRows::Row> rows = ExcelService::readBookRows(path);
        // The header row is not returned as a book.
        QCOMPARE(rows.size(), 1);
        // The number is the row's place in the sheet, not its position among the rows read, which
        // would be 1.
        QCOMPARE(rows.at(0).rowNumber, 1048576);
        QCOMPARE(rows.at(0).values.value("bookName"), QVariant(QStringLiteral("كتاب")));
    }

    void unnumberedRowsFollowTheirPredecessor()
    {
        // The second row has no number and becomes row 8. Its empty first cell still takes column
        // A, so the 2 lands in B.
        const QByteArray bytes = workbook(R"(<row r="7"><c><v>1</v></c></row><row><c/><c><v>2</v></c></row>)"
                                          R"(<row r="9"/>)");
        const Xlsx::Sheet sheet = Xlsx::readWorkbook(bytes).at(0);
        QCOMPARE(sheet.rows.size(), 2); // the row element without cells holds nothing
        QCOMPARE(sheet.row(8), (ImportRows::Cells{std::nullopt, QStringLiteral("2")}));
    }

    // A refused row number is named whole, not cut at the digit where it passed the bound.
    void refusedRowNamedWhole()
    {
        try {
            Xlsx::readWorkbook(workbook(header + R"(<row r="2147483647"><c><v>1</v></c></row>)"));
            QFAIL("the workbook was read");
        } catch (const Xlsx::XlsxException &e) {
            // 2147483 is the first leading part of the number to pass 1048576. A message built
            // from the digits read so far would stop there, and the word after the number in the
            // expected text rules that out.
            QVERIFY2(e.displayText().contains(QStringLiteral("رقم الصف 2147483647 خارج")), qPrintable(e.displayText()));
        }
    }

    // Workbooks of a few hundred kilobytes that expand past anything an import holds: each is
    // refused in Arabic within seconds, before it takes the memory it asks for.
    void expansionRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("50,000,000 empty shared strings") << "strings" << QStringLiteral("نص مشترك");
        // 3,900 * 16,384 is 63,897,600 cells, in rows that each stay within the allowed width.
        QTest::newRow("3,900 rows of 16,384 empty cells") << "cells" << QStringLiteral("خلية");
        // 600 sheets of 2,000 cells make 1,200,000. One such sheet is well within the bound, so
        // cells have to be counted across the whole workbook.
        QTest::newRow("one sheet named 600 times") << "sheets" << QStringLiteral("خلية");
        QTest::newRow("40,000,000 characters of text") << "text" << QStringLiteral("حرف");
        // 45,000,000 times the 4 bytes of "<x/>" is 180 MB. These elements are neither rows nor
        // cells, so only a bound on the expanded bytes can stop them.
        QTest::newRow("three sheets of 180 MB each") << "expanded" << QStringLiteral("ميجابايت");
    }
    void expansionRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QList<Repeated> members{{"xl/_rels/workbook.xml.rels", relsXml, {}, 0, {}}};
        const QByteArray headerSheet = "<worksheet><sheetData>" + header + "</sheetData></worksheet>";
        // The sheets have different names but share rId1, so one small member is read once for
        // each name.
        auto sheets = [](int count) {
            QByteArray list;
            for (int i = 0; i < count; ++i)
                list += "<sheet name=\"S" + QByteArray::number(i) + "\" r:id=\"rId1\"/>";
            return R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
                   + list + "</sheets></workbook>";
        };
        // The sheet itself is harmless and refers to no shared string; the size of the table alone
        // has to cause the refusal.
        if (kind == u"strings") {
            members << Repeated{"xl/workbook.xml", workbookXml, {}, 0, {}}
                    << Repeated{"xl/worksheets/sheet1.xml", headerSheet, {}, 0, {}}
                    << Repeated{"xl/sharedStrings.xml", "<sst>", "<si/>", 50'000'000, "</sst>"};
        } else if (kind == u"cells") {
            members << Repeated{"xl/workbook.xml", workbookXml, {}, 0, {}}
                    << Repeated{"xl/worksheets/sheet1.xml", "<worksheet><sheetData>",
                                "<row>" + QByteArray("<c/>").repeated(16384) + "</row>", 3900,
                                "</sheetData></worksheet>"};
        } else if (kind == u"sheets") {
            members << Repeated{"xl/workbook.xml", sheets(600), {}, 0, {}}
                    << Repeated{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>", "<c/>", 2000,
                                "</row></sheetData></worksheet>"};
        } else if (kind == u"text") {
            members << Repeated{"xl/workbook.xml", workbookXml, {}, 0, {}}
                    << Repeated{"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>",
                                "<c t=\"inlineStr\"><is><t>" + QByteArray("a").repeated(10'000'000) + "</t></is></c>",
                                4, "</row></sheetData></worksheet>"};
        } else {
            members << Repeated{"xl/workbook.xml", sheets(3), {}, 0, {}}
                    << Repeated{"xl/worksheets/sheet1.xml", "<worksheet><sheetData>", "<x/>", 45'000'000,
                                "</sheetData></worksheet>"};
        }
        const QByteArray bytes = zippedRepeated(members);
        // The zipper returns nothing when it can't write or reopen the archive; that must not pass
        // for a refusal by the reader.
        QVERIFY(!bytes.isEmpty());
        QVERIFY2(bytes.size() < 1'000'000, qPrintable(QString::number(bytes.size())));
        // Started after zipping, so only the read is timed.
        QElapsedTimer clock;
        clock.start();
        try {
            Xlsx::readWorkbook(bytes);
            QFAIL("the workbook was read");
        } catch (const Xlsx::XlsxException &e) {
            QVERIFY2(e.displayText().startsWith(QStringLiteral("ملف الإكسيل أكبر مما يمكن استيراده: ")),
                     qPrintable(e.displayText()));
            QVERIFY2(e.displayText().contains(message), qPrintable(e.displayText()));
        }
        QVERIFY2(clock.elapsed() < 15'000, qPrintable(QString::number(clock.elapsed())));
    }

    // As many cells as an import holds are still read.
    void cellsUpToTheBoundRead()
    {
        // Each row has 16383 empty cells and one with a value, and there are kMaxCells / 16384
        // rows. The value in the last column makes the full width visible to the check on row 64.
        const QByteArray bytes =
            zippedRepeated({{"xl/workbook.xml", workbookXml, {}, 0, {}},
                            {"xl/_rels/workbook.xml.rels", relsXml, {}, 0, {}},
                            {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>",
                             "<row>" + QByteArray("<c/>").repeated(16383) + "<c><v>1</v></c></row>",
                             Xlsx::kMaxCells / 16384, "</sheetData></worksheet>"}});
        const QList<Xlsx::Sheet> sheets = Xlsx::readWorkbook(bytes);
        QCOMPARE(sheets.at(0).rows.size(), Xlsx::kMaxCells / 16384);
        QCOMPARE(sheets.at(0).row(64).constLast(), std::optional<QString>("1"));
    }

    // Rows given from both ends towards the middle (1, 400000, 2, 399999, ...: each one was
    // put in the middle of the rows before it, a quadratic read) are read in O(n log n), and a
    // row given twice keeps its cells in the file's order.
    void rowsInAnyOrder()
    {
        constexpr int count = 400'000;
        QByteArray rows;
        rows.reserve(count * 40);
        for (int i = 0; i < count; ++i) {
            // Even steps count up from 1 and odd steps count down from 400000. The last two steps
            // give 200000 and 200001, so every number appears exactly once.
            const int r = i % 2 == 0 ? 1 + i / 2 : count - i / 2;
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r) + "</v></c></row>";
        }
        // Row 7 comes a second time, after all the others; its C7 has to join the A7 given
        // earlier.
        rows += R"(<row r="7"><c r="C7"><v>x</v></c></row>)";
        const QByteArray bytes = workbook(rows);
        QElapsedTimer clock;
        clock.start();
        const Xlsx::Sheet sheet = Xlsx::readWorkbook(bytes).at(0);
#if defined(__SANITIZE_ADDRESS__)
        // A Debug build under the sanitizers reads several times slower; the quadratic read
        // took minutes even in a release build.
        constexpr qint64 limitMs = 40'000;
#else
        constexpr qint64 limitMs = 10'000;
#endif
        QVERIFY2(clock.elapsed() < limitMs, qPrintable(QString::number(clock.elapsed())));
        // The repeated row adds no entry of its own.
        QCOMPARE(sheet.rows.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(sheet.rows.at(i).number, i + 1);
        // A comes from the first row 7, C from the second, and B stays empty between them.
        QCOMPARE(sheet.row(7), (ImportRows::Cells{QStringLiteral("7"), std::nullopt, QStringLiteral("x")}));
        QCOMPARE(sheet.row(count), ImportRows::Cells{QString::number(count)});
    }

    // A huge cell, long or many sheet names: workbooks of a few hundred kilobytes refused as
    // they are read, before a text is held whole or converted.
    void longTextsAndManySheetsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        // The opening of the sentence: too large to import, or not a valid workbook. The message
        // then names the limit that was met.
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("message");
        const QString tooLarge = QStringLiteral("ملف الإكسيل أكبر مما يمكن استيراده: ");
        const QString notWorkbook = QStringLiteral("الملف ليس ملف إكسيل صالحاً: ");
        // The general bound on a cell's text stops this one while it is still being read, long
        // before all its digits are held.
        QTest::newRow("a number of 100,000,000 digits") << "digits" << tooLarge << QStringLiteral("32767 حرف");
        // 400 digits are within the bound on text but more than a number may have, so the file
        // counts as invalid rather than too large.
        QTest::newRow("a number of 400 digits") << "number" << notWorkbook << QStringLiteral("رقم");
        QTest::newRow("a text of 32,768 characters") << "text" << tooLarge << QStringLiteral("32767 حرف");
        // Forty runs of 1,000 characters make 40,000. No single run is too long, so the length has
        // to be added up over the whole string.
        QTest::newRow("a shared string of rich text runs past 32,767")
            << "shared" << tooLarge << QStringLiteral("32767 حرف");
        QTest::newRow("2,000 sheet names of 100,000 characters")
            << "names" << notWorkbook << QStringLiteral("اسم الورقة");
        // One more than the 31 characters a sheet name may have.
        QTest::newRow("a sheet name of 32 characters") << "name" << notWorkbook << QStringLiteral("اسم الورقة");
        QTest::newRow("2,000,000 sheets") << "sheets" << tooLarge << QStringLiteral("ورقة");
        QTest::newRow("2,000,000 relations") << "relations" << tooLarge << QStringLiteral("علاقة");
    }
    void longTextsAndManySheetsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, prefix);
        QFETCH(QString, message);
        const QByteArray workbookHead =
            R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
        const QByteArray workbookTail = "</sheets></workbook>";
        const QByteArray sheetHead = "<worksheet><sheetData><row>";
        const QByteArray sheetTail = "</row></sheetData></worksheet>";
        QList<Repeated> members{{"xl/_rels/workbook.xml.rels", relsXml, {}, 0, {}}};
        // Adds the usual workbook and a sheet of one row, leaving the caller to describe the cell.
        // It appends to members, which already holds the relations.
        const auto oneSheet = [&](const QByteArray &head, const QByteArray &unit, qint64 count,
                                  const QByteArray &tail) {
            members << Repeated{"xl/workbook.xml", workbookXml, {}, 0, {}}
                    << Repeated{"xl/worksheets/sheet1.xml", sheetHead + head, unit, count, tail + sheetTail};
        };
        if (kind == u"digits") {
            oneSheet("<c><v>", "1", 100'000'000, "</v></c>");
        } else if (kind == u"number") {
            oneSheet("<c><v>", "1", 400, "</v></c>");
        } else if (kind == u"text") {
            oneSheet(R"(<c t="inlineStr"><is><t>)", "a", 32'768, "</t></is></c>");
        } else if (kind == u"shared") {
            // The cell refers to string 0, the one long string of the table added next.
            oneSheet(R"(<c t="s"><v>0</v></c>)", {}, 0, {});
            members << Repeated{"xl/sharedStrings.xml", "<sst><si>", "<r><t>" + QByteArray(1000, 'a') + "</t></r>", 40,
                                "</si></sst>"};
        } else if (kind == u"names") {
            members << Repeated{"xl/workbook.xml", workbookHead,
                                "<sheet name=\"" + QByteArray(100'000, 'n') + "\" r:id=\"rId1\"/>", 2000, workbookTail}
                    << Repeated{"xl/worksheets/sheet1.xml", sheetHead, {}, 0, sheetTail};
        } else if (kind == u"name") {
            members << Repeated{"xl/workbook.xml",
                                workbookHead + "<sheet name=\"" + QByteArray(32, 'n') + "\" r:id=\"rId1\"/>",
                                {},
                                0,
                                workbookTail}
                    << Repeated{"xl/worksheets/sheet1.xml", sheetHead, {}, 0, sheetTail};
        } else if (kind == u"sheets") {
            members << Repeated{"xl/workbook.xml", workbookHead, R"(<sheet name="S" r:id="rId1"/>)", 2'000'000,
                                workbookTail}
                    << Repeated{"xl/worksheets/sheet1.xml", sheetHead, {}, 0, sheetTail};
        } else {
            // The list is replaced rather than extended, because the relations are what repeats
            // here and the archive would otherwise hold that member twice.
            members = {{"xl/workbook.xml", workbookXml, {}, 0, {}},
                       {"xl/_rels/workbook.xml.rels", "<Relationships>",
                        R"(<Relationship Id="rId1" Target="worksheets/sheet1.xml"/>)", 2'000'000, "</Relationships>"},
                       {"xl/worksheets/sheet1.xml", sheetHead, {}, 0, sheetTail}};
        }
        const QByteArray bytes = zippedRepeated(members);
        QVERIFY(!bytes.isEmpty());
        QVERIFY2(bytes.size() < 1'000'000, qPrintable(QString::number(bytes.size())));
        QElapsedTimer clock;
        clock.start();
        try {
            Xlsx::readWorkbook(bytes);
            QFAIL("the workbook was read");
        } catch (const Xlsx::XlsxException &e) {
            QVERIFY2(e.displayText().startsWith(prefix), qPrintable(e.displayText()));
            QVERIFY2(e.displayText().contains(message), qPrintable(e.displayText()));
        }
        QVERIFY2(clock.elapsed() < 15'000, qPrintable(QString::number(clock.elapsed())));
    }

    // Elements nested in one another past a few dozen levels are refused as they open, wherever
    // they are: the parser keeps every open element (a cell nesting a million of them, 8.5 KB
    // zipped, took hundreds of megabytes).
    void deepNestingRefused_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QByteArray>("sharedStrings");
        // Opened and closed in equal number, so the XML is well formed and depth is the only
        // reason to refuse it.
        const QByteArray open = QByteArray("<r>").repeated(100'000);
        const QByteArray close = QByteArray("</r>").repeated(100'000);
        QTest::newRow("in an inline string")
            << header + "<row r=\"2\"><c t=\"inlineStr\"><is>" + open + "<t>a</t>" + close + "</is></c></row>"
            << QByteArray();
        QTest::newRow("in a shared string") << header + R"(<row r="2"><c t="s"><v>0</v></c></row>)"
                                            << "<si>" + open + "<t>a</t>" + close + "</si>";
        QTest::newRow("in a cell") << header + "<row r=\"2\"><c>" + open + close + "<v>1</v></c></row>" << QByteArray();
        // These elements stand where no row or cell is open, so the depth has to be watched in
        // parts of the sheet that carry no data.
        QTest::newRow("between rows") << header + open + close << QByteArray();
        // No cell refers to the table, yet its nesting is still refused.
        QTest::newRow("in the shared strings' table") << header << "<si><t>a</t></si>" + open + close;
    }
    void deepNestingRefused()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, sharedStrings);
        const QByteArray bytes = workbook(rows, sharedStrings);
        // The tags are 700 KB of text before zipping, so the input stays tiny beside its depth.
        QVERIFY2(bytes.size() < 16 * 1024, qPrintable(QString::number(bytes.size())));
        QElapsedTimer clock;
        clock.start();
        try {
            Xlsx::readWorkbook(bytes);
            QFAIL("the workbook was read");
        } catch (const Xlsx::XlsxException &e) {
            // The whole sentence is compared, so the message has to quote the same kMaxDepth that
            // the reader enforces.
            QCOMPARE(e.displayText(), QStringLiteral("الملف ليس ملف إكسيل صالحاً: عناصره متداخلة في أكثر من %1 مستوى")
                                          .arg(Xlsx::kMaxDepth));
        }
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    }

    // Nested up to the bound, a workbook reads: the text at the bottom of the deepest cell.
    void nestingUpToTheBoundRead()
    {
        // <worksheet><sheetData><row><c><is> hold five levels, <t> one more.
        const int runs = Xlsx::kMaxDepth - 6;
        const QByteArray rows = "<row r=\"1\"><c t=\"inlineStr\"><is>" + QByteArray("<r>").repeated(runs)
                                + "<t>deep</t>" + QByteArray("</r>").repeated(runs) + "</is></c></row>";
        const QList<Xlsx::Sheet> sheets = Xlsx::readWorkbook(workbook(rows));
        QCOMPARE(sheets.at(0).row(1), ImportRows::Cells{std::optional<QString>("deep")});
        // One more level puts <t> at kMaxDepth + 1, which pins the bound from the other side.
        const QByteArray deeper = "<row r=\"1\"><c t=\"inlineStr\"><is>" + QByteArray("<r>").repeated(runs + 1)
                                  + "<t>deep</t>" + QByteArray("</r>").repeated(runs + 1) + "</is></c></row>";
        QVERIFY_THROWS_EXCEPTION(Xlsx::XlsxException, Xlsx::readWorkbook(workbook(deeper)));
    }

    // What the format allows is read: a text of 32,767 characters (in shared strings and inline,
    // its characters written as references too), a name of 31, the largest double written out
    // in full, and a thousand sheets.
    void longestTextsAndNamesRead()
    {
        const QString longest(Xlsx::kMaxCellText, QLatin1Char('a'));
        // Each reference is 7 bytes in the file but one character once read, so 229,369 bytes make
        // exactly the longest text. The bound has to count characters, not bytes.
        const QByteArray referenced = QByteArray("&#1575;").repeated(Xlsx::kMaxCellText);
        // 309 digits, a point and 20 decimals: 330 characters.
        const QByteArray largest = QByteArray::number(std::numeric_limits<double>::max(), 'f', 20);
        QVERIFY(largest.size() <= Xlsx::kMaxNumberText);
        const QByteArray rows = "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>" + referenced
                                + "</t></is></c><c><v>" + largest + "</v></c></row>";
        // The first sheet holds the texts, the others are empty.
        QByteArray sheets;
        // The names are 27 letters and a four-digit number from 1000 up, which makes them unique
        // and exactly 31 characters long. Sheet 0 uses rId1, and the others share the empty sheet
        // behind rId2.
        for (int i = 0; i < Xlsx::kMaxSheets; ++i)
            sheets += "<sheet name=\"" + QByteArray(Xlsx::kMaxSheetName - 4, 'n') + QByteArray::number(1000 + i)
                      + "\" r:id=\"rId" + (i == 0 ? "1" : "2") + "\"/>";
        const QByteArray bytes =
            zipped({{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets>)" + sheets + "</sheets></workbook>"},
                    {"xl/_rels/workbook.xml.rels",
                     R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>)"
                     R"(<Relationship Id="rId2" Target="worksheets/sheet2.xml"/></Relationships>)"},
                    {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"},
                    {"xl/worksheets/sheet2.xml", "<worksheet><sheetData/></worksheet>"},
                    {"xl/sharedStrings.xml", "<sst><si><t>" + longest.toLatin1() + "</t></si></sst>"}});
        const QList<Xlsx::Sheet> read = Xlsx::readWorkbook(bytes);
        QCOMPARE(read.size(), Xlsx::kMaxSheets);
        QCOMPARE(read.constLast().name.size(), Xlsx::kMaxSheetName);
        const ImportRows::Cells cells = read.at(0).row(1);
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells.at(0), std::optional<QString>(longest));
        // 0x0627 is 1575, the character the references stand for.
        QCOMPARE(cells.at(1), std::optional<QString>(QString(Xlsx::kMaxCellText, QChar(0x0627))));
        // The text kept for the number has to parse back to the same double, with no loss and no
        // overflow to infinity.
        QCOMPARE(cells.at(2)->toDouble(), std::numeric_limits<double>::max());
    }
};

PUBLISHING_TEST(HostileWorkbooksTest)
#include "hostile_workbooks_test.moc"
