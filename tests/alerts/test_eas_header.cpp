/*
 * Checks the path from configured location numbers to the header that is sent: numbers become
 * sorted item texts, checked items become location codes, and event, codes and duration are joined
 * into one string. Around that path it pins the limit of 31 locations, the refusal of repeated
 * locations and the order in which errors are reported. Expected strings are written out in full,
 * so a change in wording, padding or order shows up here. The one test that depends on the time
 * sets a fixed clock and clears it again.
 */
#include "alerts/eas_header.h"
#include "common/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace tempesta::alerts;

namespace {

// Item texts as the encoder page lists them.
std::vector<std::string> manyItems(int n)
{
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i) {
        char buf[40];
        // Gives distinct odd codes: item 0 is "County 00, TX (48001)" and item 30 ends in (48061).
        // The two-digit index keeps the texts in order.
        std::snprintf(buf, sizeof buf, "County %02d, TX (48%03d)", i, 2 * i + 1);
        items.emplace_back(buf);
    }
    return items;
}

}  // namespace

TEST(EncoderLocationItems, ItemTextAndOrder)
{
    // Numbers are padded to five digits, so 1003 reads 01003.
    EXPECT_EQ(LocationItemText(FindLocation("", 1003)), "Baldwin, AL (01003)");
    EXPECT_EQ(LocationItemText(FindLocation("", 1000)), "State of Alabama (01000)");
    EXPECT_EQ(LocationItemText(FindLocation("", 96000)), "Lake Erie (96000)");

    // Eight numbers give five items: the second 1003, the 0 and 3000 leave none. The order is that
    // of the texts, not the numbers, so 1000 comes last as "State of Alabama".
    const std::vector<uint32_t> configured = {13009, 1000, 3000, 1003, 1003, 96000, 0, 17043};
    const std::vector<std::string> expected = {
        "Baldwin, AL (01003)", "Baldwin, GA (13009)",      "DuPage, IL (17043)",
        "Lake Erie (96000)",   "State of Alabama (01000)",
    };
    EXPECT_EQ(EncoderLocationItems(configured), expected);
}

TEST(EncoderLocationItems, NumberInsideTheFinalParentheses)
{
    struct Case {
        const char* item;
        uint32_t number;
    };
    // The number counts only as exactly five digits in parentheses that close the text. Earlier
    // parentheses, as in "(city)", are passed over, and four digits, six digits, a letter or a
    // missing bracket all give 0.
    const Case cases[] = {
        {"Baldwin, AL (01003)", 1003},
        {"Fairfax City (city), VA (51600)", 51600},
        {"St Lawrence River above St Regis (98000)", 98000},
        {"Baldwin, AL", 0},
        {"Baldwin, AL (1003)", 0},
        {"Baldwin, AL (010031)", 0},
        {"Baldwin, AL (01a03)", 0},
        {"Baldwin, AL (01003", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemLocationNumber(c.item), c.number) << c.item;
}

TEST(EncoderLocationLimit, ThirtyOneStayChecked)
{
    std::vector<bool> checked(40, false);
    for (int i = 0; i < 31; ++i)
        checked[size_t(i)] = true;
    // Items 0 to 30 are checked, which is exactly 31, so the limit is reached but not exceeded.
    CheckLimitResult r = ApplyLocationLimit(checked, 30);
    EXPECT_FALSE(r.showMaximum);
    EXPECT_TRUE(r.uncheck.empty());

    // A 32nd county checked in the middle of the list is the one refused,
    // so every county chosen earlier stays in the alert.
    std::vector<bool> state(40, false);
    // Items 5 to 35 make 31. Item 2 then becomes the 32nd, ahead of them all, which shows that the
    // newest goes and not the last in the list.
    for (int i = 5; i <= 35; ++i)
        state[size_t(i)] = true;  // 31 checked
    state[2] = true;              // the operator checks item 2
    r = ApplyLocationLimit(state, 2);
    EXPECT_TRUE(r.showMaximum);
    EXPECT_EQ(r.uncheck, std::vector<int>{2});

    // Without a usable "just checked" item the last checked item goes.
    r = ApplyLocationLimit(state, -1);
    EXPECT_EQ(r.uncheck, std::vector<int>{35});
    r = ApplyLocationLimit(state, 39);  // 39 is not checked
    EXPECT_EQ(r.uncheck, std::vector<int>{35});

    // Unchecking never shows the message.
    state[2] = false;
    // With items 2 and 20 off, 30 remain, and the item passed in is one that is no longer checked.
    state[20] = false;
    r = ApplyLocationLimit(state, 20);
    EXPECT_FALSE(r.showMaximum);

    // More than 32 at once (set without clicks): back to 31.
    std::vector<bool> all(34, true);
    // Of 34 checked items three must go: first the one named as just checked, 0, then from the end
    // 33 and 32.
    r = ApplyLocationLimit(all, 0);
    EXPECT_TRUE(r.showMaximum);
    EXPECT_EQ(r.uncheck, (std::vector<int>{0, 33, 32}));
}

// Plays an operator who checks 40 items from top to bottom, with the result of each step fed into
// the next.
TEST(EncoderLocationLimit, CheckingOneByOneStopsAtThirtyOne)
{
    const std::vector<std::string> items = manyItems(40);
    std::vector<bool> checked(items.size(), false);
    int messages = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        checked[i] = true;
        const CheckLimitResult r = ApplyLocationLimit(checked, int(i));
        if (r.showMaximum)
            ++messages;
        // The function only says what to uncheck; the caller has to do it. Left undone, the
        // surplus would grow with each further item.
        for (int u : r.uncheck)
            checked[size_t(u)] = false;
    }
    // Items 0 to 30 pass. Each of the items 31 to 39 is a 32nd and is refused, which makes nine
    // messages.
    EXPECT_EQ(messages, 9);
    EXPECT_EQ(std::count(checked.begin(), checked.end(), true), 31);
    EXPECT_TRUE(checked[30]);
    EXPECT_FALSE(checked[31]);

    const std::string list = EncoderLocationList(CheckedItems(items, checked));
    // A code takes seven characters: a dash, a leading 0 and the five digits. The last one kept is
    // item 30, 2 * 30 + 1 = 61, hence 048061.
    EXPECT_EQ(list.size(), 31u * 7u);
    EXPECT_EQ(list.substr(0, 14), "-048001-048003");
    EXPECT_EQ(list.substr(list.size() - 7), "-048061");
}

