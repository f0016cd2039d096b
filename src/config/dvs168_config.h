#pragma once
// Dvs168Config: up to 16 network servers that receive alerts from the unit's
// network board - EAC/Evertz servers (with the FTP alert audio and text
// variant), DCM splicers and EAS text protocol ("middleware") servers.
//
// Also the pieces every alert recipient record shares: the recipient list of
// locations and users, and the paged range form in which recipients travel
// between the tool and the network board.
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tempesta::config::recipients {

// ---- recipient list ----------------------------------------------------------
// A count and 32 u32 values: location numbers (1000-99999) and user numbers
// (500-999); a first value of 0 stands for all locations and users.
constexpr size_t kListValues = 32;
constexpr size_t kListBytes = kListValues * 4;
constexpr uint32_t kListAll = 0;
constexpr uint32_t kListUnused = 0xFFFFFFFF;
constexpr uint32_t kLowestNumber = 500;  // lowest user number
constexpr uint32_t kHighestUser = 999;
constexpr uint32_t kLowestLocation = 1000;
constexpr uint32_t kHighestNumber = 99999;  // highest location number

bool isListNumber(uint32_t value);
// The 32 values (little-endian, as in a record) of `values`, a 128-byte span.
std::vector<uint32_t> listValues(std::span<const uint8_t> values);
// Writes `numbers` (at most 32 taken) in order, the rest kListUnused, and
// returns the count to store. Numbers outside 500-99999 are skipped, so a
// list never carries a value the unit would misread; nothing left means all.
uint32_t setList(std::span<uint8_t> values, const std::vector<uint32_t>& numbers);
// The "all" list: first value 0, the rest unused; returns the count (1).
uint32_t setListAll(std::span<uint8_t> values);
// Brings a list into its stored form and returns its count: the numbers within
// 500-99999 move to the front in their order (a gap would otherwise make the
// unit read an unused value and miss a later number), the rest become unused;
// a first value of 0 or no number at all gives the "all" list.
uint32_t sanitizeList(std::span<uint8_t> values);
// The numbers of a stored list (count clamped to 32); empty for "all".
std::vector<uint32_t> listNumbers(std::span<const uint8_t> values, uint32_t count);
// Unit form: the count and 32 values, big-endian. Reading clamps the count.
void putListForUnit(std::span<uint8_t> unit, size_t countOffset, size_t valuesOffset, std::span<const uint8_t> values,
                    uint32_t count);
uint32_t takeListFromUnit(std::span<const uint8_t> unit, size_t countOffset, size_t valuesOffset,
                          std::span<uint8_t> values);
QJsonArray listJson(std::span<const uint8_t> values, uint32_t count);

// ---- pages of entries on the network board -------------------------------------
// Range head: a big-endian length and byte offset into the board's copy of a
// section, which begins with an 8-byte head (byte 3: in use, byte 7: number
// of entries) followed by the entries.
constexpr size_t kRangeHeadBytes = 8;
constexpr size_t kListHeadBytes = 8;
constexpr size_t kListHeadInUse = 3;
constexpr size_t kListHeadCount = 7;

QByteArray rangeHead(uint32_t length, uint32_t offset);
// The range read request for entries first .. first + n - 1 of `entryBytes`
// each: the head comes along when first is 0.
QByteArray rangeRequest(size_t entryBytes, size_t first, size_t n);
// Bytes a range read reply of those entries must hold at least.
size_t rangeReplyBytes(size_t entryBytes, size_t first, size_t n);
// A programming page: range head, the list head when first is 0, then the
// given entries (already in unit form, each `entryBytes`).
QByteArray page(size_t entryBytes, size_t first, const std::vector<QByteArray>& entries, bool inUse, uint32_t count);

// IPv4 address as stored: the record's u32 whose lowest byte is the first octet.
bool validAddress(uint32_t address);
bool validPort(uint32_t port);

}  // namespace tempesta::config::recipients

