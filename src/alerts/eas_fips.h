#pragma once
// The location vocabulary of EAS headers: the states and areas, the location
// table of counties and whole areas, the marine area long names, the county
// subdivisions, their lookups and the UTC issue stamp JJJHHMM.
#include <QDateTime>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tempesta::alerts {

// One row of the location table. A location number is SSCCC: state or area
// number times 1000 plus the county number; CCC = 000 is the whole area, whose
// row has an empty abbreviation.
struct LocationRow {
    uint32_t state = 0;
    uint32_t number = 0;
    std::string_view abbreviation;  // up to 2 characters
    std::string_view name;          // up to 40 characters
};

struct StateRow {
    uint16_t firstRow = 0;  // index of the area's first row in kLocationTable
    uint16_t number = 0;
    std::string_view abbreviation;  // empty for marine and lake areas
    std::string_view name;
    uint16_t rowCount = 0;  // rows of the area's group, whole-area row included
};

struct MarineAreaName {
    uint32_t number = 0;
    std::string_view name;
};

inline constexpr int kLocationRowCount = 3369;
inline constexpr int kLastLocationRow = kLocationRowCount - 1;
inline constexpr int kStateCount = 75;
inline constexpr uint32_t kMinLocationNumber = 1000;
inline constexpr uint32_t kMaxLocationNumber = 99999;
inline constexpr uint16_t kAllSubdivisions = 0x1FF;

// Grouped by ascending state number, names alphabetical within a group.
// Generated at configure time from data/locations.csv.
extern const std::array<LocationRow, kLocationRowCount> kLocationTable;
// In display order (DC follows Washington, water areas come last), not in
// number order; every row points at its group in kLocationTable.
extern const std::array<StateRow, kStateCount> kStateTable;
extern const std::array<MarineAreaName, 8> kMarineAreaNames;
// Subdivision P = 1..9 is kSubdivisionNames[P - 1].
extern const std::array<std::string_view, 9> kSubdivisionNames;

// The state row with this number, or nullptr.
const StateRow* FindState(int number);
// Row index of the area's first location row: by number when 1-99 names one of
// the states, else by a 2-character abbreviation (any case), else 0.
int FindStateFirstRow(int number, std::string_view abbreviation);

// Row index of the match or -1; see FindLocation.
int FindLocationIndex(std::string_view name, uint32_t number, int startRow = 0);
// By location number when it is 1000-99999, otherwise by name ("Baldwin" or
// "Baldwin, AL", any case). A start row of 0 or 1 (or beyond the table) starts
// at the area's first row; the scan goes forward to the last row. Nothing
// found gives an all-empty row.
LocationRow FindLocation(std::string_view name, uint32_t number, int startRow = 0);

// 57, 58, 59, 61, 65, 73, 75 and 77.
bool IsMarineArea(uint32_t stateNumber);
// The marine areas and the Great Lakes / St Lawrence areas 91-94, 96-98.
bool IsMarineOrLakeArea(uint32_t stateNumber);
// Long name of a marine whole-area number (57000, ...); empty for any other.
std::string_view MarineAreaLongName(uint32_t locationNumber);

// Name of subdivision P = 1..9; empty otherwise.
std::string_view SubdivisionName(int p);
// "All subdivisions" for all nine bits, else the set names joined by ", ";
// bits above the ninth are not subdivisions and are ignored.
std::string SubdivisionMaskText(uint16_t mask);

// JJJHHMM of the given instant in UTC (day of the year from 001).
std::string IssueStamp(const QDateTime& instant);
// JJJHHMM of the current UTC time (tempesta::clock wall time).
std::string UtcIssueStamp();

}  // namespace tempesta::alerts
