#pragma once
// The header text the encoder page sends when an alert is originated: the
// location check-list rules, the composition and the checks before sending,
// and the CAP page's test header. Pure text functions; the page owns the
// widgets and feeds these with the texts of its list items.
#include "alerts/eas_fips.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tempesta::alerts {

// An EAS header carries at most 31 location codes.
inline constexpr int kMaxHeaderLocations = 31;
inline constexpr int kMaxDurationHours = 6;

inline constexpr std::string_view kMaxCountiesTitle = "Maximum Counties";
inline constexpr std::string_view kMaxCountiesMessage = "A Maximum of 31 Counties are Allowed.";
inline constexpr std::string_view kNoCountyMessage =
    "Invalid EAS Message - No County Selected\n\n"
    "At least one County must be added to the EAS Message.\n\n"
    "Select at least one County and then try again.";
inline constexpr std::string_view kInvalidDurationMessage =
    "Invalid EAS Duration.\n\n"
    "The Minimum Duration is 15 minutes.\n"
    "If the duration is an hour or greater\n"
    "the minutes must be set to either 0 or 30.\n\n"
    "Enter a valid EAS duration and then try again.";

// "Baldwin, AL (01003)"; whole areas have no abbreviation: "State of Alabama (01000)".
std::string LocationItemText(const LocationRow& row);
// The encoder's check-list items for the configured location numbers that the
// location table knows, sorted alphabetically (case ignored); unknown or
// repeated numbers give no item.
std::vector<std::string> EncoderLocationItems(std::span<const uint32_t> locationNumbers);
// Items in the encoder list's order: alphabetical, case ignored. Every path
// that composes a header orders its locations this way, so the same choice
// goes on air in the same order whichever way it was made.
void SortLocationItems(std::vector<std::string>& items);
// The 5 digits inside an item's final parentheses; 0 when the item has none.
uint32_t ItemLocationNumber(std::string_view item);

struct CheckLimitResult {
    bool showMaximum = false;  // show kMaxCountiesMessage titled kMaxCountiesTitle
    std::vector<int> uncheck;  // items to uncheck so that 31 stay checked
};
// Run after every check or uncheck, with the states as they are after it.
// Over the limit, the item just checked is the one refused (then, should more
// still be over, the checked items nearest the end of the list).
CheckLimitResult ApplyLocationLimit(const std::vector<bool>& checked, int justChecked);

// The texts of the checked items, in list order.
std::vector<std::string> CheckedItems(std::span<const std::string> items, const std::vector<bool>& checked);
// "-0" + the 5 digits of each item, in order; items without a location
// number are skipped and no more than 31 locations are taken.
std::string EncoderLocationList(std::span<const std::string> checkedItems);

// The unit completes this into a full EAS header (prefix, originator, issue
// time, station): event code + locations + "+HHMM-", e.g.
// "RWT-018097-018000+0015-". `eventItem` is the event list's "RWT - ..." text.
std::string ComposeEncoderHeader(std::string_view eventItem, std::span<const std::string> checkedItems, int hours,
                                 int minutes);

// The refusal for a location named twice; `location` is its list item text
// or, for one the table does not know, its code.
std::string RepeatedLocationMessage(std::string_view location);
// The first location number given more than once, or 0.
uint32_t RepeatedLocation(std::span<const uint32_t> locations);
// RepeatedLocationMessage for the first location code (PSSCCC) the header
// names more than once; empty when each is named once.
std::string RepeatedHeaderLocation(std::string_view header);

// 15 minutes to 6 hours; from one hour on only whole and half hours.
bool IsValidEncoderDuration(int hours, int minutes);
// The message to show and refuse the send with, or empty when the header may
// go: no location, a location named twice, or an invalid duration.
std::string ValidateEncoderHeader(std::string_view header, int hours, int minutes);

// The encoder page's header for an event code and location numbers, as the
// page composes it from its lists (locations in list order, whatever order
// they were given in): `problem` is the text that refuses the send (an event
// the encoder does not offer, an unknown or repeated location, more than 31,
// or what ValidateEncoderHeader says), empty when the header may go.
struct EncoderHeader {
    std::string header;
    std::string problem;
    int eventIndex = -1;
    std::vector<std::string> items;  // the check-list items, in list order
};
EncoderHeader ComposeEncoderHeaderFor(std::string_view eventCode, std::span<const uint32_t> locations, int hours,
                                      int minutes);

// "ZCZC-EAS-RMT-018000+0015-" + UtcIssueStamp() + "-CAP SOFT-".
std::string CapTestHeader();

}  // namespace tempesta::alerts
