/*
 * Holds the fixed table of time zones and a range-checked lookup into it. Rows are found by
 * position alone, so inserting or reordering one changes which zone an index selects. Offsets are
 * whole hours of standard time, and an empty daylight abbreviation is what switches daylight time
 * off for a zone.
 */
#include "common/time_zones.h"

namespace tempesta::unit_time {

// clang-format off
const std::array<TimeZone, kTimeZoneCount> kTimeZoneTable = {{
    { -5, "EST",  "EDT",  "Eastern Std/Day"},
    { -5, "EST",  "EDT",  "Indiana Eastern"},
    { -6, "CST",  "CDT",  "Central Std/Day"},
    { -7, "MST",  "MDT",  "Mountain Std/Day"},
    { -7, "MST",  "",     "Arizona Mountain"},
    { -8, "PST",  "PDT",  "Pacific Std/Day"},
    { -9, "AKST", "AKDT", "Alaska Std/Day"},
    {-10, "HST",  "",     "Hawaiian Std Time"},
    {-11, "SST",  "",     "Samoa Std Time"},
    { -4, "AST",  "",     "Atlantic Std Time"},
    {  9, "PWT",  "",     "Palau Time"},
    { 10, "CHST", "",     "Chamorro Std Time"},
    { 10, "YAPT", "",     "Yap Time"},
    { 11, "PONT", "",     "Ponape Time"},
    { 12, "KOST", "",     "Kosrae Time"},
    { 12, "MHT",  "",     "Marshall Islands Time"},
    { 12, "WAKT", "",     "Wake Time"},
}};
// clang-format on

const TimeZone* timeZone(int index)
{
    if (index < 0 || index >= kTimeZoneCount)
        return nullptr;
    return &kTimeZoneTable[size_t(index)];
}

}  // namespace tempesta::unit_time
