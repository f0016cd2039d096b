#include "config/user_config.h"

#include "common/bytes.h"
#include "common/factory.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/county_config.h"
#include "config/record_fields.h"

#include <QJsonArray>

#include <algorithm>
#include <vector>

namespace tempesta::config::user_accounts {

using namespace record_fields;

namespace {

using bytes::field;

constexpr uint16_t kAdminUserNumber = kMinUserNumber;
constexpr uint16_t kFirstAssignedNumber = kMinUserNumber + 1;  // 501
constexpr uint16_t kAdminPriority = kMaxPriority;
constexpr uint16_t kDefaultPriority = 15;
constexpr uint8_t kDefaultLengthSetting = 4;
constexpr uint8_t kMaxPinLengthSetting = 8;
constexpr uint8_t kMaxPasswordLengthSetting = 31;

// Only when a build's factory folder lacks the administrator settings: the
// same placeholders as data/factory/values.txt, so the account stays valid.
constexpr char kFallbackAdminPin[] = "0000";
constexpr char kFallbackAdminPassword[] = "placeholder13";
constexpr char kFallbackAdminName[] = "Administrator";

// Accounts made from older units and older files: MODEM and telephone access,
// EAS alerts and messaging, middle priority.
constexpr uint16_t kOlderInterfaces = kModem | kTelephone;
constexpr uint16_t kOlderPermissions = kEasAlerts | kMessaging;
constexpr uint16_t kOlderPriority = 15;

// Current units' data: the request head, then the account head for start 0.
constexpr size_t kRequestHead = 4;
constexpr size_t kRequestStart = 1;
constexpr size_t kRequestCount = 3;
constexpr size_t kRequestAccountHead = 4;
constexpr size_t kRequestValidCount = 1;  // low byte of the valid-account count
constexpr size_t kReplyAccountHead = 4;   // count (big-endian u16), bytes 2 and 3
constexpr size_t kMaxEncodeCount = 31;

// Older units' reply for one account.
constexpr qsizetype kOlderReplyMin = 72;
constexpr size_t kOlderPinDigits = 4;
constexpr size_t kOlderCounty = 8;  // big-endian u32
constexpr size_t kOlderName = 40;
constexpr size_t kOlderFirstEntry = 1;
constexpr size_t kOlderLastEntry = 24;

// Older file format.
constexpr size_t kLegacyRowBytes = 72;
constexpr size_t kLegacyRows = 24;
constexpr size_t kLegacyBytes = kLegacyRows * kLegacyRowBytes;  // 1728
constexpr size_t kLegacyPin = 0;                                // u32, the PIN shifted left by 3 bits
constexpr unsigned kLegacyPinShift = 3;
constexpr int kLegacyPinDigits = 4;
constexpr size_t kLegacyRowNumber = 4;  // u8, 1-24 on a row in use
constexpr size_t kLegacyCounty = 8;     // u32
constexpr size_t kLegacyName = 40;      // short string of 31
constexpr size_t kLegacyNameField = 31;
constexpr size_t kSideWordBytes = 4;
// One 32-bit user number per old row; the row limit follows from the size of the side data, so
// legacyRowUserNumber stays inside it if that size changes.
constexpr size_t kSideRows = sizeof(LegacySideData::fromUsers) / kSideWordBytes;

bool validNumber(uint32_t n) { return n >= kMinUserNumber && n <= kMaxUserNumber; }

// Characters the unit cannot take in a password or a name end the examined part.
bool forbidden(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 32 || b >= 127 || c == '"' || c == '\'' || c == '/' || c == '\\' || c == '`';
}

// The PIN as the unit sees it: its leading digits, at most 8.
std::string pinDigits(std::string_view pin)
{
    // Stops at the first non-digit instead of skipping it: "12a456" gives "12", which is too short
    // to be valid, while "1234567890" gives "12345678".
    std::string out;
    for (char c : pin.substr(0, kMaxPin)) {
        if (c < '0' || c > '9')
            break;
        out.push_back(c);
    }
    return out;
}

// Counts the leading characters before the first forbidden one, within the first 31. "abc/defg"
// measures 3 and so fails the minimum of 4 although it is eight characters long.
size_t acceptedLength(std::string_view s)
{
    const std::string_view examined = s.substr(0, kMaxText);
    return size_t(std::find_if(examined.begin(), examined.end(), forbidden) - examined.begin());
}

// The accounts, each by its user number. An entry holds an account while its
// number is one; the administrator's is entry 0.
constexpr SlotTable kAccountTable{kEntryCount,
                                  kEntryBytes,
                                  [](auto r, size_t i) { return entry(r, i); },
                                  [](std::span<const uint8_t> e) { return validNumber(bytes::le16(e, kUserNumber)); },
                                  [](std::span<uint8_t> e) { std::fill(e.begin(), e.end(), uint8_t(0)); },
                                  [](std::span<const uint8_t> e) { return bytes::le16(e, kUserNumber); }};

void clearEntry(std::span<uint8_t> r, size_t i) { kAccountTable.reset(r, int(i)); }

// Recomputes the valid count from the entries, so it must run after they have been sanitized. The
// count starts at 1 because sanitize has already made sure that entry 0 holds an account. A length
// setting outside its range goes back to 4 and is not clamped to the nearest limit.
void sanitizeHead(std::span<uint8_t> r)
{
    size_t n = 1;
    for (size_t i = 1; i < kEntryCount; ++i)
        n += valid(r, i) ? 1 : 0;
    bytes::setLe16(r, kValidCount, uint16_t(n));
    if (r[kPinLengthSetting] < kMinPin || r[kPinLengthSetting] > kMaxPinLengthSetting)
        r[kPinLengthSetting] = kDefaultLengthSetting;
    if (r[kPasswordLengthSetting] < kMinText || r[kPasswordLengthSetting] > kMaxPasswordLengthSetting)
        r[kPasswordLengthSetting] = kDefaultLengthSetting;
}

// Forces a valid entry into its ranges; zeroes an invalid one.
void sanitizeEntry(std::span<uint8_t> r, size_t i)
{
    // Working on a decoded copy and writing it back whole also zeroes bytes 114-127, the scramble
    // key among them, because setAccount clears the entry first.
    Account a = account(r, i);
    if (!valid(a)) {
        clearEntry(r, i);
        return;
    }
    a.interfaces &= kAllInterfaces;
    a.permissions &= kAllPermissions;
    // An excessive priority becomes the middle value, not the maximum: 40 turns into 15, so a
    // damaged entry does not end up with the highest priority.
    if (a.priority > kMaxPriority)
        a.priority = kDefaultPriority;
    // Cutting the PIN to its leading digits cannot make a valid account invalid, since valid
    // measured these same digits: "1234x6" becomes "1234".
    a.pin = pinDigits(a.pin);
    for (uint32_t& c : a.counties)
        if (!county_table::validLocation(c))
            c = 0;
    setAccount(r, i, a);
}

Account accountIn(std::span<const uint8_t> e)
{
    Account a;
    a.userNumber = bytes::le16(e, kUserNumber);
    a.interfaces = bytes::le16(e, kInterfaces);
    a.permissions = bytes::le16(e, kPermissions);
    a.priority = bytes::le16(e, kPriority);
    a.pin = shortString(e, kPin, kPinField);
    a.password = shortString(e, kPassword, kPasswordField);
    a.name = shortString(e, kName, kNameField);
    for (size_t c = 0; c < kCountySlots; ++c)
        a.counties[c] = bytes::le32(e, kCounties + 4 * c);
    std::copy_n(e.begin() + kReserved98, kReserved98Bytes, a.reserved.begin());
    return a;
}

int findBy(std::span<const uint8_t> r, size_t first, std::string_view value, std::string (*valueOf)(const Account&))
{
    return kAccountTable.findIf(
        r, [&](std::span<const uint8_t> e) { return valueOf(accountIn(e)) == value; }, first);
}

std::string nameOf(const Account& a) { return a.name; }
std::string pinOf(const Account& a) { return a.pin; }
std::string passwordOf(const Account& a) { return a.password; }

}  // namespace

// The index is not checked here, so callers keep it below 32. The last entry starts at 4 + 31 *
// 128 = 3972 and ends exactly at the record length of 4100.
std::span<uint8_t> entry(std::span<uint8_t> r, size_t i) { return field(r, kHeadBytes + i * kEntryBytes, kEntryBytes); }
std::span<const uint8_t> entry(std::span<const uint8_t> r, size_t i)
{
    return field(r, kHeadBytes + i * kEntryBytes, kEntryBytes);
}

Account account(std::span<const uint8_t> r, size_t i) { return accountIn(entry(r, i)); }

void setAccount(std::span<uint8_t> r, size_t i, const Account& a)
{
    auto e = entry(r, i);
    // Clearing first matters when a shorter text replaces a longer one, and it zeroes the bytes no
    // field below writes, 114-127.
    std::fill(e.begin(), e.end(), uint8_t(0));
    bytes::setLe16(e, kUserNumber, a.userNumber);
    bytes::setLe16(e, kInterfaces, a.interfaces);
    bytes::setLe16(e, kPermissions, a.permissions);
    bytes::setLe16(e, kPriority, a.priority);
    setShortString(e, kPin, kPinField, a.pin);
    setShortString(e, kPassword, kPasswordField, a.password);
    setShortString(e, kName, kNameField, a.name);
    for (size_t c = 0; c < kCountySlots; ++c)
        bytes::setLe32(e, kCounties + 4 * c, a.counties[c]);
    std::copy(a.reserved.begin(), a.reserved.end(), e.begin() + kReserved98);
}

// Counties and reserved bytes stay zero. The PIN, password and name come from the factory
// settings, with the constants above passed as fallbacks.
Account administrator()
{
    Account a;
    a.userNumber = kAdminUserNumber;
    a.interfaces = kAllInterfaces;
    a.permissions = kAllPermissions;
    a.priority = kAdminPriority;
    a.pin = factory::value(kAdminPinSetting, kFallbackAdminPin);
    a.password = factory::value(kAdminPasswordSetting, kFallbackAdminPassword);
    a.name = factory::value(kAdminNameSetting, kFallbackAdminName);
    return a;
}

bool valid(const Account& a)
{
    return validNumber(a.userNumber) && pinDigits(a.pin).size() >= kMinPin && acceptedLength(a.password) >= kMinText &&
           acceptedLength(a.name) >= kMinText;
}

// The index test comes first so that an index past the table is answered with false before
// anything is read.
bool valid(std::span<const uint8_t> r, size_t i) { return i < kEntryCount && valid(account(r, i)); }

// Counts from the entries themselves, entry 0 included, and does not rely on the stored count in
// the head.
size_t validCount(std::span<const uint8_t> r)
{
    size_t n = 0;
    for (size_t i = 0; i < kEntryCount; ++i)
        n += valid(r, i) ? 1 : 0;
    return n;
}

void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    bytes::setLe16(r, kValidCount, 1);
    r[kPinLengthSetting] = kDefaultLengthSetting;
    r[kPasswordLengthSetting] = kDefaultLengthSetting;
    setAccount(r, 0, administrator());
}

