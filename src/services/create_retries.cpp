#include "services/create_retries.h"
#include "services/api_transport.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>
#include <coroutine>
#include <exception>

namespace {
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
} // namespace

QCoro::Task<ApiResponse> CreateRetries::send(ApiRequest request)
{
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
        // A time-out is not caught: the server took the request and said nothing, and asking
        // it again would only wait as long again.
        ApiResponse response;
        QElapsedTimer tried;
        tried.start();
        try {
            response = co_await ApiTransport::exchange(request, nullptr, silenceLeft);
        } catch (const TransportException &) {
            unknownOutcome = std::current_exception();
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
