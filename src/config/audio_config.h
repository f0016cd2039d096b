#pragma once
// AudioConfig: the unit's audio routing, volumes, tone and FSK levels, and the
// four radio receivers of its two audio expansions.
#include "config/section_bodies.h"

#include <QByteArray>
#include <QJsonObject>

#include <cstdint>
#include <span>

namespace tempesta::config::audio_info {

constexpr size_t kLength = 64;

constexpr size_t kSpeakerSource = 0;     // u8: 0-5 channel 1-6, 7 telephone, 15 DSP
constexpr size_t kOutputSource = 1;      // u8: 0-5 channel 1-6, 6 microphone, 7 telephone, 15 DSP
constexpr size_t kSpeakerVolume = 2;     // u8 0-31
constexpr size_t kBalancedVolume = 3;    // u8 0-31
constexpr size_t kTone853Level = 4;      // u8 0-127
constexpr size_t kTone960Level = 5;      // u8 0-127
constexpr size_t kFskSpaceLevel = 6;     // u8 0-127
constexpr size_t kFskMarkLevel = 7;      // u8 0-127
constexpr size_t kReservedLevel = 8;     // u8 0-31
constexpr size_t kTelephoneVolume = 9;   // u8 0-31
constexpr size_t kAesEbuAmplitude = 10;  // u8 0-48
constexpr size_t kReservedText = 11;     // short string of 20
constexpr size_t kReservedTextMax = 20;
constexpr size_t kGeneralBytes = 32;  // bytes 0-31: the general settings
constexpr size_t kReceivers = 32;     // 4 entries of 8 bytes
constexpr size_t kReceiverBytes = 8;
constexpr size_t kReceiverCount = 4;
// Within a receiver entry.
constexpr size_t kReceiverBoard = 0;    // u8: 0 none, 1 baseband input board, 2 radio receiver board
constexpr size_t kReceiverBand = 1;     // u8: 0 AM, 1 FM, 2 NOAA weather radio
constexpr size_t kReceiverStation = 2;  // u8: station index within the band
constexpr size_t kReceiverFixed = 3;    // u8: 4
constexpr size_t kReceiverExtra = 4;    // u32, 0 in data from older units

constexpr uint8_t kSourceDsp = 15;
constexpr uint8_t kLeaveUnchanged = 255;  // in byte 0 or byte 32 of a payload

void defaults(std::span<uint8_t> audioConfig);
void sanitize(std::span<uint8_t> audioConfig);
QJsonObject fields(std::span<const uint8_t> audioConfig);

// Parts of the unit's audio settings a program payload leaves as they are.
struct Unchanged {
    bool general = false;    // bytes 0-31
    bool receivers = false;  // bytes 32-63
};
// Current units, 64 bytes. Encoding sanitizes a copy of the record and only
// then puts the leave-unchanged marks into the payload; with both parts left
// unchanged there is nothing to send and the payload is empty.
QByteArray encode(std::span<const uint8_t> audioConfig, Unchanged unchanged = {});
// False (record unchanged) for data shorter than 64 bytes.
bool decode(std::span<uint8_t> audioConfig, const QByteArray& data);
// Older units: the audio reply (at least 18 bytes) and the expansion reply (at
// least 16 bytes). False (record unchanged) when either is short.
bool decodeOlder(std::span<uint8_t> audioConfig, const QByteArray& audioReply, const QByteArray& expansionReply);

// Older file format: "AUDIODAT" and "EXPAUDIO", both required.
void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t dataVersion, LegacySideData& side);

}  // namespace tempesta::config::audio_info
