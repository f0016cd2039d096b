/*
 * Checks the alert location tables, and the lookups, names and issue stamp that go with them,
 * against hand-written values. kExpectedStates is the shared reference: its group sizes give,
 * through expectedFirstRows, the row where each group must begin, and the table tests walk
 * kLocationTable from there. The lookup tests compare the finders with fixed rows, so a county
 * added or removed also shifts the expected rows of the groups with higher numbers. The stamp test
 * replaces the wall clock through WallClockGuard, one case at a time.
 */
#include "alerts/eas_fips.h"
#include "common/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tempesta::alerts;

namespace {

// One group of the location table as it should be. The abbreviation is empty for the sea and lake
// areas, and the whole-area check uses that to tell them from states.
struct ExpectedState {
    int number;
    const char* abbreviation;
    const char* name;
    int rows;  // whole-area row included
};

// The state list in display order with the size of every group.
const ExpectedState kExpectedStates[] = {
    {1, "AL", "Alabama", 68},
    {2, "AK", "Alaska", 28},
    {4, "AZ", "Arizona", 16},
    {5, "AR", "Arkansas", 76},
    {6, "CA", "California", 59},
    {8, "CO", "Colorado", 65},
    {9, "CT", "Connecticut", 9},
    {10, "DE", "Delaware", 4},
    {12, "FL", "Florida", 68},
    {13, "GA", "Georgia", 160},
    {15, "HI", "Hawaii", 6},
    {16, "ID", "Idaho", 45},
    {17, "IL", "Illinois", 103},
    {18, "IN", "Indiana", 93},
    {19, "IA", "Iowa", 100},
    {20, "KS", "Kansas", 106},
    {21, "KY", "Kentucky", 121},
    {22, "LA", "Louisiana", 65},
    {23, "ME", "Maine", 17},
    {24, "MD", "Maryland", 25},
    {25, "MA", "Massachusetts", 15},
    {26, "MI", "Michigan", 84},
    {27, "MN", "Minnesota", 88},
    {28, "MS", "Mississippi", 83},
    {29, "MO", "Missouri", 116},
    {30, "MT", "Montana", 57},
    {31, "NE", "Nebraska", 94},
    {32, "NV", "Nevada", 18},
    {33, "NH", "New Hampshire", 11},
    {34, "NJ", "New Jersey", 22},
    {35, "NM", "New Mexico", 34},
    {36, "NY", "New York", 63},
    {37, "NC", "North Carolina", 101},
    {38, "ND", "North Dakota", 54},
    {39, "OH", "Ohio", 89},
    {40, "OK", "Oklahoma", 78},
    {41, "OR", "Oregon", 37},
    {42, "PA", "Pennsylvania", 68},
    {44, "RI", "Rhode Island", 6},
    {45, "SC", "South Carolina", 47},
    {46, "SD", "South Dakota", 67},
    {47, "TN", "Tennessee", 96},
    {48, "TX", "Texas", 255},
    {49, "UT", "Utah", 30},
    {50, "VT", "Vermont", 15},
    {51, "VA", "Virginia", 135},
    {53, "WA", "Washington", 40},
    {11, "DC", "Washington, D.C.", 2},
    {54, "WV", "West Virginia", 56},
    {55, "WI", "Wisconsin", 73},
    {56, "WY", "Wyoming", 24},
    {60, "AS", "American Samoa", 6},
    {64, "FM", "Federated States of Micronesia", 5},
    {66, "GU", "Guam", 2},
    {68, "MH", "Marshall Islands", 34},
    {69, "MP", "Northern Mariana Islands", 5},
    {70, "PW", "Palau", 17},
    {72, "PR", "Puerto Rico", 79},
    {74, "UM", "US Minor Outlying Islands", 10},
    {78, "VI", "Virgin Islands of the US", 4},
    {59, "", "Central Pacific, Hawaiian Waters", 1},
    {57, "", "E. N. Pacific, US West Coast", 1},
    {77, "", "Gulf of Mexico, US Gulf Coast", 1},
    {96, "", "Lake Erie", 1},
    {93, "", "Lake Huron", 1},
    {92, "", "Lake Michigan", 1},
    {97, "", "Lake Ontario", 1},
    {94, "", "Lake St. Clair", 1},
    {91, "", "Lake Superior", 1},
    {58, "", "North Pacific, Alaska Coast", 1},
    {61, "", "S. C. Pacific, American Somoa Waters", 1},
    {98, "", "St Lawrence River above St Regis", 1},
    {73, "", "W N Atlantic, US Northern East Coast", 1},
    {75, "", "W N Atlantic, US Southern East Coast", 1},
    {65, "", "W. Pacific, Mariana Island Waters", 1},
};

// Groups that have an abbreviation but whose whole-area row carries the bare name: 72000 is
// "Puerto Rico", while 48000 is "State of Texas".
const std::set<int> kTerritories = {60, 64, 66, 68, 69, 70, 72, 74, 78};

// Folds ASCII letters only, whatever the locale. The subtraction yields an int, hence the cast
// back to char.
std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return u;
}

