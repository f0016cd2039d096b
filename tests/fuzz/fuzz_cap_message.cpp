// The CAP alert record built from the operator's texts: the first byte holds
// the switches (bit 0 EAN mode, bit 1 must carry, bits 2 and 3 English and
// Spanish audio), then the time stamp (4 bytes) and the two audio lengths
// (3 bytes each), all little-endian; the rest is the call letters, the
// header, and the English and Spanish text files, separated by NUL bytes.
// The texts are read as the command line reads its text files (UTF-8, at
// most 2048 characters). Every length in the record's head counts exactly
// the bytes that follow it, stays inside its limits, and each text is the
// start of the operator's text in the unit's 8-bit form.
#include "alerts/cap_message.h"
#include "alerts/unit_text.h"
#include "common/bytes.h"
#include "fuzz_support.h"

#include <QDateTime>

using namespace tempesta;
using namespace tempesta::alerts;

FUZZ_INITIALIZE_QUIET_QT

namespace {

uint32_t le(fuzzsupport::Input& in, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint32_t(in.u8()) << (8 * i);
    return v;
}

bool startsWith(const std::vector<uint8_t>& m, size_t at, const std::vector<uint8_t>& text, size_t n)
{
    return n <= text.size() && at + n <= m.size() &&
           std::equal(text.begin(), text.begin() + ptrdiff_t(n), m.begin() + ptrdiff_t(at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input in(data, size);
    const uint8_t flags = in.u8();
    CapAlertInput input;
    input.eanMode = flags & 1;
    input.mustCarry = flags & 2;
    input.timeStamp = le(in, 4);
    const uint32_t english = le(in, 3), spanish = le(in, 3);
    input.englishAudioBytes = flags & 4 ? english : 0;
    input.spanishAudioBytes = flags & 8 ? spanish : 0;
    const QList<QByteArray> texts = fuzzsupport::qbytes(in.rest()).split('\0');
    auto text = [&](int i) { return i < texts.size() ? QString::fromUtf8(texts[i]) : QString(); };
    input.callLetters = text(0);
    input.header = text(1);
    input.english = text(2).left(2048);
    input.spanish = text(3).left(2048);

    const uint32_t stamp = CapTimeStamp(QDateTime::fromSecsSinceEpoch(qint64(input.timeStamp), Qt::UTC));
    FUZZ_REQUIRE(stamp == 0 || stamp == input.timeStamp);

    const std::vector<uint8_t> m = BuildCapAlertMessage(input);
    FUZZ_REQUIRE(m.size() >= cap::kHeadBytes);
    FUZZ_REQUIRE(std::equal(std::begin(cap::kTagBytes), std::end(cap::kTagBytes), m.begin()));
    FUZZ_REQUIRE(bytes::be32(m, cap::kTimeStamp) == input.timeStamp);
    FUZZ_REQUIRE(m[cap::kMustCarry] == (input.mustCarry ? 1 : 0));
    const uint32_t englishAudio = bytes::be32(m, cap::kEnglishAudio);
    const uint32_t spanishAudio = bytes::be32(m, cap::kSpanishAudio);
    FUZZ_REQUIRE(englishAudio == (input.englishAudioBytes == 0 ? 0
                                  : input.eanMode              ? cap::kEanAudioLength
                                                               : input.englishAudioBytes));
    FUZZ_REQUIRE(spanishAudio == (input.eanMode ? 0 : input.spanishAudioBytes));

    const size_t c = m[cap::kCallLettersLength];
    const size_t h = bytes::be16(m, cap::kHeaderLength);
    const size_t e = bytes::be16(m, cap::kEnglishLength);
    const size_t s = bytes::be16(m, cap::kSpanishLength);
    FUZZ_REQUIRE(m.size() == cap::kHeadBytes + c + h + e + s);
    FUZZ_REQUIRE(c == 0 || (c >= size_t(cap::kMinCallLetters) && c <= size_t(cap::kMaxCallLetters)));
    FUZZ_REQUIRE(e == 0 || (e >= size_t(cap::kMinText) && e <= size_t(cap::kMaxText)));
    FUZZ_REQUIRE(s == 0 || (s >= size_t(cap::kMinText) && s <= size_t(cap::kMaxText)));

    // What the unit gets is what the operator wrote, cut only at the limits.
    const std::vector<uint8_t> call = UnitTextBytes(input.callLetters);
    const std::vector<uint8_t> header = UnitTextBytes(input.header);
    const std::vector<uint8_t> en = UnitTextBytes(input.english);
    const std::vector<uint8_t> es = UnitTextBytes(input.spanish);
    FUZZ_REQUIRE(c == (call.size() >= 2 && call.size() <= 8 ? call.size() : 0));
    FUZZ_REQUIRE(h == std::min<size_t>(header.size(), 0xFFFF));
    FUZZ_REQUIRE(e == (en.size() < 2 ? 0 : std::min<size_t>(en.size(), cap::kMaxText)));
    FUZZ_REQUIRE(s == (es.size() < 2 ? 0 : std::min<size_t>(es.size(), cap::kMaxText)));
    size_t at = cap::kHeadBytes;
    FUZZ_REQUIRE(startsWith(m, at, call, c));
    at += c;
    FUZZ_REQUIRE(startsWith(m, at, header, h));
    at += h;
    FUZZ_REQUIRE(startsWith(m, at, en, e));
    at += e;
    FUZZ_REQUIRE(startsWith(m, at, es, s));
    return 0;
}
