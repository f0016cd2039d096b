#include "app/cli/cli_abort.h"

#include <atomic>
#include <csignal>

namespace tempesta::cli {

namespace {
// Lock-free, so the handler may set it.
std::atomic<bool> g_abort{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnAbortSignal(int) { g_abort.store(true); }
}  // namespace

void InstallAbortSignals()
{
    static const bool installed = [] {
        struct sigaction sa = {};
        sa.sa_handler = OnAbortSignal;
        sigemptyset(&sa.sa_mask);
        // Restarted system calls: the event loop's heartbeat notices the
        // flag within milliseconds anyway.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        return true;
    }();
    (void)installed;
}

bool AbortRequested() { return g_abort.load(); }
void RequestAbort() { g_abort.store(true); }
void ClearAbort() { g_abort.store(false); }

}  // namespace tempesta::cli
