#pragma once
// Lets the client's requests under way end before a test takes away what they need.

namespace TestSupport {

// Runs the event loop until no request has been under way for a few turns in a row (a chain
// of loads starts its next request a turn after the last one ends), or until `limitMs`
// passes. False when some were still under way then.
bool letRequestsFinish(int limitMs = 5000);

} // namespace TestSupport