void sanitize(std::span<uint8_t> r)
{
    // The administrator is restored before the loop so that entry 0 passes through the same range
    // checks as the others. The head comes last because its count depends on what the loop
    // cleared. Valid entries keep their positions here; closing gaps is left to compact.
    if (!valid(r, 0))
        setAccount(r, 0, administrator());
    for (size_t i = 0; i < kEntryCount; ++i)
        sanitizeEntry(r, i);
    sanitizeHead(r);
}

void compact(std::span<uint8_t> r)
{
    // Sanitized, an entry holds an account exactly when it is valid.
    sanitize(r);
    kAccountTable.compact(r, 1);
}

uint16_t nextFreeUserNumber(std::span<const uint8_t> r)
{
    uint32_t highest = 0;
    for (size_t i = 0; i < kEntryCount; ++i)
        if (const uint16_t n = bytes::le16(entry(r, i), kUserNumber); validNumber(n))
            highest = std::max<uint32_t>(highest, n);
    uint32_t candidate = std::max<uint32_t>(highest + 1, kFirstAssignedNumber);
    for (uint32_t tries = 0; tries <= kMaxUserNumber - kMinUserNumber; ++tries) {
        if (candidate > kMaxUserNumber)
            candidate = kFirstAssignedNumber;
        // Every candidate is a user number, so only an account can hold it.
        if (kAccountTable.findDuplicate(r, uint16_t(candidate)) < 0)
            return uint16_t(candidate);
        ++candidate;
    }
    return 0;
}