TEST(EncoderHeader, Compose)
{
    const std::vector<std::string> two = {"Marion, IN (18097)", "State of Indiana (18000)"};
    // The event is the three letters before the dash, and the locations keep the order of the
    // items. Hours and minutes take two digits each, so 6 and 30 give +0630.
    EXPECT_EQ(ComposeEncoderHeader("RWT - Required Weekly Test", two, 0, 15), "RWT-018097-018000+0015-");
    EXPECT_EQ(ComposeEncoderHeader("TOR - Tornado Warning", two, 6, 30), "TOR-018097-018000+0630-");
    // With no items the duration follows the event directly; composing does not complain,
    // validation does.
    EXPECT_EQ(ComposeEncoderHeader("RWT - Required Weekly Test", {}, 1, 0), "RWT+0100-");
    EXPECT_EQ(ComposeEncoderHeader("RMT - Required Monthly Test", std::vector<std::string>{"Lake Erie (96000)"}, 0, 45),
              "RMT-096000+0045-");

    // More than 31 checked items never put more than 31 codes in the header.
    const std::vector<std::string> many = manyItems(33);
    const std::string header = ComposeEncoderHeader("RWT - Required Weekly Test", many, 0, 15);
    // Three letters of event, 31 codes of seven characters and the six of "+0015-" make 226. Items
    // 31 and 32, codes 048063 and 048065, are left out.
    EXPECT_EQ(header.size(), 3u + 31u * 7u + 6u);
    EXPECT_EQ(header.substr(header.size() - 13), "-048061+0015-");
}

TEST(EncoderHeader, Validate)
{
    const std::string one = "RWT-018097+0015-";  // 16 characters: the shortest with a location
    struct Case {
        std::string header;
        int hours, minutes;
        std::string_view message;
    };
    // Below an hour, 15 and 45 minutes pass while 0 and 20 do not. From one hour up the minutes
    // must be 0 or 30, so 1:15 and 3:45 fail. 6:30 passes and 7:00 is too long.
    const Case cases[] = {
        {one, 0, 15, ""},
        {one, 6, 30, ""},
        {one, 1, 15, kInvalidDurationMessage},
        {one, 0, 45, ""},
        {one, 0, 0, kInvalidDurationMessage},
        {one, 1, 0, ""},
        {one, 2, 30, ""},
        {one, 3, 45, kInvalidDurationMessage},
        {one, 7, 0, kInvalidDurationMessage},
        {one, 0, 20, kInvalidDurationMessage},
        {one, -1, 30, kInvalidDurationMessage},
        {"RWT+0015-", 0, 15, kNoCountyMessage},
        {"RWT-01809+0015-", 0, 15, kNoCountyMessage},  // 15 characters
        {"", 0, 0, kNoCountyMessage},                  // no county is reported first
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateEncoderHeader(c.header, c.hours, c.minutes), c.message)
            << c.header << " " << c.hours << ":" << c.minutes;
}

TEST(EncoderHeader, MessageTexts)
{
    // These texts are shown to the operator, so they are compared word for word, line breaks
    // included.
    EXPECT_EQ(kMaxCountiesMessage, "A Maximum of 31 Counties are Allowed.");
    EXPECT_EQ(kMaxCountiesTitle, "Maximum Counties");
    EXPECT_EQ(std::string(kNoCountyMessage),
              "Invalid EAS Message - No County Selected\n\nAt least one County must be added to the EAS "
              "Message.\n\nSelect at least one County and then try again.");
    EXPECT_EQ(std::string(kInvalidDurationMessage),
              "Invalid EAS Duration.\n\nThe Minimum Duration is 15 minutes.\nIf the duration is an hour or "
              "greater\nthe minutes must be set to either 0 or 30.\n\nEnter a valid EAS duration and then try "
              "again.");
}

