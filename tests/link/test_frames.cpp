// Command frames: packet and legacy layouts, sequence values, scrambling, the
// identifier tables, the password block, legacy answers and status texts.
#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "link/coms.h"
#include "link_vectors.h"

using namespace tempesta::link;
using namespace linktest;

namespace {

// Leaves the "previous sequence" of the generator at a value different from
// what `tick` will give, so that the next packet takes tick & 0x7FFF as is.
void PrimeSequence(TickPin& pin, uint32_t tick)
{
    // The detour of 0x1111 is not a multiple of 0x8000, so the value drawn here has other low 15
    // bits than the final tick, even if the sum wraps. For tick 0x00ABCDEF the draw sees
    // 0x00ABDF00, low bits 0x5F00, which leaves 0x4DEF free for the next packet. The pin is left
    // at tick for the caller.
    pin.Set(tick + 0x1111);
    NextSequence(false);
    pin.Set(tick);
}

}  // namespace

// ---------------------------------------------------------------------------
// CommandId

TEST(CommandIdTest, GroupAndIndexBits)
{
    // The group is bits 16 to 23 and the index bits 0 to 7. Being constexpr, the identifier is
    // also shown to be usable in constant expressions.
    constexpr CommandId id(0x000E0010);
    EXPECT_EQ(id.Group(), 0x0E);
    EXPECT_EQ(id.Index(), 0x10);
    EXPECT_EQ(CommandId::Make(3, 1), CommandId(0x00030001));
    // Normalizing keeps only the group and index bits, a mask of 0x00FF00FF, so 0xAB04CD01 becomes
    // 0x00040001.
    EXPECT_EQ(CommandId(0xAB04CD01).Normalized(), CommandId(0x00040001));
    EXPECT_EQ(CommandIdText(CommandId(0x00030001)), "0x00030001");
    EXPECT_EQ(CommandIdText(cmd::kNetQueryDcmSplicers), "0x000E0010");
}

// ---------------------------------------------------------------------------
// Packet layout

struct PacketCase {
    const char* name;
    CommandId id;
    Bytes payload;
    uint32_t parameter;
    // For the plain packets below this must lie in 1 to 0x7FFF: 0 is refused, and bit 0x8000 is
    // kept for scrambled payloads.
    uint32_t sequence;
    Bytes expected;
};

TEST(PacketLayout, HandWrittenVectors)
{
    const PacketCase cases[] = {
        {"empty payload: words 0, payload checksum 0", CommandId(0x00000000), {}, 0, 0x0001, kRequestProbeSeq1},
        {"5-byte payload travels as 8 (words 2)",
         CommandId(0x0005000B),
         {1, 2, 3, 4, 5},
         1000,
         0x0102,
         kRequestFiveBytes},
        {"id from 0x00090000 carries 11 43 45 78", CommandId(0x00090005), {}, 0, 0x0203, kRequestHighKind},
        {"log off", CommandId(0x00030002), {0x00, 0x00, 0x04, 0xD2}, 1234, 0x4DEF, kRequestLogoff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFrame f = BuildPacketWithSequence(c.id, c.payload, c.parameter, false, c.sequence);
        EXPECT_EQ(f.bytes, c.expected);
        EXPECT_EQ(f.form, FrameForm::Packet);
        EXPECT_EQ(f.sequence, c.sequence);
        EXPECT_EQ(f.id, c.id);
    }
}

TEST(PacketLayout, KindMarkerFollowsTheIdentifier)
{
    // The pair 0x0008FFFF and 0x00090000 sits on either side of the step: the last marker byte
    // changes from 0x70 to 0x78 exactly at 0x00090000.
    const struct {
        uint32_t id;
        uint8_t last;
    } cases[] = {
        {0x00000000, 0x70}, {0x00050013, 0x70}, {0x0008FFFF, 0x70}, {0x00090000, 0x78},
        {0x00090005, 0x78}, {0x000C0001, 0x78}, {0x000E0010, 0x78},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CommandIdText(CommandId(c.id)));
        CommandFrame f = BuildPacketWithSequence(CommandId(c.id), {}, 0, false, 7);
        // An assertion, not an expectation, because the ranges taken below would run past the end
        // of a refused, empty frame.
        ASSERT_EQ(f.bytes.size(), 32u);
        EXPECT_EQ(Bytes(f.bytes.begin() + 4, f.bytes.begin() + 8), (Bytes{0x11, 0x43, 0x45, c.last}));
        // The packet carries all 32 bits of the identifier.
        EXPECT_EQ(Bytes(f.bytes.begin() + 12, f.bytes.begin() + 16),
                  (Bytes{uint8_t(c.id >> 24), uint8_t(c.id >> 16), uint8_t(c.id >> 8), uint8_t(c.id)}));
    }
}

