#include "services/xlsx/xlsx_reader.h"

#include "services/xlsx/xlsx_exception.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QXmlStreamReader>
#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace Xlsx {
namespace {

const QString notAWorkbook = QStringLiteral("الملف ليس ملف إكسيل صالحاً");

[[noreturn]] void refuseSize(const QString &what)
{
    throw XlsxException(QStringLiteral("ملف الإكسيل أكبر مما يمكن استيراده: ") + what);
}

[[noreturn]] void refuseExpansion()
{
    refuseSize(QStringLiteral("حجم محتواه بعد فك الضغط يتجاوز %1 ميجابايت").arg(kMaxExpandedBytes / (1024 * 1024)));
}

[[noreturn]] void refuseLongText()
{
    refuseSize(QStringLiteral("أحد نصوصه أطول من %1 حرف").arg(kMaxCellText));
}

// Bytes between two '<' of a member: the parser hands a text or a tag over only once it
// is whole, so a longer run is refused as it streams in. A text of kMaxCellText characters
// fits with every one of them written as a character reference.
constexpr qint64 kMaxRunBytes = 10 * kMaxCellText + 4096;

// What the workbook read so far has taken, against what an import holds.
class Budget
{
public:
    void cell()
    {
        if (++m_cells > kMaxCells) refuseSize(QStringLiteral("يحتوي على أكثر من %1 خلية").arg(kMaxCells));
    }
    void text(qsizetype length)
    {
        m_text += length;
        if (m_text > kMaxTextLength) refuseSize(QStringLiteral("نصوص خلاياه أطول من %1 حرف").arg(kMaxTextLength));
    }

private:
    qint64 m_cells = 0;
    qint64 m_text = 0;
};

// Zip access goes through minizip, the library libxlsxwriter itself uses: a second copy of
// the zip functions in the process (as QuaZip bundles) would take over libxlsxwriter's calls.
// The archive is read from memory through minizip's I/O hooks.
struct MemoryFile
{
    const QByteArray *bytes = nullptr;
    ZPOS64_T pos = 0;
};

voidpf memOpen(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong memRead(voidpf, voidpf stream, void *buf, uLong size)
{
    auto *file = static_cast<MemoryFile *>(stream);
    const auto total = static_cast<ZPOS64_T>(file->bytes->size());
    const ZPOS64_T available = file->pos < total ? total - file->pos : 0;
    const uLong n = static_cast<uLong>(std::min<ZPOS64_T>(size, available));
    std::memcpy(buf, file->bytes->constData() + file->pos, n);
    file->pos += n;
    return n;
}

uLong memWrite(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T memTell(voidpf, voidpf stream)
{
    return static_cast<MemoryFile *>(stream)->pos;
}

long memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *file = static_cast<MemoryFile *>(stream);
    const auto total = static_cast<ZPOS64_T>(file->bytes->size());
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = total; break;
    default: return -1;
    }
    if (base + offset > total) return -1;
    file->pos = base + offset;
    return 0;
}

int memClose(voidpf, voidpf)
{
    return 0;
}

int memError(voidpf, voidpf)
{
    return 0;
}

// A member larger than this is not a spreadsheet anyone typed: refuse it instead of
// filling the memory.
constexpr ZPOS64_T kMaxMemberSize = 256ull * 1024 * 1024;

// A member unzipped while it is parsed, a block at a time, so that its whole text (and the
// parser's copy of it as UTF-16) is never held. A member that is damaged, longer than it
// claims or past the bounds ends the parse; finish() then says why.
class MemberStream : public QIODevice
{
public:
    MemberStream(unzFile zip, ZPOS64_T claimed, ZPOS64_T &expanded)
        : m_zip(zip), m_claimed(claimed), m_expanded(expanded)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~MemberStream() override
    {
        if (!m_closed) unzCloseCurrentFile(m_zip);
    }
    MemberStream(const MemberStream &) = delete;
    MemberStream &operator=(const MemberStream &) = delete;

    bool isSequential() const override { return true; }

