/*
 * Turns one alert's fields into the byte record the unit takes. Each text is converted to bytes
 * first, then its length is limited, the lengths go into the fixed head, and the texts follow in
 * the same order. CapTimeStamp separately yields a checked clock value, with 0 for an unusable
 * one.
 */
#include "alerts/cap_message.h"

#include "alerts/unit_text.h"
#include "common/bytes.h"

namespace tempesta::alerts {

namespace {

constexpr int64_t kEpoch2000 = 946684800;
constexpr int64_t kEarliestFrom2000 = 144392400;
constexpr int64_t kLatestFrom2000 = 1577941200;

// A text's length field: its length when within the limits, else 0 (left out).
size_t TextLength(size_t length, size_t least, size_t most)
{
    if (length < least)
        return 0;
    // A long text is cut, not dropped: with limits 2 and 1800, 2000 bytes give 1800, while 1 byte
    // gives 0.
    return std::min(length, most);
}

}  // namespace

uint32_t CapTimeStamp(const QDateTime& utc)
{
    const int64_t seconds = utc.toSecsSinceEpoch();
    const int64_t from2000 = seconds - kEpoch2000;
    // Both bounds are inclusive and count from 2000, but the result counts from 1970. The largest,
    // 946684800 + 1577941200 = 2524626000, still fits 32 bits.
    if (from2000 < kEarliestFrom2000 || from2000 > kLatestFrom2000)
        return 0;
    return uint32_t(seconds);
}

std::vector<uint8_t> BuildCapAlertMessage(const CapAlertInput& in)
{
    const std::vector<uint8_t> call = UnitTextBytes(in.callLetters);
    const std::vector<uint8_t> header = UnitTextBytes(in.header);
    const std::vector<uint8_t> english = UnitTextBytes(in.english);
    const std::vector<uint8_t> spanish = UnitTextBytes(in.spanish);

    // Unlike the texts, overlong call letters are dropped whole: 9 bytes give 0, not 8.
    const size_t c =
        call.size() >= size_t(cap::kMinCallLetters) && call.size() <= size_t(cap::kMaxCallLetters) ? call.size() : 0;
    const size_t h = std::min<size_t>(header.size(), 0xFFFF);
    const size_t e = TextLength(english.size(), cap::kMinText, cap::kMaxText);
    const size_t s = TextLength(spanish.size(), cap::kMinText, cap::kMaxText);

    std::vector<uint8_t> m(cap::kHeadBytes, 0);
    // The inserts below can move the buffer and leave this span dangling, so the head must be
    // complete before them.
    const std::span<uint8_t> out(m);
    std::copy(std::begin(cap::kTagBytes), std::end(cap::kTagBytes), m.begin() + cap::kTag);
    bytes::setBe32(out, cap::kTimeStamp, in.timeStamp);
    // Missing English audio stays 0 even in EAN mode.
    const uint32_t englishAudio = in.englishAudioBytes == 0 ? 0
                                  : in.eanMode              ? cap::kEanAudioLength
                                                            : in.englishAudioBytes;
    bytes::setBe32(out, cap::kEnglishAudio, englishAudio);
    bytes::setBe32(out, cap::kSpanishAudio, in.eanMode ? 0 : in.spanishAudioBytes);
    m[cap::kMustCarry] = in.mustCarry ? 1 : 0;
    m[cap::kCallLettersLength] = uint8_t(c);
    bytes::setBe16(out, cap::kHeaderLength, uint16_t(h));
    bytes::setBe16(out, cap::kEnglishLength, uint16_t(e));
    bytes::setBe16(out, cap::kSpanishLength, uint16_t(s));
    m.insert(m.end(), call.begin(), call.begin() + ptrdiff_t(c));
    m.insert(m.end(), header.begin(), header.begin() + ptrdiff_t(h));
    m.insert(m.end(), english.begin(), english.begin() + ptrdiff_t(e));
    m.insert(m.end(), spanish.begin(), spanish.begin() + ptrdiff_t(s));
    return m;
}

}  // namespace tempesta::alerts