TEST(PacketLayout, PayloadSizeLimit)
{
    // The limit itself must pass. Bytes of 0x01 make the checksum easy to follow: their sum is
    // 8192, or 0x2000, and the field holds its 32-bit negative.
    CommandFrame full = BuildPacketWithSequence(cmd::kBootProgram, Bytes(8192, 0x01), 0, false, 9);
    ASSERT_EQ(full.bytes.size(), 32u + 8192u);
    // 2048 words; payload checksum 0 - 8192 = 0xFFFFE000.
    EXPECT_EQ(Bytes(full.bytes.begin() + 20, full.bytes.begin() + 28),
              (Bytes{0, 0, 0x08, 0x00, 0xFF, 0xFF, 0xE0, 0x00}));

    // One byte over the limit gives an empty frame instead of a cut payload. The same must hold
    // through BuildPacket, both plain (mode 0) and scrambled (mode 1), so a caller has to test for
    // empty before sending.
    EXPECT_TRUE(BuildPacketWithSequence(cmd::kBootProgram, Bytes(8193, 0), 0, false, 9).empty());
    EXPECT_TRUE(BuildPacket(cmd::kBootProgram, Bytes(8193, 0), 0, 0).empty());
    EXPECT_TRUE(BuildPacket(cmd::kSetUserAccounts, Bytes(8193, 0), 0, 1).empty());
    EXPECT_FALSE(BuildPacket(cmd::kBootProgram, Bytes(8192, 0), 0, 0).empty());
}

TEST(PacketLayout, RefusesUnusableSequenceValues)
{
    // The sequence field has room for 16 bits of value and 0 is reserved, so 0 and 0x10000 are
    // refused rather than adjusted.
    EXPECT_TRUE(BuildPacketWithSequence(cmd::kProbe, {}, 0, false, 0).empty());
    EXPECT_TRUE(BuildPacketWithSequence(cmd::kProbe, {}, 0, false, 0x10000).empty());
    // A plain packet must not announce a scrambled payload.
    EXPECT_TRUE(BuildPacketWithSequence(cmd::kProbe, Bytes{1}, 0, false, 0x8001).empty());
    // When scrambling is asked for, the builder sets bit 0x8000 itself: 0x0005 goes in and 0x8005
    // comes out. A caller matching the reply must use the frame's sequence, not the value it
    // passed.
    EXPECT_EQ(BuildPacketWithSequence(cmd::kLogon, Bytes{1}, 0, true, 0x0005).sequence, 0x8005u);
}

// ---------------------------------------------------------------------------
// Sequence values

TEST(SequenceValue, TakenFromTheTickCounter)
{
    TickPin pin(0);
    PrimeSequence(pin, 0x00ABCDEF);
    // The arguments after the identifier are width, value, mode and parameter. Width 4 turns 1234
    // into 00 00 04 D2, the same payload as in the hand-written log off packet.
    CommandFrame f = BuildValueCommand(cmd::kLogoff, 4, 1234, 0, 1234);
    EXPECT_EQ(f.bytes, kRequestLogoff);  // sequence 0xCDEF & 0x7FFF = 0x4DEF

    // The build above left 0x4DEF as the previous sequence. Without priming again, the same tick
    // could not give that value a second time, because neighbouring requests must differ.
    PrimeSequence(pin, 0x00ABCDEF);
    CommandFrame s = BuildPacket(cmd::kLogon, {}, 0, 1);
    EXPECT_EQ(s.sequence, 0xCDEFu);  // 0x4DEF plus the scrambled bit
}

TEST(SequenceValue, NeverZero)
{
    // A tick whose low 15 bits are 0 must not give sequence 0: a reply parser
    // expecting 0 would have nothing to tell replies apart by.
    TickPin pin(0);
    // The low 15 bits of 0x00018000 are 0, and the generator must answer with 1. Priming leaves
    // 0x1111 as the previous value, so the 1 comes from the zero rule and not from avoiding a
    // repeat.
    PrimeSequence(pin, 0x00018000);
    CommandFrame f = BuildPacket(cmd::kProbe, {}, 0, 0);
    EXPECT_EQ(f.sequence, 1u);
    EXPECT_EQ(f.bytes, kRequestProbeSeq1);

    // Four of these ticks have low 15 bits of 0. The other two have 0x7FFF, where one step further
    // would give 0x8000 and so 0 again once bit 15 is masked off.
    for (uint32_t tick : {0x00000000u, 0x00008000u, 0x00010000u, 0xFFFF8000u, 0x7FFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(tick);
        pin.Set(tick);
        // The tick stands still over six draws, so values after the first must come from the rule
        // against repeats, which has to skip 0 as well.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NE(BuildPacket(cmd::kProbe, {}, 0, 0).sequence, 0u);
            EXPECT_NE(NextSequence(false), 0u);
        }
    }
}

