/*
 * Builds and checks the short header the encoder page sends: an event code, location codes and a
 * duration. Locations travel as display items such as "Indiana (18000)", and the number is read
 * back out of that text when the header is composed, so the writer and the reader of items must
 * agree on the form. The page can work step by step through the item list, the check limit and the
 * validation, while ComposeEncoderHeaderFor runs the whole path from plain numbers. Problems are
 * reported as message text, with an empty string meaning none.
 */
#include "alerts/eas_header.h"

#include "alerts/eas_events.h"

#include "common/text.h"

#include <algorithm>

namespace tempesta::alerts {

std::string LocationItemText(const LocationRow& row)
{
    std::string item(row.name);
    if (!row.abbreviation.empty()) {
        item += ", ";
        item += row.abbreviation;
    }
    // The number must be exactly five digits in the last parentheses, because ItemLocationNumber
    // accepts nothing else.
    item += " (" + text::dec(row.number, 5) + ")";
    return item;
}

// Repeated and unknown numbers are skipped silently here, whereas ComposeEncoderHeaderFor reports
// both as problems.
std::vector<std::string> EncoderLocationItems(std::span<const uint32_t> locationNumbers)
{
    std::vector<std::string> items;
    std::vector<uint32_t> seen;
    for (uint32_t number : locationNumbers) {
        if (std::find(seen.begin(), seen.end(), number) != seen.end())
            continue;
        const int row = FindLocationIndex({}, number, 0);
        if (row < 0)
            continue;
        seen.push_back(number);
        items.push_back(LocationItemText(kLocationTable[size_t(row)]));
    }
    SortLocationItems(items);
    return items;
}

void SortLocationItems(std::vector<std::string>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = text::upper(a), ub = text::upper(b);
        // Items that differ only in case are ordered by their raw bytes, so the result does not
        // depend on the input order.
        return ua != ub ? ua < ub : a < b;
    });
}

uint32_t ItemLocationNumber(std::string_view item)
{
    // Searching from the right lets a name contain parentheses of its own.
    const size_t open = item.rfind('(');
    if (open == std::string_view::npos)
        return 0;
    const size_t close = item.find(')', open);
    // Exactly five characters must lie between the parentheses. A missing ")" gives npos, which
    // fails the same test.
    if (close != open + 6)
        return 0;
    const std::string_view digits = item.substr(open + 1, 5);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return text::parseDec(digits);
}

// Only proposes which boxes to clear; the caller's checks are left unchanged. With two too many
// and a valid latest check, that one is cleared first, then the last other checked box in the
// list.
CheckLimitResult ApplyLocationLimit(const std::vector<bool>& checked, int justChecked)
{
    CheckLimitResult result;
    int over = int(std::count(checked.begin(), checked.end(), true)) - kMaxHeaderLocations;
    if (over <= 0)
        return result;
    result.showMaximum = true;
    // Refusing the operator's latest check keeps every county chosen before
    // it; dropping some other county would change the alert's area unseen.
    const bool justValid = justChecked >= 0 && size_t(justChecked) < checked.size() && checked[size_t(justChecked)];
    if (justValid) {
        result.uncheck.push_back(justChecked);
        --over;
    }
    // The index test keeps the latest check from being listed twice.
    for (int i = int(checked.size()) - 1; i >= 0 && over > 0; --i) {
        if (checked[size_t(i)] && i != justChecked) {
            result.uncheck.push_back(i);
            --over;
        }
    }
    return result;
}

std::vector<std::string> CheckedItems(std::span<const std::string> items, const std::vector<bool>& checked)
{
    std::vector<std::string> out;
    // Stops at the shorter of the two, so an item without a matching flag counts as unchecked.
    for (size_t i = 0; i < items.size() && i < checked.size(); ++i)
        if (checked[i])
            out.push_back(items[i]);
    return out;
}

std::string EncoderLocationList(std::span<const std::string> checkedItems)
{
    std::string list;
    int taken = 0;
    for (const std::string& item : checkedItems) {
        if (taken == kMaxHeaderLocations)
            break;
        const uint32_t number = ItemLocationNumber(item);
        // An item with no readable number is skipped and does not use up one of the allowed
        // places.
        if (number == 0)
            continue;
        // The subdivision digit is always 0: the encoder alerts whole counties.
        list += "-0" + text::dec(number, 5);
        ++taken;
    }
    return list;
}

std::string ComposeEncoderHeader(std::string_view eventItem, std::span<const std::string> checkedItems, int hours,
                                 int minutes)
{
    // The event item reads like "RMT - name", so its first three characters are the code.
    std::string header(eventItem.substr(0, 3));
    header += EncoderLocationList(checkedItems);
    // Negative values are raised to 0 first, as the unsigned cast would turn them into huge
    // numbers.
    header += "+" + text::dec(uint32_t(std::max(hours, 0)), 2) + text::dec(uint32_t(std::max(minutes, 0)), 2) + "-";
    return header;
}

bool IsValidEncoderDuration(int hours, int minutes)
{
    // Values the page's controls cannot produce are refused too, so that a
    // malformed duration never reaches the unit.
    if (hours < 0 || hours > kMaxDurationHours)
        return false;
    if (minutes != 0 && minutes != 15 && minutes != 30 && minutes != 45)
        return false;
    // Under one hour the choices are 15, 30 and 45 minutes; from one hour on only full and half
    // hours pass, so 1:15 is refused.
    if (hours == 0)
        return minutes != 0;
    return minutes == 0 || minutes == 30;
}

