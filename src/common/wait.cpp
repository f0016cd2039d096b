#include "common/wait.h"

#include "common/clock.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tempesta {

WaitResult waitUntil(const std::function<bool()>& done, const WaitOptions& options)
{
    const uint32_t start = clock::stamp();
    for (;;) {
        if (done())
            return WaitResult::Done;
        if (options.cancelled && options.cancelled())
            return WaitResult::Cancelled;
        if (options.timeoutMs != 0 && clock::elapsedMs(start) >= options.timeoutMs)
            return WaitResult::TimedOut;
        // Block for at most a few ms for new events so that the wait neither
        // spins the CPU nor notices its condition late.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

}  // namespace tempesta