int find(std::span<const uint8_t> r, uint16_t userNumber, std::string_view name, std::string_view pin,
         std::string_view password)
{
    if (validNumber(userNumber))
        return kAccountTable.findDuplicate(r, userNumber);
    if (name.size() >= kMinText)
        return findBy(r, 0, name, nameOf);
    if (pin.size() >= kMinPin)
        return findBy(r, 0, pin, pinOf);
    if (password.size() >= kMinText)
        return findBy(r, 0, password, passwordOf);
    return -1;
}

int conflict(std::span<const uint8_t> r, uint16_t userNumber, std::string_view name, std::string_view pin,
             std::string_view password, int skip)
{
    return kAccountTable.findIf(
        r,
        [&](std::span<const uint8_t> e) {
            const Account a = accountIn(e);
            return (validNumber(userNumber) && a.userNumber == userNumber) || (!name.empty() && a.name == name) ||
                   (!pin.empty() && a.pin == pin) || (!password.empty() && a.password == password);
        },
        0, skip);
}

int put(std::span<uint8_t> r, const Account& a, int index)
{
    if (index >= int(kEntryCount) || index < -1)
        return -1;
    Account stored = a;
    int place = index;
    if (index >= 0) {
        // An edit keeps the number recipient lists know the account by; an
        // index onto an empty slot has none, and the account is refused.
        stored.userNumber = bytes::le16(entry(r, size_t(index)), kUserNumber);
    } else {
        // A new account never takes the administrator's entry.
        if (a.pin.size() >= kMinPin)
            place = findBy(r, 1, a.pin, pinOf);
        if (place < 0 && a.password.size() >= kMinText)
            place = findBy(r, 1, a.password, passwordOf);
        if (place < 0)
            place = kAccountTable.firstFree(r, 1);
        if (place < 0)
            return -1;
        // Numbered above every account, the replaced one included: recipient
        // lists still name the replaced account's number, and reusing it
        // would send its alerts to someone else.
        stored.userNumber = nextFreeUserNumber(r);
    }
    if (!valid(stored))
        return -1;
    setAccount(r, size_t(place), stored);
    sanitize(r);
    return place;
}