namespace tempesta::config::dvs168 {

constexpr size_t kLength = 8584;
constexpr size_t kInUse = 0;        // u32, 1 when at least one server
constexpr size_t kServerCount = 4;  // u32
constexpr size_t kEntries = 8;
constexpr size_t kEntryBytes = 536;
constexpr size_t kEntryCount = 16;
constexpr size_t kMaxPerKind = 8;  // servers of one kind the board keeps

// Within an entry.
constexpr size_t kKind = 0;        // u32, kind and options
constexpr size_t kAddress = 4;     // u32, IPv4 as stored
constexpr size_t kPort = 8;        // u32, 1-65535
constexpr size_t kToken = 12;      // u32: the token of an EAS text protocol server,
                                   // for the other kinds a copy of the address
constexpr size_t kFixed16 = 16;    // u32, 8000
constexpr size_t kListCount = 20;  // u32
constexpr size_t kList = 24;       // 32 x u32
constexpr size_t kUserName = 152;  // short string of 127
constexpr size_t kUserNameMax = 127;
constexpr size_t kPassword = 280;  // short string of 63
constexpr size_t kPasswordMax = 63;
constexpr size_t kExtraText1 = 344;  // short string of 31
constexpr size_t kExtraText1Max = 31;
constexpr size_t kDeviceName = 376;  // short string of 31
constexpr size_t kDeviceNameMax = 31;
constexpr size_t kExtraText2 = 408;  // short string of 127
constexpr size_t kExtraText2Max = 127;

// Kind word.
constexpr uint32_t kUseEasDuration = 1u << 1;
constexpr uint32_t kFtpAlertFiles = 1u << 2;  // set together with kIncludeEanText
constexpr uint32_t kIncludeEanText = 1u << 3;
constexpr uint32_t kDisableEomAbort = 1u << 4;
constexpr uint32_t kDcmSplicer = 1u << 29;
constexpr uint32_t kTextProtocol = 1u << 30;
constexpr uint32_t kKeepExtraTexts = 1u << 31;
constexpr uint32_t kOptionBits = 0x0000001F;    // what travels to the board
constexpr uint32_t kKindBitsKept = 0xE000001F;  // bits 5-28 cleared

constexpr uint32_t kFixed16Value = 8000;
constexpr uint32_t kDefaultPort = 4098;
constexpr uint32_t kTokenMin = 1;
constexpr uint32_t kTokenMax = 9;
// Ports the editor proposes for a new server of each kind.
constexpr uint32_t kEacEvertzPort = 4098;
constexpr uint32_t kDcmSplicerPort = 80;
constexpr uint32_t kFtpAlertFilesPort = 21;
constexpr uint32_t kTextProtocolPort = 4670;

// The three lists the board keeps, and entries that belong to none of them
// (bit 31 without bit 29 or 30). An entry with both bits 29 and 30 counts as
// an EAS text protocol server only, as the editor shows it, so no server is
// ever sent to the board twice.
enum class ServerKind { EacEvertz, DcmSplicer, TextProtocol, Other };

// Unit forms of one server of each kind.
constexpr size_t kEacBytes = 568;
constexpr size_t kEacKind = 0, kEacAddress = 4, kEacPort = 8, kEacName = 12, kEacNameBytes = 31, kEacAddressCopy = 44,
                 kEacFixed = 48, kEacListCount = 52, kEacList = 56, kEacUserName = 184, kEacPassword = 312,
                 kEacExtraText2 = 440, kEacTextBytes = 128;
constexpr size_t kDcmBytes = 624;
constexpr size_t kDcmKind = 0, kDcmName = 4, kDcmNameBytes = 32, kDcmAddress = 36, kDcmPort = 40, kDcmListCount = 44,
                 kDcmList = 48, kDcmUserName = 176, kDcmPassword = 304, kDcmExtraText2 = 432, kDcmTextBytes = 128;
constexpr size_t kTextBytes = 180;
constexpr size_t kTextKind = 0, kTextAddress = 4, kTextPort = 8, kTextName = 12, kTextNameBytes = 32, kTextToken = 44,
                 kTextListCount = 48, kTextList = 52;
// Programming sends EAC/Evertz servers and DCM splicers four to a page; the
// text protocol servers travel in one command.
constexpr size_t kServersPerPage = 4;
size_t unitEntryBytes(ServerKind kind);

std::span<uint8_t> entry(std::span<uint8_t> record, size_t index);
std::span<const uint8_t> entry(std::span<const uint8_t> record, size_t index);

ServerKind kindOf(std::span<const uint8_t> entry);
bool inUse(std::span<const uint8_t> entry);
std::string deviceName(std::span<const uint8_t> entry);
std::string userName(std::span<const uint8_t> entry);
std::string password(std::span<const uint8_t> entry);

void defaults(std::span<uint8_t> record);
void defaultEntry(std::span<uint8_t> entry);
void sanitize(std::span<uint8_t> record);
void sanitizeEntry(std::span<uint8_t> entry);
// Passwords are never shown; only whether one is set.
QJsonObject fields(std::span<const uint8_t> record);

// ---- editor operations --------------------------------------------------------
// Places of the servers of one kind, in record order, at most 8.
std::vector<size_t> placesOf(std::span<const uint8_t> record, ServerKind kind);
size_t countOf(std::span<const uint8_t> record, ServerKind kind);
size_t serversInUse(std::span<const uint8_t> record);
// The place of another server with this address and port, or -1.
int findDuplicate(std::span<const uint8_t> record, uint32_t address, uint32_t port, int skipPlace = -1);
// Stores a server (sanitized first) at `place`, or - with -1 - over the
// server with the same address and port, else at the first free place.
// Refused (-1): a bad address or port, another server with the same address
// and port, a full table, or a ninth server of its kind (the board keeps 8 of
// each kind; a ninth would never reach it). Returns the place used.
int put(std::span<uint8_t> record, std::span<const uint8_t> entry, int place = -1);
// Removes the server at `place` (-1: all), then compacts and recounts.
void remove(std::span<uint8_t> record, int place);
// Removes the server with this address and port, if any.
bool removeServer(std::span<uint8_t> record, uint32_t address, uint32_t port);
// Servers in use move to the front in their order; the freed places get the
// default entry; the head is recounted.
void compact(std::span<uint8_t> record);

// The "Protocol Type" cell of the server list.
std::string protocolTypeText(std::span<const uint8_t> entry);

// ---- network board -------------------------------------------------------------
// One server of a kind in unit form (the record entry is taken as it is).
QByteArray encodeServer(std::span<const uint8_t> entry, ServerKind kind);
// Programming payloads for one list, built from a sanitized copy: EAC/Evertz
// servers and DCM splicers in pages of up to 4 (at most 8 servers; a list with
// none still gives one page with the head alone); text protocol servers in one
// payload. `Other` gives nothing.
std::vector<QByteArray> encodePages(std::span<const uint8_t> record, ServerKind kind);

struct PageRead {
    uint32_t unitCount = 0;  // servers the board holds (first page only), at most 8
    size_t placed = 0;       // servers taken into the record
};
// Decodes the range read reply of servers first .. first + n - 1 of one kind
// (n at most 8; the list head in front when first is 0). Valid servers go to
// the free places of the record in order, at most 16 in all; a server with a
// bad address or port takes no place. Empty optional (record unchanged) when
// the reply is shorter than the range or the range is not one of the list.
// The record is sanitized and recounted afterwards.
std::optional<PageRead> decodePage(std::span<uint8_t> record, ServerKind kind, size_t first, size_t n,
                                   const QByteArray& reply);
size_t freePlaces(std::span<const uint8_t> record);

// Older file format (data version 6.90 and later): "DVS-168", the 16 entries
// as they are, every one an EAC/Evertz server.
constexpr size_t kLegacyBytes = 8576;
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);

}  // namespace tempesta::config::dvs168
