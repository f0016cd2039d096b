#pragma once
// The alert record a unit with the network board takes for a CAP-derived
// alert: a fixed 24-byte head of lengths and flags, then call letters,
// header and the two texts. Texts are in the unit's 8-bit form before any
// length is taken.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

namespace tempesta::alerts {

namespace cap {
// Byte layout of the head (numbers big-endian).
inline constexpr size_t kTag = 0;                 // 4 bytes
inline constexpr size_t kTimeStamp = 4;           // u32, also the alert's identifier
inline constexpr size_t kEnglishAudio = 8;        // u32
inline constexpr size_t kSpanishAudio = 12;       // u32
inline constexpr size_t kMustCarry = 16;          // u8
inline constexpr size_t kCallLettersLength = 17;  // u8
inline constexpr size_t kHeaderLength = 18;       // u16
inline constexpr size_t kEnglishLength = 20;      // u16
inline constexpr size_t kSpanishLength = 22;      // u16
inline constexpr size_t kHeadBytes = 24;
inline constexpr uint8_t kTagBytes[4] = {0x0A, 0x01, 0x41, 0x41};

inline constexpr int kMinCallLetters = 2;
inline constexpr int kMaxCallLetters = 8;
inline constexpr int kMinText = 2;
inline constexpr int kMaxText = 1800;
// A header must be longer than this to be sent at all.
inline constexpr int kShortestRefusedHeader = 41;
// The English audio length announced in EAN mode (the stream loops).
inline constexpr uint32_t kEanAudioLength = 86400;
}  // namespace cap

struct CapAlertInput {
    uint32_t timeStamp = 0;
    uint32_t englishAudioBytes = 0;  // 0: no English audio
    uint32_t spanishAudioBytes = 0;  // 0: no Spanish audio
    bool eanMode = false;
    bool mustCarry = false;
    QString callLetters;
    QString header;
    QString english;
    QString spanish;
};

// The PC's UTC time in seconds since 1970, or 0 when the clock is plainly
// wrong (before mid-2004 or after 2049 counted from 2000).
uint32_t CapTimeStamp(const QDateTime& utc);

// The message bytes (the payload of the upload command).
std::vector<uint8_t> BuildCapAlertMessage(const CapAlertInput& input);

}  // namespace tempesta::alerts
