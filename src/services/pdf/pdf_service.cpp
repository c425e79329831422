/*
 * Holds the pieces the report generators share: loading the two logos, building the report header
 * and the page footer, reading numbers from loosely typed values and writing today's date. The
 * header and footer are returned as element trees, still to be laid out and painted. Logos are
 * loaded beforehand and passed in as optionals, so both blocks can be built without one.
 */
#include "services/pdf/pdf_service.h"

#include "domain/clock.h"
#include "services/app_settings_helper.h"
#include "services/pdf/pdf_exception.h"

#include <QDate>

using namespace Pdf;

QCoro::Task<std::optional<QImage>> PdfService::loadLogoImage()
{
    const QByteArray bytes = AppSettingsHelper::getLogoBytes();
    // Empty bytes give no image, while undecodable ones throw, which reaches the caller when it
    // awaits the task.
    co_return decodeImage(bytes);
}

QCoro::Task<std::optional<QImage>> PdfService::loadAssetLogo()
{
    QImage image(QStringLiteral(":/assets/images/logo_1.png"));
    if (image.isNull()) co_return std::nullopt;
    co_return image;
}

QCoro::Task<ElementPtr> PdfService::buildPublishingReportHeader(const Font &bold, const QString &companyName,
                                                                const Font &regular, const std::optional<QImage> &logo,
                                                                const QString &subtitle, const QString &title)
{
    // The settings decide the size and weight of the company name alone; the title stays bold 16
    // pt.
    const int nameSize = AppSettingsHelper::getNameFontSize();
    const bool nameBold = AppSettingsHelper::getNameBold();
    const QString name = companyName.isEmpty() ? AppSettingsHelper::builtInCompanyName() : companyName;
    const TextStyle secondary{regular, 10, secondaryTextColor()};

    // Rows run right to left, so the name, listed first, lands on the right and the logo on the
    // left. Without a logo the 55 pt box still holds its place, and the name does not move.
    co_return column({
        row({text(name, {nameBold ? bold : regular, double(nameSize), Qt::black, TextAlign::Center}),
             image(logo, 55, 55)},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Start}),
        text(title, {bold, 16, Qt::black, TextAlign::Center}),
        vgap(6),
        row({text(QStringLiteral("تاريخ التقرير: ") + todayText(), secondary), text(subtitle, secondary)},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}),
        vgap(8),
        rule({.thickness = 2, .color = headerRuleColor(), .height = 16}),
        vgap(12),
    });
}

ElementPtr PdfService::buildFooter(const Context &context, const Font &regular,
                                   const std::optional<QImage> &productMark)
{
    const QString counter = QStringLiteral("صفحة %1 من %2").arg(context.pageNumber).arg(context.pagesCount);
    const TextStyle style{regular, 10, secondaryTextColor(), TextAlign::Center};
    ElementPtr content;
    // The optional can hold a null image, which has no proportions to scale by, so it counts as no
    // mark.
    if (productMark && !productMark->isNull())
        content = row({text(counter, style), imageOfHeight(productMark, 14)},
                      {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center});
    else
        content = row({text(counter, style)}, {.main = MainAlign::Center});
    // The margin keeps 10 pt clear above the footer's content.
    return box(content, {.margin = {.top = 10}});
}

double PdfService::num(const QJsonValue &value)
{
    // JSON integers count as doubles here too.
    return value.isDouble() ? value.toDouble() : 0;
}

double PdfService::num(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    // A JSON value wrapped in a variant is unwrapped and follows the JSON overload's rule.
    case QMetaType::QJsonValue: return num(value.toJsonValue());
    default: return 0;
    }
}

QString PdfService::todayText()
{
    const QDate today = Clock::today();
    // asprintf ignores the locale, so digits stay 0 to 9; month 3 prints as 03.
    return QString::asprintf("%04d/%02d/%02d", today.year(), today.month(), today.day());
}
