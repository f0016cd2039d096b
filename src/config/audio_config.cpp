#include "config/audio_config.h"

#include "common/bytes.h"
#include "config/config_file.h"
#include "config/record_fields.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <vector>

namespace tempesta::config::audio_info {

using namespace record_fields;

namespace {

constexpr uint8_t kSourceTelephone = 7;
constexpr uint8_t kSpeakerNoSource = 6;  // the microphone cannot feed the speaker
constexpr uint8_t kLevelMask = 0x7F;
constexpr uint8_t kMaxVolume = 31;
constexpr uint8_t kMaxAesEbu = 48;
constexpr uint8_t kMaxBoard = 2;
constexpr uint8_t kBandAm = 0, kBandNoaa = 2;  // FM is band 1
constexpr uint8_t kReceiverFixedValue = 4;
// Station counts per band: AM, FM, the seven NOAA frequencies 162.400-162.550 MHz.
constexpr std::array<uint8_t, 3> kStationsPerBand = {121, 206, 7};

// The general settings' defaults, bytes 0-10.
constexpr std::array<uint8_t, 11> kGeneralDefaults = {15, 15, 9, 9, 28, 28, 48, 48, 13, 9, 24};

constexpr qsizetype kOlderAudioMin = 18;
constexpr qsizetype kOlderExpansionMin = 16;
constexpr size_t kExpansionGroupBytes = 4;
constexpr size_t kLegacyAudioBytes = 18;
constexpr size_t kLegacyAudioReservedLevel = 16;
constexpr size_t kLegacyAudioTelephoneVolume = 17;
constexpr size_t kLegacyExpansionBytes = 16;

std::span<uint8_t> receiver(std::span<uint8_t> r, size_t i)
{
    return r.subspan(kReceivers + i * kReceiverBytes, kReceiverBytes);
}

void sanitizeReceiver(std::span<uint8_t> e, uint8_t board)
{
    e[kReceiverBoard] = board;
    // The band has to be repaired first because it indexes kStationsPerBand below. Band 5 with
    // station 150 becomes AM, and since AM has 121 stations the station then becomes 0; under FM,
    // 150 would have been kept.
    if (e[kReceiverBand] > kBandNoaa)
        e[kReceiverBand] = kBandAm;
    if (e[kReceiverStation] >= kStationsPerBand[e[kReceiverBand]])
        e[kReceiverStation] = 0;
    e[kReceiverFixed] = kReceiverFixedValue;
}

// Receivers from four 4-byte groups (board, band, station, fixed); the u32 of
// each entry is 0.
void takeReceiverGroups(std::span<uint8_t> r, std::span<const uint8_t> groups)
{
    for (size_t i = 0; i < kReceiverCount; ++i) {
        auto e = receiver(r, i);
        // Group i starts at byte 4 * i and lands at record byte 32 + 8 * i: the third group, bytes
        // 8-11, goes to bytes 48-51.
        std::copy_n(groups.begin() + std::ptrdiff_t(i * kExpansionGroupBytes), kExpansionGroupBytes, e.begin());
        bytes::setLe32(e, kReceiverExtra, 0);
    }
}

}  // namespace

void defaults(std::span<uint8_t> r)
{
    std::fill(r.begin(), r.end(), uint8_t(0));
    std::copy(kGeneralDefaults.begin(), kGeneralDefaults.end(), r.begin());
    // The zero fill already means no board, AM and station 0, so only the fixed byte is left to
    // set.
    for (size_t i = 0; i < kReceiverCount; ++i)
        receiver(r, i)[kReceiverFixed] = kReceiverFixedValue;
}

void sanitize(std::span<uint8_t> r)
{
    // DSP is 15 and so also above 7: a valid DSP setting enters this branch and is written back
    // unchanged.
    if (r[kSpeakerSource] == kSpeakerNoSource || r[kSpeakerSource] > kSourceTelephone)
        r[kSpeakerSource] = kSourceDsp;
    if (r[kOutputSource] > kSourceTelephone)
        r[kOutputSource] = kSourceDsp;
    // The mask comes before the range check: 0x8A becomes 10 and is kept, while 40 stays above 31
    // and falls back to the default 9.
    for (size_t off : {kSpeakerVolume, kBalancedVolume}) {
        r[off] &= kLevelMask;
        if (r[off] > kMaxVolume)
            r[off] = kGeneralDefaults[off];
    }
    for (size_t off : {kTone853Level, kTone960Level, kFskSpaceLevel, kFskMarkLevel})
        r[off] &= kLevelMask;
    // These two are not masked, so a set bit 7 counts as out of range: 0x8A gives the default
    // here, not 10.
    for (size_t off : {kReservedLevel, kTelephoneVolume})
        if (r[off] > kMaxVolume)
            r[off] = kGeneralDefaults[off];
    if (r[kAesEbuAmplitude] > kMaxAesEbu)
        r[kAesEbuAmplitude] = kGeneralDefaults[kAesEbuAmplitude];
    normalizeShortString(r, kReservedText, kReservedTextMax);
    // Both receivers of one expansion sit on the same board: the first
    // receiver's board kind stands for the pair.
    for (size_t pair = 0; pair < kReceiverCount; pair += 2) {
        uint8_t board = receiver(r, pair)[kReceiverBoard];
        if (board > kMaxBoard)
            board = 0;
        sanitizeReceiver(receiver(r, pair), board);
        sanitizeReceiver(receiver(r, pair + 1), board);
    }
}

QByteArray encode(std::span<const uint8_t> record, Unchanged unchanged)
{
    if (unchanged.general && unchanged.receivers)
        return {};
    std::vector<uint8_t> out = recordCopy(record, kLength);
    sanitize(out);
    // Sanitize would take 255 in byte 0 for a bad speaker source and turn it into DSP, so the mark
    // must go in after it.
    if (unchanged.general)
        out[0] = kLeaveUnchanged;
    // This is the first receiver's board byte, where sanitize would turn 255 into 0 and lose the
    // mark.
    if (unchanged.receivers)
        out[kReceivers] = kLeaveUnchanged;
    return toByteArray(out);
}

bool decode(std::span<uint8_t> r, const QByteArray& data)
{
    // Longer data is accepted and the bytes past 64 are ignored.
    if (size_t(data.size()) < kLength)
        return false;
    const auto in = bytesOf(data);
    std::copy_n(in.begin(), kLength, r.begin());
    sanitize(r);
    return true;
}

bool decodeOlder(std::span<uint8_t> r, const QByteArray& audioReply, const QByteArray& expansionReply)
{
    if (audioReply.size() < kOlderAudioMin || expansionReply.size() < kOlderExpansionMin)
        return false;
    const auto audio = bytesOf(audioReply);
    // Only bytes 0-7 of the audio reply survive: the next steps zero bytes 11-31 and put defaults
    // into 8-10.
    std::copy_n(audio.begin(), kOlderAudioMin, r.begin());
    std::fill(r.begin() + kReservedText, r.begin() + kGeneralBytes, uint8_t(0));
    for (size_t off : {kReservedLevel, kTelephoneVolume, kAesEbuAmplitude})
        r[off] = kGeneralDefaults[off];
    takeReceiverGroups(r, bytesOf(expansionReply));
    sanitize(r);
    return true;
}

void convertLegacy(ConfigImage& image, const LegacyConfigFile& file, uint32_t, LegacySideData&)
{
    auto r = image.record(Section::AudioConfig);
    // Defaults go in first and both entries are read into local arrays, so a failed read leaves a
    // complete default record and not a mix of old and new.
    defaults(r);
    std::array<uint8_t, kLegacyAudioBytes> audio{};
    std::array<uint8_t, kLegacyExpansionBytes> expansion{};
    if (!file.readEntry("AUDIODAT", audio) || !file.readEntry("EXPAUDIO", expansion))
        return;
    std::copy_n(audio.begin(), kReservedLevel, r.begin());
    // Bytes 0-7 keep their offsets, but the older entry holds these two levels at 16 and 17
    // instead of 8 and 9.
    r[kReservedLevel] = audio[kLegacyAudioReservedLevel];
    r[kTelephoneVolume] = audio[kLegacyAudioTelephoneVolume];
    r[kAesEbuAmplitude] = kGeneralDefaults[kAesEbuAmplitude];
    std::fill(r.begin() + kReservedText, r.begin() + kGeneralBytes, uint8_t(0));
    takeReceiverGroups(r, expansion);
    sanitize(r);
}

// Values are reported as stored, without a sanitize step. The reserved text and each receiver's
// fixed byte and u32 are left out.
QJsonObject fields(std::span<const uint8_t> r)
{
    QJsonObject o;
    o["speakerSource"] = r[kSpeakerSource];
    o["audioOutputSource"] = r[kOutputSource];
    o["speakerVolume"] = r[kSpeakerVolume];
    o["balancedAudioVolume"] = r[kBalancedVolume];
    o["attentionTone853Level"] = r[kTone853Level];
    o["attentionTone960Level"] = r[kTone960Level];
    o["fskSpaceLevel"] = r[kFskSpaceLevel];
    o["fskMarkLevel"] = r[kFskMarkLevel];
    o["reservedLevel"] = r[kReservedLevel];
    o["telephoneInputVolume"] = r[kTelephoneVolume];
    o["aesEbuAmplitude"] = r[kAesEbuAmplitude];
    QJsonArray receivers;
    for (size_t i = 0; i < kReceiverCount; ++i) {
        const auto e = r.subspan(kReceivers + i * kReceiverBytes, kReceiverBytes);
        QJsonObject x;
        x["expansionBoard"] = e[kReceiverBoard];
        x["band"] = e[kReceiverBand];
        x["stationIndex"] = e[kReceiverStation];
        receivers.append(x);
    }
    o["radioReceivers"] = receivers;
    return o;
}

}  // namespace tempesta::config::audio_info