    // Throws when the member could not be read whole and sound; call it once the parse ended.
    void finish()
    {
        const int closed = unzCloseCurrentFile(m_zip);
        m_closed = true;
        if (m_failure == Failure::TooLarge) refuseExpansion();
        if (m_failure == Failure::LongRun) refuseLongText();
        // A bad checksum shows when the member was read to its end.
        if (m_failure == Failure::Damaged || closed != UNZ_OK) throw XlsxException(notAWorkbook);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_failure != Failure::None) return -1;
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        if (n < 0) return fail(Failure::Damaged);
        m_read += ZPOS64_T(n);
        m_expanded += ZPOS64_T(n);
        if (m_read > m_claimed || m_read > kMaxMemberSize) return fail(Failure::Damaged);
        if (m_expanded > ZPOS64_T(kMaxExpandedBytes)) return fail(Failure::TooLarge);
        for (const char *at = data, *end = data + n; at < end;) {
            const auto *open = static_cast<const char *>(std::memchr(at, '<', size_t(end - at)));
            m_run += (open ? open : end) - at;
            if (m_run > kMaxRunBytes) return fail(Failure::LongRun);
            if (!open) break;
            m_run = 0;
            at = open + 1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class Failure { None, Damaged, TooLarge, LongRun };
    qint64 fail(Failure failure)
    {
        m_failure = failure;
        return -1;
    }
    unzFile m_zip;
    ZPOS64_T m_claimed;
    ZPOS64_T &m_expanded;
    ZPOS64_T m_read = 0;
    qint64 m_run = 0; // bytes since the last '<'
    Failure m_failure = Failure::None;
    bool m_closed = false;
};

class Archive
{
public:
    explicit Archive(const QByteArray &bytes) : m_bytes(bytes)
    {
        m_file.bytes = &m_bytes;
        zlib_filefunc64_def io{};
        io.zopen64_file = memOpen;
        io.zread_file = memRead;
        io.zwrite_file = memWrite;
        io.ztell64_file = memTell;
        io.zseek64_file = memSeek;
        io.zclose_file = memClose;
        io.zerror_file = memError;
        io.opaque = &m_file;
        m_zip = unzOpen2_64("workbook", &io);
        if (!m_zip) throw XlsxException(notAWorkbook);
        for (int rc = unzGoToFirstFile(m_zip); rc == UNZ_OK; rc = unzGoToNextFile(m_zip)) {
            char name[1024];
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
                throw XlsxException(notAWorkbook);
            Member member;
            unzGetFilePos64(m_zip, &member.pos);
            member.size = info.uncompressed_size;
            m_members.insert(QString::fromUtf8(name).toLower(), member);
        }
    }
    ~Archive()
    {
        if (m_zip) unzClose(m_zip);
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    // The size the member claims once unzipped; 0 when there is no such member.
    ZPOS64_T claimedSize(QString name) const
    {
        if (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
        return m_members.value(name.toLower()).size;
    }

    // The member as a stream to parse; none when the archive has no such member. The members
    // read, together, are refused past kMaxExpandedBytes.
    std::unique_ptr<MemberStream> open(QString name)
    {
        const std::optional<ZPOS64_T> size = openCurrent(std::move(name));
        if (!size) return nullptr;
        return std::make_unique<MemberStream>(m_zip, *size, m_expanded);
    }

private:
    // Opens the member for reading; answers the size it claims, none when there is no such member.
    std::optional<ZPOS64_T> openCurrent(QString name)
    {
        if (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
        const auto found = m_members.constFind(name.toLower());
        if (found == m_members.constEnd()) return std::nullopt;
        unz64_file_pos pos = found.value().pos;
        unz_file_info64 info{};
        if (unzGoToFilePos64(m_zip, &pos) != UNZ_OK
            || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.uncompressed_size > kMaxMemberSize)
            throw XlsxException(notAWorkbook);
        if (m_expanded + info.uncompressed_size > ZPOS64_T(kMaxExpandedBytes)) refuseExpansion();
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) throw XlsxException(notAWorkbook);
        return info.uncompressed_size;
    }

    struct Member
    {
        unz64_file_pos pos{};
        ZPOS64_T size = 0;
    };
    QByteArray m_bytes;
    MemoryFile m_file;
    unzFile m_zip = nullptr;
    QHash<QString, Member> m_members; // lower-cased name -> place in the archive
    ZPOS64_T m_expanded = 0; // bytes of the members read so far
};

// The parser of a member, refusing elements nested past kMaxDepth as they open: it keeps
// every open element, and a cell nesting a million of them (8 KB zipped) took 150 MB more.
// Its readNext() hides the parser's own, so that every step of every reader is counted.
class XmlReader : public QXmlStreamReader
{
public:
    explicit XmlReader(QIODevice *device) : QXmlStreamReader(device) {}

    TokenType readNext()
    {
        const TokenType token = QXmlStreamReader::readNext();
        if (token == StartElement && ++m_depth > kMaxDepth)
            throw XlsxException(notAWorkbook + QStringLiteral(": عناصره متداخلة في أكثر من %1 مستوى").arg(kMaxDepth));
        if (token == EndElement) --m_depth;
        return token;
    }

private:
    int m_depth = 0;
};

void failOnXmlError(const QXmlStreamReader &xml)
{
    if (xml.hasError()) throw XlsxException(notAWorkbook + QStringLiteral(": ") + xml.errorString());
}

// The character data of the current element up to its end, appended to `text`, as
// QXmlStreamReader::readElementText gives it, without a new string per element. Counted
// against `budget` (when given) as it arrives; a text past kMaxCellText is refused.
void appendText(XmlReader &xml, QString &text, Budget *budget)
{
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: {
            const QStringView piece = xml.text();
            if (text.size() + piece.size() > kMaxCellText) refuseLongText();
            if (budget) budget->text(piece.size());
            text.append(piece);
            break;
        }
        case QXmlStreamReader::EndElement: return;
        case QXmlStreamReader::StartElement: xml.raiseError(QStringLiteral("Expected character data.")); return;
        default: break;
        }
    }
}

// The same into `text` emptied first.
void readText(XmlReader &xml, QString &text, Budget *budget)
{
    text.resize(0);
    appendText(xml, text, budget);
}

// The text of an <si> or <is> element (`end`): its <t> texts, the runs of rich text joined,
// the phonetic hints (<rPh>) left out; counted against `budget` as it arrives.
QString stringItem(XmlReader &xml, QLatin1String end, Budget &budget)
{
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                appendText(xml, text, &budget);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

QStringList sharedStrings(MemberStream &member, Budget &budget)
{
    QStringList strings;
    XmlReader xml(&member);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("si")) {
            if (strings.size() >= kMaxSharedStrings)
                refuseSize(QStringLiteral("يحتوي على أكثر من %1 نص مشترك").arg(kMaxSharedStrings));
            strings.append(stringItem(xml, QLatin1String("si"), budget));
        } else if (xml.name() == QLatin1String("sst")) {
            // A hint only: a wrong count costs a reallocation, nothing more.
            bool ok = false;
            const int count = xml.attributes().value(QLatin1String("uniqueCount")).toInt(&ok);
            if (ok && count > 0) strings.reserve(std::min(count, 1 << 16));
        }
    }
    member.finish();
    failOnXmlError(xml);
    return strings;
}

// Digits a double holds exactly and QString::number writes back unchanged: an optional minus,
// then "0" or up to 15 digits without a leading zero.
// "-0" is not one: it reads as zero.
bool isPlainWholeNumber(QStringView text)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative) text = text.mid(1);
    if (text.isEmpty() || text.size() > 15 || (text.size() > 1 && text.front() == QLatin1Char('0'))) return false;
    if (negative && text == QLatin1String("0")) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString numberText(QStringView raw)
{
    // Checked before converting: a longer text is no number a double holds, and converting it
    // takes time in its length.
    if (raw.size() > kMaxNumberText)
        throw XlsxException(notAWorkbook + QStringLiteral(": رقم في إحدى الخلايا أطول من %1 حرفاً").arg(kMaxNumberText));
    // Most numeric cells are whole numbers written plainly: kept as they are, without the
    // round trip through a double.
    if (isPlainWholeNumber(raw)) return raw.toString();
    bool ok = false;
    const double value = raw.trimmed().toDouble(&ok);
    if (!ok) return raw.toString();
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

enum class CellType { Number, Shared, Boolean, Text };

// The cell's "t" attribute; a missing or unknown type reads as a number, as before.
CellType cellType(QStringView type)
{
    if (type == QLatin1String("s")) return CellType::Shared;
    if (type == QLatin1String("b")) return CellType::Boolean;
    if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("inlineStr"))
        return CellType::Text;
    return CellType::Number;
}

