/*
 * XORs the data with pairs of table bytes 1024 apart, so a second pass with the same key restores
 * it.
 */
#include "common/simple_crypto.h"

#include "common/factory.h"

namespace tempesta::crypto {

void simpleCrypto(std::span<uint8_t> data, uint32_t key)
{
    const auto& t = factory::kSimpleCryptoTable;
    uint32_t p = key & 0x3FF;
    for (uint8_t& b : data) {
        b ^= uint8_t(t[p] ^ t[p + 1024]);
        p = (p + 1) & 0x3FF;
    }
}

}  // namespace tempesta::crypto
