#include "services/xlsx/xlsx_reader.h"

#include "services/xlsx/xlsx_exception.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <optional>

namespace Xlsx {
namespace {

const QString notAWorkbook = QStringLiteral("الملف ليس ملف إكسيل صالحاً");

class Archive
{
public:
    explicit Archive(const QByteArray &bytes) : m_bytes(bytes), m_buffer(&m_bytes), m_zip(&m_buffer)
    {
        if (!m_zip.open(QuaZip::mdUnzip)) throw XlsxException(notAWorkbook);
        const QStringList names = m_zip.getFileNameList();
        for (const QString &name : names) m_names.insert(name.toLower(), name);
    }

    // The member's bytes; none when the archive has no such member.
    std::optional<QByteArray> read(QString name)
    {
        if (name.startsWith(QLatin1Char('/'))) name.remove(0, 1);
        const auto found = m_names.constFind(name.toLower());
        if (found == m_names.constEnd() || !m_zip.setCurrentFile(found.value())) return std::nullopt;
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly)) throw XlsxException(notAWorkbook);
        QByteArray data = file.readAll();
        file.close();
        if (file.getZipError() != UNZ_OK) throw XlsxException(notAWorkbook);
        return data;
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_zip;
    QHash<QString, QString> m_names; // lower-cased -> as stored
};

void failOnXmlError(const QXmlStreamReader &xml)
{
    if (xml.hasError()) throw XlsxException(notAWorkbook + QStringLiteral(": ") + xml.errorString());
}

// The text of an <si> or <is> element: its <t> texts, the runs of rich text joined, the
// phonetic hints (<rPh>) left out.
QString stringItem(QXmlStreamReader &xml)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh")) ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh")) --phonetic;
            else if (xml.name() == end) break;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray &data)
{
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.append(stringItem(xml));
    }
    failOnXmlError(xml);
    return strings;
}

QString numberText(const QString &raw)
{
    bool ok = false;
    const double value = raw.trimmed().toDouble(&ok);
    if (!ok) return raw;
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The sheets named in the workbook, in its order, each with the member holding its cells.
QList<std::pair<QString, QString>> sheetList(Archive &archive)
{
    const auto workbook = archive.read(QStringLiteral("xl/workbook.xml"));
    const auto rels = archive.read(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!workbook || !rels) throw XlsxException(notAWorkbook);

    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(*rels);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
                const auto a = xml.attributes();
                targets.insert(a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Target")).toString());
            }
        }
        failOnXmlError(xml);
    }

    QList<std::pair<QString, QString>> sheets;
    QXmlStreamReader xml(*workbook);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("sheet")) continue;
        const auto a = xml.attributes();
        QString id;
        for (const auto &attribute : a)
            if (attribute.name() == QLatin1String("id")) id = attribute.value().toString(); // r:id
        const QString target = targets.value(id);
        if (target.isEmpty()) continue;
        const QString member = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        sheets.append({a.value(QLatin1String("name")).toString(), member});
    }
    failOnXmlError(xml);
    return sheets;
}

QList<ImportRows::Cells> sheetRows(const QByteArray &data, const QStringList &strings)
{
    QList<ImportRows::Cells> rows;
    QXmlStreamReader xml(data);
    int rowIndex = -1;
    ImportRows::Cells *current = nullptr;
    int columnCursor = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            rowIndex = ok && r > 0 ? r - 1 : rowIndex + 1;
            while (rows.size() <= rowIndex) rows.append(ImportRows::Cells());
            current = &rows[rowIndex];
            columnCursor = 0;
        } else if (xml.name() == QLatin1String("c") && current) {
            const auto a = xml.attributes();
            int column = columnIndex(a.value(QLatin1String("r")));
            if (column < 0) column = columnCursor;
            columnCursor = column + 1;
            const QString type = a.value(QLatin1String("t")).toString();

            std::optional<QString> value;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c")) break;
                if (!xml.isStartElement()) continue;
                if (xml.name() == QLatin1String("v")) {
                    const QString raw = xml.readElementText();
                    if (type == QLatin1String("s")) {
                        bool ok = false;
                        const int index = raw.toInt(&ok);
                        if (ok && index >= 0 && index < strings.size()) value = strings.at(index);
                    } else if (type == QLatin1String("b")) {
                        value = raw.trimmed() == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
                    } else if (type == QLatin1String("str") || type == QLatin1String("e") ||
                               type == QLatin1String("inlineStr")) {
                        value = raw;
                    } else {
                        value = numberText(raw);
                    }
                } else if (xml.name() == QLatin1String("is")) {
                    value = stringItem(xml);
                }
            }
            while (current->size() <= column) current->append(std::nullopt);
            if (value) (*current)[column] = value;
        }
    }
    failOnXmlError(xml);
    // Rows past the last one holding a cell are not part of the sheet.
    while (!rows.isEmpty() && rows.constLast().isEmpty()) rows.removeLast();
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

QList<Sheet> readWorkbook(const QByteArray &bytes)
{
    Archive archive(bytes);
    const auto list = sheetList(archive);
    if (list.isEmpty()) throw XlsxException(QStringLiteral("ملف الإكسيل لا يحتوي على أي ورقة"));

    QStringList strings;
    if (const auto shared = archive.read(QStringLiteral("xl/sharedStrings.xml"))) strings = sharedStrings(*shared);

    QList<Sheet> sheets;
    for (const auto &[name, member] : list) {
        const auto data = archive.read(member);
        if (!data) throw XlsxException(notAWorkbook + QStringLiteral(": ") + member);
        sheets.append(Sheet{name, sheetRows(*data, strings)});
    }
    return sheets;
}

QList<Sheet> readWorkbookFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxException(QStringLiteral("تعذر قراءة الملف: ") + path + QStringLiteral(" (") + file.errorString() +
                            QLatin1Char(')'));
    return readWorkbook(file.readAll());
}

} // namespace Xlsx
