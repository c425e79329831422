#pragma once
// The document fonts: Cairo regular and bold, registered from the copies shipped with the
// application and embedded (as subsets) in every PDF that draws with them.
#include <QFont>
#include <QString>

class QPaintDevice;

namespace Pdf {

class Font
{
public:
    Font() = default;
    Font(QString family, bool bold) : m_family(std::move(family)), m_bold(bold) {}

    const QString &family() const { return m_family; }
    bool isBold() const { return m_bold; }
    bool isNull() const { return m_family.isEmpty(); }
    // The font at a size in points, set up for exact (unhinted) PDF metrics.
    QFont toQFont(double pointSize) const;

    bool operator==(const Font &) const = default;

private:
    QString m_family;
    bool m_bold = false;
};

// The font source: the Cairo files compiled in as resources. Throws PdfFontException when
// a file cannot be read or is not a usable font.
class FontSource
{
public:
    FontSource() = delete;
    static Font regular();
    static Font bold();
};

// The device every text is measured and drawn for: 72 dots per inch, so that one unit is
// one PDF point. Layout and painting must agree on it.
QPaintDevice *measureDevice();

} // namespace Pdf
