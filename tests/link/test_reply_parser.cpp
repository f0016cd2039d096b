// The reply parser over byte streams: garbage, corrupt and foreign packets,
// arrivals split into single bytes, several replies back to back.
#include <gtest/gtest.h>

#include "link/coms.h"
#include "link_vectors.h"

using namespace tempesta::link;
using namespace linktest;

namespace {

// The parser's result must not depend on how the bytes arrive, so each stream is fed in three
// ways. Chunks of 7 do not divide the 32-byte header: the fifth chunk covers bytes 28 to 34 and so
// carries the header's end together with the first payload bytes.
enum class Feeding { Whole, SingleBytes, Chunks7 };

// Feeds `stream` the given way, asking for packets after every arrival, and
// returns every packet delivered.
std::vector<Bytes> FeedAndCollect(ReplyParser& parser, const Bytes& stream, Feeding feeding)
{
    // The lower bound of 1 keeps the step positive for an empty stream, for which the loop below
    // never runs and nothing is fed.
    const size_t step = feeding == Feeding::Whole         ? std::max<size_t>(stream.size(), 1)
                        : feeding == Feeding::SingleBytes ? 1
                                                          : 7;
    std::vector<Bytes> delivered;
    for (size_t at = 0; at < stream.size(); at += step) {
        const size_t n = std::min(step, stream.size() - at);
        parser.Feed(std::span<const uint8_t>(stream.data() + at, n));
        // Next() hands out one packet per call, so it is called until it has none. What is still
        // buffered afterwards is what no packet could be made from.
        while (auto p = parser.Next())
            delivered.emplace_back(p->Bytes().begin(), p->Bytes().end());
    }
    return delivered;
}

// R2 cut after its first 36 bytes: the header promises 8 payload bytes.
const Bytes kR2Truncated = Head(kReplyR2, 36);

// One row of the table: the packets expected in order of arrival, byte for byte, and the number of
// bytes still buffered after the last arrival.
struct StreamCase {
    const char* name;
    Bytes stream;
    std::vector<Bytes> delivered;
    size_t leftover;
};

}  // namespace

TEST(ReplyParserStream, Cases)
{
    // Most rows that spoil a packet put a good reply behind it, which proves that the search
    // resumes after a rejection. In the cut-short row 36 bytes of R2 are followed by R1, whose
    // first 4 bytes complete the promised 40. The checksum then fails, and the search has to go on
    // inside the rejected bytes: skipping all 40 would swallow R1's marker. A partial reply stays
    // buffered whole (20 bytes), while garbage leaves 3.
    const StreamCase cases[] = {
        {"one reply without payload", kReplyR1, {kReplyR1}, 0},
        {"one reply with payload, alternate kind", kReplyR2, {kReplyR2}, 0},
        {"garbage before", Cat({kGarbage, kReplyR2}), {kReplyR2}, 0},
        {"back to back", Cat({kReplyR1, kReplyR2}), {kReplyR1, kReplyR2}, 0},
        {"garbage between and after", Cat({kReplyR1, kGarbage, kReplyR2, kGarbage}), {kReplyR1, kReplyR2}, 3},
        {"wrong sequence discarded, right one found", Cat({kReplyWrongSeq, kReplyR1}), {kReplyR1}, 0},
        {"header checksum wrong", Cat({WithByte(kReplyR1, 31, 0x01), kReplyR2}), {kReplyR2}, 0},
        {"header field changed under its checksum", Cat({WithByte(kReplyR1, 19, 0xE9), kReplyR2}), {kReplyR2}, 0},
        {"payload checksum wrong", Cat({WithByte(kReplyR2, 33, 0x43), kReplyR1}), {kReplyR1}, 0},
        // Payload checksum field off by one, header checksum adjusted to match.
        {"payload checksum field wrong",
         Cat({WithByte(WithByte(kReplyR2, 27, 0xB2), 31, 0x3F), kReplyR1}),
         {kReplyR1},
         0},
        {"words 0 with a payload checksum", Cat({kReplyEmptyWithChecksum, kReplyR1}), {kReplyR1}, 0},
        {"more than 2048 words", Cat({kReplyTooLong, kReplyR1}), {kReplyR1}, 0},
        {"unknown reply kind", Cat({kReplyUnknownKind, kReplyR1}), {kReplyR1}, 0},
        {"bytes 6-7 not 11 43", Cat({kReplyBadTag, kReplyR1}), {kReplyR1}, 0},
        {"bytes 4-5 not examined", kReplyOtherBytes45, {kReplyOtherBytes45}, 0},
        {"a request is not a reply", Cat({kRequestFiveBytes, kReplyR1}), {kReplyR1}, 0},
        {"packet cut short, next one inside its payload", Cat({kR2Truncated, kReplyR1}), {kReplyR1}, 0},
        {"reply then a partial one", Cat({kReplyR1, Head(kReplyR2, 20)}), {kReplyR1}, 20},
        {"garbage only shrinks to its last 3 bytes", Cat({kGarbage, kGarbage, kGarbage, kGarbage}), {}, 3},
        {"empty", {}, {}, 0},
    };
    for (const auto& c : cases) {
        for (Feeding feeding : {Feeding::Whole, Feeding::SingleBytes, Feeding::Chunks7}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", feeding " << int(feeding));
            // A fresh parser for each feeding, so no bytes carry over from the run before. It
            // expects 0x1234, the sequence that R1 and R2 carry.
            ReplyParser parser(0x00001234);
            EXPECT_EQ(FeedAndCollect(parser, c.stream, feeding), c.delivered);
            EXPECT_EQ(parser.Buffered(), c.leftover);
        }
    }
}

