#pragma once
// The one blocking wait of the tool: pumps the event loop until a condition
// holds, a time limit passes or the operator cancels. Every device operation
// and every "wait for the accept state" loop goes through here.
#include <cstdint>
#include <functional>

namespace tempesta {

enum class WaitResult { Done, TimedOut, Cancelled };

struct WaitOptions {
    uint32_t timeoutMs = 0;           // 0 = no limit
    std::function<bool()> cancelled;  // polled on every turn, may be empty
};

WaitResult waitUntil(const std::function<bool()>& done, const WaitOptions& options = {});

// A pause that keeps the window responsive: the event loop runs for `ms`.
inline void pumpFor(uint32_t ms)
{
    if (ms > 0)
        waitUntil([] { return false; }, {ms, {}});
}

}  // namespace tempesta
