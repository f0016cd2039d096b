// A boot loader's version reply: any bytes. A version is found only as the
// text rules allow it, and its value is major * 65536 + minor with a minor
// of two decimal digits at most.
#include "firmware/boot_protocol.h"
#include "fuzz_support.h"

#include <algorithm>

using namespace tempesta::firmware;

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> reply(data, size);
    const auto version = ParseBootVersion(reply);
    (void)Acknowledged(reply);
    if (!version)
        return 0;
    // The text before the first NUL holds a "V" followed by a point within
    // its next three characters.
    const auto nul = std::find(reply.begin(), reply.end(), uint8_t(0));
    const auto v = std::find(reply.begin(), nul, uint8_t('V'));
    FUZZ_REQUIRE(v != nul);
    const auto limit = v + std::min<std::ptrdiff_t>(4, nul - v);
    FUZZ_REQUIRE(std::find(v + 1, limit, uint8_t('.')) != limit);
    FUZZ_REQUIRE((*version & 0xFFFF) <= 99);
    return 0;
}