// Delivering a packet removes just that packet: the bytes behind it stay in the buffer unchanged
// until the next call to Next(), with no further Feed() needed.
TEST(ReplyParserStream, SecondReplyStaysBuffered)
{
    ReplyParser parser(0x1234);
    parser.Feed(Cat({kReplyR1, kReplyR2}));
    auto first = parser.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(Bytes(first->Bytes().begin(), first->Bytes().end()), kReplyR1);
    EXPECT_EQ(parser.State(), ParserState::Delivered);
    EXPECT_EQ(Bytes(parser.Buffer().begin(), parser.Buffer().end()), kReplyR2);
    auto second = parser.Next();
    ASSERT_TRUE(second);
    // Status -6 tells R2 from R1, whose status is 1000.
    EXPECT_EQ(second->Status(), -6);
    EXPECT_EQ(parser.Buffered(), 0u);
    EXPECT_FALSE(parser.Next());
}

TEST(ReplyParserStream, GarbageKeepsOnlyItsLastThreeBytes)
{
    ReplyParser parser(0x1234);
    // 40 bytes without a whole marker. The marker is 9A 45 7A 1B, four bytes long, so at most the
    // last three can be the start of one and the other 37 can be dropped.
    const Bytes garbage = Cat({Bytes(37, 0x55), {0x9A, 0x45, 0x7A}});
    parser.Feed(garbage);
    EXPECT_FALSE(parser.Next());
    EXPECT_EQ(Bytes(parser.Buffer().begin(), parser.Buffer().end()), (Bytes{0x9A, 0x45, 0x7A}));
    // The rest of a marker split across arrivals still completes it.
    parser.Feed(Tail(kReplyR1, 3));
    auto reply = parser.Next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Status(), 1000);
}

// NeededLength() is the total packet length known so far, not the number of bytes still to come.
// It stays at the header's 32 until the header is complete, then becomes 32 plus 4 for each
// payload word, here 32 + 2 * 4 = 40.
TEST(ReplyParserStream, StatesAndNeededLength)
{
    ReplyParser parser(0x1234);
    EXPECT_EQ(parser.State(), ParserState::Searching);
    EXPECT_EQ(parser.NeededLength(), 32u);

    parser.Feed(Head(kReplyR2, 20));
    EXPECT_FALSE(parser.Next());
    EXPECT_EQ(parser.State(), ParserState::Header);
    EXPECT_EQ(parser.NeededLength(), 32u);

    // Bytes 20 to 35 bring the total to 36: the whole header and 4 of the 8 payload bytes.
    parser.Feed(Bytes(kReplyR2.begin() + 20, kReplyR2.begin() + 36));
    EXPECT_FALSE(parser.Next());
    EXPECT_EQ(parser.State(), ParserState::Payload);
    EXPECT_EQ(parser.NeededLength(), 40u);

    parser.Feed(Tail(kReplyR2, 36));
    EXPECT_TRUE(parser.Next());
    EXPECT_EQ(parser.State(), ParserState::Delivered);
}

