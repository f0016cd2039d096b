// Traces must never show passwords: logon blocks, user accounts, network board
// recipient lists, scrambled payloads of any kind, and legacy answers that
// carry PINs.
#include <gtest/gtest.h>

#include "link/coms.h"
#include "link_vectors.h"

using namespace tempesta::link;
using namespace linktest;

namespace {

Bytes Stars(size_t n) { return Bytes(n, '*'); }

// The packet with its payload replaced by stars, header untouched.
Bytes Hidden(const Bytes& packet) { return Cat({Head(packet, 32), Stars(packet.size() - 32)}); }

Bytes Redact(const Bytes& b, std::optional<CommandId> answering = std::nullopt)
{
    return RedactedForDisplay(b, answering);
}

}  // namespace

TEST(Redaction, RequestsCarryingPasswords)
{
    const Bytes block(64, 'S');
    const Bytes accounts = Ascii("user-500 pin 1234 password hunter22");
    const struct {
        const char* name;
        CommandFrame frame;
    } cases[] = {
        {"log on, scrambled", BuildPacketWithSequence(cmd::kLogon, block, 0, true, 0x0101)},
        {"log on built plain by mistake", BuildPacketWithSequence(cmd::kLogon, block, 0, false, 0x0101)},
        {"user accounts, plain", BuildPacketWithSequence(cmd::kSetUserAccounts, accounts, 1001, false, 0x0102)},
        {"user accounts, scrambled", BuildPacketWithSequence(cmd::kSetUserAccounts, accounts, 1001, true, 0x0102)},
        {"EAC/Evertz servers", BuildPacketWithSequence(cmd::kNetSetEacServers, accounts, 1001, false, 0x0103)},
        {"DCM splicers", BuildPacketWithSequence(cmd::kNetSetDcmSplicers, accounts, 1001, false, 0x0104)},
        {"overlay devices", BuildPacketWithSequence(cmd::kNetSetOverlays, accounts, 1001, false, 0x0105)},
        {"any scrambled request", BuildPacketWithSequence(cmd::kQueryGNet, Bytes{0, 0, 0, 16}, 1001, true, 0x0106)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.frame.empty());
        const Bytes expected = Hidden(c.frame.bytes);
        EXPECT_EQ(RedactedForDisplay(c.frame), expected);
        EXPECT_EQ(Redact(c.frame.bytes), expected);
    }
}

TEST(Redaction, OrdinaryTrafficUntouched)
{
    EXPECT_EQ(Redact(kRequestProbeSeq1), kRequestProbeSeq1);
    EXPECT_EQ(Redact(kRequestFiveBytes), kRequestFiveBytes);
    EXPECT_EQ(Redact(kRequestLogoff), kRequestLogoff);
    EXPECT_EQ(Redact(kReplyR2), kReplyR2);
    EXPECT_EQ(Redact(kReplyR2, cmd::kQuerySys), kReplyR2);
    CommandFrame baud = BuildLegacyFrame(cmd::kSetBaud, Bytes{0x07});
    EXPECT_EQ(RedactedForDisplay(baud), baud.bytes);
    const Bytes text = Ascii("\x01SCFG|BAUD|7\x04 some terminal text 0123 \x06");
    EXPECT_EQ(Redact(text), text);
}

TEST(Redaction, RepliesCarryingPasswords)
{
    // A user account of an older unit comes back in plain form.
    EXPECT_EQ(Redact(kReplyR2, cmd::kQueryTUser), Hidden(kReplyR2));
    // Scrambled replies are hidden whatever they answer.
    const Bytes scrambled = BuildReplyPacket(0x8042, 1, Ascii("network board list"));
    EXPECT_EQ(Redact(scrambled), Hidden(scrambled));
    EXPECT_EQ(Redact(scrambled, cmd::kNetQueryDcmSplicers), Hidden(scrambled));
    // A reply without payload has nothing to hide.
    EXPECT_EQ(Redact(kReplyR1, cmd::kQueryTUser), kReplyR1);
}

TEST(Redaction, LegacyAnswerWithPin)
{
    const Bytes answer = Cat({Ascii("\x01"), Ascii("35303031f4"), Ascii("\x06")});
    EXPECT_EQ(Redact(answer, cmd::kQueryTUser), Cat({Ascii("\x01"), Stars(10), Ascii("\x06")}));
    EXPECT_EQ(Redact(answer, cmd::kQueryEvt), answer);
    EXPECT_EQ(Redact(answer), answer);
}

TEST(Redaction, StreamSplitAnyWay)
{
    const CommandFrame logon = BuildPacketWithSequence(cmd::kLogon, Bytes(64, 'S'), 0, true, 0x0201);
    const Bytes stream = Cat({kGarbage, logon.bytes, kRequestFiveBytes, kGarbage, logon.bytes, {0x9A, 0x45}});
    const Bytes expected =
        Cat({kGarbage, Hidden(logon.bytes), kRequestFiveBytes, kGarbage, Hidden(logon.bytes), {0x9A, 0x45}});
    for (size_t chunk : {size_t(1), size_t(5), size_t(31), stream.size()}) {
        SCOPED_TRACE(chunk);
        TraceRedactor redactor;
        Bytes out;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            const size_t n = std::min(chunk, stream.size() - at);
            const Bytes part = redactor.Redact(std::span<const uint8_t>(stream.data() + at, n));
            ASSERT_EQ(part.size(), n);
            out.insert(out.end(), part.begin(), part.end());
        }
        EXPECT_EQ(out, expected);
    }
}

TEST(Redaction, PacketStartingInsideAFalseHeader)
{
    // A stray marker followed by junk: the real reply starts inside what first
    // looked like a header, and its payload must still be hidden.
    const Bytes stream = Cat({{0x9A, 0x45, 0x7A, 0x1B, 1, 2, 3, 4, 5, 6, 7, 8}, kReplyR2, kReplyR1});
    const Bytes expected = Cat({{0x9A, 0x45, 0x7A, 0x1B, 1, 2, 3, 4, 5, 6, 7, 8}, Hidden(kReplyR2), kReplyR1});
    EXPECT_EQ(Redact(stream, cmd::kQueryTUser), expected);
    TraceRedactor bytewise;
    bytewise.SetAnswering(cmd::kQueryTUser);
    Bytes out;
    for (uint8_t b : stream)
        out.push_back(bytewise.Redact(std::span<const uint8_t>(&b, 1))[0]);
    EXPECT_EQ(out, expected);
}
