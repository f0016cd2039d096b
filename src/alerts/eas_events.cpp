/*
 * Keeps the EAS originator and event vocabularies as constant tables and searches them by code
 * with a plain forward scan and an exact comparison. Event rows pass through a small constexpr
 * builder that derives the setting bytes from the kind, so a row states its kind once and the
 * bytes follow. An originator lookup hands back a pointer into its table, while an event lookup
 * hands back a row index, because the position of an event is itself meaningful. Nothing here
 * changes after initialization, so lookups need no setup call and share no mutable state.
 */
#include "alerts/eas_events.h"

namespace tempesta::alerts {

// The article is stored with the capitalization shown, "A" or "The", unlike the lower-case
// articles of the event table, and is empty for CIV, so code that joins article and name must cope
// with no article. The row count is fixed by kOriginatorCount: an extra row fails to compile, but
// a missing one would leave a row with an empty code that an empty search string matches.
const std::array<OriginatorRow, kOriginatorCount> kOriginatorTable = {{
    {"CIV", "", "Civil Authorities"},
    {"EAS", "A", "Broadcast Station or Cable System"},
    {"PEP", "A", "Primary Entry Point System"},
    {"WXR", "The", "National Weather Service"},
}};

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const OriginatorRow* findOriginator(std::string_view code)
{
    // The loop variable has to be a reference: with a copy, the address returned below would
    // dangle once the function ends.
    for (const auto& row : kOriginatorTable)
        if (row.code == code)
            return &row;
    // Reached for an empty code, an unknown one or one in the wrong case, such as "wxr", so
    // callers must test the pointer before using it.
    return nullptr;
}

namespace {
// Being constexpr, this lets the whole event table be built from constants, before any dynamic
// initialization could read it.
constexpr EventRow row(std::string_view code, EventKind kind, std::string_view article, std::string_view name)
{
    // For example, "TOR" with kind Warning gets the bytes 2D 00 01 0E, and "TOA" with kind Watch
    // gets 0D 00 00 0D. To change the bytes of one event, give it another kind; TOE has a kind of
    // its own for that reason.
    return EventRow{code, kind, defaultBytesOf(kind), article, name};
}
using K = EventKind;
}  // namespace

// The order is the unit's: entry i of its event table belongs to row i.
// clang-format off
const std::array<EventRow, kEventCount> kEventTable = {{
    row("EAN", K::EmergencyAction, "an", "Emergency Action Notification"),
    row("EAT", K::EmergencyAction, "an", "Emergency Action Termination"),
    row("RMT", K::Test,            "a",  "Required Monthly Test"),
    row("RWT", K::Test,            "a",  "Required Weekly Test"),
    row("ADR", K::Statement,       "an", "Administrative Message"),
    row("AVA", K::Watch,           "an", "Avalanche Watch"),
    row("AVW", K::Warning,         "an", "Avalanche Warning"),
    row("BZW", K::Warning,         "a",  "Blizzard Warning"),
    row("CAE", K::Emergency,       "a",  "Child Abduction Emergency"),
    row("CDW", K::Warning,         "a",  "Civil Danger Warning"),
    row("CEM", K::Emergency,       "a",  "Civil Emergency Message"),
    row("CFA", K::Watch,           "a",  "Coastal Flood Watch"),
    row("CFW", K::Warning,         "a",  "Coastal Flood Warning"),
    row("DMO", K::Test,            "a",  "Practice/Demo Warning"),
    row("DSW", K::Warning,         "a",  "Dust Storm Warning"),
    row("EQW", K::Warning,         "an", "Earthquake Warning"),
    row("EVI", K::Emergency,       "an", "Evacuation Immediate"),
    row("FFS", K::Statement,       "a",  "Flash Flood Statement"),
    row("FFA", K::Watch,           "a",  "Flash Flood Watch"),
    row("FFW", K::Warning,         "a",  "Flash Flood Warning"),
    row("FLS", K::Statement,       "a",  "Flood Statement"),
    row("FLA", K::Watch,           "a",  "Flood Watch"),
    row("FLW", K::Warning,         "a",  "Flood Warning"),
    row("FRW", K::Warning,         "a",  "Fire Warning"),
    row("HMW", K::Warning,         "a",  "Hazardous Materials Warning"),
    row("HLS", K::Statement,       "a",  "Hurricane Statement"),
    row("HUA", K::Watch,           "a",  "Hurricane Watch"),
    row("HUW", K::Warning,         "a",  "Hurricane Warning"),
    row("HWA", K::Watch,           "a",  "High Wind Watch"),
    row("HWW", K::Warning,         "a",  "High Wind Warning"),
    row("LAE", K::Emergency,       "a",  "Local Area Emergency"),
    row("LEW", K::Warning,         "a",  "Law Enforcement Warning"),
    row("NIC", K::Statement,       "a",  "National Information Center"),
    row("NMN", K::Statement,       "a",  "Network Message Notification"),
    row("NPT", K::Test,            "a",  "National Periodic Test"),
    row("NUW", K::Warning,         "a",  "Nuclear Power Plant Warning"),
    row("RHW", K::Warning,         "a",  "Radiological Hazard Warning"),
    row("SMW", K::Warning,         "a",  "Special Marine Warning"),
    row("SPS", K::Statement,       "a",  "Special Weather Statement"),
    row("SPW", K::Warning,         "a",  "Shelter in Place Warning"),
    row("SVA", K::Watch,           "a",  "Severe Thunderstorm Watch"),
    row("SVR", K::Warning,         "a",  "Severe Thunderstorm Warning"),
    row("SVS", K::Statement,       "a",  "Severe Weather Statement"),
    row("TOE", K::TelephoneOutage, "a",  "911 Telephone Outage Emergency"),
    row("TOA", K::Watch,           "a",  "Tornado Watch"),
    row("TOR", K::Warning,         "a",  "Tornado Warning"),
    row("TRA", K::Watch,           "a",  "Tropical Storm Watch"),
    row("TRW", K::Warning,         "a",  "Tropical Storm Warning"),
    row("TSA", K::Watch,           "a",  "Tsunami Watch"),
    row("TSW", K::Warning,         "a",  "Tsunami Warning"),
    row("VOW", K::Warning,         "a",  "Volcano Warning"),
    row("WSA", K::Watch,           "a",  "Winter Storm Watch"),
    row("WSW", K::Warning,         "a",  "Winter Storm Warning"),
    row("LA1", K::LocalAccess,     "a",  "Local Access Event 1"),
    row("LA2", K::LocalAccess,     "a",  "Local Access Event 2"),
    row("LA3", K::LocalAccess,     "a",  "Local Access Event 3"),
    row("LA4", K::LocalAccess,     "a",  "Local Access Event 4"),
    row("LA5", K::LocalAccess,     "a",  "Local Access Event 5"),
    row("LA6", K::LocalAccess,     "a",  "Local Access Event 6"),
    row("LA7", K::LocalAccess,     "a",  "Local Access Event 7"),
    row("LA8", K::LocalAccess,     "a",  "Local Access Event 8"),
    row("LA9", K::LocalAccess,     "a",  "Local Access Event 9"),
}};
// clang-format on

int findEvent(std::string_view code)
{
    // The table is not sorted by code (FFS comes before FFA, HMW before HLS), so a binary search
    // would miss rows. The index returned is the position in the unit's order: "EAN" gives 0,
    // "LA1" gives 53 and "LA9" gives 61.
    for (int i = 0; i < kEventCount; ++i)
        if (kEventTable[size_t(i)].code == code)
            return i;
    // Zero is a real row, EAN, so a miss needs a negative value; callers must check for it before
    // indexing the table.
    return -1;
}

}  // namespace tempesta::alerts
