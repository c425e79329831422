#include "services/create_retries.h"
#include "services/api_transport.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <coroutine>
#include <exception>

namespace {
std::atomic<int> storedCheckMs{5000};

// The 409 of a create whose id is stored with the content sent: the save is there.
bool alreadyStored(const ApiResponse &response)
{
    if (response.status != 409) return false;
    try {
        return response.json().toObject().value(QStringLiteral("sameContent")).toBool(false);
    } catch (const FormatException &) {
        return false;
    }
}

// The statuses a gateway answers with on its own: whether the server got the request is
// unknown.
bool fromGateway(int status)
{
    return status == 502 || status == 503 || status == 504;
}

bool triesShareSilence = true;

// Resumes the awaiting coroutine after `ms` milliseconds.
struct Pause
{
    int ms = 0;
    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QTimer::singleShot(ms, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

// After a create timed out: returns once the server holds the record under the id sent;
// throws UnknownOutcomeException with unknownOutcomeText() when that is not seen within the
// limit.
// A 404 proves nothing: a server held up answers the question and only then takes up the
// create waiting in its queue (a clerk was told "failed" for an invoice stored a moment
// later), so it is asked again until the limit passes.
QCoro::Task<void> storedAfterSilence(ApiRequest create)
{
    constexpr int kAskAgainMs = 300;
    const int limit = CreateRetries::storedCheckLimit();
    QElapsedTimer asking;
    asking.start();
    for (int left = limit; left > 0; left = limit - int(asking.elapsed())) {
        ApiRequest question = ApiRequest::get(create.storedPath()).acceptAny();
        question.deadline(left);
        ApiResponse answer;
        try {
            answer = co_await ApiTransport::exchange(question, nullptr);
        } catch (const AppException &) {
            break;
        }
        if (answer.status == 200) co_return;
        if (answer.status != 404) break;
        const Pause pause{std::min(kAskAgainMs, limit - int(asking.elapsed()))};
        co_await pause;
    }
    throw UnknownOutcomeException(CreateRetries::unknownOutcomeText());
}
} // namespace

int CreateRetries::storedCheckLimit()
{
    return storedCheckMs.load();
}

void CreateRetries::setStoredCheckLimit(int milliseconds)
{
    storedCheckMs = milliseconds;
}

QString CreateRetries::unknownOutcomeText()
{
    return QStringLiteral(
        "لم يرد السيرفر في الوقت المحدد ولا يُعرف إن كان الحفظ قد تم؛ اضغط حفظ مرة أخرى ولن يتكرر المستند");
}

QCoro::Task<ApiResponse> CreateRetries::send(ApiRequest request)
{
    const ApiTransport::UnderWay underWay;
    ApiTransport::checkPath(request);
    const QList<int> &accepted = request.acceptedStatuses();
    // The tries share one silence limit: a connection that broke after a long wait leaves the
    // next try only what is left of it (the short pauses between tries aside).
    const int silenceMs = request.silenceMs() > 0 ? request.silenceMs() : ApiTransport::silenceLimit();
    qint64 waited = 0;
    std::exception_ptr unknownOutcome;
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        int silenceLeft = 0;
        if (attempt > 0) {
            silenceLeft = triesShareSilence ? int(silenceMs - waited) : silenceMs;
            if (silenceLeft <= 0) break;
            const Pause pause{attempt == 1 ? 250 : 1000};
            co_await pause;
        }
        // A time-out is not sent again: the server took the request and said nothing, and
        // sending it again would only wait as long again. Where the record can be read back,
        // the server is asked whether it stored it.
        ApiResponse response;
        QElapsedTimer tried;
        tried.start();
        std::exception_ptr silence;
        try {
            response = co_await ApiTransport::exchange(request, nullptr, silenceLeft);
        } catch (const TransportException &) {
            unknownOutcome = std::current_exception();
        } catch (const TimeoutException &) {
            silence = std::current_exception();
        }
        if (silence) {
            if (request.storedPath().isEmpty()) std::rethrow_exception(silence);
            auto asking = storedAfterSilence(request);
            co_await asking;
            ApiResponse stored;
            stored.status = accepted.isEmpty() ? 200 : accepted.first();
            co_return stored;
        }
        waited += tried.elapsed();
        if (response.status == 0) continue; // no answer: tried again above
        if (fromGateway(response.status)) {
            unknownOutcome = std::make_exception_ptr(ApiException(ApiTransport::refusalText(request, response)));
            continue;
        }
        if (alreadyStored(response) && !accepted.isEmpty()) {
            // An earlier attempt (or an earlier save of this record) was committed.
            response.status = accepted.first();
            co_return response;
        }
        if (!accepted.isEmpty() && !accepted.contains(response.status))
            throw ApiException(ApiTransport::refusalText(request, response));
        co_return response;
    }
    std::rethrow_exception(unknownOutcome);
}

void CreateRetries::setTriesShareSilence(bool shared)
{
    triesShareSilence = shared;
}