// The sheets named in the workbook, in its order, each with the member holding its cells.
// Both are streamed and bounded as they arrive: the sheets by kMaxSheets and their names by
// kMaxSheetName, the relations by what so many sheets and the parts beside them need.
QList<std::pair<QString, QString>> sheetList(Archive &archive)
{
    QList<std::pair<QString, QString>> named; // name, relation id
    {
        const auto workbook = archive.open(QStringLiteral("xl/workbook.xml"));
        if (!workbook) throw XlsxException(notAWorkbook);
        XmlReader xml(workbook.get());
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("sheet")) continue;
            if (named.size() >= kMaxSheets) refuseSize(QStringLiteral("يحتوي على أكثر من %1 ورقة").arg(kMaxSheets));
            const auto a = xml.attributes();
            const QStringView name = a.value(QLatin1String("name"));
            if (name.size() > kMaxSheetName)
                throw XlsxException(notAWorkbook
                                    + QStringLiteral(": اسم الورقة \"%1%2\" أطول من %3 حرفاً")
                                          .arg(name.left(kMaxSheetName).toString(), QString(QChar(0x2026)))
                                          .arg(kMaxSheetName));
            QString id;
            for (const auto &attribute : a)
                if (attribute.name() == QLatin1String("id")) id = attribute.value().toString(); // r:id
            named.append({name.toString(), id});
        }
        workbook->finish();
        failOnXmlError(xml);
    }

    constexpr int kMaxRelations = 4 * kMaxSheets;
    QHash<QString, QString> targets;
    for (const auto &sheet : std::as_const(named))
        targets.insert(sheet.second, QString());
    {
        const auto rels = archive.open(QStringLiteral("xl/_rels/workbook.xml.rels"));
        if (!rels) throw XlsxException(notAWorkbook);
        XmlReader xml(rels.get());
        int relations = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
                continue;
            if (++relations > kMaxRelations)
                refuseSize(QStringLiteral("يحتوي على أكثر من %1 علاقة بين أجزائه").arg(kMaxRelations));
            const auto a = xml.attributes();
            const auto wanted = targets.find(a.value(QLatin1String("Id")).toString());
            if (wanted != targets.end()) *wanted = a.value(QLatin1String("Target")).toString();
        }
        rels->finish();
        failOnXmlError(xml);
    }

    QList<std::pair<QString, QString>> sheets;
    for (const auto &[name, id] : std::as_const(named)) {
        const QString target = targets.value(id);
        if (target.isEmpty()) continue;
        const QString member = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        sheets.append({name, member});
    }
    return sheets;
}

