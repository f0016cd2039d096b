#include "config/section_bodies.h"

namespace tempesta::config {

// Record bodies are not built yet: every section defaults to zero bytes and
// its sanitize leaves it as it is. Each body module fills in its row here.
const std::array<SectionBody, kSectionCount>& sectionBodies()
{
    static const std::array<SectionBody, kSectionCount> bodies{};
    return bodies;
}

// Legacy conversions are not built yet: each step leaves its records at
// their defaults.
const LegacyConverters& legacyConverters()
{
    static const LegacyConverters converters{};
    return converters;
}

}  // namespace tempesta::config
