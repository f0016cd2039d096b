// What an old unit answers on a serial or MODEM line: text up to the last ACK
// or NAK, decoded into a status and result bytes. The whole input is the
// answer.
#include "fuzz_support.h"
#include "link/coms.h"

#include <algorithm>

using namespace tempesta::link;

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> answer(data, size);
    const LegacyAnswer decoded = DecodeLegacyAnswer(answer);
    const bool acknowledged = std::find(answer.begin(), answer.end(), legacy::kAck) != answer.end();
    if (acknowledged) {
        FUZZ_REQUIRE(decoded.status == 0);
        // Callers take an empty result for a failure, so an accepted command
        // always brings at least the ACK back.
        FUZZ_REQUIRE(!decoded.result.empty());
        // Two hex digits per byte, or the lone ACK.
        FUZZ_REQUIRE(decoded.result.size() <= std::max<size_t>(1, size / 2));
    } else {
        FUZZ_REQUIRE(decoded.status == kStatusNoReply);
        FUZZ_REQUIRE(decoded.result.empty());
    }

    // The trace view of the same answer to a command whose reply is secret
    // keeps its length and only ever hides bytes.
    const auto shown = RedactedForDisplay(answer, cmd::kQueryTUser);
    FUZZ_REQUIRE(shown.size() == size);
    for (size_t i = 0; i < size; ++i)
        FUZZ_REQUIRE(shown[i] == answer[i] || shown[i] == kRedactedByte);
    return 0;
}
