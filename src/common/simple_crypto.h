#pragma once
// The scrambler shared with the unit's firmware. Scrambling and unscrambling
// are the same operation; only the key's low 10 bits matter.
#include <cstdint>
#include <span>

namespace tempesta::crypto {

void simpleCrypto(std::span<uint8_t> data, uint32_t key);

}  // namespace tempesta::crypto
