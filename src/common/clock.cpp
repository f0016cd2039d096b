#include "common/clock.h"

#include <QThread>

#include <ctime>

namespace tempesta::clock {

namespace {
std::function<uint32_t()>& tickSource()
{
    static std::function<uint32_t()> s;
    return s;
}
std::function<QDateTime()>& wallSource()
{
    static std::function<QDateTime()> s;
    return s;
}
}  // namespace

uint32_t tickMs()
{
    if (tickSource())
        return tickSource()();
    // The system's counter, shared by every process: scramble keys and packet
    // sequences drawn from a per-process counter would repeat from one run to
    // the next, and a late reply to an earlier run could pass for this one's.
    // The boot-time clock keeps counting through a suspend, as a tick counter
    // does.
    timespec ts{};
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

uint32_t stamp()
{
    uint32_t s = tickMs();
    if (s == 0) {
        if (!tickSource())
            QThread::msleep(1);
        s = tickMs();
        if (s == 0)
            s = 1;
    }
    return s;
}

uint32_t elapsedMs(uint32_t since) { return tickMs() - since; }

QDateTime nowUtc()
{
    if (wallSource())
        return wallSource()();
    return QDateTime::currentDateTimeUtc();
}

void setTickSource(std::function<uint32_t()> source) { tickSource() = std::move(source); }
void setWallSource(std::function<QDateTime()> source) { wallSource() = std::move(source); }

}  // namespace tempesta::clock
