// The originator, event and time zone tables the section bodies build on.
#include "alerts/eas_events.h"
#include "common/time_zones.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

using namespace tempesta;

namespace {
// Writes four bytes in the same form as the expected texts, in upper case with single spaces, so a
// mismatch can be read directly in the test output.
std::string hexOf(const alerts::EventDefaults& d)
{
    return QByteArray(reinterpret_cast<const char*>(d.data()), 4).toHex(' ').toUpper().toStdString();
}
}  // namespace

TEST(EventTable, CodesInTheUnitsOrder)
{
    // The position in this list is the entry number in the EventTable section: TOE is 43 and LA8
    // is 60. Inserting or moving a code would shift every later entry and attach stored settings
    // to the wrong events.
    const char* const kOrder =
        "EAN EAT RMT RWT ADR AVA AVW BZW CAE CDW CEM CFA CFW DMO DSW EQW EVI FFS FFA FFW FLS FLA FLW FRW HMW HLS "
        "HUA HUW HWA HWW LAE LEW NIC NMN NPT NUW RHW SMW SPS SPW SVA SVR SVS TOE TOA TOR TRA TRW TSA TSW VOW WSA "
        "WSW LA1 LA2 LA3 LA4 LA5 LA6 LA7 LA8 LA9";
    std::string codes;
    for (const auto& row : alerts::kEventTable)
        codes += (codes.empty() ? "" : " ") + std::string(row.code);
    EXPECT_EQ(codes, kOrder);
    // Checks the constant against the table: LA1 is at index 53, and the nine local access events
    // run from there to 61.
    EXPECT_EQ(alerts::kEventTable[alerts::kFirstLocalAccessEvent].code, "LA1");
}

TEST(EventTable, DefaultBytesFollowTheRowsKind)
{
    // In a table entry the first byte is the class at offset 5, the third the level at 7 and the
    // last the priority at 11. For AVA, 0D 00 00 0D means class 0D, level 0 and priority 13.
    struct Case {
        const char* code;
        const char* bytes;
    };
    const Case cases[] = {
        {"EAN", "3F 00 03 0F"}, {"EAT", "3F 00 03 0F"},  // emergency action
        {"RMT", "0F 00 02 0C"}, {"RWT", "0F 00 02 0C"}, {"DMO", "0F 00 02 0C"}, {"NPT", "0F 00 02 0C"},
        {"ADR", "19 00 02 0D"}, {"NMN", "19 00 02 0D"}, {"SVS", "19 00 02 0D"}, {"HLS", "19 00 02 0D"},
        {"AVA", "0D 00 00 0D"}, {"TOA", "0D 00 00 0D"}, {"WSA", "0D 00 00 0D"},  // watches
        {"TOR", "2D 00 01 0E"}, {"CDW", "2D 00 01 0E"}, {"WSW", "2D 00 01 0E"},  // warnings
        {"LA1", "2D 00 01 0E"}, {"LA9", "2D 00 01 0E"},                          // local access
        {"CAE", "37 00 03 0E"}, {"CEM", "37 00 03 0E"}, {"EVI", "37 00 03 0E"}, {"LAE", "37 00 03 0E"},
        {"TOE", "2D 00 03 0E"},
    };
    for (const auto& c : cases) {
        const int i = alerts::findEvent(c.code);
        // A code that is not found gives -1, which would turn into a huge index in the next line,
        // so the test stops here.
        ASSERT_GE(i, 0) << c.code;
        EXPECT_EQ(hexOf(alerts::kEventTable[size_t(i)].defaults), c.bytes) << c.code;
    }
}

TEST(EventTable, EveryRowOfAKindCarriesThatKindsBytes)
{
    // The counts catch what the byte check cannot. LA1 and TOR carry the same bytes, so a row put
    // under the wrong one of two such kinds would still match, but the number of warnings would
    // change. The three totals cover 42 of the 62 rows.
    int watches = 0, warnings = 0, statements = 0;
    for (const auto& row : alerts::kEventTable) {
        EXPECT_EQ(row.defaults, alerts::defaultBytesOf(row.kind)) << row.code;
        watches += row.kind == alerts::EventKind::Watch;
        warnings += row.kind == alerts::EventKind::Warning;
        statements += row.kind == alerts::EventKind::Statement;
    }
    EXPECT_EQ(watches, 11);
    EXPECT_EQ(warnings, 23);
    EXPECT_EQ(statements, 8);
}