// Later accounts move up by one, so indexes held by the caller are stale afterwards while user
// numbers still hold. Removing entry 0 does not leave it empty: compact sanitizes first and puts
// the factory administrator there.
bool removeAt(std::span<uint8_t> r, size_t index)
{
    if (index >= kEntryCount)
        return false;
    clearEntry(r, index);
    compact(r);
    return true;
}

bool remove(std::span<uint8_t> r, uint16_t userNumber, std::string_view name, std::string_view password)
{
    // The PIN is passed empty, so it takes no part in choosing the account. A number in range
    // outranks the name, and a name of at least 4 characters outranks the password.
    const int index = find(r, userNumber, name, {}, password);
    return index >= 0 && removeAt(r, size_t(index));
}

std::string userListText(std::span<const uint8_t> r, std::span<const uint32_t> users)
{
    if (users.empty() || (users.size() == 1 && users[0] == 0))
        return "All Users";
    std::string out;
    for (uint32_t n : users) {
        // Must come before the narrowing to 16 bits below: a location number such as 66036 would
        // otherwise wrap to 500 and be listed as the administrator.
        if (!validNumber(n))
            continue;
        const int i = find(r, uint16_t(n), {}, {}, {});
        if (i < 0)
            continue;
        if (!out.empty())
            out += ", ";
        out += account(r, size_t(i)).name;
    }
    return out;
}

