#pragma once
// Factory values compiled into the tool from the folder named by the CMake
// option TEMPESTA_FACTORY_DIR (data/factory/ holds placeholders).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tempesta::factory {

extern const std::array<uint8_t, 2048> kSimpleCryptoTable;
extern const std::array<std::array<uint8_t, 32>, 4> kPasswordPlacement;
extern const std::vector<std::pair<std::string, std::string>> kValues;
extern const char* const kFolder;

// The named factory setting, or `fallback` when the build does not define it.
std::string value(const std::string& key, const std::string& fallback = {});

}  // namespace tempesta::factory