// `number` is the row's number as the file writes it, named whole (up to a length a message
// can hold).
[[noreturn]] void refuseRow(QStringView number)
{
    constexpr qsizetype kShown = 24;
    const QString shown = number.size() > kShown ? number.left(kShown).toString() + QChar(0x2026) : number.toString();
    throw XlsxException(notAWorkbook
                        + QStringLiteral(": رقم الصف %1 خارج الحدود المسموح بها (1 إلى %2)").arg(shown).arg(kMaxRows));
}

// The row a <row> element names: none without a number; a number past the format's last
// row is refused.
std::optional<int> rowNumber(QStringView digits)
{
    if (digits.isEmpty()) return std::nullopt;
    qint64 number = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // Past the bound the digits are only checked: the message names the number as written.
        if (number <= kMaxRows) number = number * 10 + (c.unicode() - '0');
    }
    if (number < 1 || number > kMaxRows) refuseRow(digits);
    return int(number);
}

// Rows given in another order than rising (or one number given twice) are put in order once
// the sheet is read, in O(n log n); a number given twice keeps its cells in the file's order.
void putInOrder(QList<Row> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.number < b.number; });
    qsizetype kept = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (kept > 0 && rows[kept - 1].number == rows[i].number)
            rows[kept - 1].cells.append(std::move(rows[i].cells));
        else if (kept != i)
            rows[kept++] = std::move(rows[i]);
        else
            ++kept;
    }
    rows.resize(kept);
}