// A request carries at most 31 accounts, so the full table of 32 takes at least two. Start 0 with
// count 31 gives 8 + 31 * 128 = 3976 bytes; start 31 with count 1 gives 4 + 128 = 132.
QByteArray encode(std::span<const uint8_t> accounts, size_t start, size_t count)
{
    if (count < 1 || count > kMaxEncodeCount || start + count > kEntryCount)
        return {};
    std::vector<uint8_t> r = recordCopy(accounts, kLength);
    sanitize(r);
    const size_t head = kRequestHead + (start == 0 ? kRequestAccountHead : 0);
    std::vector<uint8_t> out(head + count * kEntryBytes, 0);
    const std::span<uint8_t> o(out);
    o[kRequestStart] = uint8_t(start);
    o[kRequestCount] = uint8_t(count);
    if (start == 0) {
        // The count is at most 32, so its low byte is enough; the byte before it stays 0.
        o[kRequestHead + kRequestValidCount] = uint8_t(bytes::le16(r, kValidCount));
        o[kRequestHead + kPinLengthSetting] = r[kPinLengthSetting];
        o[kRequestHead + kPasswordLengthSetting] = r[kPasswordLengthSetting];
    }
    for (size_t k = 0; k < count; ++k) {
        const size_t i = start + k;
        const Account a = account(r, i);
        // Sanitizing has zeroed invalid entries, so their number is 0. Their 128 bytes go out as
        // zeros rather than being left out, which keeps each account at the position its index
        // implies.
        if (a.userNumber < kMinUserNumber)
            continue;
        auto s = field(o, head + k * kEntryBytes, kEntryBytes);
        bytes::setBe16(s, kUserNumber, a.userNumber);
        bytes::setBe16(s, kInterfaces, a.interfaces);
        bytes::setBe16(s, kPermissions, a.permissions);
        bytes::setBe16(s, kPriority, a.priority);
        text::writePlainText(field(s, kPin, kPinField), a.pin);
        text::writePlainText(field(s, kPassword, kPasswordField), a.password);
        text::writePlainText(field(s, kName, kNameField), a.name);
        for (size_t c = 0; c < kCountySlots; ++c)
            bytes::setBe32(s, kCounties + 4 * c, a.counties[c]);
        std::copy(a.reserved.begin(), a.reserved.end(), s.begin() + kReserved98);
    }
    return toByteArray(out);
}

// Both checks come before the first write, which is what keeps the record unchanged on failure.
// With start 0 the reply has a 4-byte head, not the 8 bytes of the request: 31 accounts need 4 +
// 31 * 128 = 3972 bytes.
bool decode(std::span<uint8_t> r, size_t start, size_t count, const QByteArray& reply)
{
    if (count < 1 || start + count > kEntryCount)
        return false;
    const size_t head = start == 0 ? kReplyAccountHead : 0;
    if (size_t(reply.size()) < head + count * kEntryBytes)
        return false;
    const auto in = bytesOf(reply);
    if (start == 0) {
        // Taken over provisionally: the sanitize at the end recounts the accounts and resets
        // length settings that are out of range.
        bytes::setLe16(r, kValidCount, bytes::be16(in, 0));
        r[kPinLengthSetting] = in[kPinLengthSetting];
        r[kPasswordLengthSetting] = in[kPasswordLengthSetting];
    }
    for (size_t k = 0; k < count; ++k) {
        const auto s = field(in, head + k * kEntryBytes, kEntryBytes);
        Account a;
        a.userNumber = bytes::be16(s, kUserNumber);
        a.interfaces = bytes::be16(s, kInterfaces);
        a.permissions = bytes::be16(s, kPermissions);
        a.priority = bytes::be16(s, kPriority);
        a.pin = pinDigits(text::readPlainText(field(s, kPin, kMaxPin)));
        a.password = text::readPlainText(field(s, kPassword, kMaxText));
        a.name = text::readPlainText(field(s, kName, kMaxText));
        for (size_t c = 0; c < kCountySlots; ++c)
            a.counties[c] = bytes::be32(s, kCounties + 4 * c);
        std::copy_n(s.begin() + kReserved98, kReserved98Bytes, a.reserved.begin());
        setAccount(r, start + k, a);
    }
    // Covers the whole record, not just the range received. If entry 0 is not valid yet when a
    // later range arrives first, it becomes the factory administrator until a reply for start 0
    // overwrites it.
    sanitize(r);
    return true;
}

bool decodeOlder(std::span<uint8_t> r, size_t index, const QByteArray& reply)
{
    if (index < kOlderFirstEntry || index > kOlderLastEntry || reply.size() < kOlderReplyMin)
        return false;
    const auto in = bytesOf(reply);
    const std::string pin(reply.constData(), kOlderPinDigits);
    const std::string name = text::readPlainText(field(in, kOlderName, kMaxText));
    if (pinDigits(pin).size() < kOlderPinDigits || name.size() < kMinText)
        return false;
    // The number is chosen as if this entry were empty, so reading the same account again does not
    // use up a new one. If entry 1 holds 501 and only the administrator's 500 remains beside it,
    // the account gets 501 again; counting the old entry would give 502.
    std::vector<uint8_t> without(r.begin(), r.end());
    clearEntry(without, index);
    Account a;
    a.userNumber = nextFreeUserNumber(without);
    a.interfaces = kOlderInterfaces;
    a.permissions = kOlderPermissions;
    a.priority = kOlderPriority;
    a.pin = pin;
    // The PIN doubles as the password; its four digits just meet the minimum password length.
    a.password = pin;
    a.name = name;
    a.counties[0] = bytes::be32(in, kOlderCounty);
    setAccount(r, index, a);
    sanitize(r);
    return true;
}