// First row of every group: the groups lie in ascending number order, so a
// group starts where the sizes of all lower-numbered groups end.
std::map<int, int> expectedFirstRows()
{
    // A map sorts by number, which undoes the display order: 11 is listed after 53 but has to be
    // counted between 10 and 12.
    std::map<int, int> sizes;
    for (const ExpectedState& s : kExpectedStates)
        sizes[s.number] = s.rows;
    std::map<int, int> first;
    int row = 0;
    for (auto [number, size] : sizes) {
        // The row is stored before the size is added: 1 gets 0, 2 gets 68, 4 gets 68 + 28 = 96.
        // Unused numbers such as 3 have no entry, so at() works for listed numbers only.
        first[number] = row;
        row += size;
    }
    return first;
}

// Pins the wall clock for as long as the object lives. The destructor hands over an empty source,
// not an earlier one, so guards don't nest: the end of an inner one would drop the outer one's
// time too.
class WallClockGuard {
public:
    explicit WallClockGuard(QDateTime fixed)
    {
        tempesta::clock::setWallSource([fixed] { return fixed; });
    }
    ~WallClockGuard() { tempesta::clock::setWallSource({}); }
};

QDateTime utc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

}  // namespace

TEST(StateTable, RowsCountsAndFirstRowsMatchTheList)
{
    // Has to stop the test: the loop runs to kStateTable's size and would read past the end of a
    // shorter expected list.
    ASSERT_EQ(std::size(kExpectedStates), kStateTable.size());
    const std::map<int, int> first = expectedFirstRows();
    int total = 0;
    for (size_t i = 0; i < kStateTable.size(); ++i) {
        const ExpectedState& e = kExpectedStates[i];
        const StateRow& s = kStateTable[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(s.number, e.number);
        EXPECT_EQ(s.abbreviation, e.abbreviation);
        EXPECT_EQ(s.name, e.name);
        EXPECT_EQ(s.rowCount, e.rows);
        EXPECT_EQ(s.firstRow, first.at(e.number));
        EXPECT_EQ(FindStateFirstRow(e.number, ""), first.at(e.number));
        total += e.rows;
    }
    // The group sizes have to add up to the whole table, 3369 rows, of which group 98 has the
    // last, row 3368.
    EXPECT_EQ(total, kLocationRowCount);
}

// Counts the rows per state over the whole table, then checks that they also lie together; a right
// count alone would miss a row placed in another group's range.
TEST(LocationTable, EveryGroupHasItsSizeAndOnlyItsOwnRows)
{
    std::map<int, int> counted;
    for (const LocationRow& r : kLocationTable)
        ++counted[int(r.state)];
    for (const ExpectedState& e : kExpectedStates) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(counted[e.number], e.rows);
        const int first = expectedFirstRows().at(e.number);
        for (int row = first; row < first + e.rows; ++row)
            EXPECT_EQ(kLocationTable[size_t(row)].state, uint32_t(e.number)) << "row " << row;
    }
    // A number missing from the table has already failed above with a count of 0. A larger size
    // here means rows whose state is not in the list.
    EXPECT_EQ(counted.size(), kStateTable.size());
}

