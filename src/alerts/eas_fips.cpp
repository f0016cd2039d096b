/*
 * Holds the fixed state, marine area and subdivision names and answers lookups over them and the
 * large location table. A location search first uses the state table to jump to the area's first
 * row, then scans forward from there, by number if one in range is given and otherwise by name.
 * The tables are constant, so the pointers and string views handed out stay valid for the life of
 * the program. The remaining code turns subdivision masks and instants into the text forms used
 * with EAS headers.
 */
#include "alerts/eas_fips.h"

#include "common/clock.h"
#include "common/text.h"

namespace tempesta::alerts {

// First rows are fixed here rather than found at run time: the unit's
// firmware carries the same numbers, and a test recomputes them from the
// location table.
const std::array<StateRow, kStateCount> kStateTable = {{
    {0, 1, "AL", "Alabama", 68},
    {68, 2, "AK", "Alaska", 28},
    {96, 4, "AZ", "Arizona", 16},
    {112, 5, "AR", "Arkansas", 76},
    {188, 6, "CA", "California", 59},
    {247, 8, "CO", "Colorado", 65},
    {312, 9, "CT", "Connecticut", 9},
    {321, 10, "DE", "Delaware", 4},
    {327, 12, "FL", "Florida", 68},
    {395, 13, "GA", "Georgia", 160},
    {555, 15, "HI", "Hawaii", 6},
    {561, 16, "ID", "Idaho", 45},
    {606, 17, "IL", "Illinois", 103},
    {709, 18, "IN", "Indiana", 93},
    {802, 19, "IA", "Iowa", 100},
    {902, 20, "KS", "Kansas", 106},
    {1008, 21, "KY", "Kentucky", 121},
    {1129, 22, "LA", "Louisiana", 65},
    {1194, 23, "ME", "Maine", 17},
    {1211, 24, "MD", "Maryland", 25},
    {1236, 25, "MA", "Massachusetts", 15},
    {1251, 26, "MI", "Michigan", 84},
    {1335, 27, "MN", "Minnesota", 88},
    {1423, 28, "MS", "Mississippi", 83},
    {1506, 29, "MO", "Missouri", 116},
    {1622, 30, "MT", "Montana", 57},
    {1679, 31, "NE", "Nebraska", 94},
    {1773, 32, "NV", "Nevada", 18},
    {1791, 33, "NH", "New Hampshire", 11},
    {1802, 34, "NJ", "New Jersey", 22},
    {1824, 35, "NM", "New Mexico", 34},
    {1858, 36, "NY", "New York", 63},
    {1921, 37, "NC", "North Carolina", 101},
    {2022, 38, "ND", "North Dakota", 54},
    {2076, 39, "OH", "Ohio", 89},
    {2165, 40, "OK", "Oklahoma", 78},
    {2243, 41, "OR", "Oregon", 37},
    {2280, 42, "PA", "Pennsylvania", 68},
    {2348, 44, "RI", "Rhode Island", 6},
    {2354, 45, "SC", "South Carolina", 47},
    {2401, 46, "SD", "South Dakota", 67},
    {2468, 47, "TN", "Tennessee", 96},
    {2564, 48, "TX", "Texas", 255},
    {2819, 49, "UT", "Utah", 30},
    {2849, 50, "VT", "Vermont", 15},
    {2864, 51, "VA", "Virginia", 135},
    {2999, 53, "WA", "Washington", 40},
    {325, 11, "DC", "Washington, D.C.", 2},
    {3039, 54, "WV", "West Virginia", 56},
    {3095, 55, "WI", "Wisconsin", 73},
    {3168, 56, "WY", "Wyoming", 24},
    {3195, 60, "AS", "American Samoa", 6},
    {3202, 64, "FM", "Federated States of Micronesia", 5},
    {3208, 66, "GU", "Guam", 2},
    {3210, 68, "MH", "Marshall Islands", 34},
    {3244, 69, "MP", "Northern Mariana Islands", 5},
    {3249, 70, "PW", "Palau", 17},
    {3266, 72, "PR", "Puerto Rico", 79},
    {3346, 74, "UM", "US Minor Outlying Islands", 10},
    {3358, 78, "VI", "Virgin Islands of the US", 4},
    {3194, 59, "", "Central Pacific, Hawaiian Waters", 1},
    {3192, 57, "", "E. N. Pacific, US West Coast", 1},
    {3357, 77, "", "Gulf of Mexico, US Gulf Coast", 1},
    {3366, 96, "", "Lake Erie", 1},
    {3364, 93, "", "Lake Huron", 1},
    {3363, 92, "", "Lake Michigan", 1},
    {3367, 97, "", "Lake Ontario", 1},
    {3365, 94, "", "Lake St. Clair", 1},
    {3362, 91, "", "Lake Superior", 1},
    {3193, 58, "", "North Pacific, Alaska Coast", 1},
    {3201, 61, "", "S. C. Pacific, American Somoa Waters", 1},
    {3368, 98, "", "St Lawrence River above St Regis", 1},
    {3345, 73, "", "W N Atlantic, US Northern East Coast", 1},
    {3356, 75, "", "W N Atlantic, US Southern East Coast", 1},
    {3207, 65, "", "W. Pacific, Mariana Island Waters", 1},
}};

// Keyed by the whole-area location number, which is the area number times 1000, so area 57 appears
// as 57000.
const std::array<MarineAreaName, 8> kMarineAreaNames = {{
    {57000, "Eastern North Pacific Ocean and along US West Coast from Canadian border to Mexican border"},
    {58000,
     "North Pacific Ocean near Alaska and along Alaska coastline including the Bering Sea and the Gulf of Alaska"},
    {59000, "Central Pacific Ocean including Hawaiian waters"},
    {61000, "South Central Pacific Ocean including American Samoa waters"},
    {65000, "Western Pacific Ocean including Mariana Island waters"},
    {73000,
     "Western North Atlantic Ocean and along US East Coast, from Canadian border South to Currituck Beach Light NC"},
    {75000,
     "Western North Atlantic Ocean and along US East Coast, South of Currituck Beach Light NC following the coastline "
     "into Gulf of Mexico to Bonita Beach FL, including the Caribbean"},
    {77000, "Gulf of Mexico and along the US Gulf Coast from the Mexican border to Bonita Beach FL"},
}};

// The order carries meaning twice: entry i is the name of both subdivision P = i + 1 and mask bit
// i. Moving an entry changes what SubdivisionName and SubdivisionMaskText report.
const std::array<std::string_view, 9> kSubdivisionNames = {
    "Northwest", "North", "Northeast", "West", "Central", "East", "Southwest", "South", "Southeast",
};

namespace {

// Folds only the ASCII letters a to z, by subtracting 32; other bytes must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Start rows 0 and 1 both mean "no start given", so a caller cannot force a scan from row 1. The
// upper check also keeps the table index in range.
int clampedStart(int startRow, int fallback)
{
    return (startRow < 2 || startRow > kLastLocationRow) ? fallback : startRow;
}

}  // namespace

const StateRow* FindState(int number)
{
    // The rows are in display order, not number order, so a binary search by number would miss
    // entries; DC, number 11, sits after Washington, number 53.
    for (const StateRow& s : kStateTable)
        if (s.number == number)
            return &s;
    return nullptr;
}

int FindStateFirstRow(int number, std::string_view abbreviation)
{
    // A number in range that names no area, such as 3, falls through to the abbreviation instead
    // of failing.
    if (number >= 1 && number <= 99) {
        if (const StateRow* s = FindState(number))
            return s->firstRow;
    }
    if (abbreviation.size() == 2) {
        for (const StateRow& s : kStateTable)
            if (equalsNoCase(s.abbreviation, abbreviation))
                return s.firstRow;
    }
    // Row 0 is also Alabama's first row, so 0 does not signal failure; it makes the callers scan
    // the whole table.
    return 0;
}

int FindLocationIndex(std::string_view name, uint32_t number, int startRow)
{
    // A number in range takes priority: the name is then ignored, and a failed search does not
    // fall back to it. For 18003 the area is 18003 / 1000 = 18, so the scan starts at row 709.
    if (number >= kMinLocationNumber && number <= kMaxLocationNumber) {
        int row = clampedStart(startRow, FindStateFirstRow(int(number / 1000), {}));
        // The scan runs past the end of the area's group to the last row. A start row given beyond
        // the wanted row therefore yields -1, even though the number is in the table.
        for (; row <= kLastLocationRow; ++row)
            if (kLocationTable[size_t(row)].number == number)
                return row;
        return -1;
    }
    if (name.empty())
        return -1;

    // "Baldwin, AL" names the state; so does the squeezed form "Baldwin,AL".
    std::string abbreviation;
    std::string_view bare = name;
    const size_t n = name.size();
    // In "Baldwin, AL" n is 11, so the comma is at 7 and the space at 8, leaving "Baldwin" and
    // "AL". The n >= 4 test keeps the unsigned index from wrapping.
    if (n >= 4 && name[n - 4] == ',' && name[n - 3] == ' ') {
        abbreviation = name.substr(n - 2);
        bare = name.substr(0, n - 4);
    } else if (n >= 3 && name[n - 3] == ',') {
        abbreviation = name.substr(n - 2);
        bare = name.substr(0, n - 3);
    }
    const std::string wanted = text::upper(bare);
    abbreviation = text::upper(abbreviation);

    // Without an abbreviation the scan starts at row 0 and the first row with that name wins,
    // whichever state it is in. An unknown abbreviation also starts at row 0 but then matches no
    // row.
    int row = clampedStart(startRow, FindStateFirstRow(0, abbreviation));
    for (; row <= kLastLocationRow; ++row) {
        const LocationRow& r = kLocationTable[size_t(row)];
        // Whole-area rows have an empty abbreviation, so a search that names a state passes over
        // them. They can be found by number or by bare name.
        if (!abbreviation.empty() && text::upper(r.abbreviation) != abbreviation)
            continue;
        if (text::upper(r.name) == wanted)
            return row;
    }
    return -1;
}

LocationRow FindLocation(std::string_view name, uint32_t number, int startRow)
{
    const int row = FindLocationIndex(name, number, startRow);
    // A miss is recognised by number 0 in the returned row.
    return row < 0 ? LocationRow{} : kLocationTable[size_t(row)];
}

// Takes the area number, such as 57, not the location number 57000.
bool IsMarineArea(uint32_t stateNumber)
{
    switch (stateNumber) {
    case 57:
    case 58:
    case 59:
    case 61:
    case 65:
    case 73:
    case 75:
    case 77:
        return true;
    default:
        return false;
    }
}

bool IsMarineOrLakeArea(uint32_t stateNumber)
{
    if (IsMarineArea(stateNumber))
        return true;
    // 95 is left out because the state table has no such area.
    return (stateNumber >= 91 && stateNumber <= 94) || (stateNumber >= 96 && stateNumber <= 98);
}

std::string_view MarineAreaLongName(uint32_t locationNumber)
{
    // Only an exact whole-area number matches; 57 or 57001 gives an empty view.
    for (const MarineAreaName& m : kMarineAreaNames)
        if (m.number == locationNumber)
            return m.name;
    return {};
}

std::string_view SubdivisionName(int p)
{
    // Checked before the subtraction, since P = 0 would otherwise index far outside the array.
    if (p < 1 || p > 9)
        return {};
    return kSubdivisionNames[size_t(p - 1)];
}

std::string SubdivisionMaskText(uint16_t mask)
{
    // Stray high bits are cleared before the comparison, so 0x3FF still counts as all nine
    // subdivisions.
    mask &= kAllSubdivisions;
    if (mask == kAllSubdivisions)
        return "All subdivisions";
    std::string out;
    // Names come out in bit order: mask 0x005 gives "Northwest, Northeast". An empty mask gives an
    // empty string.
    for (int bit = 0; bit < 9; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        if (!out.empty())
            out += ", ";
        out += kSubdivisionNames[size_t(bit)];
    }
    return out;
}

std::string IssueStamp(const QDateTime& instant)
{
    // The placeholder keeps the seven-digit width, and its day 000 can't be mistaken for a real
    // one, as days count from 001.
    if (!instant.isValid())
        return "0000000";
    // Converting first matters because the day can change too: 31 December 20:30 at five hours
    // behind UTC becomes 1 January 01:30, stamped "0010130".
    const QDateTime utc = instant.toUTC();
    return text::dec(uint32_t(utc.date().dayOfYear()), 3) + text::dec(uint32_t(utc.time().hour()), 2) +
           text::dec(uint32_t(utc.time().minute()), 2);
}

std::string UtcIssueStamp() { return IssueStamp(clock::nowUtc()); }

}  // namespace tempesta::alerts
