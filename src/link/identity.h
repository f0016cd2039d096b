#pragma once
// The unit's identity (held as the BoardInfo section), its clock and its
// automatic or manual mode: the identity query every connection starts with,
// the About text, and the small unit controls Set Time, Check Time, the mode
// buttons and the EAN test message. What these read and send goes through an
// IdentityRecord, below: link fills a record it is lent and never holds or
// saves configuration itself.
#include "config/sections.h"
#include "link/device_link.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tempesta::link {

namespace identity {
// Units older than this answer only the short identity query.
inline constexpr uint32_t kFullIdentityFrom = 0x0006005B;
// Application versions this tool supports; others get the version warning.
inline constexpr uint32_t kSupportedFrom = 0x0006005D;
inline constexpr uint32_t kSupportedTo = 0x00090000;
// Network board firmware older than this gets its own warning.
inline constexpr uint32_t kNetworkBoardFrom = 0x00030005;
inline constexpr int kQueryMs = 2000;
inline constexpr int kQueryExtraAttempts = 1;

// Short identity data (older units): versions as major/minor bytes.
inline constexpr size_t kShortLength = 12;
inline constexpr uint32_t kShortVersionLow = 0x00060000;   // 6.00
inline constexpr uint32_t kShortVersionHigh = 0x0006005F;  // 6.95
inline constexpr uint32_t kUniqueIdLow = 144392400;
inline constexpr uint32_t kUniqueIdHigh = 1577941200;
inline constexpr uint16_t kFlagEncoder = 0x0001;
inline constexpr uint16_t kFlagNetworkBoard = 0x8000;
// What an older unit of 6.00 or later carries beside its application.
inline constexpr uint32_t kOlderBootLoaderVersion = 0x00020014;
inline constexpr uint32_t kOlderLocationTableVersion = 0x0006000F;

// The factory setting holding the EAN test message's enable byte.
inline constexpr char kEanEnableSetting[] = "ean.test.enable";
}  // namespace identity

// Identity data (reply to 0x00050002) into BoardInfo: numbers converted from
// big-endian, nothing sanitized yet. Shorter than 60 bytes: false, and the
// record is left alone - a cut reply is no reply.
bool DecodeIdentityData(std::span<uint8_t> boardInfo, std::span<const uint8_t> payload);

struct ShortIdentity {
    uint16_t application = 0;  // high byte major, low byte minor
    uint16_t dsp = 0;
    uint16_t flags = 0;
    uint32_t uniqueId = 0;
};
// Reads and checks the 12 bytes: a shorter reply reads as zeros; an
// application version outside 6.00-6.95 clears everything; an identifier
// out of range becomes 0.
ShortIdentity DecodeShortIdentity(std::span<const uint8_t> payload);
// Rebuilds BoardInfo from the short identity (all other fields zero).
void BoardInfoFromShortIdentity(std::span<uint8_t> boardInfo, const ShortIdentity& id);

QString ManualModeLabel(std::span<const uint8_t> boardInfo);  // "Manual Mode" / "Automatic Mode"
QString UnitTypeLabel(std::span<const uint8_t> boardInfo);    // "Full Encoder/Decoder" / "Decoder Only"
QString ModelName(std::span<const uint8_t> boardInfo);
// The About text, line by line.
QStringList IdentityText(std::span<const uint8_t> boardInfo);

// Where the identity operations keep what they read and take what they send:
// the BoardInfo record (laid out as config::board_info says), the time zone
// Set Time sends, and the owner's notice that a full identity changed the
// record (whether and where that is saved is the owner's business). link owns
// this interface; the overloads below that take a configuration image lend
// its BoardInfo and SystemConfig sections through one (`ImageIdentity` in
// identity.cpp): transfer/, eventlog/ and firmware/ read the identity into
// the image they are given and share no layer above link/ that could hold it.
class IdentityRecord {
public:
    virtual std::span<uint8_t> boardInfo() = 0;
    virtual uint16_t timeZone() const = 0;
    virtual void boardInfoChanged() = 0;

protected:
    ~IdentityRecord() = default;
};

// The identity exchange: fills BoardInfo, shows the labels and, when asked
// (and not while the window starts up), the version warnings. True when the
// unit answered an identity query.
bool ReadIdentity(DeviceLink& link, IdentityRecord& record, bool warnings);
bool ReadIdentity(DeviceLink& link, config::ConfigImage& image, bool warnings);
// Makes the link read the identity into the record (which must outlive the
// link's use of it) or into `image` after every connect.
void AttachIdentity(DeviceLink& link, IdentityRecord& record);
void AttachIdentity(DeviceLink& link, config::ConfigImage& image);

// ABOUT (at rest false) or start-up and site change (at rest true): sanitizes
// BoardInfo, sets or hides the labels and returns the text for the About memo.
QStringList ShowIdentity(DeviceLink& link, IdentityRecord& record, bool atRest);
QStringList ShowIdentity(DeviceLink& link, config::ConfigImage& image, bool atRest);

// Set Time: seconds since 2000 (u32), the time zone of SystemConfig (u16), 0 (u16).
std::vector<uint8_t> SetTimePayload(uint32_t seconds, uint16_t timeZone);
// The one-byte value the unit expects to arm the EAN test message.
uint8_t EanTestEnableValue();

// "Set Time": the PC's UTC clock into the unit. True on success.
bool SetTime(DeviceLink& link, IdentityRecord& record, const QString& password);
bool SetTime(DeviceLink& link, config::ConfigImage& image, const QString& password);
// "Check Time": reads the identity and shows the unit's clock; returns the
// text shown, or nothing when the connect failed.
std::optional<QString> CheckTime(DeviceLink& link, IdentityRecord& record);
std::optional<QString> CheckTime(DeviceLink& link, config::ConfigImage& image);
// "Set Mode to MANUAL" / "Set Mode to AUTOMATIC".
bool SetMode(DeviceLink& link, IdentityRecord& record, const QString& password, bool manual);
bool SetMode(DeviceLink& link, config::ConfigImage& image, const QString& password, bool manual);
// "Enable EAN Test Message", after the operator confirms.
bool EnableEanTestMessage(DeviceLink& link, const QString& password);

}  // namespace tempesta::link
