#include "common/clock.h"

#include <QElapsedTimer>
#include <QThread>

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
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Offset so that the counter does not start at 0 in every process.
    return uint32_t(timer.elapsed() + 1000);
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
