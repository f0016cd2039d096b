#pragma once
// The time zones the unit can be set to; a zone's index is the value of the
// unit's time zone setting.
#include <array>
#include <string_view>

namespace tempesta::unit_time {

struct TimeZone {
    int offsetHours;            // from UTC, standard time
    std::string_view standard;  // abbreviation
    std::string_view daylight;  // empty: the zone keeps no daylight time
    std::string_view displayName;

    bool keepsDaylightTime() const { return !daylight.empty(); }
};

constexpr int kTimeZoneCount = 17;
extern const std::array<TimeZone, kTimeZoneCount> kTimeZoneTable;

// nullptr for an index outside 0-16.
const TimeZone* timeZone(int index);

}  // namespace tempesta::unit_time