// Where the read of a sheet stands.
struct SheetPlace
{
    bool inRow = false; // a <row> has been seen
    int rowNumberNow = 0; // the number of the last <row>
    bool rowTaken = false; // that row is the last of the rows read (it holds a cell)
    bool rising = true; // the rows held come in rising order
    int columnCursor = 0;
};

// A <row>: its number, or the one after the last row's when it gives none.
void startSheetRow(XmlReader &xml, SheetPlace &place)
{
    const int previous = place.rowNumberNow;
    const std::optional<int> r = rowNumber(xml.attributes().value(QLatin1String("r")).trimmed());
    if (!r && previous >= kMaxRows) refuseRow(QString::number(qint64(previous) + 1));
    place.rowNumberNow = r.value_or(previous + 1);
    place.inRow = true;
    // A row without cells takes no room: it is added with its first cell.
    place.rowTaken = false;
    place.columnCursor = 0;
}

// The row a cell of the current row goes into, added with the row's first cell.
Row &sheetRowOfCell(QList<Row> &rows, SheetPlace &place)
{
    if (!place.rowTaken) {
        // Rows come in rising order in files we know; another order is put right at the end.
        if (!rows.isEmpty() && rows.constLast().number >= place.rowNumberNow) place.rising = false;
        rows.append(Row{place.rowNumberNow, {}});
        place.rowTaken = true;
    }
    return rows.last();
}

// A cell's column: its reference's, else the one after the row's last cell. Letters past
// the format's last column, or a column past kMaxColumns, are refused.
int sheetCellColumn(QStringView reference, int columnCursor, int rowNumber)
{
    int column = columnIndex(reference);
    if (column < 0) {
        qsizetype letters = 0;
        while (letters < reference.size() && reference.at(letters).unicode() < 128 && reference.at(letters).isLetter())
            ++letters;
        if (letters > 0)
            throw XlsxException(notAWorkbook
                                + QStringLiteral(": العمود %1 خارج الحدود المسموح بها (A إلى XFD)")
                                      .arg(reference.left(letters).left(12).toString()));
        column = columnCursor;
    }
    if (column >= kMaxColumns)
        throw XlsxException(notAWorkbook
                            + QStringLiteral(": عدد الأعمدة في الصف %1 يتجاوز %2").arg(rowNumber).arg(kMaxColumns));
    return column;
}

// The shared text a cell's index names; an index the file has no text for is refused.
QString sheetSharedText(const QString &raw, const QStringList &strings)
{
    bool ok = false;
    const qint64 index = QStringView(raw).trimmed().toLongLong(&ok);
    if (!ok || index < 0 || index >= strings.size())
        throw XlsxException(
            notAWorkbook
            + QStringLiteral(": الخلية تشير إلى نص غير موجود في الملف (%1)").arg(QStringView(raw).left(20).toString()));
    return strings.at(index);
}

// A cell's value, read to the cell's end from its <v> or its <is>; none when it has neither.
// `raw` is the buffer each <v> is read into.
std::optional<QString> sheetCellValue(XmlReader &xml, CellType type, const QStringList &strings, Budget &budget,
                                      QString &raw)
{
    std::optional<QString> value;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("c")) break;
        if (token != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("v")) {
            // Texts and numbers count as they arrive; an index or a flag is no text.
            const bool counted = type == CellType::Text || type == CellType::Number;
            readText(xml, raw, counted ? &budget : nullptr);
            switch (type) {
            case CellType::Shared: value = sheetSharedText(raw, strings); break;
            case CellType::Boolean:
                value =
                    QStringView(raw).trimmed() == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
                break;
            case CellType::Text: value = raw; break;
            case CellType::Number: value = numberText(raw); break;
            }
        } else if (xml.name() == QLatin1String("is")) {
            value = stringItem(xml, QLatin1String("is"), budget);
        }
    }
    return value;
}

