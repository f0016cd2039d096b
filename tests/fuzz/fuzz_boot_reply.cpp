// A serial boot loader's answer to any step but the version query (erase,
// programming mode, a record, the end record, ESC): any bytes. The step goes
// on only when the answer holds the ACK; no answer, a NAK alone or noise is
// a refusal, and the part of an answer before its first ACK never passes.
#include "firmware/boot_protocol.h"
#include "fuzz_support.h"

#include <algorithm>

using namespace tempesta::firmware;

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> reply(data, size);
    const bool ok = Acknowledged(reply);
    const auto ack = std::find(reply.begin(), reply.end(), boot::kAck);
    FUZZ_REQUIRE(ok == (ack != reply.end()));
    FUZZ_REQUIRE(!Acknowledged(reply.first(size_t(ack - reply.begin()))));
    if (!ok)
        return 0;
    // The link hands over the answer up to its last ACK or NAK: either cut
    // keeps an acknowledged answer acknowledged only if an ACK is inside it.
    const auto nak = std::find(reply.begin(), reply.end(), boot::kNak);
    if (nak != reply.end())
        FUZZ_REQUIRE(Acknowledged(reply.first(size_t(nak - reply.begin()) + 1)) == (ack < nak));
    FUZZ_REQUIRE(Acknowledged(reply.subspan(size_t(ack - reply.begin()))));
    return 0;
}
