#pragma once
// Creates: requests carrying the id the client chose, so that a second copy is impossible,
// sent through CreateRetries::send (never ApiTransport::send). One of unknown outcome (the
// connection broke, a gateway answered in the server's place) goes out again with the same
// body, and the server's answer that a record with this id and this content is stored counts
// as the save. A time-out is not tried again (the server took the request and said nothing),
// and all the tries together wait for an answer no longer than one silence limit. A create
// that says where its record is read back (ApiRequest::storedAt) asks there after a time-out,
// for a few seconds: found is the save done; not found by then is an outcome unknown, whose
// text says that saving again cannot make a second copy (a clerk told "failed" would type the
// document again, and the server may yet store it).

#include "services/api_transport.h"

#include <QCoroTask>

class CreateRetries
{
public:
    CreateRetries() = delete;

    // How often a create of unknown outcome is sent in all.
    static constexpr int kCreateAttempts = 3;
    // The create sent until its outcome is known (at most kCreateAttempts times); throws as
    // ApiTransport::send does, the last unknown outcome's failure when every try ended so.
    // Counts as a request under way (ApiTransport::requestsUnderWay) until it ends.
    static QCoro::Task<ApiResponse> send(ApiRequest request);

    // How long the question whether a silent create was stored may wait (5 seconds; tests
    // shorten it).
    static int storedCheckLimit();
    static void setStoredCheckLimit(int milliseconds);
    // The failure when that question went unanswered too.
    static QString unknownOutcomeText();
    // Tests only: whether the tries share one silence limit (the default). A test that counts
    // the tries turns the sharing off, so that a slow machine does not cut them short; each try
    // still waits no longer than the silence limit.
    static void setTriesShareSilence(bool shared);
};
