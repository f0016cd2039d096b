#pragma once
// OverlayConfig: up to 8 IP video overlay devices that put alerts on screen,
// and one block of display settings (text, crawl, colours) shared by all of
// them. The board keeps the display settings inside every device entry.
#include "config/dvs168_config.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tempesta::config::overlay {

constexpr size_t kLength = 13832;
constexpr size_t kInUse = 0;        // u32, 1 when at least one device
constexpr size_t kDeviceCount = 4;  // u32
constexpr size_t kBlocks = 8;
constexpr size_t kBlockBytes = 864;
constexpr size_t kBlockCount = 16;
constexpr size_t kDeviceBlocks = 8;  // blocks 0-7; blocks 8-14 stay at the default device
constexpr size_t kDisplayBlock = 15;

// Device block.
constexpr size_t kOptions = 0;  // u32
constexpr size_t kAddress = 4;  // u32, IPv4 as stored
constexpr size_t kPort = 8;     // u32, 1-65535
constexpr size_t kName = 12;    // short string of 31
constexpr size_t kNameMax = 31;
constexpr size_t kStreamPort = 44;     // u32, UDP port for streaming audio
constexpr size_t kAddressCopy = 48;    // u32
constexpr size_t kFixed52 = 52;        // u32, 8000
constexpr size_t kListCount = 56;      // u32
constexpr size_t kList = 60;           // 32 x u32
constexpr size_t kAccessText1 = 188;   // short string of 127, the device's factory value
constexpr size_t kAccessText2 = 316;   // short string of 127, the device's factory value
constexpr size_t kFixedText444 = 444;  // short string of 127, empty
constexpr size_t kTextMax = 127;
constexpr size_t kFixed572 = 572;      // u32, 1
constexpr size_t kInputTrigger = 576;  // u32, GPI-2
constexpr size_t kHoldOffInput = 580;  // u32, GPI-4
constexpr size_t kFullScreen = 584;    // u32
constexpr size_t kBackground = 588;    // u32, colour in bits 8-31, bits 0-7 0xFF with full screen
constexpr size_t kResolution = 592;    // u32, 1 = 525 lines, 2 = 720, 3 = 1080
constexpr size_t kFixed596 = 596;      // u32, 0
constexpr size_t kReserved600 = 600;   // 8 bytes, 0
constexpr size_t kReserved600Bytes = 8;
constexpr size_t kFixedText608 = 608;  // short string of 127, empty
constexpr size_t kFixed736 = 736;      // u32, 1
constexpr size_t kReserved740 = 740;   // 100 bytes, 0
constexpr size_t kReserved740Bytes = 100;
constexpr size_t kShowAlertImage = 840;  // u32
constexpr size_t kAlertImageX = 844;     // u32, 1-850
constexpr size_t kAlertImageY = 848;     // u32, 1-479
constexpr size_t kShowLogo = 852;        // u32
constexpr size_t kLogoX = 856;           // u32, 1-850
constexpr size_t kLogoY = 860;           // u32, 1-479

constexpr uint32_t kStreamingAudio = 1u << 0;
constexpr uint32_t kDeviceOptionBits = 0x0000000F;  // bits 4-31 cleared

// Display block.
constexpr size_t kDisplayOptions = 0;       // u32
constexpr size_t kDisplayFixed600 = 600;    // u32, 0
constexpr size_t kShowStaticText = 604;     // u32
constexpr size_t kDisplayCarried736 = 736;  // u32, default 1
constexpr size_t kDisplayFixed740 = 740;    // u32, 1
constexpr size_t kStaticTextY = 744;        // u32, 1-479
constexpr size_t kCrawlY = 748;             // u32, 1-478
constexpr size_t kCrawlSpeed = 752;         // u32, 1-10
constexpr size_t kDisplayFixed756 = 756;    // u32, 0
constexpr size_t kCrawlRepeat = 760;        // u32, 1-99
constexpr size_t kStaticFont = 764;         // u32, 1-3
constexpr size_t kStaticSize = 768;         // u32, 8-40
constexpr size_t kStaticColours = 772;      // 3 x u32: foreground, outline, background
constexpr size_t kCrawlFont = 784;          // u32, 1-3
constexpr size_t kCrawlSize = 788;          // u32, 8-80
constexpr size_t kCrawlColours = 792;       // 4 alert levels x 3 x u32
constexpr size_t kCrawlColourCount = 12;

constexpr uint32_t kBoldText = 1u << 1;
constexpr uint32_t kFadeVideo = 1u << 2;
constexpr uint32_t kImagesOnTop = 1u << 3;
constexpr uint32_t kDisplayOptionBits = kBoldText | kFadeVideo | kImagesOnTop;

