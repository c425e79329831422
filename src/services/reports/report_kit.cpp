/*
 * Supplies the reports with images, numbers and today's date, and runs a report's drawing on a
 * pool thread. The image loaders are coroutines without a `co_await`, so they read and decode on
 * the caller's thread.
 */
#include "services/reports/report_kit.h"

#include "domain/clock.h"
#include "services/app_settings_helper.h"
#include "services/pdf/pdf_exception.h"
#include "services/pdf/pdf_font.h"

#include <QCoroFuture>
#include <QDate>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace ReportKit {

std::optional<QImage> logoImage()
{
    return Pdf::decodeImage(AppSettingsHelper::getLogoBytes());
}

QCoro::Task<std::optional<QImage>> loadLogoImage()
{
    co_return logoImage();
}

std::optional<QImage> assetLogo()
{
    QImage image(QStringLiteral(":/assets/images/logo_1.png"));
    if (image.isNull()) return std::nullopt;
    return image;
}

QCoro::Task<std::optional<QImage>> loadAssetLogo()
{
    co_return assetLogo();
}

double num(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : 0;
}

double num(const QVariant &value)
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
    // A JSON value inside the variant goes to the other overload: a JSON 12.5 gives 12.5, a JSON
    // text "12.5" gives 0.
    case QMetaType::QJsonValue: return num(value.toJsonValue());
    default: return 0;
    }
}

QCoro::Task<QByteArray> drawn(std::function<QByteArray()> draw)
{
    // Carries either the bytes or the captured exception, so a failure crosses the threads as an
    // ordinary result and is rethrown with its own type after the await.
    struct Outcome
    {
        QByteArray bytes;
        std::exception_ptr failure;
    };
    // The text measures' device is made here, not raced for by two threads.
    Pdf::measureDevice();
    std::function<Outcome()> work = [draw = std::move(draw)]() {
        Outcome outcome;
        try {
            outcome.bytes = draw();
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    };
    QFuture<Outcome> running = QtConcurrent::run(std::move(work));
    const Outcome outcome = co_await running;
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    co_return outcome.bytes;
}

QString todayText()
{
    const QDate today = Clock::today();
    // Padding with zeros keeps the text ten characters long: 5 March 2025 prints as 2025/03/05.
    return QString::asprintf("%04d/%02d/%02d", today.year(), today.month(), today.day());
}

} // namespace ReportKit
