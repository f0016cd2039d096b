// A packet-form route's answer to one memory dump chunk (the application,
// the network board or the boot loader over TCP): the first byte's bit 0
// says whether the link speaks the packet form, the next two pick the
// chunk's length (1-4064), the rest is the answer as the link returns it.
// What is written is the answer's own first bytes, never more than the
// chunk nor than the answer holds; an empty answer, or the lone ACK that
// stands for an empty reply, stops the dump and is never taken for data.
#include "fuzz_support.h"
#include "tools/memory_dump.h"

#include <algorithm>

using namespace tempesta::tools;

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    const bool packetForm = in.u8() & 1;
    const uint32_t chunk = 1 + in.u16() % memory_dump::kPacketChunkBytes;
    // An exact copy, so a read past the answer's end is one the sanitizers see.
    const std::vector<uint8_t> answer(in.rest().begin(), in.rest().end());
    const auto bytes = DecodePacketDumpAnswer(answer, chunk, packetForm);
    const bool loneAck = answer.size() == 1 && answer[0] == 0x06;
    // Only an old unit's one-byte chunk may be the byte 06 itself.
    const bool noData = answer.empty() || (loneAck && (packetForm || chunk != 1));
    FUZZ_REQUIRE(bytes.has_value() == !noData);
    if (!bytes)
        return 0;
    FUZZ_REQUIRE(!bytes->empty());
    FUZZ_REQUIRE(bytes->size() == std::min<size_t>(answer.size(), chunk));
    FUZZ_REQUIRE(bytes->data() == answer.data());
    return 0;
}