TEST(ReplyParserSequence, ExpectingZeroAcceptsNothingElse)
{
    // No request is ever built with sequence 0, so a parser left expecting 0
    // must not take whatever reply comes along.
    ReplyParser unset;
    // These replies carry the nonzero sequences 0x1234 and 0x1235, so it is the expected sequence
    // alone that turns them away.
    unset.Feed(Cat({kReplyR1, kReplyR2, kReplyWrongSeq}));
    EXPECT_FALSE(unset.Next());

    ReplyParser zero(0);
    zero.Feed(kReplyR1);
    EXPECT_FALSE(zero.Next());
}

TEST(ReplyParserSequence, AcceptingAnyIsAnExplicitChoice)
{
    ReplyParser any = ReplyParser::AcceptingAnySequence();
    // Accepting any sequence shows as an empty optional, which keeps it distinct from expecting
    // the value 0.
    EXPECT_FALSE(any.ExpectedSequence().has_value());
    any.Feed(Cat({kReplyWrongSeq, kReplyR1}));
    auto a = any.Next();
    auto b = any.Next();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->SequenceValue(), 0x1235u);
    EXPECT_EQ(b->SequenceValue(), 0x1234u);
}

// The parser starts out expecting 0x1235, the sequence of kReplyWrongSeq. After the reset that
// reply must be passed over, which shows that the old expectation is gone. The 10 bytes of R1 fed
// earlier must go as well, so that the new exchange starts from an empty buffer.
TEST(ReplyParserSequence, ResetEmptiesAndExpectsTheNewValue)
{
    ReplyParser parser(0x1235);
    parser.Feed(Head(kReplyR1, 10));
    EXPECT_FALSE(parser.Next());
    parser.Reset(0x1234);
    EXPECT_EQ(parser.Buffered(), 0u);
    EXPECT_EQ(parser.State(), ParserState::Searching);
    auto reply = ParseReply(parser, Cat({kReplyWrongSeq, kReplyR1}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->SequenceValue(), 0x1234u);
}

TEST(ReplyParserSequence, AnswersTheFrameItWasBuiltFor)
{
    const uint32_t sequence = 0x0077;
    CommandFrame request = BuildPacketWithSequence(cmd::kQuerySys, {}, 1001, false, sequence);
    // The expected sequence is taken from the built frame, not from the number passed in, because
    // scrambling sets bit 15: a scrambled frame built with 0x0155 goes out as 0x8155.
    ReplyParser parser(request.sequence);
    // Two replies on the line: a stale one for another request, then ours.
    parser.Feed(Cat({kReplyR1, BuildReplyPacket(0x0077, 5, {})}));
    auto reply = parser.Next();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Status(), 5);
}

// ---------------------------------------------------------------------------
// Accessors

TEST(ReplyPacketAccessors, FieldsOfAPlainReply)
{
    ReplyParser parser(0x1234);
    auto reply = ParseReply(parser, kReplyR2);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Status(), -6);
    EXPECT_EQ(reply->PayloadWords(), 2u);
    EXPECT_EQ(reply->SequenceValue(), 0x1234u);
    EXPECT_EQ(reply->ReplyKind(), 0x000A0002u);
    EXPECT_FALSE(reply->IsScrambled());
    // A 5-byte payload comes back as 8, padding kept.
    EXPECT_EQ(reply->Payload(), (Bytes{0x41, 0x42, 0x43, 0x44, 0x45, 0x00, 0x00, 0x00}));

    // The same parser serves again, since R2 was consumed whole and R1 carries the same sequence.
    auto empty = ParseReply(parser, kReplyR1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Status(), 1000);
    EXPECT_TRUE(empty->Payload().empty());
}

