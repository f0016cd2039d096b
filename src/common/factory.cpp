/*
 * Looks up named factory settings by a linear scan in which the first match wins.
 */
#include "common/factory.h"

namespace tempesta::factory {

std::string value(const std::string& key, const std::string& fallback)
{
    for (const auto& [k, v] : kValues)
        if (k == key)
            return v;
    return fallback;
}

}  // namespace tempesta::factory