// Defaults.
constexpr uint32_t kDefaultOptions = 6;
constexpr uint32_t kDefaultPort = 59901;
constexpr uint32_t kDefaultStreamPort = 59902;
constexpr uint32_t kFixed52Value = 8000;
constexpr uint32_t kDefaultBackground = 0x101010FF;
constexpr uint32_t kOpaque = 0xFF;
constexpr uint32_t kDefaultResolution = 1;
constexpr uint32_t kDefaultImageX = 10;
constexpr uint32_t kDefaultImageY = 10;
constexpr uint32_t kDefaultLogoX = 10;
constexpr uint32_t kDefaultLogoY = 400;
constexpr uint32_t kDefaultStaticTextY = 400;
constexpr uint32_t kDefaultCrawlY = 440;
constexpr uint32_t kDefaultCrawlSpeed = 2;
constexpr uint32_t kDefaultCrawlRepeat = 1;
constexpr uint32_t kDefaultFont = 2;
constexpr uint32_t kDefaultTextSize = 30;
constexpr uint32_t kDefaultForeground = 0xDDDDDDFF;
constexpr uint32_t kDefaultOutline = 0xD01010FF;
constexpr uint32_t kDefaultTextBackground = 0x101010FF;

// The device's two factory access texts are build settings (data/factory/values.txt).
inline constexpr char kAccessText1Setting[] = "overlay.access1";
inline constexpr char kAccessText2Setting[] = "overlay.access2";
std::string factoryAccessText1();
std::string factoryAccessText2();

// Unit form: one 864-byte entry per device, four to a page.
constexpr size_t kUnitEntryBytes = 864;
constexpr size_t kDevicesPerPage = 4;

std::span<uint8_t> block(std::span<uint8_t> record, size_t index);
std::span<const uint8_t> block(std::span<const uint8_t> record, size_t index);
std::span<uint8_t> display(std::span<uint8_t> record);
std::span<const uint8_t> display(std::span<const uint8_t> record);

bool inUse(std::span<const uint8_t> device);
std::string name(std::span<const uint8_t> device);

void defaults(std::span<uint8_t> record);
void defaultDevice(std::span<uint8_t> device);
void defaultDisplay(std::span<uint8_t> display);
void sanitize(std::span<uint8_t> record);
void sanitizeDevice(std::span<uint8_t> device);
void sanitizeDisplay(std::span<uint8_t> display);
// The access texts are never shown; only whether they are set.
QJsonObject fields(std::span<const uint8_t> record);

// ---- editor operations ----------------------------------------------------------
size_t devicesInUse(std::span<const uint8_t> record);
// The place of another device with this address and port, or -1. One box may
// serve several outputs on one address, each on a port of its own.
int findDuplicate(std::span<const uint8_t> record, uint32_t address, uint32_t port, int skipPlace = -1);
// Stores a device (sanitized first) at `place` (0-7), or - with -1 - over the
// device with the same address and port, else at the first free place.
// Refused (-1): a bad address or port, another device with that address and
// port, a full table.
int put(std::span<uint8_t> record, std::span<const uint8_t> device, int place = -1);
// Removes the device at `place` (-1: all), then compacts and recounts.
void remove(std::span<uint8_t> record, int place);
bool removeDevice(std::span<uint8_t> record, uint32_t address, uint32_t port);
void compact(std::span<uint8_t> record);

// Cells of the device list.
std::string resolutionText(std::span<const uint8_t> device);
std::string inputTriggersText(std::span<const uint8_t> device);

// ---- network board -------------------------------------------------------------
// One device in unit form, the display settings folded in.
QByteArray encodeDevice(std::span<const uint8_t> device, std::span<const uint8_t> display);
// Programming pages from a sanitized copy: the devices in use, in block
// order, four to a page; a record with none still gives one page (head only).
std::vector<QByteArray> encodePages(std::span<const uint8_t> record);
// Decodes the range read reply of devices first .. first + n - 1 (n at most
// 8; the head in front when first is 0) into blocks first ..: a device with a
// bad address or port becomes the default device. The display settings are
// taken from the first valid device of the first page (the board keeps them
// in every device), so a retrieve followed by programming keeps them.
// Returns the number of devices the board holds (first page; at most 8),
// or an empty optional (record unchanged) for a short reply or a bad range.
std::optional<uint32_t> decodePage(std::span<uint8_t> record, size_t first, size_t n, const QByteArray& reply);
// Blocks from `count` to 7 become the default device; then sanitize.
void resetDevicesFrom(std::span<uint8_t> record, size_t count);

// Older file format (data version 6.90 and later): "PANR DSP" (the display
// settings) and "PNR DEVS" (8 device records of 564 bytes), both required.
constexpr size_t kLegacyDisplayBytes = 268;
constexpr size_t kLegacyDevicesBytes = 4512;
constexpr size_t kLegacyDeviceBytes = 564;
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);

}  // namespace tempesta::config::overlay