TEST(EncoderHeader, CapTestHeaderCarriesTheUtcStamp)
{
    // 1 March 2024 is day 31 + 29 + 1 = 61 of a leap year, so 00:05 UTC is stamped 0610005: three
    // digits of day, then hours and minutes.
    const QDateTime fixed(QDate(2024, 3, 1), QTime(0, 5), Qt::UTC);
    tempesta::clock::setWallSource([fixed] { return fixed; });
    const std::string header = CapTestHeader();
    // Cleared before the check, so the fixed time cannot reach later tests even if the comparison
    // fails.
    tempesta::clock::setWallSource({});
    EXPECT_EQ(header, "ZCZC-EAS-RMT-018000+0015-0610005-CAP SOFT-");
}

TEST(EncoderHeader, ALocationNamedTwiceIsRefusedByName)
{
    const std::string marionTwice = RepeatedLocationMessage("Marion, IN (18097)");
    EXPECT_EQ(marionTwice,
              "Invalid EAS Message - Location Given Twice\n\nMarion, IN (18097) is in the EAS Message "
              "more than once.\n\nRemove the repeated location and then try again.");
    struct Case {
        std::string header;
        std::string repeated;  // what RepeatedHeaderLocation says
    };
    // The repeat need not be adjacent, and the message uses the item's text, as for 018000. The
    // leading digit counts too: 018097 and 118097 differ, and a repeated 118097 is reported by its
    // bare code.
    const Case cases[] = {
        {"RWT-018097-018097+0015-", marionTwice},
        {"RWT-018097-018000-018097+0015-", marionTwice},
        {"RWT-018011-018000-018057-018000+0015-", RepeatedLocationMessage("State of Indiana (18000)")},
        // Another subdivision of a county is another location.
        {"RWT-018097-118097+0015-", ""},
        {"RWT-118097-118097+0015-", RepeatedLocationMessage("118097")},
        {"RWT-018097-018000+0015-", ""},
        {"RWT-018097+0015-", ""},
        {"RWT+0015-", ""},
    };
    // The duration passed is 0:00, which is never valid, so the order of the checks shows: a
    // repeat first, then a missing county, as in the nine characters of "RWT+0015-", and the
    // duration last.
    for (const Case& c : cases) {
        EXPECT_EQ(RepeatedHeaderLocation(c.header), c.repeated) << c.header;
        // The check before sending says so ahead of the duration.
        EXPECT_EQ(ValidateEncoderHeader(c.header, 0, 0), !c.repeated.empty()     ? c.repeated
                                                         : c.header.size() <= 15 ? std::string(kNoCountyMessage)
                                                                                 : std::string(kInvalidDurationMessage))
            << c.header;
    }

    const uint32_t twice[] = {18011, 18097, 18000, 18097};
    // Returns the repeated number itself, or 0 when all of them differ.
    EXPECT_EQ(RepeatedLocation(twice), 18097u);
    const uint32_t once[] = {18011, 18097, 18000};
    EXPECT_EQ(RepeatedLocation(once), 0u);
    // A refusal fills problem and leaves header empty, so there is no partial header to send.
    const EncoderHeader refused = ComposeEncoderHeaderFor("RWT", twice, 0, 15);
    EXPECT_EQ(refused.problem, marionTwice);
    EXPECT_TRUE(refused.header.empty());
}

TEST(EncoderHeader, LocationsGoInTheListsOrderWhateverOrderTheyAreGivenIn)
{
    // The panel's list for the same counties, all checked, gives the header
    // every path sends.
    const uint32_t configured[] = {18097, 18000, 18057, 18011};
    // Sorting is by item text, which puts 18000 last although it is the smallest number: its text
    // begins with "State".
    const std::vector<std::string> list = EncoderLocationItems(configured);
    ASSERT_EQ(list, (std::vector<std::string>{"Boone, IN (18011)", "Hamilton, IN (18057)", "Marion, IN (18097)",
                                              "State of Indiana (18000)"}));
    const std::string fromList = ComposeEncoderHeader("RWT - Required Weekly Test", list, 0, 15);
    EXPECT_EQ(fromList, "RWT-018011-018057-018097-018000+0015-");
    // The same four counties in three orders, the last of them by number except for the state.
    const std::vector<std::vector<uint32_t>> orders = {
        {18097, 18000, 18057, 18011}, {18000, 18097, 18011, 18057}, {18011, 18057, 18097, 18000}};
    for (const auto& typed : orders) {
        // The event is given in lower case here, yet the header must match the one made from the
        // panel's text, with RWT in capitals.
        const EncoderHeader h = ComposeEncoderHeaderFor("rwt", typed, 0, 15);
        EXPECT_TRUE(h.problem.empty()) << h.problem;
        EXPECT_EQ(h.header, fromList);
        // The items come back in list order too, not in the order typed.
        EXPECT_EQ(h.items, list);
    }
}