// A row number is the state times 1000 plus the county part: 13009 is county 9 of state 13, and
// 13000 is the state as a whole.
TEST(LocationTable, GroupsHoldOneWholeAreaRowAndSortedCounties)
{
    // Kept outside the loop so that a number repeated in a different group is caught as well.
    std::set<uint32_t> numbers;
    for (const ExpectedState& e : kExpectedStates) {
        SCOPED_TRACE(e.name);
        const int first = expectedFirstRows().at(e.number);
        int wholeRows = 0;
        for (int row = first; row < first + e.rows; ++row) {
            const LocationRow& r = kLocationTable[size_t(row)];
            EXPECT_TRUE(numbers.insert(r.number).second) << "repeated " << r.number;
            EXPECT_EQ(r.number / 1000, uint32_t(e.number));
            EXPECT_LE(r.name.size(), 40u);
            if (r.number % 1000 == 0) {
                ++wholeRows;
                EXPECT_EQ(r.abbreviation, "");
                std::string expected = e.name;
                // Must come before the general rule: DC has an abbreviation and is not in
                // kTerritories, so it would otherwise be expected as "State of Washington, D.C.".
                if (e.number == 11)
                    expected = "State of District of Columbia";
                else if (e.abbreviation[0] != 0 && !kTerritories.count(e.number))
                    expected = std::string("State of ") + e.name;
                EXPECT_EQ(r.name, expected);
            } else {
                EXPECT_EQ(r.abbreviation, e.abbreviation) << r.name;
            }
            // The first row is skipped, since the row before it belongs to another group. The
            // whole-area row is sorted in among the counties by its own name, not put first; equal
            // names pass.
            if (row > first) {
                const LocationRow& prev = kLocationTable[size_t(row - 1)];
                EXPECT_LE(upper(prev.name), upper(r.name)) << "row " << row;
            }
        }
        EXPECT_EQ(wholeRows, 1);
    }
}

// Pins rows at both ends of the table by absolute position. Rows 3362 to 3368 are the one-row lake
// and river groups, where 94 is followed directly by 96 because no group is numbered 95.
TEST(LocationTable, RowsNamedByTheirPosition)
{
    struct Case {
        int row;
        uint32_t state, number;
        const char* abbreviation;
        const char* name;
    };
    const Case cases[] = {
        {0, 1, 1001, "AL", "Autauga"},           {1, 1, 1003, "AL", "Baldwin"},
        {2, 1, 1005, "AL", "Barbour"},           {3362, 91, 91000, "", "Lake Superior"},
        {3363, 92, 92000, "", "Lake Michigan"},  {3364, 93, 93000, "", "Lake Huron"},
        {3365, 94, 94000, "", "Lake St. Clair"}, {3366, 96, 96000, "", "Lake Erie"},
        {3367, 97, 97000, "", "Lake Ontario"},   {3368, 98, 98000, "", "St Lawrence River above St Regis"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const LocationRow& r = kLocationTable[size_t(c.row)];
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.abbreviation, c.abbreviation);
        EXPECT_EQ(r.name, c.name);
    }
}

TEST(LocationTable, WholeAreaRowsAreFoundByNumber)
{
    struct Case {
        uint32_t number;
        const char* name;
    };
    const Case cases[] = {
        {1000, "State of Alabama"},
        {2000, "State of Alaska"},
        {11000, "State of District of Columbia"},
        {48000, "State of Texas"},
        {56000, "State of Wyoming"},
        {60000, "American Samoa"},
        {66000, "Guam"},
        {72000, "Puerto Rico"},
        {78000, "Virgin Islands of the US"},
        {57000, "E. N. Pacific, US West Coast"},
        {94000, "Lake St. Clair"},
    };
    for (const Case& c : cases) {
        const LocationRow r = FindLocation("", c.number);
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.abbreviation, "") << c.name;
    }
}

// Fixes which set of Alaska numbers the table follows: three combined areas must be there and five
// other numbers must give -1. Changing the set can alter Alaska's size of 28 and with it the first
// row of each later group, beginning with 96 for Arizona.
TEST(LocationTable, AlaskaHasTheBoroughsOfItsVintage)
{
    EXPECT_EQ(FindLocation("", 2201).name, "Prince of Wales-Outer Ketchikan");
    EXPECT_EQ(FindLocation("", 2232).name, "Skagway-Hoonah-Angoon");
    EXPECT_EQ(FindLocation("", 2280).name, "Wrangell-Petersburg");
    for (uint32_t later : {2105u, 2195u, 2198u, 2230u, 2275u})
        EXPECT_EQ(FindLocationIndex("", later), -1) << later;
}

