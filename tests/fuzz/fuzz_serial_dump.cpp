// A serial boot loader's answer to one dump chunk: the first two bytes pick
// the chunk's length (1-2048), the rest is the answer, any bytes. The chunk
// decodes to exactly its length or stops the dump; an answer with a NAK or
// an ESC always stops it.
#include "fuzz_support.h"
#include "tools/memory_dump.h"

#include <algorithm>

using namespace tempesta::tools;

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32_t chunk = 1 + (uint32_t(data[0]) << 8 | data[1]) % 2048;
    const std::span<const uint8_t> answer(data + 2, size - 2);
    const auto bytes = DecodeSerialDumpAnswer(answer, chunk);
    if (!bytes)
        return 0;
    FUZZ_REQUIRE(bytes->size() == chunk);
    FUZZ_REQUIRE(answer.size() >= 2 * size_t(chunk));
    FUZZ_REQUIRE(std::find(answer.begin(), answer.end(), uint8_t(0x15)) == answer.end());
    FUZZ_REQUIRE(std::find(answer.begin(), answer.end(), uint8_t(0x1B)) == answer.end());
    return 0;
}