// Starts from the defaults, so a file without "TELUSERS" still yields a valid table with the
// administrator alone. The county table in the image must already be filled when this runs,
// because the administrator's county is read from it.
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData& side)
{
    auto r = image.record(Section::UserAccounts);
    defaults(r);
    std::vector<uint8_t> rows(kLegacyBytes);
    if (file.readEntry("TELUSERS", rows)) {
        const std::span<const uint8_t> all(rows);
        for (size_t row = 0; row < kLegacyRows; ++row) {
            const auto x = field(all, row * kLegacyRowBytes, kLegacyRowBytes);
            const std::string name = text::readShortString(field(x, kLegacyName, kLegacyNameField + 1));
            if (x[kLegacyRowNumber] < 1 || x[kLegacyRowNumber] > kLegacyRows || name.size() <= 1)
                continue;
            const std::string pin = text::dec(bytes::le32(x, kLegacyPin) >> kLegacyPinShift, kLegacyPinDigits);
            if (pin.size() < kMinPin)
                continue;
            Account a;
            // The first row gets 501, since the defaults hold only 500. If sanitizeEntry below
            // clears the account, its number becomes free again and goes to the next row that
            // qualifies.
            a.userNumber = nextFreeUserNumber(r);
            a.interfaces = kOlderInterfaces;
            a.permissions = kOlderPermissions;
            a.priority = kOlderPriority;
            a.pin = pin;
            a.password = pin;
            a.name = name;
            a.counties[0] = bytes::le32(x, kLegacyCounty);
            // Rows 0-23 go to entries 1-24, which leaves entry 0 to the administrator.
            const size_t index = row + 1;
            setAccount(r, index, a);
            sanitizeEntry(r, index);
            // A row whose account did not survive the rules names no user, so
            // no recipient list can point at a number nobody holds.
            if (valid(r, index))
                bytes::setLe32(side.fromUsers, row * kSideWordBytes, a.userNumber);
        }
    }
    // Moving entries here does not disturb the side data, which holds user numbers and not
    // indexes.
    compact(r);
    // Written straight into the record, so the sanitize that follows is needed to turn a number
    // that is not a valid location into 0.
    bytes::setLe32(entry(r, 0), kCounties, county_table::locationNumber(image.record(Section::CountyTable), 0));
    sanitize(r);
}

uint32_t legacyRowUserNumber(const LegacySideData& side, size_t row)
{
    if (row >= kSideRows)
        return 0;
    return bytes::le32(side.fromUsers, row * kSideWordBytes);
}

void compactHook(ConfigImage& image) { compact(image.record(Section::UserAccounts)); }

// Invalid entries are left out, and "index" gives the position in the table, so gaps remain
// visible. "validAccounts" is the stored head value and can differ from the length of the list if
// the record has not been sanitized.
QJsonObject fields(std::span<const uint8_t> r)
{
    QJsonArray accounts;
    for (size_t i = 0; i < kEntryCount; ++i) {
        if (!valid(r, i))
            continue;
        const Account a = account(r, i);
        QJsonObject x;
        x["index"] = int(i);
        x["userNumber"] = a.userNumber;
        x["name"] = QString::fromStdString(a.name);
        x["pin"] = a.pin.empty() ? QString() : QStringLiteral("***");
        x["password"] = a.password.empty() ? QString() : QStringLiteral("***");
        x["interfaces"] = a.interfaces;
        x["permissions"] = a.permissions;
        x["priority"] = a.priority;
        QJsonArray counties;
        // The cast to a signed 64-bit value keeps location numbers above 2147483647 positive in
        // the JSON.
        for (uint32_t c : a.counties)
            counties.append(qint64(c));
        x["counties"] = counties;
        accounts.append(x);
    }
    QJsonObject o;
    o["validAccounts"] = bytes::le16(r, kValidCount);
    o["pinLengthSetting"] = r[kPinLengthSetting];
    o["passwordLengthSetting"] = r[kPasswordLengthSetting];
    o["accounts"] = accounts;
    return o;
}

}  // namespace tempesta::config::user_accounts
