#pragma once
// UserAccounts: the unit's up to 32 user accounts with PIN, password, name,
// permitted interfaces, permissions, priority and counties. Entry 0 is the
// administrator account and is always valid; after every load and before every
// save the valid accounts fill entries 0 to count - 1.
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonObject>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tempesta::config::user_accounts {

constexpr size_t kLength = 4100;
constexpr size_t kHeadBytes = 4;
constexpr size_t kEntryBytes = 128;
constexpr size_t kEntryCount = 32;

// Head.
constexpr size_t kValidCount = 0;             // u16, 1 + valid entries among 1-31
constexpr size_t kPinLengthSetting = 2;       // u8, 4-8
constexpr size_t kPasswordLengthSetting = 3;  // u8, 4-31

// Within an entry (at kHeadBytes + kEntryBytes * i).
constexpr size_t kUserNumber = 0;   // u16, 500-999
constexpr size_t kInterfaces = 2;   // u16
constexpr size_t kPermissions = 4;  // u16
constexpr size_t kPriority = 6;     // u16, 0-31
constexpr size_t kPin = 8;          // short string of 9
constexpr size_t kPinField = 9;
constexpr size_t kPassword = 18;  // short string of 31
constexpr size_t kPasswordField = 31;
constexpr size_t kName = 50;  // short string of 31
constexpr size_t kNameField = 31;
constexpr size_t kCounties = 82;  // 4 x u32 location numbers
constexpr size_t kCountySlots = 4;
constexpr size_t kReserved98 = 98;  // 4 x u32, carried as received from the unit
constexpr size_t kReserved98Bytes = 16;
constexpr size_t kReserved114 = 114;  // 10 bytes, 0
constexpr size_t kReserved114Bytes = 10;
constexpr size_t kScrambleKey = 124;  // u32, the file's key for bytes 0-123

constexpr uint16_t kMinUserNumber = 500;
constexpr uint16_t kMaxUserNumber = 999;
constexpr size_t kMinPin = 4, kMaxPin = 8;
constexpr size_t kMinText = 4, kMaxText = 31;

// Interfaces.
constexpr uint16_t kFrontPanel = 0x01, kSerialPort = 0x02, kModem = 0x04, kTelephone = 0x08, kEthernet = 0x10;
constexpr uint16_t kAllInterfaces = 0x1F;
// Permissions.
constexpr uint16_t kConfiguration = 0x000F, kSystemTests = 0x0010, kEasAlerts = 0x0060, kMessaging = 0x0080;
constexpr uint16_t kAllPermissions = 0x00FF;
constexpr uint16_t kMaxPriority = 31;

// The factory administrator's PIN, password and name are build settings.
inline constexpr char kAdminPinSetting[] = "admin.pin";
inline constexpr char kAdminPasswordSetting[] = "admin.password";
inline constexpr char kAdminNameSetting[] = "admin.name";

inline constexpr char kFullTableMessage[] = "The maximum of 32 User Accounts has been reached.";

struct Account {
    uint16_t userNumber = 0;
    uint16_t interfaces = 0;
    uint16_t permissions = 0;
    uint16_t priority = 0;
    std::string pin;
    std::string password;
    std::string name;
    std::array<uint32_t, kCountySlots> counties{};
    std::array<uint8_t, kReserved98Bytes> reserved{};
};

std::span<uint8_t> entry(std::span<uint8_t> accounts, size_t index);
std::span<const uint8_t> entry(std::span<const uint8_t> accounts, size_t index);
Account account(std::span<const uint8_t> accounts, size_t index);
// Writes the account as it is (the entry's scramble key becomes 0).
void setAccount(std::span<uint8_t> accounts, size_t index, const Account& a);

// The factory administrator account.
Account administrator();

// The validity rules: user number, a PIN of at least 4 leading digits (of at
// most 8 examined), and a password and a name with at least 4 characters before
// the first control character, '"', '\'', '/', '\\', '`', DEL or byte above 127.
bool valid(const Account& a);
bool valid(std::span<const uint8_t> accounts, size_t index);
size_t validCount(std::span<const uint8_t> accounts);

void defaults(std::span<uint8_t> accounts);
// Head and all entries; an invalid entry is zeroed whole, an invalid entry 0 is
// replaced by the factory administrator.
void sanitize(std::span<uint8_t> accounts);
// Sanitizes, then moves the valid entries to the front in their order.
void compact(std::span<uint8_t> accounts);

// One above the highest user number (at least 501), wrapping from 1000 to 501,
// skipping numbers in use; 0 when every number is taken.
uint16_t nextFreeUserNumber(std::span<const uint8_t> accounts);
// By user number when it is 500-999, else by name, PIN or password (each when
// it has at least 4 characters). Index or -1.
int find(std::span<const uint8_t> accounts, uint16_t userNumber, std::string_view name, std::string_view pin,
         std::string_view password);
// The first valid entry other than `skip` with this user number, name, PIN or
// password; -1 when there is none.
int conflict(std::span<const uint8_t> accounts, uint16_t userNumber, std::string_view name, std::string_view pin,
             std::string_view password, int skip);
// Stores a valid account at `index` (keeping the user number there) or, with
// index -1, as a new account with the next free user number in place of the
// account with the same PIN or password, else in the first free entry.
// Returns the index used, or -1 (nothing stored) for an invalid account or a
// full table. The administrator entry is never taken by a new account.
int put(std::span<uint8_t> accounts, const Account& a, int index = -1);
// Zeroes the entry, sanitizes and compacts; false for an index outside 0-31.
bool removeAt(std::span<uint8_t> accounts, size_t index);
// By user number, else name, else password (as find). False when none matched.
bool remove(std::span<uint8_t> accounts, uint16_t userNumber, std::string_view name, std::string_view password);

// The listed users' names joined by ", "; "All Users" for an empty list or a
// single 0. Numbers outside 500-999 (locations) and unknown users add nothing.
std::string userListText(std::span<const uint8_t> accounts, std::span<const uint32_t> users);

// Current units: the payload programming accounts start to start + count - 1
// (count 1-31, start + count <= 32). Encoding sanitizes a copy first. Empty for
// a range outside the table.
QByteArray encode(std::span<const uint8_t> accounts, size_t start, size_t count);
// The reply for the same range: 128 bytes per account, plus the 4-byte head
// when start is 0. False (record unchanged) for a short reply or a bad range.
bool decode(std::span<uint8_t> accounts, size_t start, size_t count, const QByteArray& reply);
// Older units: the reply for one account (at least 72 bytes) decoded into entry
// `index` (1-24). False (record unchanged) when the reply is short or its PIN,
// password or name has fewer than 4 characters.
bool decodeOlder(std::span<uint8_t> accounts, size_t index, const QByteArray& reply);

// Older file format: "TELUSERS", 24 rows of 72 bytes. Hands the user number
// given to each row to the older recipient conversion, and gives the
// administrator the county of license as first county.
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);
// The user number given to old user row `row` (0-23); 0 when the row made no
// account.
uint32_t legacyRowUserNumber(const LegacySideData& side, size_t row);

// Compaction around the file: after every load and before every save.
void compactHook(ConfigImage& image);

// PINs and passwords are never shown, only whether one is set.
QJsonObject fields(std::span<const uint8_t> accounts);

}  // namespace tempesta::config::user_accounts