// A number that names a group wins; failing that, the abbreviation is compared as a whole, in
// either case. When neither fits the answer is 0, which is also Alabama's first row, so the result
// alone doesn't tell a miss from Alabama.
TEST(FindStateFirstRow, ByNumberThenAbbreviation)
{
    const int dc = expectedFirstRows().at(11);
    const int tx = expectedFirstRows().at(48);
    struct Case {
        int number;
        const char* abbreviation;
        int expected;
    };
    // The empty abbreviations must not hit the sea and lake groups, whose own abbreviation is
    // empty too: the first of those in the list would give 3194 instead of 0.
    const Case cases[] = {
        {11, "", dc},    // listed after Washington, found by number all the same
        {11, "TX", dc},  // a known number wins over the abbreviation
        {3, "tx", tx},   // no state 3: the abbreviation decides, any case
        {0, "Tx", tx},  {100, "TX", tx}, {0, "TXX", 0},  {3, "", 0},     {0, "", 0},
        {-5, "", 0},    {0, "ZZ", 0},    {57, "", 3192}, {98, "", 3368},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindStateFirstRow(c.number, c.abbreviation), c.expected) << c.number << " " << c.abbreviation;
    // Of DC's two rows the county sorts before "State of District of Columbia", so the group
    // starts with 11001 and not with 11000.
    EXPECT_EQ(kLocationTable[size_t(dc)].name, "District of Columbia");
    EXPECT_EQ(kLocationTable[size_t(dc)].number, 11001u);
}

// A valid number decides, otherwise the name does, with an optional state after a comma; the start
// row limits where the search begins.
TEST(FindLocation, ByNumberAndByName)
{
    struct Case {
        const char* name;
        uint32_t number;
        int startRow;
        int expectedRow;  // -1: nothing
        uint32_t expectedNumber;
    };
    // Row 399 follows from the group sizes: Georgia starts at 395 and its Baldwin is the fifth
    // row. "Central Pacific, Hawaiian Waters" shows that a comma inside a name must not spoil the
    // match, while "Baldwin, ZZ" finds nothing rather than the first Baldwin.
    const Case cases[] = {
        {"", 98000, 0, 3368, 98000},
        {"", 3000, 0, -1, 0},  // no state 3: the scan from row 0 finds nothing
        {"", 1003, 0, 1, 1003},
        {"", 1003, 1, 1, 1003},  // start rows 0 and 1 both mean "the state's group"
        {"", 1001, 1, 0, 1001},
        {"autauga", 0, 1, 0, 1001},
        {"", 1003, 2, -1, 0},        // a real start row past the match finds nothing
        {"", 1003, 5000, 1, 1003},   // beyond the table: back to the state's group
        {"", 13009, 2, 399, 13009},  // an early start row still scans forward to it
        {"", 999, 0, -1, 0},
        {"", 100000, 0, -1, 0},
        {"baldwin, al", 0, 0, 1, 1003},
        {"BALDWIN, GA", 0, 0, 399, 13009},
        {"Baldwin,GA", 0, 0, 399, 13009},
        {"Baldwin", 0, 0, 1, 1003},     // no state: the first Baldwin in table order
        {"Baldwin", 0, 2, 399, 13009},  // from row 2 on, Alabama's is behind
        {"Baldwin, TX", 0, 0, -1, 0},
        {"Baldwin, ZZ", 0, 0, -1, 0},
        {"Baldwi", 0, 0, -1, 0},
        {"", 0, 0, -1, 0},
        {"state of alabama", 0, 0, 59, 1000},  // after St. Clair, before Sumter
        {"Lake Erie", 0, 0, 3366, 96000},
        {"Central Pacific, Hawaiian Waters", 0, 0, 3194, 59000},
        {"Baldwin", 1003, 0, 1, 1003},  // a valid number wins over the name
        {"Baldwin, AL", 13009, 0, 399, 13009},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(c.number) + " @" + std::to_string(c.startRow));
        EXPECT_EQ(FindLocationIndex(c.name, c.number, c.startRow), c.expectedRow);
        const LocationRow r = FindLocation(c.name, c.number, c.startRow);
        EXPECT_EQ(r.number, c.expectedNumber);
        // FindLocation reports a miss as a blank row with number 0, where the index form gives -1.
        if (c.expectedRow < 0) {
            EXPECT_EQ(r.state, 0u);
            EXPECT_TRUE(r.name.empty());
            EXPECT_TRUE(r.abbreviation.empty());
        }
    }
    EXPECT_EQ(FindLocation("baldwin, al", 0).abbreviation, "AL");
    EXPECT_EQ(FindLocation("", 98000).name, "St Lawrence River above St Regis");
}