TEST(SequenceValue, DiffersFromThePreviousRequest)
{
    // With the tick held, the clock cannot make the values differ; only the remembered previous
    // sequence can. Neighbours alone are compared, so the test leaves open whether the first and
    // third are equal.
    TickPin pin(0x2345);
    const uint32_t a = BuildPacket(cmd::kProbe, {}, 0, 0).sequence;
    const uint32_t b = BuildPacket(cmd::kProbe, {}, 0, 0).sequence;
    const uint32_t c = BuildPacket(cmd::kProbe, {}, 0, 0).sequence;
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(a & 0x8000u, 0u);
    const uint32_t s1 = BuildPacket(cmd::kLogon, {}, 0, 1).sequence;
    const uint32_t s2 = BuildPacket(cmd::kLogon, {}, 0, 1).sequence;
    EXPECT_NE(s1, s2);
    // The scrambled bit has to survive the step away from the previous value, and the plain
    // requests above must keep it clear.
    EXPECT_EQ(s1 & 0x8000u, 0x8000u);
    EXPECT_EQ(s2 & 0x8000u, 0x8000u);
}

// ---------------------------------------------------------------------------
// Scrambled packets

TEST(ScrambledPacket, EmptyPayloadStillMarksTheSequence)
{
    // There is nothing to scramble here, yet the sequence must still go out as 0x8005, since that
    // bit is how a packet announces its form.
    EXPECT_EQ(BuildPacketWithSequence(cmd::kLogon, {}, 0, true, 0x0005).bytes, kRequestScrambledEmpty);
}