TEST(EventTable, ArticlesAndNames)
{
    // The list and the count work together: the loop shows that these seven have "an", and the
    // total shows that no other row does.
    const char* const kAn[] = {"EAN", "EAT", "ADR", "AVA", "AVW", "EQW", "EVI"};
    int an = 0;
    for (const auto& row : alerts::kEventTable)
        an += row.article == "an";
    EXPECT_EQ(an, 7);
    for (const char* code : kAn)
        EXPECT_EQ(alerts::kEventTable[size_t(alerts::findEvent(code))].article, "an") << code;
    EXPECT_EQ(alerts::kEventTable[43].name, "911 Telephone Outage Emergency");
    EXPECT_EQ(alerts::kEventTable[13].name, "Practice/Demo Warning");
    EXPECT_EQ(alerts::kEventTable[61].name, "Local Access Event 9");
    // The search is case sensitive, so lower case letters count as an unknown code.
    EXPECT_EQ(alerts::findEvent("ean"), -1);
    EXPECT_EQ(alerts::findEvent("XYZ"), -1);
}

TEST(OriginatorTable, Rows)
{
    ASSERT_EQ(alerts::kOriginatorTable.size(), 4u);
    const auto* civ = alerts::findOriginator("CIV");
    // An unknown originator gives a null pointer, so this check has to stop the test before the
    // fields are read.
    ASSERT_NE(civ, nullptr);
    EXPECT_EQ(civ->article, "");
    EXPECT_EQ(civ->name, "Civil Authorities");
    EXPECT_EQ(alerts::findOriginator("WXR")->article, "The");
    EXPECT_EQ(alerts::findOriginator("PEP")->name, "Primary Entry Point System");
    EXPECT_EQ(alerts::findOriginator("EAS")->name, "Broadcast Station or Cable System");
    EXPECT_EQ(alerts::findOriginator("NWS"), nullptr);
}

TEST(TimeZoneTable, Rows)
{
    struct Case {
        int index;
        int offset;
        const char* standard;
        const char* daylight;
        const char* name;
    };
    // An empty daylight text marks a zone without daylight time. Arizona and Samoa are examples,
    // while Indiana has EDT. Offsets are whole hours, negative west of Greenwich.
    const Case cases[] = {
        {0, -5, "EST", "EDT", "Eastern Std/Day"},
        {1, -5, "EST", "EDT", "Indiana Eastern"},
        {4, -7, "MST", "", "Arizona Mountain"},
        {6, -9, "AKST", "AKDT", "Alaska Std/Day"},
        {8, -11, "SST", "", "Samoa Std Time"},
        {9, -4, "AST", "", "Atlantic Std Time"},
        {10, 9, "PWT", "", "Palau Time"},
        {11, 10, "CHST", "", "Chamorro Std Time"},
        {15, 12, "MHT", "", "Marshall Islands Time"},
        {16, 12, "WAKT", "", "Wake Time"},
    };
    for (const auto& c : cases) {
        const auto* z = unit_time::timeZone(c.index);
        ASSERT_NE(z, nullptr) << c.index;
        EXPECT_EQ(z->offsetHours, c.offset) << c.index;
        EXPECT_EQ(z->standard, c.standard) << c.index;
        EXPECT_EQ(z->daylight, c.daylight) << c.index;
        EXPECT_EQ(z->displayName, c.name) << c.index;
        // The conversion to std::string makes this compare the text; two plain character pointers
        // would be compared by address.
        EXPECT_EQ(z->keepsDaylightTime(), std::string(c.daylight) != "") << c.index;
    }
    // Valid indexes run from 0 to 16. The first one past the end and a negative one both give null
    // instead of reading outside the table.
    EXPECT_EQ(unit_time::timeZone(17), nullptr);
    EXPECT_EQ(unit_time::timeZone(-1), nullptr);
    int daylight = 0;
    for (const auto& z : unit_time::kTimeZoneTable)
        daylight += z.keepsDaylightTime();
    // This count also covers the zones not listed above. Three of the listed ones keep daylight
    // time (0, 1 and 6), so three more must do so among the rest.
    EXPECT_EQ(daylight, 6);
}