std::string RepeatedLocationMessage(std::string_view location)
{
    return "Invalid EAS Message - Location Given Twice\n\n" + std::string(location) +
           " is in the EAS Message more than once.\n\nRemove the repeated location and then try again.";
}

// Returns the first number that equals an earlier one: 18003, 18005, 18003 gives 18003. 0 means no
// repeat, so the input must not contain 0 itself.
uint32_t RepeatedLocation(std::span<const uint32_t> locations)
{
    for (size_t i = 0; i < locations.size(); ++i)
        if (std::find(locations.begin(), locations.begin() + std::ptrdiff_t(i), locations[i]) !=
            locations.begin() + std::ptrdiff_t(i))
            return locations[i];
    return 0;
}

std::string RepeatedHeaderLocation(std::string_view header)
{
    // The codes sit between the event code and the duration's "+".
    const size_t plus = header.find('+');
    // Expects the encoder's form, which starts with the event code; a full header starting with
    // ZCZC would have its leading fields read as locations. Without a "+" the whole rest is
    // searched.
    std::string_view codes = header.substr(0, plus);
    codes.remove_prefix(std::min<size_t>(3, codes.size()));
    std::vector<std::string_view> seen;
    while (!codes.empty()) {
        // Each pass removes a dash, a code or both, so the loop ends even on doubled dashes, which
        // just give an empty code.
        if (codes.front() == '-')
            codes.remove_prefix(1);
        const std::string_view code = codes.substr(0, codes.find('-'));
        codes.remove_prefix(code.size());
        if (code.empty())
            continue;
        // Codes are compared as text with their subdivision digit, so 018003 and 118003 are not a
        // repeat.
        if (std::find(seen.begin(), seen.end(), code) == seen.end()) {
            seen.push_back(code);
            continue;
        }
        // A whole-county code the table knows is named as the list shows it.
        const bool digits =
            code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
        const uint32_t number = digits && code.front() == '0' ? text::parseDec(code.substr(1)) : 0;
        const int row = number >= 1000 ? FindLocationIndex({}, number) : -1;
        return RepeatedLocationMessage(row >= 0 ? LocationItemText(kLocationTable[size_t(row)]) : std::string(code));
    }
    return {};
}

std::string ValidateEncoderHeader(std::string_view header, int hours, int minutes)
{
    // One location gives 3 + 7 + 6 = 16 characters, as in "RMT-018000+0015-", and none gives 9, so
    // 15 or fewer means no location was taken.
    if (header.size() <= 15)
        return std::string(kNoCountyMessage);
    if (std::string repeated = RepeatedHeaderLocation(header); !repeated.empty())
        return repeated;
    // The duration is checked from the arguments, not read from the header, so both must come from
    // the same values.
    if (!IsValidEncoderDuration(hours, minutes))
        return std::string(kInvalidDurationMessage);
    return {};
}

// With the seven-digit stamp this is 42 characters, just over the 41 that a header must exceed to
// be sent.
std::string CapTestHeader() { return "ZCZC-EAS-RMT-018000+0015-" + UtcIssueStamp() + "-CAP SOFT-"; }

// Callers must test problem, not header: a failed final validation leaves both filled in.
EncoderHeader ComposeEncoderHeaderFor(std::string_view eventCode, std::span<const uint32_t> locations, int hours,
                                      int minutes)
{
    EncoderHeader out;
    std::string code(eventCode);
    for (char& c : code)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    // The encoder offers the standard events without EAN, EAT and the local
    // access events.
    const int e = findEvent(code);
    // An unknown code gives -1 and is caught by the same lower bound; rows 2 to 52 pass.
    if (e < 2 || e >= kFirstLocalAccessEvent) {
        out.problem = code + " is not an event the encoder sends";
        return out;
    }
    out.eventIndex = e;
    const EventRow& row = kEventTable[size_t(e)];
    const std::string eventItem = std::string(row.code) + " - " + std::string(row.name);
    for (const uint32_t n : locations) {
        const int index = FindLocationIndex({}, n);
        if (index < 0) {
            out.problem = "no location " + std::to_string(n);
            return out;
        }
        out.items.push_back(LocationItemText(kLocationTable[size_t(index)]));
    }
    // Every number was found in the loop above, so none is 0 and the lookup below cannot fail.
    if (const uint32_t twice = RepeatedLocation(locations)) {
        const int index = FindLocationIndex({}, twice);
        out.problem = RepeatedLocationMessage(LocationItemText(kLocationTable[size_t(index)]));
        return out;
    }
    SortLocationItems(out.items);
    // Refused here because EncoderLocationList would otherwise quietly leave out the surplus
    // locations.
    if (out.items.size() > size_t(kMaxHeaderLocations)) {
        out.problem = std::string(kMaxCountiesMessage);
        return out;
    }
    out.header = ComposeEncoderHeader(eventItem, out.items, hours, minutes);
    out.problem = ValidateEncoderHeader(out.header, hours, minutes);
    return out;
}

}  // namespace tempesta::alerts