// A <c> of the current row, read to its end into that row.
void readSheetCell(XmlReader &xml, QList<Row> &rows, SheetPlace &place, const QStringList &strings, Budget &budget,
                   QString &raw)
{
    budget.cell();
    Row &current = sheetRowOfCell(rows, place);
    const QXmlStreamAttributes a = xml.attributes();
    const int column = sheetCellColumn(a.value(QLatin1String("r")), place.columnCursor, current.number);
    place.columnCursor = column + 1;
    const CellType type = cellType(a.value(QLatin1String("t")));
    std::optional<QString> value = sheetCellValue(xml, type, strings, budget, raw);
    current.cells.append(Cell{column, std::move(value)});
}

QList<Row> sheetRows(MemberStream &member, const QStringList &strings, Budget &budget)
{
    QList<Row> rows;
    XmlReader xml(&member);
    SheetPlace place;
    QString raw; // the text of each <v>, one buffer for the whole sheet
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("row"))
            startSheetRow(xml, place);
        else if (xml.name() == QLatin1String("c") && place.inRow)
            readSheetCell(xml, rows, place, strings, budget, raw);
    }
    member.finish();
    failOnXmlError(xml);
    if (!place.rising) putInOrder(rows);
    return rows;
}

} // namespace

int columnIndex(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const QChar c = reference.at(i).toUpper();
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) break;
        column = column * 26 + (c.unicode() - 'A' + 1);
        if (column > 16384) return -1;
    }
    return i == 0 ? -1 : column - 1;
}

ImportRows::Cells Row::grid(int width) const
{
    int columns = 0;
    for (const Cell &cell : cells)
        if (cell.column < width) columns = std::max(columns, cell.column + 1);
    ImportRows::Cells result(columns);
    // A column given twice keeps its later cell, as when the grid was filled in order.
    for (const Cell &cell : cells)
        if (cell.column < columns && cell.value) result[cell.column] = cell.value;
    return result;
}

ImportRows::Cells Sheet::row(int number, int width) const
{
    const auto place =
        std::lower_bound(rows.cbegin(), rows.cend(), number, [](const Row &row, int n) { return row.number < n; });
    if (place == rows.cend() || place->number != number) return {};
    return place->grid(width);
}

QList<Sheet> readWorkbook(const QByteArray &bytes)
{
    Archive archive(bytes);
    const auto list = sheetList(archive);
    if (list.isEmpty()) throw XlsxException(QStringLiteral("ملف الإكسيل لا يحتوي على أي ورقة"));

    // What the members about to be read claim, a sheet named twice counted twice, is checked
    // before any is unzipped; a member longer than it claims is refused as it is read.
    const QString sharedMember = QStringLiteral("xl/sharedStrings.xml");
    qint64 claimed = qint64(qMin<ZPOS64_T>(archive.claimedSize(sharedMember), kMaxMemberSize + 1));
    for (const auto &sheet : list) {
        claimed += qint64(qMin<ZPOS64_T>(archive.claimedSize(sheet.second), kMaxMemberSize + 1));
        if (claimed > kMaxExpandedBytes) refuseExpansion();
    }

    Budget budget;
    QStringList strings;
    if (const auto shared = archive.open(sharedMember)) strings = sharedStrings(*shared, budget);

    QList<Sheet> sheets;
    for (const auto &[name, member] : list) {
        const auto data = archive.open(member);
        if (!data) throw XlsxException(notAWorkbook + QStringLiteral(": ") + member);
        sheets.append(Sheet{name, sheetRows(*data, strings, budget)});
    }
    return sheets;
}

QList<Sheet> readWorkbookFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxException(QStringLiteral("تعذر قراءة الملف: ") + path + QStringLiteral(" (") + file.errorString()
                            + QLatin1Char(')'));
    return readWorkbook(file.readAll());
}

} // namespace Xlsx
