/*
 * Registers the Cairo font files with Qt on first use, turns their family names into QFonts and
 * supplies the shared device text is measured on. Regular and bold both go through one cached
 * lookup, so a Font carries just a family name and a bold flag.
 */
#include "services/pdf/pdf_font.h"

#include "services/pdf/pdf_exception.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QHash>
#include <QPdfWriter>

namespace Pdf {

namespace {
constexpr int pointDpi = 72;

// Registers a font file once per run and answers its family.
QString registeredFamily(const QString &path)
{
    // Filled only after success, so a path that failed throws and is tried again on the next call.
    static QHash<QString, QString> families;
    if (const auto it = families.constFind(path); it != families.constEnd()) return *it;
    const int id = QFontDatabase::addApplicationFont(path);
    // Qt answers -1 for a file it cannot load; the empty list sends that case and a file without
    // families to the same throw.
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty()) throw PdfFontException(QStringLiteral("تعذر تحميل الخط: ") + path);
    families.insert(path, names.first());
    return names.first();
}
}

QFont Font::toQFont(double pointSize) const
{
    QFont font(m_family);
    font.setPointSizeF(pointSize);
    font.setWeight(m_bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

Font FontSource::regular()
{
    return Font(registeredFamily(QStringLiteral(":/assets/fonts/Cairo-Regular.ttf")), false);
}

Font FontSource::bold()
{
    return Font(registeredFamily(QStringLiteral(":/assets/fonts/Cairo-Bold.ttf")), true);
}

QPaintDevice *measureDevice()
{
    // Static because the writer keeps a pointer to this buffer as long as it lives.
    static QBuffer sink;
    static QPdfWriter *device = [] {
        auto *writer = new QPdfWriter(&sink);
        writer->setResolution(pointDpi);
        return writer;
    }();
    return device;
}

} // namespace Pdf