TEST(ScrambledPacket, PayloadScrambledUnderTheSequenceValue)
{
    // Five bytes are padded to eight, which gives 40 bytes in all and a word count of 2 in the
    // header.
    const Bytes plain{0x10, 0x20, 0x30, 0x40, 0x50};
    CommandFrame f = BuildPacketWithSequence(cmd::kLogon, plain, 0, true, 0x03FF);
    ASSERT_EQ(f.bytes.size(), 40u);
    EXPECT_EQ(f.sequence, 0x83FFu);
    const Bytes head{0x9A, 0x45, 0x7A, 0x1B, 0x11, 0x43, 0x45, 0x70, 0x00, 0x00, 0x83, 0xFF,
                     0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
    EXPECT_EQ(Head(f.bytes, 24), head);
    // Key 0x83FF starts at keystream position 0x3FF and wraps to 0; padding
    // bytes are scrambled too.
    const Bytes expected = OracleScramble({0x10, 0x20, 0x30, 0x40, 0x50, 0, 0, 0}, 0x3FF);
    EXPECT_EQ(Tail(f.bytes, 32), expected);
    // Checksums cover the scrambled bytes.
    EXPECT_EQ(Be32At(f.bytes, 24), OracleChecksum(f.bytes, 32, 40));
    // The header checksum covers bytes 0 to 27, and the payload checksum lies inside that range. A
    // builder therefore has to scramble first, then sum the payload, then sum the header; any
    // other order leaves a stale value in the packet.
    EXPECT_EQ(Be32At(f.bytes, 28), OracleChecksum(f.bytes, 0, 28));

    // 0x83FF and 0x03FF scramble alike: only the low 10 bits of the key count.
    EXPECT_EQ(BuildPacketWithSequence(cmd::kLogon, plain, 0, true, 0x83FF).bytes, f.bytes);
    // The oracle must follow the same rule, otherwise the comparison above would prove nothing
    // about the key: both values reduce to 0x3FF.
    EXPECT_EQ(OracleScramble(Bytes(plain), 0x83FF), OracleScramble(Bytes(plain), 0x03FF));
}

TEST(ScrambledPacket, ModeAboveZeroScrambles)
{
    TickPin pin(0);
    PrimeSequence(pin, 0x12345);  // low 15 bits 0x2345
    const Bytes plain{'p', 'a', 's', 's'};
    // Mode 1 turns scrambling on without a separate flag, and the sequence becomes 0x2345 + 0x8000
    // = 0xA345. Four bytes fill one word, so no padding is added and the packet is 36 bytes long.
    CommandFrame f = BuildPacket(cmd::kSetUserAccounts, plain, 1001, 1);
    ASSERT_EQ(f.bytes.size(), 36u);
    EXPECT_EQ(f.sequence, 0xA345u);
    EXPECT_EQ(Tail(f.bytes, 32), OracleScramble(plain, 0xA345));
}

// ---------------------------------------------------------------------------
// Value commands

TEST(ValueCommand, WidthSelectsLowBytesMostSignificantFirst)
{
    // Width counts the low bytes of the value that are sent, and zeros follow up to a whole word.
    // Width 3 of 0x12345678 gives 34 56 78 and one zero. Width 0 is valid and sends no payload.
    const struct {
        int width;
        Bytes payload;
        uint8_t words;
    } cases[] = {
        {0, {}, 0},
        {1, {0x78, 0, 0, 0}, 1},
        {2, {0x56, 0x78, 0, 0}, 1},
        {3, {0x34, 0x56, 0x78, 0}, 1},
        {4, {0x12, 0x34, 0x56, 0x78}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        CommandFrame f = BuildValueCommand(cmd::kSetMode, c.width, 0x12345678, 0, 77);
        ASSERT_EQ(f.bytes.size(), 32u + c.payload.size());
        // Byte 23 is the low end of the word count and byte 19 the low end of the parameter,
        // enough for the small numbers used here.
        EXPECT_EQ(f.bytes[23], c.words);
        EXPECT_EQ(f.bytes[19], 77);
        EXPECT_EQ(Tail(f.bytes, 32), c.payload);
    }
    // Widths outside 0 to 4 are refused with an empty frame and not clamped, so a wrong width
    // cannot go out as a different value.
    EXPECT_TRUE(BuildValueCommand(cmd::kSetMode, 5, 1, 0, 0).empty());
    EXPECT_TRUE(BuildValueCommand(cmd::kSetMode, -1, 1, 0, 0).empty());
    // The legacy form of the baud command.
    EXPECT_EQ(BuildValueCommand(cmd::kSetBaud, 1, 7, -1, 0).bytes, Cat({{0x01}, Ascii("SCFG|BAUD|07F8"), {0x04}}));
}

// ---------------------------------------------------------------------------
// Reply packets built for the simulated unit

TEST(ReplyBuilder, HandWrittenVectors)
{
    // The second argument is signed, as the -6 in the next vector shows, and the payload limit is
    // the same 8192 bytes as for requests.
    EXPECT_EQ(BuildReplyPacket(0x1234, 1000, {}), kReplyR1);
    EXPECT_EQ(BuildReplyPacket(0x1234, -6, Ascii("ABCDE"), 0x000A0002), kReplyR2);
    EXPECT_TRUE(BuildReplyPacket(0x1234, 1, Bytes(8193, 0)).empty());

    const Bytes plain{1, 2, 3, 4, 5, 6, 7, 8};
    // No flag asks for scrambling here: bit 0x8000 of the sequence alone turns it on. The key
    // position is 0x8123 & 0x3FF = 0x123.
    const Bytes scrambled = BuildReplyPacket(0x8123, 1, plain);
    ASSERT_EQ(scrambled.size(), 40u);
    EXPECT_EQ(Tail(scrambled, 32), OracleScramble(plain, 0x123));
}

// ---------------------------------------------------------------------------
// Legacy frames

TEST(LegacyFrame, HandWrittenVectors)
{
    const Bytes soh{0x01}, eot{0x04};
    // A payload travels as upper-case hex followed by a checksum, the complement of the low byte
    // of its sum: 07 gives F8, and FF FF sums to 0x1FE, so FE gives 01. Without a payload there is
    // no checksum either. An empty expectation means the command must be refused.
    const struct {
        const char* name;
        uint32_t id;
        Bytes payload;
        Bytes expected;
    } cases[] = {
        {"probe", 0x00000000, {}, Cat({soh, Ascii("PING"), eot})},
        {"group 0 ignores the index", 0x00000007, {}, Cat({soh, Ascii("PING"), eot})},
        {"baud 07", 0x00040001, {0x07}, Cat({soh, Ascii("SCFG|BAUD|07F8"), eot})},
        {"boot loader version", 0x00050001, {}, Cat({soh, Ascii("SQRY|BTLDRVER|"), eot})},
        {"name with a space", 0x00050005, {}, Cat({soh, Ascii("SQRY|TUSR VER|"), eot})},
        {"two-byte index", 0x00050008, {0x00, 0x3D}, Cat({soh, Ascii("SQRY|EVTQRY|003DC2"), eot})},
        {"upper-case hex", 0x00020002, {0xAB}, Cat({soh, Ascii("ADEV|ATTPLAY|AB54"), eot})},
        {"checksum modulo 256", 0x00040006, {0xFF, 0xFF}, Cat({soh, Ascii("SCFG|XRTCTIME|FFFF01"), eot})},
        {"bits 8-15 and 24-31 ignored", 0xAB04CD01, {0x07}, Cat({soh, Ascii("SCFG|BAUD|07F8"), eot})},
        {"reset", 0x00010003, {}, Cat({soh, Ascii("AUR+|RESET|"), eot})},
        {"index out of range", 0x00050014, {}, {}},
        {"index without a name", 0x00010005, {}, {}},
        {"index 0 of a named group", 0x00050000, {}, {}},
        {"index 2 of group 4 has no name", 0x00040002, {}, {}},
        {"group above 5", 0x00060001, {}, {}},
        {"log on never travels as clear hex", 0x00030001, Bytes(64, 0x41), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandFrame f = BuildLegacyFrame(CommandId(c.id), c.payload);
        EXPECT_EQ(f.bytes, c.expected);
        // Form and sequence are checked for refused commands too: an empty frame still says
        // Legacy, and its sequence stays 0 because this layout has no place for one.
        EXPECT_EQ(f.form, FrameForm::Legacy);
        EXPECT_EQ(f.sequence, 0u);
        // mode below 0 builds the same frame; the parameter is not used.
        EXPECT_EQ(BuildPacket(CommandId(c.id), c.payload, 0xDEADBEEF, -1).bytes, c.expected);
    }
}

TEST(LegacyFrame, PayloadLimit)
{
    CommandFrame f = BuildLegacyFrame(cmd::kSetBaud, Bytes(4096, 0x00));
    // One SOH, ten characters of name, two hex digits for each of the 4096 bytes, two checksum
    // digits and one EOT make 8206 bytes. The zeros sum to 0, whose complement is the FF checked
    // next.
    ASSERT_EQ(f.bytes.size(), 1u + 10u + 8192u + 2u + 1u);
    EXPECT_EQ(f.bytes[f.bytes.size() - 3], 'F');
    EXPECT_EQ(f.bytes[f.bytes.size() - 2], 'F');
    EXPECT_TRUE(BuildLegacyFrame(cmd::kSetBaud, Bytes(4097, 0x00)).empty());
}

// ---------------------------------------------------------------------------
// Tables

TEST(LegacyNameTable, EveryName)
{
    // An empty name means the command has no legacy form. The gaps lie inside groups as well as at
    // their ends, so names must stay tied to their index. Log on has a name here although
    // BuildLegacyFrame refuses to build it; the refusal is a rule of the builder and not of this
    // table.
    const struct {
        uint32_t id;
        const char* name;
    } cases[] = {
        {0x00000000, "PING"},
        {0x00000003, "PING"},
        {0x00010000, ""},
        {0x00010001, "AUR+|BTLDR|"},
        {0x00010002, "AUR+|ENCODE|"},
        {0x00010003, "AUR+|RESET|"},
        {0x00010004, "AUR+|ABORT|"},
        {0x00010005, ""},
        {0x00010006, ""},
        {0x00010007, "AUR+|PLYLAMSG|"},
        {0x00010008, ""},
        {0x00010010, ""},
        {0x00020001, "ADEV|SILENT|"},
        {0x00020002, "ADEV|ATTPLAY|"},
        {0x00020003, ""},
        {0x00030001, "DEVS|XFRLBAY|"},
        {0x00030002, ""},
        {0x00040001, "SCFG|BAUD|"},
        {0x00040002, ""},
        {0x00040005, "SCFG|RTCSET|"},
        {0x00040006, "SCFG|XRTCTIME|"},
        {0x00040007, ""},
        {0x00050001, "SQRY|BTLDRVER|"},
        {0x00050002, "SQRY|DSPVER|"},
        {0x00050003, "SQRY|SYSVER|"},
        {0x00050004, "SQRY|XVERSYS|"},
        {0x00050005, "SQRY|TUSR VER|"},
        {0x00050006, "SQRY|ELOGSIZE|"},
        {0x00050007, "SQRY|ELOGQRY|"},
        {0x00050008, "SQRY|EVTQRY|"},
        {0x00050009, "SQRY|SCOQRY|"},
        {0x0005000A, "SQRY|EFSKQRY|"},
        {0x0005000B, "SQRY|SYSQRY|"},
        {0x0005000C, "SQRY|AUDIOQRY|"},
        {0x0005000D, "SQRY|AXPQRY|"},
        {0x0005000E, "SQRY|TTLQRY|"},
        {0x0005000F, "SQRY|CGRECQRY|"},
        {0x00050010, "SQRY|TUNEQRY|"},
        {0x00050011, "SQRY|GNETQRY|"},
        {0x00050012, "SQRY|DIGTLQRY|"},
        {0x00050013, "SQRY|TUSERQRY|"},
        {0x00050014, ""},
        {0x00060001, ""},
        {0x000E0001, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CommandIdText(CommandId(c.id)));
        EXPECT_EQ(LegacyName(CommandId(c.id)), c.name);
    }
}

TEST(CommandRegistry, HoldsEveryCommandTheToolSends)
{
    const uint32_t listed[] = {
        0x00000000,
        0x00000003,
        0x00000004,
        0x00010001,
        0x00010003,
        0x00010010,
        0x00010012,
        0x00010013,
        0x00020001,
        0x00020002,
        0x00020003,
        0x00020004,
        0x00020005,
        0x00020007,
        0x00020008,
        0x0002000C,
        0x00020011,
        0x00020013,
        0x0002001F,
        0x00020020,
        0x00020021,
        0x00020022,
        0x00030001,
        0x00030002,
        0x00030005,
        0x00030006,
        0x00030007,
        0x00030008,
        0x0003000C,
        0x0003000D,
        0x0003000F,
        0x00030010,
        0x00040001,
        0x00040002,
        0x00040006,
        0x00040008,
        0x00040009,
        0x0004000A,
        0x0004000B,
        0x0004000C,
        0x0004000D,
        0x0004000F,
        0x00040013,
        0x00040011,
        0x00040015,
        0x00050002,
        0x00050004,
        0x00050005,
        0x00050006,
        0x00050007,
        0x00050008,
        0x00050009,
        0x0005000A,
        0x0005000B,
        0x0005000C,
        0x0005000D,
        0x0005000E,
        0x0005000F,
        0x00050010,
        0x00050011,
        0x00050013,
        0x00060001,
        0x00060002,
        0x00060005,
        0x00060006,
        0x00060007,
        0x0006000D,
        0x00090005,
        0x000B0001,
        0x000B0002,
        0x000C0001,
        0x000C0002,
        0x000C0003,
        0x000C0004,
        0x000C0005,
        0x000C0008,
        0x000C000B,
        0x000E0001,
        0x000E0006,
        // alert operations
        0x00010002,
        0x00010004,
        0x00010005,
        0x00020009,
        0x0002000A,
        0x0002000B,
    };
    for (uint32_t id : listed)
        EXPECT_NE(FindCommand(CommandId(id)), nullptr) << CommandIdText(CommandId(id));
    for (uint32_t id = 0x000D0002; id <= 0x000D0010; ++id)
        EXPECT_NE(FindCommand(CommandId(id)), nullptr) << CommandIdText(CommandId(id));
    for (uint32_t id = 0x000E0002; id <= 0x000E0010; ++id)
        EXPECT_NE(FindCommand(CommandId(id)), nullptr) << CommandIdText(CommandId(id));
}

TEST(CommandRegistry, EntriesAreDistinctAndUseOnlyGroupAndIndexBits)
{
    std::set<uint32_t> ids;
    std::set<std::string_view> names;
    for (const CommandInfo& info : kCommandRegistry) {
        // The insertion reports false for a value already in the set, so a duplicate is named at
        // the entry that repeats it.
        EXPECT_TRUE(ids.insert(info.id.value).second) << CommandIdText(info.id);
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        // These are the bits that Normalized() clears. An entry with one of them set would differ
        // from its own normalized identifier.
        EXPECT_EQ(info.id.value & 0xFF00FF00u, 0u) << CommandIdText(info.id);
        EXPECT_FALSE(info.purpose.empty()) << info.name;
    }
    EXPECT_EQ(FindCommand(cmd::kLogon)->name, "Logon");
    EXPECT_EQ(cmd::kQueryTUser, CommandId(0x00050013));
    // The reply kinds must never be mistaken for commands.
    EXPECT_EQ(FindCommand(CommandId(0x00070000)), nullptr);
    // FindCommand answers null for an identifier it does not hold, so callers have to check before
    // they use the entry.
    EXPECT_EQ(FindCommand(CommandId(0x000A0002)), nullptr);
}

TEST(CommandRegistry, PasswordCarryingCommands)
{
    std::set<uint32_t> scrambled, secretRequest, secretReply;
    for (const CommandInfo& info : kCommandRegistry) {
        if (info.flags & kScrambledRequest)
            scrambled.insert(info.id.value);
        if (info.flags & kSecretRequest)
            secretRequest.insert(info.id.value);
        if (info.flags & kSecretReply)
            secretReply.insert(info.id.value);
    }
    EXPECT_EQ(scrambled,
              (std::set<uint32_t>{0x00030001, 0x0004000F, 0x000D0004, 0x000D0005, 0x000D000C, 0x000E0002, 0x000E0010}));
    EXPECT_EQ(secretRequest, (std::set<uint32_t>{0x00030001, 0x0004000F, 0x000D0004, 0x000D0005, 0x000D000C}));
    EXPECT_EQ(secretReply, (std::set<uint32_t>{0x00050013, 0x000E0002, 0x000E0010}));
}

// ---------------------------------------------------------------------------
// Password block

namespace {
// Reads from the running test program itself, the source BuildPasswordBlock is expected to take
// its filler from. An unreadable or too short file gives an empty result, and a short read gives
// fewer bytes, so the caller must check the size.
Bytes ProgramFileBytes(qint64 offset, qint64 count)
{
    QFile f(QCoreApplication::applicationFilePath());
    if (!f.open(QIODevice::ReadOnly) || f.size() < offset + count || !f.seek(offset))
        return {};
    QByteArray b = f.read(count);
    return Bytes(b.begin(), b.end());
}
}  // namespace

TEST(PasswordBlock, PlacesCharactersByTheTableRow)
{
    const auto& table = tempesta::factory::kPasswordPlacement;
    const struct {
        uint32_t tick;
        std::string password;
    } cases[] = {
        {0x00001001, "abcd"},                                                        // row 1, shortest accepted
        {0x00012342, std::string("Pass-Word_31-chars-long") + std::string(8, '.')},  // row 2, 31 characters
        {0x0003FFFF, std::string(32, 'x')},                                          // row 3, no terminator
        {0x00040000, std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")},           // row 0, only 32 placed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        TickPin pin(c.tick);
        const Bytes block = BuildPasswordBlock(c.password);
        ASSERT_EQ(block.size(), 64u);
        const uint32_t row = c.tick & 3;
        EXPECT_EQ(block[0], row);

        std::set<size_t> used{0};
        const size_t n = std::min<size_t>(c.password.size(), 32);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(block[table[row][i]], uint8_t(c.password[i])) << "character " << i;
            used.insert(table[row][i]);
        }
        if (n < 32) {
            EXPECT_EQ(block[table[row][n]], 0) << "terminator";
            used.insert(table[row][n]);
        }
        // Every other byte is filler from the program file at tick & 0x3FFFF.
        const Bytes filler = ProgramFileBytes(c.tick & 0x3FFFF, 64);
        ASSERT_EQ(filler.size(), 64u) << "test program shorter than expected";
        for (size_t i = 0; i < 64; ++i) {
            if (!used.count(i)) {
                EXPECT_EQ(block[i], filler[i]) << "filler byte " << i;
            }
        }
    }
}

TEST(PasswordBlock, RefusesShortPasswords)
{
    EXPECT_TRUE(BuildPasswordBlock("").empty());
    EXPECT_TRUE(BuildPasswordBlock("abc").empty());
    // Four characters is the shortest accepted length, and the block has its full 64 bytes even
    // then.
    EXPECT_EQ(BuildPasswordBlock("abcd").size(), 64u);
}

TEST(PasswordBlock, LogonTravelsScrambled)
{
    TickPin pin(0);
    // The pinned tick serves both calls: the password block takes row 1 and filler offset 0x2A01
    // from it, and the packet takes sequence 0x2A01, sent as 0xAA01 with the scrambled bit.
    PrimeSequence(pin, 0x00002A01);
    const Bytes block = BuildPasswordBlock("Secret99");
    CommandFrame f = BuildPacket(cmd::kLogon, block, 0, 1);
    ASSERT_EQ(f.bytes.size(), 96u);
    EXPECT_EQ(f.sequence, 0xAA01u);
    // Sequence, identifier, parameter and word count stay readable in a scrambled packet; 64 bytes
    // make 16 words. Only what follows byte 32 is scrambled, here from key position 0xAA01 & 0x3FF
    // = 0x201.
    EXPECT_EQ(Bytes(f.bytes.begin() + 8, f.bytes.begin() + 24),
              (Bytes{0, 0, 0xAA, 0x01, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 16}));
    EXPECT_EQ(Tail(f.bytes, 32), OracleScramble(block, 0xAA01));
}

// ---------------------------------------------------------------------------
// Legacy answers

TEST(LegacyAnswerTest, StatusAndData)
{
    const uint8_t ACK = 0x06, NAK = 0x15, SOH = 0x01;
    // The answers that end in ACK succeed, even after an earlier NAK; an empty one and one ending
    // in NAK both give -101. Hex pairs are read from after the SOH, if there is one, and any
    // checksum stays in the result, as 07F8 shows. With no complete pair the result is a single
    // ACK, so a success is never empty here.
    const struct {
        const char* name;
        Bytes answer;
        int32_t status;
        Bytes result;
    } cases[] = {
        {"nothing", {}, -101, {}},
        {"refused", Cat({Ascii("ERR"), {NAK}}), -101, {}},
        {"lone ACK is a success", {ACK}, 0, {ACK}},
        {"data after SOH", Cat({{SOH}, Ascii("07F8"), {ACK}}), 0, {0x07, 0xF8}},
        {"text before SOH dropped", Cat({Ascii("xx"), {SOH}, Ascii("a1B2"), {ACK}}), 0, {0xA1, 0xB2}},
        {"digits without SOH", Cat({Ascii("1234"), {ACK}}), 0, {0x12, 0x34}},
        {"pair with a non-hex character gives 0", Cat({{SOH}, Ascii("1G34"), {ACK}}), 0, {0x00, 0x34}},
        {"odd digit dropped", Cat({{SOH}, Ascii("123"), {ACK}}), 0, {0x12}},
        {"one byte before ACK", Cat({Ascii("x"), {ACK}}), 0, {ACK}},
        {"SOH without data", Cat({{SOH}, Ascii("0"), {ACK}}), 0, {ACK}},
        {"leading ACK, data after", Cat({{ACK, SOH}, Ascii("ABCD"), {ACK}}), 0, {0xAB, 0xCD}},
        {"two ACKs", {ACK, ACK}, 0, {ACK}},
        {"NAK then ACK", Cat({{NAK}, {SOH}, Ascii("11"), {ACK}}), 0, {0x11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LegacyAnswer a = DecodeLegacyAnswer(c.answer);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.result, c.result);
    }
}

// ---------------------------------------------------------------------------
// Status texts

TEST(StatusTextTest, EveryMessage)
{
    const std::string payload = "Command Payload Error\n\nCommand was rejected because of a bad parameter or checksum";
    const std::string processing =
        "Command Processing Error\n\nEncoder/Decoder encountered an error while processing the command";
    // Only -8, -11 and -100 are expected to change their wording with the link. Negative codes
    // without a text of their own, down to INT32_MIN, fall back to the processing error. Zero and
    // positive values are no errors and give an empty text, so a caller can pass any status.
    const struct {
        int32_t status;
        LinkKind link;
        std::string text;
    } cases[] = {
        {-2, LinkKind::Tcp, payload},
        {-4, LinkKind::Serial, payload},
        {-3, LinkKind::Tcp, "Encoder/Decoder Busy Error\n\nThe Encoder/Decoder is busy processing an alert"},
        {-6, LinkKind::Tcp,
         "User Password Error\n\nThe Encoder/Decoder rejected the user password\nEnter a valid user password and "
         "try again"},
        {-7, LinkKind::Modem,
         "User Permissions Error\n\nThe user does not have permission to perform the requested action"},
        {-8, LinkKind::Tcp, "Interface Permissions Error\n\nThe requested command is not allowed from the TCP Port"},
        {-8, LinkKind::Modem,
         "Interface Permissions Error\n\nThe requested command is not allowed from the MODEM interface"},
        {-8, LinkKind::Serial,
         "Interface Permissions Error\n\nThe requested command is not allowed from the serial port"},
        {-10, LinkKind::Tcp,
         "Error - No User Sessions Avaliable\n\nThe maximum number of user sessions has been reached\nWait for a "
         "user to logoff and then try again"},
        {-11, LinkKind::Tcp, "User Interface Error\n\nThe user does not have permission to use the TCP Port"},
        {-11, LinkKind::Modem, "User Interface Error\n\nThe user does not have permission to use the MODEM interface"},
        {-11, LinkKind::Serial, "User Interface Error\n\nThe user does not have permission to use the serial port"},
        {-100, LinkKind::Tcp,
         "Error Connecting to the TCP Socket\n\nVerify the PC and Encoder/Decoder are connected to the network\nMake "
         "sure the Encoder/Decoder IP Address & TCP Port are correct"},
        {-100, LinkKind::Modem,
         "Error Connecting to the MODEM Port\n\nVerify that the MODEM is not in use by another process and "
         "make\nsure it's connected to a telephone line and there's a dial tone"},
        {-100, LinkKind::Serial,
         "Error Connecting to the COM Port\n\nVerify the COM Port is not in use by another process and\nmake sure a "
         "NULL MODEM DB9 cable is connected between the\nPC's COM port and the Encoder/Decoder's COM1 serial port."},
        {-101, LinkKind::Serial,
         "No Reply from Encoder/Decoder Error\n\nNo Reply was received from the Encoder/Decoder \nVerify that the "
         "communications interface is connected\nand that power is applied to the Encoder/Decoder"},
        {-1, LinkKind::Tcp, processing},
        {-5, LinkKind::Tcp, processing},
        {-9, LinkKind::Modem, processing},
        {-12, LinkKind::Serial, processing},
        {-99, LinkKind::Tcp, processing},
        {-102, LinkKind::Tcp, processing},
        {INT32_MIN, LinkKind::Tcp, processing},
        {0, LinkKind::Tcp, ""},
        {1, LinkKind::Serial, ""},
        {1000, LinkKind::Modem, ""},
        {INT32_MAX, LinkKind::Tcp, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The texts are compared whole, line breaks and spacing included, so any change of wording
        // has to be made here too.
        EXPECT_EQ(StatusText(c.status, c.link), c.text);
    }
}