namespace {
// A reply laid out by hand, scrambled with the table directly.
Bytes ScrambledReply(uint32_t sequence, const Bytes& plain, bool scramble)
{
    // The zeroed fields are filled in below: sequence at 8, payload length in words at 20, payload
    // checksum at 24, header checksum at 28. The plain text must be a multiple of 4 bytes long, as
    // the division drops any remainder.
    Bytes b{0x9A, 0x45, 0x7A, 0x1B, 0x00, 0x00, 0x11, 0x43, 0, 0, 0, 0, 0x00, 0x07, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x01, 0,    0,    0,    0,    0, 0, 0, 0, 0,    0,    0,    0};
    PutBe32(b, 8, sequence);
    PutBe32(b, 20, uint32_t(plain.size() / 4));
    const Bytes body = scramble ? OracleScramble(plain, sequence) : plain;
    b.insert(b.end(), body.begin(), body.end());
    // The payload checksum covers the bytes as sent, after scrambling. It must be written before
    // the header checksum, which covers bytes 0 to 27 and so includes it.
    PutBe32(b, 24, OracleChecksum(b, 32, b.size()));
    PutBe32(b, 28, OracleChecksum(b, 0, 28));
    return b;
}
}  // namespace

// Bit 15 of the sequence (0x8000) decides whether Payload() unscrambles: 0x83FF has it set, 0x03FF
// does not. The other sequence bits are the same in both halves.
TEST(ReplyPacketAccessors, ScrambledPayloadIsUnscrambled)
{
    const Bytes plain{'u', 's', 'e', 'r', 'p', 'a', 's', 's'};
    ReplyParser parser(0x83FF);
    auto reply = ParseReply(parser, ScrambledReply(0x83FF, plain, true));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->IsScrambled());
    EXPECT_EQ(reply->Payload(), plain);

    // Without bit 15 the payload is taken as it came.
    ReplyParser plainParser(0x03FF);
    auto asIs = ParseReply(plainParser, ScrambledReply(0x03FF, plain, false));
    ASSERT_TRUE(asIs);
    EXPECT_FALSE(asIs->IsScrambled());
    EXPECT_EQ(asIs->Payload(), plain);
}

// ---------------------------------------------------------------------------
// Requests, as the simulated unit reads them

TEST(RequestParserTest, ReadsRequestsAndChecksTheirKindMarker)
{
    RequestParser parser;
    // Three requests and a reply behind garbage, of which two requests are delivered.
    parser.Feed(Cat({kGarbage, kRequestFiveBytes, kRequestHighIdLowKind, kReplyR1, kRequestHighKind}));
    auto first = parser.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Id(), CommandId(0x0005000B));
    EXPECT_EQ(first->Parameter(), 1000u);
    EXPECT_EQ(first->SequenceValue(), 0x0102u);
    EXPECT_EQ(first->PayloadWords(), 2u);
    EXPECT_EQ(first->Payload(), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
    // The request with the wrong kind marker and the reply are skipped.
    auto second = parser.Next();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Id(), CommandId(0x00090005));
    EXPECT_FALSE(parser.Next());
}

TEST(RequestParserTest, UnscramblesScrambledRequests)
{
    const Bytes plain{'p', 'w', 'd', '1', 'x'};
    RequestParser parser;
    parser.Feed(BuildPacketWithSequence(cmd::kLogon, plain, 0, true, 0x0155).bytes);
    auto request = parser.Next();
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->IsScrambled());
    // 0x0155 with bit 15 added. The request reports the sequence as it was sent, flag included.
    EXPECT_EQ(request->SequenceValue(), 0x8155u);
    EXPECT_EQ(request->Payload(), (Bytes{'p', 'w', 'd', '1', 'x', 0, 0, 0}));
}
