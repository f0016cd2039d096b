#include "common/wait.h"

#include "common/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace tempesta {

namespace {
// How often the condition, the limit and the cancel flag are looked at when
// no other event wakes the loop.
constexpr int kHeartbeatMs = 5;
}  // namespace

WaitResult waitUntil(const std::function<bool()>& done, const WaitOptions& options)
{
    const uint32_t start = clock::stamp();
    // The heartbeat lets the loop sleep until something happens (a socket, a
    // key, a timer) instead of spinning, and still wakes it in time to see
    // the limit pass.
    QTimer heartbeat;
    heartbeat.setInterval(kHeartbeatMs);
    heartbeat.start();
    for (;;) {
        if (done())
            return WaitResult::Done;
        if (options.cancelled && options.cancelled())
            return WaitResult::Cancelled;
        if (options.timeoutMs != 0 && clock::elapsedMs(start) >= options.timeoutMs)
            return WaitResult::TimedOut;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace tempesta
