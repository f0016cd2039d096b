#pragma once
// The EAS originator and event vocabularies. Each event row carries its kind;
// the four default setting bytes of the unit's event table follow from the
// kind alone, so a row can never disagree with the rest of its kind.
#include <array>
#include <cstdint>
#include <string_view>

namespace tempesta::alerts {

struct OriginatorRow {
    std::string_view code;
    std::string_view article;  // may be empty
    std::string_view name;
};

constexpr int kOriginatorCount = 4;
extern const std::array<OriginatorRow, kOriginatorCount> kOriginatorTable;

// nullptr when the code is not an originator.
const OriginatorRow* findOriginator(std::string_view code);

enum class EventKind : uint8_t {
    EmergencyAction,  // EAN, EAT
    Test,             // RMT, RWT, DMO, NPT
    Statement,        // statements and messages
    Watch,
    Warning,
    Emergency,
    TelephoneOutage,  // TOE
    LocalAccess,      // LA1 ... LA9
};

// Default setting bytes of an event table entry: event class, an unused byte,
// level (0 watch, 1 warning, 2 statement, 3 emergency) and SCTE-18 priority.
using EventDefaults = std::array<uint8_t, 4>;

constexpr EventDefaults defaultBytesOf(EventKind kind)
{
    switch (kind) {
    case EventKind::EmergencyAction:
        return {0x3F, 0x00, 0x03, 0x0F};
    case EventKind::Test:
        return {0x0F, 0x00, 0x02, 0x0C};
    case EventKind::Statement:
        return {0x19, 0x00, 0x02, 0x0D};
    case EventKind::Watch:
        return {0x0D, 0x00, 0x00, 0x0D};
    case EventKind::Warning:
        return {0x2D, 0x00, 0x01, 0x0E};
    case EventKind::LocalAccess:
        return {0x2D, 0x00, 0x01, 0x0E};
    case EventKind::Emergency:
        return {0x37, 0x00, 0x03, 0x0E};
    case EventKind::TelephoneOutage:
        return {0x2D, 0x00, 0x03, 0x0E};
    }
    return {0, 0, 0, 0};
}

struct EventRow {
    std::string_view code;
    EventKind kind;
    EventDefaults defaults;
    std::string_view article;  // "a" or "an"
    std::string_view name;
};

constexpr int kEventCount = 62;
constexpr int kFirstLocalAccessEvent = 53;  // LA1; LA9 is the last row
extern const std::array<EventRow, kEventCount> kEventTable;

// Row index of an event code (exact, case-sensitive), or -1.
int findEvent(std::string_view code);

}  // namespace tempesta::alerts
