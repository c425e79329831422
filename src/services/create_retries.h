#pragma once
// A create of unknown outcome, sent again. A create carries the id the client chose
// (ApiRequest::createsRecord), so a second copy is impossible: when the connection broke or a
// gateway answered in the server's place, the same body goes out again, and the server's
// answer that a record with this id and this content is stored counts as the save. A time-out
// is not tried again (the server took the request and said nothing), and all the tries
// together wait for an answer no longer than one silence limit. A create that says where its
// record is read back (ApiRequest::storedAt) asks there, briefly, after a time-out: the
// server may have stored it all the same, and a clerk told "failed" would type it again.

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
