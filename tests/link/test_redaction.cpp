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

namespace {

// A user account whose password has no hex-digit letters: hiding only the
// digits of it would leave it readable.
const Bytes kAccountText = Ascii("user-500 pwd qwxyzrst");

}  // namespace

TEST(Redaction, StraySohBeforeAPacketReply)
{
    const Bytes reply = BuildReplyPacket(0x1234, 0, kAccountText);
    const Bytes stream = Cat({Ascii("\x01x"), reply, Ascii("after")});

    // The answer's form unknown: the SOH opens a legacy answer, yet the packet
    // inside it is read as a packet and its payload hidden whole.
    const Bytes digitsOnly = Cat({Ascii("\x01x"), {0x9A, '*', 0x7A, 0x1B}, Tail(Hidden(reply), 4), Ascii("after")});
    EXPECT_EQ(Redact(stream, cmd::kQueryTUser), digitsOnly);

    // A packet exchange expects no legacy answer: the SOH is noise.
    TraceRedactor packetExchange;
    packetExchange.BeginExchange(cmd::kQueryTUser, FrameForm::Packet, 0x1234);
    EXPECT_EQ(packetExchange.Redact(stream), Cat({Ascii("\x01x"), Hidden(reply), Ascii("after")}));

    // A false marker after the SOH hands back to the legacy answer.
    const Bytes falseStart = Cat({Ascii("\x01"),
                                  {0x9A, 0x45, 0x7A, 0x1B},
                                  Bytes(28, '7'),
                                  Ascii("12\x06"
                                        "34")});
    const Bytes falseShown = Cat({Ascii("\x01"),
                                  {0x9A, '*', 0x7A, 0x1B},
                                  Bytes(28, '7'),
                                  Ascii("**\x06"
                                        "34")});
    EXPECT_EQ(Redact(falseStart, cmd::kQueryTUser), falseShown);
}

TEST(Redaction, TheEndOfAnExchangeDisarmsItsAnswer)
{
    const Bytes legacyAnswer = Ascii(
        "\x01"
        "35303031F4\x06");
    const Bytes localTerminal = Ascii(
        "\x01"
        "EAS LTERM ON\x04"
        "Relay 2 closed\r\n\x04"
        "\x01"
        "ABCD\x04");

    TraceRedactor redactor;
    redactor.BeginExchange(cmd::kQueryTUser, FrameForm::Legacy);
    EXPECT_EQ(redactor.Redact(legacyAnswer), Cat({Ascii("\x01"), Stars(10), Ascii("\x06")}));
    redactor.EndExchange();
    EXPECT_EQ(redactor.Redact(localTerminal), localTerminal);

    // Ended half way through the answer: what follows is the unit's own text.
    redactor.BeginExchange(cmd::kQueryTUser, FrameForm::Legacy);
    EXPECT_EQ(redactor.Redact(Ascii("\x01"
                                    "3530")),
              Cat({Ascii("\x01"), Stars(4)}));
    redactor.EndExchange();
    EXPECT_EQ(redactor.Redact(localTerminal), localTerminal);

    // A command that names nothing secret arms nothing.
    redactor.BeginExchange(std::nullopt, FrameForm::Legacy);
    EXPECT_EQ(redactor.Redact(legacyAnswer), legacyAnswer);
    redactor.EndExchange();
}

TEST(Redaction, SecretReplyArrivingAfterItsExchangeStaysHidden)
{
    const Bytes secret = BuildReplyPacket(0x1234, 0, kAccountText);
    const Bytes other = BuildReplyPacket(0x1300, 0, kAccountText);
    const size_t cut = 40;  // header and a little of the payload

    // The exchange ends (time limit) while its reply is coming in.
    TraceRedactor redactor;
    redactor.BeginExchange(cmd::kQueryTUser, FrameForm::Packet, 0x1234);
    Bytes shown = redactor.Redact(Head(secret, cut));
    redactor.EndExchange();
    const Bytes rest = redactor.Redact(Tail(secret, cut));
    shown.insert(shown.end(), rest.begin(), rest.end());
    EXPECT_EQ(shown, Hidden(secret));

    // The whole reply late, even behind a later exchange's: it echoes the
    // secret request's sequence. Another sequence is ordinary traffic.
    redactor.BeginExchange(cmd::kQuerySys, FrameForm::Packet, 0x1300);
    redactor.EndExchange();
    EXPECT_EQ(redactor.Redact(Cat({other, secret})), Cat({other, Hidden(secret)}));

    // A new exchange forgets a reply half read: the port was emptied before
    // its request went out.
    redactor.BeginExchange(cmd::kQueryTUser, FrameForm::Packet, 0x1234);
    EXPECT_EQ(redactor.Redact(Head(secret, cut)), Hidden(Head(secret, cut)));
    redactor.BeginExchange(cmd::kQuerySys, FrameForm::Packet, 0x1300);
    EXPECT_EQ(redactor.Redact(other), other);
}
