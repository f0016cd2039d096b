// The encoder page's header from text: the first two bytes are the duration
// (hours -1 to 8, minutes -2 to 61), the third the item just checked; the
// rest is lines, the first the event item or code, each further one a
// check-list item ("+" in front: checked) or a location number. Location
// numbers are only read from an item's final "(nnnnn)", the location list
// and the header carry them in order and never more than 31, the check-list
// limit keeps 31 checked and refuses the latest check first, and a header
// that may go has a valid duration and exactly the locations asked for.
#include "alerts/eas_events.h"
#include "alerts/eas_fips.h"
#include "alerts/eas_header.h"
#include "common/text.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace tempesta;
using namespace tempesta::alerts;

FUZZ_INITIALIZE_QUIET_QT

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

std::string twoDigits(int v)
{
    char b[4];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

void checkItemNumber(const std::string& item, uint32_t n)
{
    FUZZ_REQUIRE(n <= kMaxLocationNumber);
    const size_t open = item.rfind('(');
    const bool form = open != std::string::npos && open + 6 < item.size() && item[open + 6] == ')' &&
                      std::all_of(item.begin() + ptrdiff_t(open) + 1, item.begin() + ptrdiff_t(open) + 6, digit);
    FUZZ_REQUIRE(form || n == 0);
    if (form)
        FUZZ_REQUIRE(text::dec(n, 5) == item.substr(open + 1, 5));
}

// "-0" + five digits per location, in order.
void checkList(const std::string& list, const std::vector<uint32_t>& numbers)
{
    FUZZ_REQUIRE(list.size() % 7 == 0);
    FUZZ_REQUIRE(list.size() / 7 == std::min<size_t>(numbers.size(), kMaxHeaderLocations));
    for (size_t i = 0; i < list.size() / 7; ++i)
        FUZZ_REQUIRE(list.substr(7 * i, 7) == "-0" + text::dec(numbers[i], 5));
}

void checkDuration(int hours, int minutes)
{
    if (!IsValidEncoderDuration(hours, minutes))
        return;
    const int total = hours * 60 + minutes;
    // 6 hours 30 minutes is the longest duration the checks let through.
    FUZZ_REQUIRE(total >= 15 && hours <= kMaxDurationHours && total <= kMaxDurationHours * 60 + 30);
    FUZZ_REQUIRE(minutes >= 0 && minutes % 15 == 0 && minutes < 60);
    FUZZ_REQUIRE(hours == 0 || minutes % 30 == 0);
}

void checkLimit(const std::vector<bool>& checked, int justChecked)
{
    const CheckLimitResult r = ApplyLocationLimit(checked, justChecked);
    const int count = int(std::count(checked.begin(), checked.end(), true));
    FUZZ_REQUIRE(r.showMaximum == (count > kMaxHeaderLocations));
    FUZZ_REQUIRE(int(r.uncheck.size()) == std::max(0, count - kMaxHeaderLocations));
    std::set<int> seen;
    for (int i : r.uncheck) {
        FUZZ_REQUIRE(i >= 0 && size_t(i) < checked.size() && checked[size_t(i)]);
        FUZZ_REQUIRE(seen.insert(i).second);
    }
    if (r.showMaximum && justChecked >= 0 && size_t(justChecked) < checked.size() && checked[size_t(justChecked)])
        FUZZ_REQUIRE(r.uncheck.front() == justChecked);
}

void checkComposed(const std::string& code, const std::vector<uint32_t>& locations, int hours, int minutes)
{
    const EncoderHeader h = ComposeEncoderHeaderFor(code, locations, hours, minutes);
    if (!h.problem.empty())
        return;
    FUZZ_REQUIRE(h.eventIndex >= 2 && h.eventIndex < kFirstLocalAccessEvent);
    FUZZ_REQUIRE(text::upper(code) == std::string(kEventTable[size_t(h.eventIndex)].code));
    FUZZ_REQUIRE(IsValidEncoderDuration(hours, minutes));
    FUZZ_REQUIRE(!locations.empty() && locations.size() <= size_t(kMaxHeaderLocations));
    FUZZ_REQUIRE(h.items.size() == locations.size());
    FUZZ_REQUIRE(h.header.size() == 3 + 7 * locations.size() + 6);
    FUZZ_REQUIRE(h.header.substr(0, 3) == kEventTable[size_t(h.eventIndex)].code);
    FUZZ_REQUIRE(RepeatedLocation(locations) == 0);
    // Each location once, in the list's order whatever order they were given in.
    std::vector<uint32_t> listed;
    for (const std::string& item : h.items)
        listed.push_back(ItemLocationNumber(item));
    FUZZ_REQUIRE(std::is_permutation(listed.begin(), listed.end(), locations.begin(), locations.end()));
    for (size_t i = 1; i < h.items.size(); ++i)
        FUZZ_REQUIRE(text::upper(h.items[i - 1]) <= text::upper(h.items[i]));
    checkList(h.header.substr(3, 7 * locations.size()), listed);
    FUZZ_REQUIRE(h.header.substr(h.header.size() - 6) == "+" + twoDigits(hours) + twoDigits(minutes) + "-");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    const int hours = int(in.u8() % 10) - 1;
    const int minutes = int(in.u8() % 64) - 2;
    const uint8_t just = in.u8();
    std::vector<std::string> lines;
    for (QByteArray l : fuzzsupport::qbytes(in.rest()).split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        lines.push_back(l.toStdString());
    }
    const std::string eventItem = lines.front();
    std::vector<std::string> items;
    std::vector<bool> checked;
    std::vector<uint32_t> locations;
    for (size_t i = 1; i < lines.size() && items.size() < 200; ++i) {
        const bool on = !lines[i].empty() && lines[i][0] == '+';
        items.push_back(on ? lines[i].substr(1) : lines[i]);
        checked.push_back(on);
        const uint32_t n = ItemLocationNumber(items.back());
        checkItemNumber(items.back(), n);
        const uint32_t number = n ? n : text::parseDec(items.back());
        if (number != 0 && locations.size() < 40)
            locations.push_back(number);
    }
    checkDuration(hours, minutes);
    checkLimit(checked, items.empty() ? -1 : int(just % (items.size() + 1)) - 1);

    const std::vector<std::string> picked = CheckedItems(items, checked);
    FUZZ_REQUIRE(picked.size() == size_t(std::count(checked.begin(), checked.end(), true)));
    std::vector<uint32_t> numbers;
    for (const std::string& item : picked)
        if (const uint32_t n = ItemLocationNumber(item))
            numbers.push_back(n);
    checkList(EncoderLocationList(picked), numbers);

    const std::string header = ComposeEncoderHeader(eventItem, picked, hours, minutes);
    FUZZ_REQUIRE(header.substr(0, std::min<size_t>(3, eventItem.size())) == eventItem.substr(0, 3));
    if (hours >= 0 && minutes >= 0)
        FUZZ_REQUIRE(header.size() >= 6 &&
                     header.substr(header.size() - 6) == "+" + twoDigits(hours) + twoDigits(minutes) + "-");
    const std::string problem = ValidateEncoderHeader(header, hours, minutes);
    const std::string repeated = RepeatedHeaderLocation(header);
    FUZZ_REQUIRE(problem.empty() == (header.size() > 15 && repeated.empty() && IsValidEncoderDuration(hours, minutes)));
    FUZZ_REQUIRE(problem.empty() || problem == kNoCountyMessage || problem == repeated ||
                 problem == kInvalidDurationMessage);

    // The configured location numbers as check-list items: known ones only,
    // each once, in alphabetical order.
    const std::vector<std::string> offered = EncoderLocationItems(locations);
    std::set<uint32_t> offeredNumbers;
    for (const std::string& item : offered) {
        const uint32_t n = ItemLocationNumber(item);
        FUZZ_REQUIRE(std::find(locations.begin(), locations.end(), n) != locations.end());
        FUZZ_REQUIRE(offeredNumbers.insert(n).second);
    }
    for (size_t i = 1; i < offered.size(); ++i)
        FUZZ_REQUIRE(text::upper(offered[i - 1]) <= text::upper(offered[i]));

    checkComposed(eventItem, locations, hours, minutes);
    return 0;
}
