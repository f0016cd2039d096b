#pragma once
// What every fuzz target shares: a reader that takes the target's choices
// from the front of the input, a check that aborts (so libFuzzer and the
// replay driver report the input), and a quiet Qt message handler.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace fuzzsupport {

// Choices come off the front; whatever is left is the data under test.
class Input {
public:
    Input(const uint8_t* data, size_t size) : rest_(data, size) {}

    uint8_t u8()
    {
        if (rest_.empty())
            return 0;
        const uint8_t v = rest_[0];
        rest_ = rest_.subspan(1);
        return v;
    }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    std::span<const uint8_t> take(size_t n)
    {
        n = std::min(n, rest_.size());
        auto out = rest_.first(n);
        rest_ = rest_.subspan(n);
        return out;
    }
    std::span<const uint8_t> rest() const { return rest_; }
    bool empty() const { return rest_.empty(); }

private:
    std::span<const uint8_t> rest_;
};

inline QByteArray qbytes(std::span<const uint8_t> s)
{
    return QByteArray(reinterpret_cast<const char*>(s.data()), qsizetype(s.size()));
}

inline std::span<const uint8_t> view(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

// A broken invariant is a finding like a crash: abort so the input is kept.
[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "\n%s:%d: invariant broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}
#define FUZZ_REQUIRE(cond)                                  \
    do {                                                    \
        if (!(cond))                                        \
            ::fuzzsupport::fail(#cond, __FILE__, __LINE__); \
    } while (0)

// The parsers log warnings about bad input; at thousands of inputs a second
// that is only noise. Fatal messages still abort.
inline void quietQt()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "qFatal: %s\n", qPrintable(msg));
            std::abort();
        }
    });
}

}  // namespace fuzzsupport

// Every target calls quietQt() from here.
#define FUZZ_INITIALIZE_QUIET_QT                       \
    extern "C" int LLVMFuzzerInitialize(int*, char***) \
    {                                                  \
        ::fuzzsupport::quietQt();                      \
        return 0;                                      \
    }