// MarineAreaLongName takes a full location number, the two Is... checks only the state part, hence
// the division by 1000 in the loop. Lakes have no long name, so 91000 gives an empty text.
TEST(MarineAreas, LongNamesOnlyForTheEightWholeAreas)
{
    EXPECT_EQ(MarineAreaLongName(59000), "Central Pacific Ocean including Hawaiian waters");
    EXPECT_EQ(MarineAreaLongName(77000),
              "Gulf of Mexico and along the US Gulf Coast from the Mexican border to Bonita Beach FL");
    EXPECT_EQ(MarineAreaLongName(75000),
              "Western North Atlantic Ocean and along US East Coast, South of Currituck Beach Light NC following "
              "the coastline into Gulf of Mexico to Bonita Beach FL, including the Caribbean");
    EXPECT_EQ(MarineAreaLongName(57001), "");
    EXPECT_EQ(MarineAreaLongName(91000), "");
    for (const MarineAreaName& m : kMarineAreaNames) {
        EXPECT_TRUE(IsMarineArea(m.number / 1000));
        EXPECT_EQ(FindLocation("", m.number).number, m.number);
    }
    EXPECT_FALSE(IsMarineArea(91));
    EXPECT_TRUE(IsMarineOrLakeArea(91));
    EXPECT_TRUE(IsMarineOrLakeArea(98));
    // 95 lies within 91 to 98 but is no lake, and 72 lies between the sea numbers 65 and 73 but is
    // Puerto Rico, so a plain range test would be wrong for both.
    EXPECT_FALSE(IsMarineOrLakeArea(95));
    EXPECT_FALSE(IsMarineOrLakeArea(72));
}

// Subdivisions are numbered from 1 to 9 with an empty text outside that, while the mask counts
// from bit 0: number n is bit n - 1.
TEST(Subdivisions, NamesAndMaskText)
{
    EXPECT_EQ(SubdivisionName(1), "Northwest");
    EXPECT_EQ(SubdivisionName(5), "Central");
    EXPECT_EQ(SubdivisionName(9), "Southeast");
    EXPECT_EQ(SubdivisionName(0), "");
    EXPECT_EQ(SubdivisionName(10), "");

    struct Case {
        uint16_t mask;
        const char* text;
    };
    // 0x011 has bits 0 and 4, thus numbers 1 and 5. 511 is the nine bits together and gives the
    // short text; 0x1FE lacks bit 0 and is spelled out. Bit 9 stands for nothing, so 0x3FF reads
    // like 511 and 0x200 alone is empty.
    const Case cases[] = {
        {511, "All subdivisions"},
        {0x3FF, "All subdivisions"},
        {0, ""},
        {1, "Northwest"},
        {0x100, "Southeast"},
        {0x011, "Northwest, Central"},
        {0x1FE, "North, Northeast, West, Central, East, Southwest, South, Southeast"},
        {0x200, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubdivisionMaskText(c.mask), c.text) << c.mask;
}

// Three digits for the day of the year, then hour and minute, padded with zeros. 1 March 2024 is
// 31 + 29 + 1 = 61, in 2023 it is 60. In the last case 01:30 at UTC+3 is 22:30 on the day before,
// which moves it to day 365 of 2023.
TEST(IssueStamp, DayOfYearHourAndMinuteInUtc)
{
    struct Case {
        QDateTime when;
        const char* stamp;
    };
    const Case cases[] = {
        {utc(2024, 3, 1, 0, 5), "0610005"},  // leap year: the leap day counts from March on
        {utc(2024, 12, 31, 23, 59), "3662359"},
        {utc(2023, 3, 1, 0, 5), "0600005"},
        {utc(2023, 12, 31, 12, 0), "3651200"},
        {utc(2024, 1, 1, 0, 0), "0010000"},
        {utc(2024, 2, 29, 9, 7), "0600907"},
        // An instant given in another zone still reads as UTC.
        {QDateTime(QDate(2024, 1, 1), QTime(1, 30), Qt::OffsetFromUTC, 3 * 3600), "3652230"},
    };
    for (const Case& c : cases) {
        WallClockGuard fixed(c.when);
        EXPECT_EQ(UtcIssueStamp(), c.stamp) << c.when.toString(Qt::ISODate).toStdString();
    }
}
