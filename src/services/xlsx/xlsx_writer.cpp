/*
 * Builds a workbook with libxlsxwriter in a temporary folder and hands back its bytes; a separate
 * function stores bytes under a free name in the user's downloads folder. The constructor opens
 * the workbook, addSheet chooses the sheet that later cells go to, and encode closes the workbook
 * and reads the file back. A cell written before the first addSheet throws. Styles become library
 * formats that are shared by the sheets of one workbook.
 */
#include "services/xlsx/xlsx_writer.h"

#include "platform/user_folders.h"
#include "services/xlsx/xlsx_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <vector>
#include <xlsxwriter.h>

namespace Xlsx {

struct Writer::Private
{
    // Removed with its contents when Private is destroyed. The body of ~Writer runs before that,
    // so the workbook is closed while its folder still exists.
    QTemporaryDir folder;
    QByteArray path;
    // Null once encode() has closed it, which keeps the destructor from closing it a second time.
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    // One format per distinct style. The formats belong to the workbook, so nothing here frees
    // them.
    std::vector<std::pair<CellStyle, lxw_format *>> formats;

    // Answers null for no style, which the library takes as its default format. Otherwise it looks
    // for an equal style by linear search and creates a format on a miss: 500 cells in two styles
    // make two formats, not 500.
    lxw_format *format(const std::optional<CellStyle> &style)
    {
        if (!style) return nullptr;
        for (const auto &[known, f] : formats)
            if (known == *style) return f;
        lxw_format *f = workbook_add_format(workbook);
        if (style->bold) format_set_bold(f);
        if (style->fill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // rgb() carries alpha in the top byte, while the library wants 0xRRGGBB: opaque red
            // 0xFFFF0000 becomes 0xFF0000.
            format_set_bg_color(f, lxw_color_t(style->fill->rgb() & RGB_MASK));
        }
        if (style->fontColor) format_set_font_color(f, lxw_color_t(style->fontColor->rgb() & RGB_MASK));
        if (style->centred) format_set_align(f, LXW_ALIGN_CENTER);
        formats.emplace_back(*style, f);
        return f;
    }

    void requireSheet() const
    {
        if (!sheet) throw XlsxException(QStringLiteral("لا توجد ورقة للكتابة فيها"));
    }
};

Writer::Writer() : d(std::make_unique<Private>())
{
    // If this constructor throws, ~Writer does not run, but d is already built and is destroyed,
    // taking the temporary folder with it.
    if (!d->folder.isValid())
        throw XlsxException(QStringLiteral("تعذر إنشاء مجلد مؤقت للملف: ") + d->folder.errorString());
    d->path = QFile::encodeName(d->folder.filePath(QStringLiteral("workbook.xlsx")));
    lxw_workbook_options options{};
    const QByteArray tmp = QFile::encodeName(d->folder.path());
    // The library's own temporary files go to the same folder as the workbook. The field is a
    // plain char pointer, hence the cast, and tmp must live until the call below has returned.
    options.tmpdir = const_cast<char *>(tmp.constData());
    d->workbook = workbook_new_opt(d->path.constData(), &options);
    if (!d->workbook) throw XlsxException(QStringLiteral("تعذر إنشاء ملف الإكسيل"));
}

Writer::~Writer()
{
    // A workbook that was never encoded still holds memory and temporary files.
    if (d->workbook) workbook_close(d->workbook);
}

void Writer::addSheet(const QString &name, bool rightToLeft)
{
    d->sheet = workbook_add_worksheet(d->workbook, name.toUtf8().constData());
    // The library answers null for a name it rejects, such as a duplicate. The current sheet is
    // then null, so cells throw until another addSheet succeeds.
    if (!d->sheet) throw XlsxException(QStringLiteral("اسم ورقة غير صالح: ") + name);
    if (rightToLeft) worksheet_right_to_left(d->sheet);
}

void Writer::text(int row, int column, const QString &value, const std::optional<CellStyle> &style)
{
    d->requireSheet();
    const QByteArray utf8 = value.toUtf8();
    worksheet_write_string(d->sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), d->format(style));
}

void Writer::number(int row, int column, double value, const std::optional<CellStyle> &style)
{
    d->requireSheet();
    worksheet_write_number(d->sheet, lxw_row_t(row), lxw_col_t(column), value, d->format(style));
}

// Works once: closing the workbook is what writes the file, so a second call finds no workbook and
// answers empty bytes.
QByteArray Writer::encode()
{
    if (!d->workbook) return {};
    const lxw_error error = workbook_close(d->workbook);
    // workbook_close frees the workbook even when it reports an error, so the pointer is cleared
    // before the error is looked at.
    d->workbook = nullptr;
    if (error != LXW_NO_ERROR) return {};
    QFile file(QFile::decodeName(d->path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString saveToDownloads(const QString &fileName, const QByteArray &bytes)
{
    const QString folder = UserFolders::downloads();
    if (folder.isEmpty()) throw XlsxException(QStringLiteral("لا يوجد مجلد التنزيلات أو المستندات"));
    if (!QDir().mkpath(folder)) throw XlsxException(QStringLiteral("تعذر إنشاء المجلد: ") + folder);

    // The name is our own, but keep it inside the folder whatever it holds.
    QString safeName = QFileInfo(fileName).fileName();
    // A name ending in a slash leaves an empty file name, and the dot names mean folders, so these
    // cases get a fixed name.
    if (safeName.isEmpty() || safeName == QLatin1String(".") || safeName == QLatin1String(".."))
        safeName = QStringLiteral("file.xlsx");
    const QFileInfo info(safeName);
    // Splits at the last dot, so "report.2024.xlsx" gives "report.2024" and ".xlsx", and its
    // second copy is "report.2024 (2).xlsx".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();

    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? safeName : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        const QString path = folder + QLatin1Char('/') + name;
        QFile file(path);
        // NewOnly: another writer cannot slip a file in between the test and the write.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A failed open with the path present means the name is taken, so the next number is
            // tried. With nothing there the failure is a real one, such as a denied write, and
            // other numbers would not help.
            if (QFileInfo::exists(path)) continue;
            throw XlsxException(QStringLiteral("تعذر كتابة الملف: ") + path + QStringLiteral(" (") + file.errorString()
                                + QLatin1Char(')'));
        }
        // QFile buffers its writes, so a full disk may show up only at the flush.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            // Read before close(), which resets the error. The partial file is then removed so
            // that it does not occupy the name.
            const QString reason = file.errorString();
            file.close();
            file.remove();
            throw XlsxException(QStringLiteral("تعذر كتابة الملف: ") + path + QStringLiteral(" (") + reason
                                + QLatin1Char(')'));
        }
        file.close();
        return path;
    }
    throw XlsxException(QStringLiteral("تعذر إيجاد اسم متاح للملف: ") + safeName);
}

} // namespace Xlsx
